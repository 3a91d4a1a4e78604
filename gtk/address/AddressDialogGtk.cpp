/*
 * Binds a BonjourModuleController to a GTK 4 printer-address dialog. Build creates the widgets
 * once and holds them through content_; a window is made on each opening by MakeWindow and
 * destroyed by DropWindow, while the widgets stay for the next opening. The controller drives the
 * dialog through the host methods: RunModal shows it, and when blocking_ is set it spins a nested
 * main loop until EndModal quits it; Changed copies the controller's state into the widgets, and
 * StartTimer and CancelTimer keep at most one timeout. While Changed runs, refreshing_ is set so
 * the widget signals it raises are not sent back to the controller.
 */
#include "gtk/address/AddressDialogGtk.h"

#include <string>

#include "gtk/address/AvahiServiceBrowser.h"
#include "gtk/common/AlertWindowGtk.h"
#include "gtk/common/EscapeKey.h"

namespace {

// Width of the Addresses column in pixels, shared by its header button and, less the inset, by
// each row's address label.
constexpr int kAddressColumnWidth = 150;
// A header is a flat button: its text sits this far inside its edge, and the
// rows' addresses start as far in so that the column lines up.
constexpr int kHeaderTextInset = 20;

using Column = BonjourModuleController::Column;

// A left-aligned, single-line cell that ends in an ellipsis when its text is too long for its
// column.
GtkWidget* ColumnLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  return label;
}

// The name a screen reader says. A mnemonic caption's relation goes (set
// the caption's mnemonic widget first): GTK would read both.
void SetAccessibleLabel(GtkWidget* widget, const std::string& text) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 text.c_str(), -1);
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
}

}  // namespace

// Delegates to the store constructor with a store over the panel data; a null browser factory is
// replaced by the Avahi one.
AddressDialogGtk::AddressDialogGtk(GtkWidget* parent, PDEData* data, PanelView* view,
                                   ServiceBrowserFactory browsers, CFBundleRef bundle)
    : AddressDialogGtk(
          parent, MakePanelDataAddressStore(data), view,
          browsers ? std::move(browsers) : ServiceBrowserFactory(MakeAvahiServiceBrowser), bundle) {
}

AddressDialogGtk::AddressDialogGtk(GtkWidget* parent, std::unique_ptr<PrinterAddressStore> store,
                                   PanelView* view, ServiceBrowserFactory browsers,
                                   CFBundleRef bundle)
    : controller_(std::move(store), view, std::move(browsers), bundle) {
  // Build runs before SetHost, so the widgets exist by the time the controller calls back into
  // Changed; panel data is loaded only once the host is set.
  Build(parent);
  controller_.SetHost(this);
  controller_.LoadFromPanelData();
}

// Clearing the shared flag tells a RunModal still on the stack that this object is gone, so it
// leaves modalLoop_ alone after its loop returns.
AddressDialogGtk::~AddressDialogGtk() {
  *alive_ = false;
  if (parent_)
    g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
  // The controller is told to hide while this object is still its host, then detached so nothing
  // later calls back into a destroyed object.
  controller_.shouldHide();
  controller_.SetHost(nullptr);
  // A pending timeout would call back with this as its data; it is removed here.
  CancelTimer();
  if (modalLoop_) g_main_loop_quit(modalLoop_);
  alertParent_.reset();
  DropWindow();
  // Drops the reference Build took on the content, which destroys the widgets.
  g_object_unref(content_);
}

// Creates the toplevel for one opening and moves the kept content into it.
void AddressDialogGtk::MakeWindow() {
  window_ = gtk_window_new();
  // The window is owned through window_ and released by DropWindow.
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), "Printer Address");
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window_), 520, 440);
  // Returning TRUE stops GTK from closing the window itself; the controller handles the close as
  // Cancel and ends the dialog through EndModal.
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                     static_cast<AddressDialogGtk*>(self)->controller_.clickedCancel();
                     return TRUE;
                   }),
                   this);
  gtk_window_set_child(GTK_WINDOW(window_), content_);
  // With OK as default widget, Return in the address entry (which activates the default) presses
  // OK.
  gtk_window_set_default_widget(GTK_WINDOW(window_), ok_);

  AddEscapeShortcut(
      window_,
      +[](GtkWidget*, GVariant*, gpointer self) -> gboolean {
        static_cast<AddressDialogGtk*>(self)->controller_.clickedCancel();
        return TRUE;
      },
      this);
}

