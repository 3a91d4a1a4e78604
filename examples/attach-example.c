/* A GTK 4 application's print with the Tavro features tab: one call to
 * tavro_print_operation_attach before running the print dialog. */
#include <stdio.h>

#include "tavro-print-attach.h"

/* Runs a one-page GTK 4 print through the print dialog with the Tavro attachment in place;
   draw_page sets one line of 24-point text at 72,96, and the program exits with 1 when either GTK
   or the attachment reports an error. */
static void draw_page(GtkPrintOperation* op, GtkPrintContext* context, int page, gpointer data) {
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  cairo_set_font_size(cr, 24);
  cairo_move_to(cr, 72, 96);
  cairo_show_text(cr, "Printed with the Tavro features");
}

int main(void) {
  g_set_prgname("tavro-attach-example");
  gtk_init();
  GtkPrintOperation* op = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(op, 1);
  g_signal_connect(op, "draw-page", G_CALLBACK(draw_page), NULL);
  tavro_print_operation_attach(op);

  GError* error = NULL;
  GtkPrintOperationResult result =
      gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, NULL, &error);
  /* The attachment's message is read after the run and wins over GTK's error text; GTK's message
     is printed only when the attachment reported nothing. */
  const char* stopped = tavro_print_operation_get_error(op);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR || stopped)
    fprintf(stderr, "not printed: %s\n", stopped ? stopped : error->message);
  int failed = result == GTK_PRINT_OPERATION_RESULT_ERROR || stopped != NULL;
  g_clear_error(&error);
  g_object_unref(op);
  return failed;
}
