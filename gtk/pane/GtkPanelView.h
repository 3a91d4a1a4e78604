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

#include "panel/QuickAccessPane.h"
#include "shell/CustomizePaneController.h"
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
  // The drawn widget of an entry and its icon (null when not drawn), and
  // the logic behind them (null before the panel's data is bound).
  GtkWidget* ControlForTag(int tag) const;
  GtkWidget* IconForTag(int tag) const;
  GtkWidget* Scroller() const { return scroller_; }
  GtkWidget* Button(PanelButton button) const { return buttons_[static_cast<int>(button)]; }
  CustomizePaneController* Controller() { return controller_ ? &*controller_ : nullptr; }
  // The resources folder the icons are read from (the bundle's by default).
  void SetResourcesFolder(const std::string& folder) { resources_ = folder; }

 private:
  struct Cell {
    GtkWidget* box = nullptr;
    GtkWidget* control = nullptr;
    GtkWidget* icon = nullptr;
    PaneWidgetKind kind = PaneWidgetKind::kPopup;
    std::string enabledItems;  // '1'/'0' per menu item, as last shown
  };
  void Build();
  void DisconnectCells();
  GtkWidget* MakeCell(const PaneWidget& widget, Cell* cell);
  GtkWidget* MakeDropDown(const PaneWidget& widget, Cell* cell);
  GtkListItemFactory* MakeItemFactory(int tag);
  // Every drawn widget shown as the logic has it now.
  void Sync();
  void SyncCell(const PaneWidget& widget, Cell* cell);
  static void OnButtonClicked(GtkButton* button, gpointer self);
  static void OnSelected(GObject* dropDown, GParamSpec*, gpointer self);
  static void OnToggled(GtkCheckButton* box, gpointer self);
  static void OnTextChanged(GtkEditable* field, gpointer self);
  static void OnItemSetup(GtkSignalListItemFactory*, GtkListItem* item, gpointer);
  static void OnItemBind(GtkSignalListItemFactory*, GtkListItem* item, gpointer self);
  void Press(PanelButton button);

  GtkWidget* root_ = nullptr;  // referenced while the view lives
  GtkWidget* nameLabel_ = nullptr;
  GtkWidget* addressEntry_ = nullptr;
  GtkWidget* paneHolder_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* grid_ = nullptr;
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
  std::map<int, Cell> cells_;
  bool syncing_ = false;  // widgets set by the view, not the user
  std::function<void(PanelButton)> handler_;
};

// The GTK flavour's view, or null when GTK has no display (the panel then
// makes its view without a screen).
std::unique_ptr<PanelView> MakeGtkPanelView();