// Does nothing when no window is open, so EndModal and the destructor may both call it.
void AddressDialogGtk::DropWindow() {
  if (!window_) return;
  // The widgets stay for the next opening; the window goes.
  gtk_window_set_child(GTK_WINDOW(window_), nullptr);
  gtk_window_destroy(GTK_WINDOW(window_));
  // Releases the reference taken in MakeWindow.
  g_object_unref(window_);
  window_ = nullptr;
}

void AddressDialogGtk::Build(GtkWidget* parent) {
  // The parent may not be in its window yet: the window is looked up at
  // each opening.
  parent_ = parent;
  // The weak pointer sets parent_ to null if the parent widget is finalized first, so a later
  // opening or the destructor never uses a dead widget.
  if (parent_) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  // Sinking the floating box keeps it, and all it contains, alive while no window holds it.
  content_ = g_object_ref_sink(box);
  gtk_widget_set_margin_start(box, 12);
  gtk_widget_set_margin_end(box, 12);
  gtk_widget_set_margin_top(box, 12);
  gtk_widget_set_margin_bottom(box, 12);

  GtkWidget* listLabel = gtk_label_new_with_mnemonic("_Printers on the network:");
  gtk_label_set_xalign(GTK_LABEL(listLabel), 0);
  gtk_box_append(GTK_BOX(box), listLabel);

  // The headers are buttons: a click (or Space) sorts by that column.
  GtkWidget* headers = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  nameHeader_ = gtk_button_new_with_label("Name");
  addressHeader_ = gtk_button_new_with_label("Addresses");
  for (GtkWidget* header : {nameHeader_, addressHeader_}) {
    gtk_widget_add_css_class(header, "flat");
    // A header's text is its button's label child, left-aligned to match the row cells.
    gtk_label_set_xalign(GTK_LABEL(gtk_button_get_child(GTK_BUTTON(header))), 0);
    gtk_box_append(GTK_BOX(headers), header);
  }
  gtk_widget_set_hexpand(nameHeader_, TRUE);
  // The name header takes the spare width, and the address header keeps the fixed column width.
  gtk_widget_set_size_request(addressHeader_, kAddressColumnWidth, -1);
  g_signal_connect(nameHeader_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<AddressDialogGtk*>(self)->controller_.SortByColumn(Column::kName);
                   }),
                   this);
  g_signal_connect(
      addressHeader_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
        static_cast<AddressDialogGtk*>(self)->controller_.SortByColumn(Column::kAddresses);
      }),
      this);
  gtk_box_append(GTK_BOX(box), headers);

  list_ = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(list_), GTK_SELECTION_SINGLE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(listLabel), list_);
  SetAccessibleLabel(list_, "Printers on the network");
  // The list itself takes no focus: its mnemonic focuses the selected row,
  // or the first one.
  g_signal_connect(list_, "mnemonic-activate",
                   G_CALLBACK(+[](GtkWidget* list, gboolean, gpointer) -> gboolean {
                     // Focuses the selected row, else the first; with no rows it returns FALSE and
                     // the mnemonic is not handled.
                     GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(list));
                     if (!row) row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0);
                     return row && gtk_widget_grab_focus(GTK_WIDGET(row));
                   }),
                   nullptr);
  g_signal_connect(
      list_, "row-selected", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow* row, gpointer data) {
        auto* self = static_cast<AddressDialogGtk*>(data);
        // Selection changes made by RefreshList during Changed are not reported back; a cleared
        // selection is reported as -1.
        if (self->refreshing_) return;
        self->controller_.UpOrDownArrowKeySelection(row ? gtk_list_box_row_get_index(row) : -1);
      }),
      this);
  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  // Rows never scroll sideways; long cells are ellipsized instead, and the list keeps at least 180
  // pixels of height.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list_);
  gtk_widget_set_vexpand(scrolled, TRUE);
  gtk_widget_set_size_request(scrolled, -1, 180);
  gtk_box_append(GTK_BOX(box), scrolled);

  GtkWidget* statusRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  spinner_ = gtk_spinner_new();
  SetAccessibleLabel(spinner_, "Looking up addresses");
  status_ = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(status_), 0);
  gtk_label_set_wrap(GTK_LABEL(status_), TRUE);
  gtk_widget_add_css_class(status_, "dim-label");
  gtk_box_append(GTK_BOX(statusRow), spinner_);
  gtk_box_append(GTK_BOX(statusRow), status_);
  gtk_box_append(GTK_BOX(box), statusRow);

  GtkWidget* entryRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  entryLabel_ = gtk_label_new_with_mnemonic("IP _address or DNS name:");
  entry_ = gtk_entry_new();
  gtk_widget_set_hexpand(entry_, TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(entryLabel_), entry_);
  SetAccessibleLabel(entry_, "IP address or DNS name");
  // Each user edit is passed to the controller; text set by Changed is not, because refreshing_ is
  // then true.
  g_signal_connect(entry_, "changed", G_CALLBACK(+[](GtkEditable* editable, gpointer data) {
                     auto* self = static_cast<AddressDialogGtk*>(data);
                     if (!self->refreshing_) {
                       self->controller_.SetAddressFieldText(gtk_editable_get_text(editable));
                     }
                   }),
                   this);
  gtk_box_append(GTK_BOX(entryRow), entryLabel_);
  gtk_box_append(GTK_BOX(entryRow), entry_);
  gtk_box_append(GTK_BOX(box), entryRow);

  checkBox_ = gtk_check_button_new_with_mnemonic("_Two-way communication");
  // Only the user's toggles reach the controller; Changed sets the check box under refreshing_.
  g_signal_connect(checkBox_, "toggled", G_CALLBACK(+[](GtkCheckButton* check, gpointer data) {
                     auto* self = static_cast<AddressDialogGtk*>(data);
                     if (!self->refreshing_) {
                       self->controller_.BIDICheckBoxClicked(gtk_check_button_get_active(check));
                     }
                   }),
                   this);
  gtk_box_append(GTK_BOX(box), checkBox_);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_top(buttons, 6);
  GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
  GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
  gtk_widget_set_name(cancel, "cancel");
  gtk_widget_set_name(ok, "ok");
  gtk_widget_add_css_class(ok, "suggested-action");
  g_signal_connect(cancel, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<AddressDialogGtk*>(self)->controller_.clickedCancel();
                   }),
                   this);
  g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<AddressDialogGtk*>(self)->controller_.OKClicked();
                   }),
                   this);
  gtk_box_append(GTK_BOX(buttons), cancel);
  gtk_box_append(GTK_BOX(buttons), ok);
  gtk_box_append(GTK_BOX(box), buttons);
  // Kept so that each window made by MakeWindow can use OK as its default widget.
  ok_ = ok;
}

