// Key presses as a keyboard gives them, for screen tests under a private X
// display: the window gets the input focus (no window manager does it
// there), then xdotool sends the keys through the X server, so that GTK's
// own key handling (bindings, shortcuts, mnemonics, focus moves) decides
// what they do.
//
//   ASSERT_TRUE(XKeysAvailable());
//   ASSERT_TRUE(PressKeys(window, "ctrl+Down Return"));
#pragma once

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline bool XKeysAvailable() {
  return GDK_IS_X11_DISPLAY(gdk_display_get_default()) && access("/usr/bin/xdotool", X_OK) == 0;
}

// Runs the main loop until `milliseconds` have passed.
inline void RunMainLoopFor(int milliseconds) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

// `keys` in xdotool's names, separated by blanks ("Tab", "ctrl+Up",
// "alt+r", "Escape"); false when they could not be sent.
inline bool PressKeys(GtkWindow* window, const std::string& keys) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
  const unsigned long xid = gdk_x11_surface_get_xid(surface);
  RunMainLoopFor(50);
  const std::string command = "timeout 10 xdotool windowfocus --sync " + std::to_string(xid) +
                              " key --delay 40 " + keys + " >/dev/null 2>&1";
  const bool sent = std::system(command.c_str()) == 0;
  RunMainLoopFor(300);
  return sent;
}
