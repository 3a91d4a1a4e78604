// Linked only into the GTK flavour of the panel library: when the library
// loads, the panels it makes get the GTK view.
#include "GtkPanelView.h"

namespace {
const bool gInstalled = [] {
  SetPanelViewFactory(&MakeGtkPanelView);
  return true;
}();
}  // namespace