// Clicking the panel's button opens the dialog; Changed runs at once so the button's sensitivity
// matches the controller before any opening.
void AddressDialogGtk::BindConfigureButton(GtkWidget* button) {
  configureButton_ = button;
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     static_cast<AddressDialogGtk*>(self)->Run();
                   }),
                   this);
  Changed();
}

void AddressDialogGtk::Run() {
  // While a session is running the dialog is already open, so a second click does nothing.
  if (controller_.bonjourWindowSessionRunning()) return;
  controller_.LoadFromPanelData();
  controller_.configureButtonClicked();
}

// Clearing blocking_ makes RunModal return right after presenting the window instead of running a
// nested loop; the flag goes back to true for later openings.
void AddressDialogGtk::Present() {
  blocking_ = false;
  Run();
  blocking_ = true;
}

// Called by the controller to show the dialog.
void AddressDialogGtk::RunModal() {
  if (!window_) MakeWindow();
  // The transient parent is looked up at each opening and left unset when the panel widget has no
  // root, or its root is not a window.
  GtkRoot* root = parent_ ? gtk_widget_get_root(parent_) : nullptr;
  gtk_window_set_transient_for(GTK_WINDOW(window_),
                               root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr);
  alertParent_ = std::make_unique<ScopedAlertParent>(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
  // With no printers listed the entry gets the focus, otherwise the list does.
  gtk_widget_grab_focus(rows_.empty() ? entry_ : list_);
  if (!blocking_) return;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  modalLoop_ = loop;
  // The panel may release the dialog from inside the loop.
  std::shared_ptr<bool> alive = alive_;
  g_main_loop_run(loop);
  // The loop is released here in either case, so EndModal and the destructor only quit it.
  g_main_loop_unref(loop);
  if (*alive) modalLoop_ = nullptr;
}

// Called by the controller to close the dialog: the window goes, and a nested loop in RunModal, if
// any, is quit so that call returns.
void AddressDialogGtk::EndModal() {
  alertParent_.reset();
  DropWindow();
  if (modalLoop_) g_main_loop_quit(modalLoop_);
}

// Replaces any pending timeout, so only one exists at a time.
void AddressDialogGtk::StartTimer(int ms) {
  CancelTimer();
  timer_ = g_timeout_add(
      static_cast<guint>(ms),
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<AddressDialogGtk*>(data);
        // The source ends once this callback returns, so its id is cleared first; a later
        // CancelTimer then has no id to remove, while a timer started again from timerFireMethod
        // keeps its new id.
        self->timer_ = 0;
        self->controller_.timerFireMethod();
        return G_SOURCE_REMOVE;
      },
      this);
}

