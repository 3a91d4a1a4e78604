// The modal "Accounting" window on GTK 4: one row per note (label, a plain or
// a password entry), the "ask only once" check box, OK / Always / Cancel.
// All logic is the AccountingWindow's; this only binds widgets to it.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/AccountingPopup.h"

// Builds the window over `window` (not shown). `closed` runs once when the
// window has been answered (OK accepted or Cancel) and destroyed.
GtkWindow* BuildGtkAccountingWindow(AccountingWindow& window, GtkWindow* parent,
                                    std::function<void()> closed);
// Shows it modally over `parent` (may be null) and returns once it is closed.
void RunGtkAccountingWindow(AccountingWindow& window, GtkWindow* parent);
// Makes printing ask through this window; `parent` answers the window to
// put it over (may answer null).
void InstallGtkAccountingPrompt(std::function<GtkWindow*()> parent);
