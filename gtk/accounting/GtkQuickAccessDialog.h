// The Quick Access chooser on GTK 4: the available features as a tree by
// group (several may be picked), the chosen list as a table, and Add,
// Remove, Move Up, Move Down, Defaults, OK and Cancel. The logic is the
// controller's; this only binds widgets to it.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/QuickAccessChooser.h"

// Builds the dialog (not shown). `closed(true)` after OK, `closed(false)`
// after Cancel or closing; the controller outlives the dialog.
GtkWindow* BuildGtkQuickAccessDialog(CustomizeQuickAccessDialogController& controller,
                                     GtkWindow* parent, std::function<void(bool ok)> closed);
