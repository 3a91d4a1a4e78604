// tavro-print-dialog [FILE]: the print dialog with the Tavro features tab.
// With FILE (PostScript or PDF) Print submits the file through the shared
// print path with the panel's ticket; without it, a test page goes through
// GTK's own printing with the ticket as a job option.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "GlibWait.h"
#include "PanelTab.h"

namespace {

void DrawTestPage(GtkPrintOperation*, GtkPrintContext* context, int, gpointer) {
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 24);
  cairo_move_to(cr, 72, 96);
  cairo_show_text(cr, "Tavro features test page");
}

// A message a person sees, then the program ends.
void ShowError(const std::string& text) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                             "The document was not printed");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(dialog, "response", G_CALLBACK(g_main_loop_quit), loop);
  gtk_window_present(GTK_WINDOW(dialog));
  g_main_loop_run(loop);
  gtk_window_destroy(GTK_WINDOW(dialog));
  g_main_loop_unref(loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: tavro-print-dialog [FILE.ps|FILE.pdf]\n");
    return kPrintUsage;
  }
  std::string document;
  DocumentKind kind = DocumentKind::kPostScript;
  if (argc == 2) {
    document = argv[1];
    PrintStep checked = CheckPrintableDocument(document, &kind);
    if (!checked.Ok()) {
      std::fprintf(stderr, "tavro-print-dialog: error: %s\n", checked.message.c_str());
      return checked.code;
    }
  }
  g_set_prgname("tavro-print-dialog");
  g_set_application_name("Print with Tavro features");
  gtk_init();
  const bool measure = g_getenv("TAVRO_DIALOG_MEASURE") != nullptr;
  if (measure) ResetMainLoopStallWatch();
  GtkPrintOperation* operation = gtk_print_operation_new();
  gtk_print_operation_set_job_name(
      operation, document.empty() ? "Tavro test page" : g_path_get_basename(argv[1]));
  gtk_print_operation_set_n_pages(operation, 1);
  g_signal_connect(operation, "draw-page", G_CALLBACK(DrawTestPage), nullptr);
  PanelTab* tab = PanelTab::Attach(operation);
  if (!document.empty()) tab->SetDocument(document, kind);

  StallMark("run");
  GError* error = nullptr;
  GtkPrintOperationResult result =
      gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, nullptr, &error);
  StallMark("ran");
  int exit = kPrintOK;
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    std::fprintf(stderr, "tavro-print-dialog: error: %s\n",
                 error ? error->message : "printing failed");
    g_clear_error(&error);
    exit = kPrintSubmitFailed;
  } else if (!tab->Error().empty()) {
    std::fprintf(stderr, "tavro-print-dialog: error: %s\n", tab->Error().c_str());
    if (!g_getenv("TAVRO_DIALOG_NO_ALERTS")) ShowError(tab->Error());
    exit = tab->ErrorCode();
  } else if (tab->JobId() > 0) {
    std::fprintf(stderr, "tavro-print-dialog: job %d submitted to %s\n", tab->JobId(),
                 tab->Queue().c_str());
  } else if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
    std::fprintf(stderr, "tavro-print-dialog: printed to %s\n", tab->Queue().c_str());
  } else {
    std::fprintf(stderr, "tavro-print-dialog: cancelled; nothing was printed\n");
  }
  if (measure) {
    // What a person feels: the longest time the main loop stood still, and
    // how long the tab took to show the chosen printer's features.
    std::fprintf(stderr,
                 "tavro-print-dialog: longest main-loop stall %.1f ms (of it the host's own "
                 "work at most %.1f ms); tab interactive %.1f ms after the printer was chosen "
                 "(%.1f ms of it in the panel's waits); dialog up %.1f ms after start\n",
                 LongestMainLoopStallUs() / 1000.0, LongestHostStretchUs() / 1000.0,
                 tab->MicrosecondsToInteractive() / 1000.0,
                 tab->MicrosecondsWaitedBeforeInteractive() / 1000.0,
                 FirstMainLoopTurnUs() / 1000.0);
  }
  g_object_unref(operation);
  return exit;
}
