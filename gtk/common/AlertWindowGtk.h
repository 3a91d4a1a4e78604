// The panel's alerts on screen: each AlertRequest becomes a modal window,
// transient for the window that raised it, and the caller waits (the main
// loop keeps turning) until a button is chosen.
#pragma once

#include <gtk/gtk.h>

#include "platform/Alert.h"

// Shows the alert over `parent` (may be null) and answers the chosen button.
// Enter picks the default button. Escape or closing the window picks the
// other button of a two-button alert (its "Cancel"), else the default.
size_t RunAlertWindow(const AlertRequest& request, GtkWindow* parent);

// From now on the process's alerts appear on screen, over the innermost
// ScopedAlertParent's window (else the active window). Answers the answerer
// it replaced; a host without a display never calls it and keeps the
// headless default.
AlertAnswerer InstallGtkAlertAnswerer();

// While it lives, alerts are modal to `window`.
class ScopedAlertParent {
 public:
  explicit ScopedAlertParent(GtkWindow* window);
  ~ScopedAlertParent();
  ScopedAlertParent(const ScopedAlertParent&) = delete;
  ScopedAlertParent& operator=(const ScopedAlertParent&) = delete;

 private:
  GtkWindow* window_;
};

// The window alerts are shown over now (null when none).
GtkWindow* CurrentAlertParent();

// Widget names tests use to find an alert and its buttons ("alert-button-0", ...).
inline constexpr const char kAlertWindowName[] = "tavro-alert";
