// The attach call's C face over the panel's tab.
#include "PanelTab.h"
#include "tavro-print-attach.h"

extern "C" {

// Anything that is not a print operation gives FALSE; otherwise the tab is attached and TRUE is
// returned.
G_MODULE_EXPORT gboolean tavro_print_operation_attach(GtkPrintOperation* operation) {
  if (!GTK_IS_PRINT_OPERATION(operation)) return FALSE;
  PanelTab::Attach(operation);
  return TRUE;
}

// NULL for a non-operation, an operation with no tab or an empty error; otherwise the text the tab
// holds.
G_MODULE_EXPORT const char* tavro_print_operation_get_error(GtkPrintOperation* operation) {
  if (!GTK_IS_PRINT_OPERATION(operation)) return nullptr;
  PanelTab* tab = PanelTab::Of(operation);
  return tab && !tab->Error().empty() ? tab->Error().c_str() : nullptr;
}
}
