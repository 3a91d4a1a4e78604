// The panel's tab on GTK 4: the printer's name and address, the Quick Access
// pane and the panel's three buttons. It binds widgets to the toolkit-free
// controllers and keeps no rule of its own.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "GtkPaneGrid.h"
#include "gtk/address/AddressDialogGtk.h"
#include "panel/QuickAccessPane.h"
#include "shell/CustomizePaneController.h"
#include "shell/PanelView.h"
#include "shell/QuickAccessChooser.h"

class GtkPanelView : public PanelView, public QuickAccessPane {
 public:
  GtkPanelView();
  ~GtkPanelView() override;
  GtkPanelView(const GtkPanelView&) = delete;
  GtkPanelView& operator=(const GtkPanelView&) = delete;

  // PanelView
  std::string PrinterAddressText() const override;
  void SetPrinterAddressText(const std::string& text) override;
  std::string PrinterNameText() const override { return name_; }
  void SetPrinterNameText(const std::string& text) override;
  void EnableButton(PanelButton button, bool enabled) override;
  void HideQuickAccessCustomization() override;
  void MoveLowerControlsUp(int points, int buttonPoints) override;
  QuickAccessPane* Pane() override { return this; }
  void CancelOpenDialogs() override;
  // The printer-address dialog, made over the bound panel data on the view
  // model's first request (null before the data is bound).
  AddressController* Address() override;
  void BindPanelData(PDEData* data) override;
  void SetButtonHandler(std::function<void(PanelButton)> handler) override;
  void* NativeWidget() override;

  // QuickAccessPane
  void drawControlsInTree() override;
  void EnablePanelButtons(bool enabled) override;
  void EnableShortcutControls(bool enabled) override;

  // The tab's widget (made on the first call).
  GtkWidget* Widget();
  // The drawn widget of an entry and its icon (null when not drawn), and
  // the logic behind them (null before the panel's data is bound).
  GtkWidget* ControlForTag(int tag) const { return grid_ ? grid_->ControlForTag(tag) : nullptr; }
  GtkWidget* IconForTag(int tag) const { return grid_ ? grid_->IconForTag(tag) : nullptr; }
  GtkWidget* Scroller() const { return grid_ ? grid_->Widget() : nullptr; }
  // The Quick Access chooser while it is open, and its logic.
  GtkWindow* ChooserWindow() const { return chooserWindow_; }
  CustomizeQuickAccessDialogController* Chooser() { return chooser_.get(); }
  GtkWidget* Button(PanelButton button) const { return buttons_[static_cast<int>(button)]; }
  GtkWidget* ConfigureButton() const { return configureButton_; }
  AddressDialogGtk* AddressDialog() const { return addressDialog_.get(); }
  CustomizePaneController* Controller() { return controller_ ? &*controller_ : nullptr; }
  // The resources folder the icons are read from (the bundle's by default).
  void SetResourcesFolder(const std::string& folder) { resources_ = folder; }

 private:
  void Build();
  void OpenChooser();
  void ChooserClosed(bool ok);
  static void OnButtonClicked(GtkButton* button, gpointer self);
  void Press(PanelButton button);

  GtkWidget* root_ = nullptr;  // referenced while the view lives
  GtkWidget* nameLabel_ = nullptr;
  GtkWidget* addressEntry_ = nullptr;
  GtkWidget* configureButton_ = nullptr;  // opens the address dialog
  GtkWidget* paneHolder_ = nullptr;
  GtkWidget* customizeSeparator_ = nullptr;
  GtkWidget* buttons_[3] = {};
  std::string name_;
  std::string address_;
  bool enabled_[3] = {true, true, true};
  bool panelButtonsEnabled_ = true;
  bool customizationHidden_ = false;
  PDEData* data_ = nullptr;
  std::string resources_;
  std::optional<CustomizePaneController> controller_;
  std::unique_ptr<GtkPaneGrid> grid_;
  // The Quick Access chooser; its logic lives as long as its window.
  GtkWindow* chooserWindow_ = nullptr;
  std::unique_ptr<CustomizeQuickAccessDialogController> chooser_;
  std::function<void(PanelButton)> handler_;
  std::unique_ptr<AddressDialogGtk> addressDialog_;
};

// The GTK flavour's view, or null when GTK has no display (the panel then
// makes its view without a screen).
std::unique_ptr<PanelView> MakeGtkPanelView();
