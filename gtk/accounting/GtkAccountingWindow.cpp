/*
 * Binds an AccountingWindow model to a modal GTK 4 dialog with one labelled entry per row, a check
 * box for keeping the values, an error label and Always, Cancel and OK buttons. One heap Binding
 * is shared by every signal handler and freed only in OnDestroy. Each way out sets answered before
 * the window goes, so the model gets Cancel at most once and never after an accepted Ok. The
 * updating flag stops text or box changes made by the code from reaching the model a second time.
 * RunGtkAccountingWindow blocks in its own main loop until the window is destroyed.
 */
#include "GtkAccountingWindow.h"

#include <memory>
#include <string>
#include <vector>

#include "gtk/common/EscapeKey.h"

namespace {

// State shared by all handlers of one dialog; entries[i] is the field for window->Rows()[i], in
// the same order.
struct Binding {
  AccountingWindow* window = nullptr;
  GtkWindow* gtkWindow = nullptr;
  std::vector<GtkWidget*> entries;
  GtkWidget* showLast = nullptr;
  GtkWidget* error = nullptr;
  std::function<void()> closed;
  bool answered = false;
  bool updating = false;  // a text put back must not be checked again
};

// Destroying the window runs OnDestroy, which sees answered set and does not send Cancel again.
void Close(Binding* b) {
  if (!b->answered) b->window->Cancel();
  b->answered = true;
  gtk_window_destroy(b->gtkWindow);
}

// Finds the row by matching the emitting field against entries, then asks the model which text to
// keep; the guarded set_text emits "changed" again, which returns early, and the cursor goes to
// the end.
void OnChanged(GtkEditable* editable, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  if (b->updating) return;
  for (size_t row = 0; row < b->entries.size(); ++row) {
    if (GTK_EDITABLE(b->entries[row]) != editable) continue;
    const std::string typed = gtk_editable_get_text(editable);
    const std::string kept = b->window->TextChanged(row, typed);
    if (kept != typed) {
      b->updating = true;
      gtk_editable_set_text(editable, kept.c_str());
      gtk_editable_set_position(editable, -1);
      b->updating = false;
    }
  }
}

void OnOk(GtkButton*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  std::vector<std::string> texts;
  for (GtkWidget* entry : b->entries) texts.push_back(gtk_editable_get_text(GTK_EDITABLE(entry)));
  const AccountingRefusal refusal = b->window->Ok(texts);
  // A row of 0 or more means refused; a row past the model's rows still shows the message, just
  // without the "label: " prefix, so row 1 labelled "Project" gives "Project: " plus the message.
  if (refusal.row >= 0) {
    const std::string label = static_cast<size_t>(refusal.row) < b->window->Rows().size()
                                  ? b->window->Rows()[refusal.row].label + ": "
                                  : std::string();
    gtk_label_set_text(GTK_LABEL(b->error), (label + refusal.message).c_str());
    gtk_widget_set_visible(b->error, TRUE);
    if (static_cast<size_t>(refusal.row) < b->entries.size())
      gtk_widget_grab_focus(b->entries[refusal.row]);
    return;
  }
  // The typed texts leave the window; clearing the fields must not clear the notes.
  b->updating = true;
  for (GtkWidget* entry : b->entries) gtk_editable_set_text(GTK_EDITABLE(entry), "");
  b->updating = false;
  // Set before destroying, so OnDestroy does not send Cancel after an accepted Ok.
  b->answered = true;
  gtk_window_destroy(b->gtkWindow);
}

void OnCancel(GtkButton*, gpointer data) {
  Close(static_cast<Binding*>(data));
}

// Always is called here once; the flipped box would call it again through OnShowLastToggled
// without the guard.
void OnAlways(GtkButton*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  b->window->Always();
  b->updating = true;  // the box shows the change; it must not make it again
  gtk_check_button_set_active(GTK_CHECK_BUTTON(b->showLast),
                              !gtk_check_button_get_active(GTK_CHECK_BUTTON(b->showLast)));
  b->updating = false;
}

// A click on the box itself reaches the model as Always, the same as the button.
void OnShowLastToggled(GtkCheckButton*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  if (b->updating) return;
  b->window->Always();
}

gboolean OnCloseRequest(GtkWindow*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  if (!b->answered) b->window->Cancel();
  b->answered = true;
  // The default handler then destroys the window, which runs OnDestroy.
  return FALSE;  // let it close
}

void OnDestroy(GtkWidget*, gpointer data) {
  // Takes ownership, so the Binding is freed when this returns; closed runs last, which lets
  // RunGtkAccountingWindow's loop end.
  std::unique_ptr<Binding> b(static_cast<Binding*>(data));
  if (!b->answered) b->window->Cancel();
  if (b->closed) b->closed();
}

// The name a screen reader says. The mnemonic label's relation goes: GTK
// would read both, "Project Project:".
void Name(GtkWidget* widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 name.c_str(), -1);
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
}

}  // namespace

