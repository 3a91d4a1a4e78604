// A scrolling two-column grid of the pane's entries, bound to the pane
// logic: one cell per drawn entry (its icon, its caption and its drop-down,
// check box or field). The panel's tab shows the Quick Access list in one;
// the customisation window shows every feature in another.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "shell/CustomizePaneController.h"

class GtkPaneGrid {
 public:
  enum class List { kShortcuts, kAllControls };
  // The logic stays the caller's and must outlive the grid, or be detached.
  GtkPaneGrid(CustomizePaneController* controller, List list);
  ~GtkPaneGrid();
  GtkPaneGrid(const GtkPaneGrid&) = delete;
  GtkPaneGrid& operator=(const GtkPaneGrid&) = delete;

  // The scrolled window holding the grid (referenced while the grid lives).
  GtkWidget* Widget() const { return scroller_; }
  // Draws the list again, keeping the scroll position.
  void Draw();
  // From now on the widgets act on nothing (the logic goes).
  void Detach();
  GtkWidget* ControlForTag(int tag) const;
  GtkWidget* IconForTag(int tag) const;

 private:
  struct Cell {
    GtkWidget* box = nullptr;
    GtkWidget* control = nullptr;
    GtkWidget* icon = nullptr;
    PaneWidgetKind kind = PaneWidgetKind::kPopup;
    std::string enabledItems;  // '1'/'0' per menu item, as last shown
    std::string iconPath;      // the icon file shown (empty: none)
    std::string shape;         // what the widgets were made from (ShapeOf)
  };
  // True when every drawn entry has a cell made from the same shape.
  bool CellsFit(const PaneLayout& layout) const;
  void DisconnectCells();
  GtkWidget* MakeCell(const PaneWidget& widget, Cell* cell);
  GtkWidget* MakeDropDown(const PaneWidget& widget, Cell* cell);
  GtkListItemFactory* MakeItemFactory(int tag);
  // Every drawn widget shown as the logic has it now.
  void Sync();
  void SyncCell(const PaneWidget& widget, Cell* cell);
  static void OnSelected(GObject* dropDown, GParamSpec*, gpointer self);
  static void OnToggled(GtkCheckButton* box, gpointer self);
  static void OnTextChanged(GtkEditable* field, gpointer self);
  static void OnItemSetup(GtkSignalListItemFactory*, GtkListItem* item, gpointer);
  static void OnItemBind(GtkSignalListItemFactory*, GtkListItem* item, gpointer self);

  CustomizePaneController* controller_;
  List list_;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* grid_ = nullptr;
  std::map<int, Cell> cells_;
  bool syncing_ = false;  // widgets set by the grid, not the user
};
