/*
 * Builds the panel's GTK tab and passes its input on to the panel logic. The widgets are made only
 * on the first Widget() call; until then the name, address, button states and hidden customisation
 * are kept in fields, and Build applies them. The pane controller exists only while panel data is
 * bound, and the Quick Access grid is made by whichever of Build and BindPanelData runs second.
 * The Customize Quick Access button opens a chooser window, and the address dialog is made when
 * the view model first asks for it.
 */
#include "GtkPanelView.h"

#include "foundation/PDEBundle.h"
#include "gtk/accounting/GtkAccountingWindow.h"
#include "gtk/accounting/GtkQuickAccessDialog.h"
#include "gtk/common/AlertWindowGtk.h"
#include "shell/TavroFeaturesPDE.h"

namespace {

// Indexed by PanelButton value: OnButtonClicked turns index i back into PanelButton(i), so this
// order must match the enum's.
const char* const kButtonLabels[3] = {"_Full Properties", "_Customize Quick Access", "_Defaults"};
const char* const kButtonNames[3] = {"Full Properties", "Customize Quick Access", "Defaults"};

// Sets the label screen readers announce, which can differ from the widget's visible text.
void Name(GtkWidget* widget, const char* name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

}  // namespace

GtkPanelView::GtkPanelView() = default;

// The dialogs are cancelled before the early return, then the address dialog and grid are released
// while the tab's widgets still exist.
GtkPanelView::~GtkPanelView() {
  CancelOpenDialogs();
  if (!root_) return;
  // The host's window may keep the widgets: they must not call back here.
  for (GtkWidget* button : buttons_) g_signal_handlers_disconnect_by_data(button, this);
  addressDialog_.reset();
  grid_.reset();
  g_object_unref(root_);
}

std::unique_ptr<PanelView> MakeGtkPanelView() {
  // Without an initialised GTK there is no display, so the caller gets null and makes its view
  // without a screen.
  if (!gtk_is_initialized()) return nullptr;
  // The panel's alerts and the accounting window show over the print
  // dialog from the first view on.
  static const bool alertsOnScreen = [] {
    InstallGtkAlertAnswerer();
    // The parent is looked up each time the prompt shows, not when it is installed.
    InstallGtkAccountingPrompt([] { return CurrentAlertParent(); });
    return true;
  }();
  (void)alertsOnScreen;
  return std::make_unique<GtkPanelView>();
}

void* GtkPanelView::NativeWidget() {
  return Widget();
}

GtkWidget* GtkPanelView::Widget() {
  if (!root_) Build();
  return root_;
}

void GtkPanelView::Build() {
  root_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  // Takes the floating reference, so the tab outlives being removed from the host's window; the
  // destructor's unref balances it.
  g_object_ref_sink(root_);
  gtk_widget_set_margin_start(root_, 12);
  gtk_widget_set_margin_end(root_, 12);
  gtk_widget_set_margin_top(root_, 12);
  gtk_widget_set_margin_bottom(root_, 12);

  GtkWidget* header = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(header), 8);
  gtk_grid_set_row_spacing(GTK_GRID(header), 4);
  GtkWidget* nameCaption = gtk_label_new("Printer:");
  gtk_widget_set_halign(nameCaption, GTK_ALIGN_END);
  // name_ and address_ carry values set before the tab was built.
  nameLabel_ = gtk_label_new(name_.c_str());
  // Without markup, a printer name containing '<' or '&' is shown literally.
  gtk_label_set_use_markup(GTK_LABEL(nameLabel_), FALSE);
  gtk_label_set_selectable(GTK_LABEL(nameLabel_), FALSE);
  gtk_widget_set_halign(nameLabel_, GTK_ALIGN_START);
  Name(nameLabel_, "Printer");
  GtkWidget* addressCaption = gtk_label_new_with_mnemonic("Printer _address:");
  gtk_widget_set_halign(addressCaption, GTK_ALIGN_END);
  addressEntry_ = gtk_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(addressEntry_), address_.c_str());
  gtk_widget_set_hexpand(addressEntry_, TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(addressCaption), addressEntry_);
  // One name for screen readers; GTK would read the caption's too.
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(addressEntry_), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  Name(addressEntry_, "Printer address");
  gtk_grid_attach(GTK_GRID(header), nameCaption, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(header), nameLabel_, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(header), addressCaption, 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(header), addressEntry_, 1, 1, 1, 1);
  configureButton_ = gtk_button_new_with_mnemonic("Co_nfigure…");
  Name(configureButton_, "Configure printer address");
  gtk_widget_set_tooltip_text(configureButton_,
                              "Find the printer on the network and confirm its address");
  gtk_grid_attach(GTK_GRID(header), configureButton_, 2, 1, 1, 1);
  gtk_box_append(GTK_BOX(root_), header);
  gtk_box_append(GTK_BOX(root_), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));

  paneHolder_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(paneHolder_, TRUE);
  // With no data bound yet there is no controller; BindPanelData adds the grid later.
  if (controller_) {
    grid_ = std::make_unique<GtkPaneGrid>(&*controller_, GtkPaneGrid::List::kShortcuts);
    gtk_box_append(GTK_BOX(paneHolder_), grid_->Widget());
  }
  gtk_box_append(GTK_BOX(root_), paneHolder_);

  customizeSeparator_ = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_box_append(GTK_BOX(root_), customizeSeparator_);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = gtk_button_new_with_mnemonic(kButtonLabels[i]);
    Name(buttons_[i], kButtonNames[i]);
    // Stored as i+1 so a button without this data reads back as 0, which OnButtonClicked turns
    // into -1 and ignores.
    g_object_set_data(G_OBJECT(buttons_[i]), "tavro-button", GINT_TO_POINTER(i + 1));
    g_signal_connect(buttons_[i], "clicked", G_CALLBACK(OnButtonClicked), this);
    gtk_box_append(GTK_BOX(row), buttons_[i]);
  }
  gtk_box_append(GTK_BOX(root_), row);
  for (int i = 0; i < 3; ++i) {
    // A button is sensitive only when both its own flag and the panel-wide flag are set.
    gtk_widget_set_sensitive(buttons_[i], enabled_[i] && panelButtonsEnabled_);
  }
  // Applies a hide requested before the tab existed.
  if (customizationHidden_) HideQuickAccessCustomization();
  drawControlsInTree();
}

