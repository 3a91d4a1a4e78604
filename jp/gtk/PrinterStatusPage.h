// The "Printer Status" page of the full-properties dialog: the controller's
// paper trays and toners, each section with an Update button that asks the
// printer for fresh figures and waits for them on the main loop (the dialog
// goes on answering), stopped when the page goes away.
#pragma once

#include <gtk/gtk.h>

#include "PrinterStatus.h"

namespace jp {

// How long an update is waited for before the page gives up (the panel's own
// wait for a file from the queue's side is as long).
inline constexpr double kStatusUpdateLimitSeconds = 35.0;

// The page over `source` (copied). Named widgets for tests: "status-trays",
// "status-toners" (the lists), "update-trays", "update-toners",
// "trays-message", "toners-message".
GtkWidget* BuildPrinterStatusPage(const PrinterStatusSource& source,
                                  double updateLimitSeconds = kStatusUpdateLimitSeconds);

}  // namespace jp
