// Escape answers a dialog as its Cancel does: one shortcut on the window.
#pragma once

#include <gtk/gtk.h>

inline void AddEscapeShortcut(GtkWidget* window, GtkShortcutFunc action, gpointer data) {
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_callback_action_new(action, data, nullptr)));
  gtk_widget_add_controller(window, keys);
}