void GtkPanelView::OnButtonClicked(GtkButton* button, gpointer self) {
  const int which = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "tavro-button")) - 1;
  // Rejects anything outside the three buttons, including a button that has no stored index.
  if (which < 0 || which > 2) return;
  static_cast<GtkPanelView*>(self)->Press(static_cast<PanelButton>(which));
}

void GtkPanelView::Press(PanelButton button) {
  // The chooser opens first; the handler still sees every press, this one included.
  if (button == PanelButton::kCustomizeQuickAccess) OpenChooser();
  if (handler_) handler_(button);
}

void GtkPanelView::OpenChooser() {
  // Needs bound data to fill the chooser and a built tab to find its parent window.
  if (!data_ || !root_) return;
  // A second press raises the open chooser instead of making another.
  if (chooserWindow_) {
    gtk_window_present(chooserWindow_);
    return;
  }
  chooser_ =
      std::make_unique<CustomizeQuickAccessDialogController>(QuickAccessChoicesFromPanel(*data_));
  GtkWindow* parent = nullptr;
  // The parent is the tab's toplevel only when that is a window; otherwise the chooser has none.
  if (GtkRoot* root = gtk_widget_get_root(root_); root && GTK_IS_WINDOW(root))
    parent = GTK_WINDOW(root);
  chooserWindow_ =
      BuildGtkQuickAccessDialog(*chooser_, parent, [this](bool ok) { ChooserClosed(ok); });
  gtk_window_present(chooserWindow_);
}

void GtkPanelView::ChooserClosed(bool ok) {
  // The window is gone by now, so its pointer is cleared whatever the answer.
  chooserWindow_ = nullptr;
  if (ok && data_ && chooser_) {
    // The shortcut list is the current panel's; when another printer's panel
    // is current, only this tab is redrawn.
    UI_Panel* panel = GetPDEDataPtr() == data_ ? GetUI_PanelPtr() : nullptr;
    ApplyQuickAccessChoice(*data_, panel, chooser_->Ok());
    if (!panel) drawControlsInTree();
  }
  // The chooser's logic is freed on every close, whether OK or Cancel.
  chooser_.reset();
}

