// The panel's tab on GTK 4: the printer's name and address, the Quick Access
// pane and the panel's three buttons. It binds widgets to the toolkit-free
// controllers and keeps no rule of its own.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "panel/QuickAccessPane.h"
#include "shell/PanelView.h"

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
  AddressController* Address() override { return nullptr; }
  void BindPanelData(PDEData* data) override;
  void SetButtonHandler(std::function<void(PanelButton)> handler) override;
  void* NativeWidget() override;

  // QuickAccessPane
  void drawControlsInTree() override;
  void EnablePanelButtons(bool enabled) override;
  void EnableShortcutControls(bool enabled) override;

  // The tab's widget (made on the first call).
  GtkWidget* Widget();

 private:
  void Build();
  static void OnButtonClicked(GtkButton* button, gpointer self);
  void Press(PanelButton button);

  GtkWidget* root_ = nullptr;  // referenced while the view lives
  GtkWidget* nameLabel_ = nullptr;
  GtkWidget* addressEntry_ = nullptr;
  GtkWidget* paneHolder_ = nullptr;
  GtkWidget* customizeSeparator_ = nullptr;
  GtkWidget* buttons_[3] = {};
  std::string name_;
  std::string address_;
  bool enabled_[3] = {true, true, true};
  bool panelButtonsEnabled_ = true;
  bool customizationHidden_ = false;
  PDEData* data_ = nullptr;
  std::function<void(PanelButton)> handler_;
};

// The GTK flavour's view, or null when GTK has no display (the panel then
// makes its view without a screen).
std::unique_ptr<PanelView> MakeGtkPanelView();