// An id of zero means no timeout is pending.
void AddressDialogGtk::CancelTimer() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
}

// Copies the whole controller state into the widgets. refreshing_ stays true throughout, so the
// signals these updates raise return without calling the controller.
void AddressDialogGtk::Changed() {
  refreshing_ = true;
  const bool byName = controller_.SortColumn() == Column::kName;
  const bool byAddress = controller_.SortColumn() == Column::kAddresses;
  // The sort column's header shows an up triangle when ascending and a down triangle when
  // descending; the other header shows plain text.
  const char* arrow = controller_.Ascending() ? " \u25B2" : " \u25BC";
  gtk_button_set_label(GTK_BUTTON(nameHeader_),
                       (std::string("Name") + (byName ? arrow : "")).c_str());
  gtk_button_set_label(GTK_BUTTON(addressHeader_),
                       (std::string("Addresses") + (byAddress ? arrow : "")).c_str());
  const char* order = controller_.Ascending() ? "ascending" : "descending";
  // Screen readers hear the sort order on the sorted header and a hint to sort on the other.
  SetAccessibleLabel(nameHeader_, byName ? std::string("Name, sorted ") + order : "Sort by name");
  SetAccessibleLabel(addressHeader_,
                     byAddress ? std::string("Addresses, sorted ") + order : "Sort by address");
  RefreshList();

  const bool busy = controller_.ProgressVisible();
  gtk_widget_set_visible(spinner_, busy);
  gtk_spinner_set_spinning(GTK_SPINNER(spinner_), busy);
  std::string status = controller_.StatusLine();
  // Fallback texts apply only when the controller gives none: a lookup in progress comes first,
  // then an empty list while the session is still searching.
  if (status.empty() && busy) status = "Looking up the printers' addresses\u2026";
  if (status.empty() && controller_.Rows().empty() && controller_.bonjourWindowSessionRunning()) {
    status = "Searching the network for printers\u2026";
  }
  gtk_label_set_text(GTK_LABEL(status_), status.c_str());

  // The text is rewritten only when it differs, so a field that already matches is left as the
  // user has it.
  if (controller_.AddressField() != gtk_editable_get_text(GTK_EDITABLE(entry_))) {
    gtk_editable_set_text(GTK_EDITABLE(entry_), controller_.AddressField().c_str());
  }
  gtk_editable_set_editable(GTK_EDITABLE(entry_), controller_.AddressFieldEditable());
  gtk_widget_set_sensitive(entryLabel_, !controller_.LabelsGrey());
  // Greyed labels make the caption insensitive, while the entry is only dimmed by a style class.
  if (controller_.LabelsGrey()) {
    gtk_widget_add_css_class(entry_, "dim-label");
  } else {
    gtk_widget_remove_css_class(entry_, "dim-label");
  }
  gtk_check_button_set_active(GTK_CHECK_BUTTON(checkBox_), controller_.isBIDIEnabled());
  gtk_widget_set_sensitive(checkBox_, controller_.CheckBoxEnabled());
  // The panel's button is updated only after BindConfigureButton has given one.
  if (configureButton_)
    gtk_widget_set_sensitive(configureButton_, controller_.ConfigureButtonEnabled());
  refreshing_ = false;
}