// Builds the dialog without showing it; the caller presents the returned window. The Binding
// allocated here lives until the window's destroy signal.
GtkWindow* BuildGtkAccountingWindow(AccountingWindow& window, GtkWindow* parent,
                                    std::function<void()> closed) {
  auto* b = new Binding;
  b->window = &window;
  b->closed = std::move(closed);

  GtkWidget* top = gtk_window_new();
  b->gtkWindow = GTK_WINDOW(top);
  gtk_window_set_title(b->gtkWindow, window.Title().c_str());
  gtk_window_set_modal(b->gtkWindow, TRUE);
  gtk_window_set_resizable(b->gtkWindow, FALSE);
  if (parent) gtk_window_set_transient_for(b->gtkWindow, parent);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(box, 18);
  gtk_widget_set_margin_bottom(box, 18);
  gtk_widget_set_margin_start(box, 18);
  gtk_widget_set_margin_end(box, 18);
  gtk_window_set_child(b->gtkWindow, box);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_box_append(GTK_BOX(box), grid);
  int row = 0;
  for (const AccountingRow& r : window.Rows()) {
    GtkWidget* label = gtk_label_new_with_mnemonic((r.label + ":").c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    // Secure rows get a password field with no peek icon; maxLength applies only to plain entries,
    // and 0 or less leaves them unlimited.
    GtkWidget* entry = r.secure ? gtk_password_entry_new() : gtk_entry_new();
    if (r.secure) {
      gtk_password_entry_set_show_peek_icon(GTK_PASSWORD_ENTRY(entry), FALSE);
      // Enter is OK in every field, the password's too.
      g_object_set(entry, "activates-default", TRUE, nullptr);
    } else {
      if (r.maxLength > 0)
        gtk_entry_set_max_length(GTK_ENTRY(entry), static_cast<int>(r.maxLength));
      gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    }
    gtk_editable_set_text(GTK_EDITABLE(entry), r.value.c_str());
    gtk_widget_set_hexpand(entry, TRUE);
    gtk_widget_set_size_request(entry, 240, -1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
    Name(entry, r.label);
    g_signal_connect(entry, "changed", G_CALLBACK(OnChanged), b);
    gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), entry, 1, row, 1, 1);
    b->entries.push_back(entry);
    ++row;
  }

  b->showLast = gtk_check_button_new_with_mnemonic("_Use these values for every job");
  // Set before "toggled" is connected, so the initial state does not call Always.
  gtk_check_button_set_active(GTK_CHECK_BUTTON(b->showLast), window.ShowLast());
  g_signal_connect(b->showLast, "toggled", G_CALLBACK(OnShowLastToggled), b);
  gtk_box_append(GTK_BOX(box), b->showLast);

  b->error = gtk_label_new("");
  gtk_label_set_wrap(GTK_LABEL(b->error), TRUE);
  gtk_label_set_xalign(GTK_LABEL(b->error), 0.0f);
  gtk_widget_add_css_class(b->error, "error");
  gtk_widget_set_visible(b->error, FALSE);
  Name(b->error, "Problem");
  gtk_box_append(GTK_BOX(box), b->error);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  GtkWidget* always = gtk_button_new_with_mnemonic("_Always");
  GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
  GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
  gtk_widget_add_css_class(ok, "suggested-action");
  g_signal_connect(always, "clicked", G_CALLBACK(OnAlways), b);
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), b);
  g_signal_connect(ok, "clicked", G_CALLBACK(OnOk), b);
  gtk_box_append(GTK_BOX(buttons), always);
  gtk_box_append(GTK_BOX(buttons), cancel);
  gtk_box_append(GTK_BOX(buttons), ok);
  gtk_box_append(GTK_BOX(box), buttons);
  // With OK as default widget, Enter in any field set to activate the default presses OK.
  gtk_window_set_default_widget(b->gtkWindow, ok);

  // Escape cancels, as in every dialog.
  AddEscapeShortcut(
      top,
      [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
        Close(static_cast<Binding*>(data));
        return TRUE;
      },
      b);

  g_signal_connect(top, "close-request", G_CALLBACK(OnCloseRequest), b);
  g_signal_connect(top, "destroy", G_CALLBACK(OnDestroy), b);
  if (!b->entries.empty()) gtk_window_set_focus(b->gtkWindow, b->entries.front());
  return b->gtkWindow;
}

// Blocks in a nested main loop; the closed callback passed to the builder quits it when the window
// is destroyed.
void RunGtkAccountingWindow(AccountingWindow& window, GtkWindow* parent) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GtkWindow* gtkWindow =
      BuildGtkAccountingWindow(window, parent, [loop] { g_main_loop_quit(loop); });
  gtk_window_present(gtkWindow);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

// The parent callback is asked for a window each time a prompt runs; an empty callback gives no
// parent.
void InstallGtkAccountingPrompt(std::function<GtkWindow*()> parent) {
  SetAccountingPrompt([parent = std::move(parent)](AccountingWindow& window) {
    RunGtkAccountingWindow(window, parent ? parent() : nullptr);
  });
}
