/* The Tavro features tab for any GTK 4 application's print dialog.
 *
 *   GtkPrintOperation *op = gtk_print_operation_new ();
 *   tavro_print_operation_attach (op);
 *   ... gtk_print_operation_run (op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, &error);
 *
 * The dialog then has a "Tavro Features" tab showing the panel of the chosen
 * printer. At Print the panel saves its choices and hands its job ticket to
 * the queue; the ticket and the panel's standard options go to GTK's CUPS
 * back end as "cups-" print settings, which it sends as job options. Link
 * with -ltavroprintattach. */
#ifndef TAVRO_PRINT_ATTACH_H
#define TAVRO_PRINT_ATTACH_H

#include <gtk/gtk.h>

G_BEGIN_DECLS

/* Adds the tab to the operation (once; later calls change nothing). Call
 * before gtk_print_operation_run. Returns FALSE only for a NULL operation. */
gboolean tavro_print_operation_attach(GtkPrintOperation* operation);

/* After the run: why the panel stopped the print (the printer went away, the
 * queue refused the ticket, the person cancelled a wait), or NULL when it did
 * not. The text belongs to the operation. */
const char* tavro_print_operation_get_error(GtkPrintOperation* operation);

G_END_DECLS

#endif