// Called only from Changed, so refreshing_ is set throughout. Rows are rebuilt only when the list
// of services changes; otherwise only their texts are updated. For example, when the same two
// printers stay and one gains an address, the keys match, so the two rows stay in place with their
// selection and focus and just get the new text.
void AddressDialogGtk::RefreshList() {
  const auto& rows = controller_.Rows();
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  // A service is identified by its name and domain, joined with a newline.
  for (const auto& row : rows) keys.push_back(row.service.name + '\n' + row.service.domain);
  if (keys != rowKeys_) {
    GtkWidget* focus = window_ ? gtk_root_get_focus(GTK_ROOT(window_)) : nullptr;
    // Removing the rows loses a focus that was inside the list; it is noted here so it can be put
    // back afterwards.
    const bool hadFocus = focus && gtk_widget_is_ancestor(focus, list_);
    while (GtkWidget* child = gtk_widget_get_first_child(list_)) {
      gtk_list_box_remove(GTK_LIST_BOX(list_), child);
    }
    rows_.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      RowWidgets widgets{ColumnLabel(""), ColumnLabel("")};
      gtk_widget_set_hexpand(widgets.name, TRUE);
      gtk_widget_set_margin_start(widgets.name, 12);
      // With a 150 pixel column and a 20 pixel inset, each address label asks for 130 pixels.
      gtk_widget_set_size_request(widgets.address, kAddressColumnWidth - kHeaderTextInset, -1);
      gtk_widget_set_margin_start(widgets.address, 12);
      gtk_box_append(GTK_BOX(line), widgets.name);
      gtk_box_append(GTK_BOX(line), widgets.address);
      gtk_widget_set_margin_top(line, 3);
      gtk_widget_set_margin_bottom(line, 3);
      gtk_list_box_append(GTK_LIST_BOX(list_), line);
      rows_.push_back(widgets);
    }
    rowKeys_ = std::move(keys);
    if (hadFocus && !rows.empty()) gtk_widget_grab_focus(list_);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // Plain text only: a service's name is never markup.
    gtk_label_set_text(GTK_LABEL(rows_[i].name), rows[i].name.c_str());
    gtk_label_set_text(GTK_LABEL(rows_[i].address), rows[i].address.c_str());
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list_), static_cast<int>(i));
    // Each row is announced as its name and its address, or "no address" when none is known yet.
    SetAccessibleLabel(
        GTK_WIDGET(row),
        rows[i].name + ", " + (rows[i].address.empty() ? "no address" : rows[i].address));
  }
  int selected = controller_.SelectedRow();
  GtkListBoxRow* current = gtk_list_box_get_selected_row(GTK_LIST_BOX(list_));
  // A negative index means no selection; an index past the last row also gives a null row, so the
  // selection is cleared in both cases.
  GtkListBoxRow* wanted =
      selected >= 0 ? gtk_list_box_get_row_at_index(GTK_LIST_BOX(list_), selected) : nullptr;
  // The selection changes only when it differs from the controller's, and focus moves to the new
  // row only when it was already inside the list.
  if (current != wanted) {
    if (wanted) {
      gtk_list_box_select_row(GTK_LIST_BOX(list_), wanted);
      GtkWidget* focus = window_ ? gtk_root_get_focus(GTK_ROOT(window_)) : nullptr;
      if (focus && gtk_widget_is_ancestor(focus, list_)) gtk_widget_grab_focus(GTK_WIDGET(wanted));
    } else {
      gtk_list_box_unselect_all(GTK_LIST_BOX(list_));
    }
  }
}