AddressController* GtkPanelView::Address() {
  if (!addressDialog_ && data_) {
    // Building the tab first guarantees the configure button exists to bind.
    GtkWidget* tab = Widget();
    addressDialog_ = std::make_unique<AddressDialogGtk>(tab, data_, this);
    addressDialog_->BindConfigureButton(configureButton_);
  }
  return addressDialog_.get();
}

void GtkPanelView::CancelOpenDialogs() {
  if (addressDialog_) addressDialog_->Cancel();
  // Closing the chooser answers Cancel: nothing changes.
  if (chooserWindow_) gtk_window_destroy(chooserWindow_);
}

std::string GtkPanelView::PrinterAddressText() const {
  // Once built, the entry's live text is returned, so user edits count; address_ holds only the
  // last value set in code.
  if (addressEntry_) return gtk_editable_get_text(GTK_EDITABLE(addressEntry_));
  return address_;
}

void GtkPanelView::SetPrinterAddressText(const std::string& text) {
  address_ = text;
  if (addressEntry_) gtk_editable_set_text(GTK_EDITABLE(addressEntry_), text.c_str());
}

void GtkPanelView::SetPrinterNameText(const std::string& text) {
  name_ = text;
  if (nameLabel_) gtk_label_set_text(GTK_LABEL(nameLabel_), text.c_str());
}

void GtkPanelView::EnableButton(PanelButton button, bool enabled) {
  // The enum's value doubles as the index into the three-button arrays.
  const int i = static_cast<int>(button);
  enabled_[i] = enabled;
  if (buttons_[i]) gtk_widget_set_sensitive(buttons_[i], enabled && panelButtonsEnabled_);
}

void GtkPanelView::HideQuickAccessCustomization() {
  customizationHidden_ = true;
  const int i = static_cast<int>(PanelButton::kCustomizeQuickAccess);
  if (buttons_[i]) gtk_widget_set_visible(buttons_[i], FALSE);
  if (customizeSeparator_) gtk_widget_set_visible(customizeSeparator_, FALSE);
}

void GtkPanelView::MoveLowerControlsUp(int, int) {
  // The box closes the gap of hidden children by itself.
}

void GtkPanelView::BindPanelData(PDEData* data) {
  data_ = data;
  if (!data) {
    // The data goes: the widgets stay as they are, but act on nothing.
    CancelOpenDialogs();
    // The dialog stores through the data: it goes with it.
    addressDialog_.reset();
    if (grid_) grid_->Detach();
    // The controller goes after the grid is detached, so no widget still points at it.
    controller_.reset();
    return;
  }
  // The bundle's folder is used only if SetResourcesFolder gave none.
  if (resources_.empty()) {
    if (CFBundleRef bundle = GetBundleRef()) resources_ = bundle->ResourcesPath().string();
  }
  controller_.emplace(data, resources_);
  // The grid is made here only when the tab is already built and has no grid; otherwise Build
  // makes it.
  if (root_ && !grid_) {
    grid_ = std::make_unique<GtkPaneGrid>(&*controller_, GtkPaneGrid::List::kShortcuts);
    gtk_box_append(GTK_BOX(paneHolder_), grid_->Widget());
  }
}

void GtkPanelView::SetButtonHandler(std::function<void(PanelButton)> handler) {
  handler_ = std::move(handler);
}

void GtkPanelView::EnablePanelButtons(bool enabled) {
  panelButtonsEnabled_ = enabled;
  for (int i = 0; i < 3; ++i) {
    if (buttons_[i]) gtk_widget_set_sensitive(buttons_[i], enabled && enabled_[i]);
  }
}

void GtkPanelView::drawControlsInTree() {
  if (grid_) grid_->Draw();
}

void GtkPanelView::EnableShortcutControls(bool enabled) {
  // Desensitising the holder greys out every shortcut in the grid at once.
  if (paneHolder_) gtk_widget_set_sensitive(paneHolder_, enabled);
}
