/*
 * Turns a controller's pane layout into a GTK grid inside a scrolled window, one cell per entry
 * tag, each holding an icon, an optional caption and a drop-down, check button or text field. Draw
 * either keeps the existing widgets, when every entry's shape still matches, or tears the grid
 * down and builds it again; Sync then pushes the controller's current choices, enabling and icons
 * into the widgets. The signal handlers send a person's edits to the controller, finding the entry
 * by the tag stored on each widget, and then Sync again. The syncing_ flag is set around every
 * change the code makes itself, so those handlers ignore it; Detach and destruction disconnect
 * them.
 */
#include "GtkPaneGrid.h"

namespace {

// Widgets and factories carry their tag under this data key, which TagOf reads back.
constexpr const char* kTagKey = "tavro-tag";
constexpr int kIconPixels = 32;
// The pane shows at least one group of four entries and grows with the
// dialog up to this height before it scrolls.
constexpr int kPaneMinHeight = 150;
constexpr int kPaneMaxHeight = 420;

// Stored values are tag + 1, so a widget with no tag (data NULL, read as 0) yields -1, while tag 0
// is stored as 1 and reads back as 0.
int TagOf(gpointer widget) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kTagKey)) - 1;
}

void SetTag(gpointer widget, int tag) {
  g_object_set_data(G_OBJECT(widget), kTagKey, GINT_TO_POINTER(tag + 1));
}

// Sets the accessible label that assistive technologies read for the widget.
void Name(GtkWidget* widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 name.c_str(), -1);
}

// What a cell's widgets are made from: its place, kind and texts. The rest
// (the choice, the state, the enabling, the icon) is synchronised in place.
std::string ShapeOf(const PaneWidget& widget) {
  // Each text is length-prefixed so that different splits cannot give the same string: caption
  // "a,b" with an empty title adds ",3:a,b,0:", while caption "a" with title "b" adds ",1:a,1:b".
  std::string shape = std::to_string(static_cast<int>(widget.kind)) + ',' +
                      std::to_string(widget.column) + ',' + std::to_string(widget.row);
  auto add = [&shape](const std::string& text) {
    shape += ',' + std::to_string(text.size()) + ':' + text;
  };
  add(widget.caption);
  add(widget.title);
  add(widget.toolTip);
  add(widget.accessibleName);
  // Item titles belong to the shape, so a popup whose titles change is rebuilt; their enabling
  // does not, and SyncCell handles that in place.
  for (const PaneMenuItem& item : widget.items) add(item.title);
  return shape;
}

}  // namespace

// The scroller is sunk and referenced so the grid owns it whatever parent it is later put in; the
// destructor drops that reference. Natural height propagation lets the pane grow between the two
// heights before it scrolls.
GtkPaneGrid::GtkPaneGrid(CustomizePaneController* controller, List list)
    : controller_(controller), list_(list) {
  scroller_ = gtk_scrolled_window_new();
  g_object_ref_sink(scroller_);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller_), kPaneMinHeight);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller_), kPaneMaxHeight);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller_), TRUE);
  gtk_widget_set_vexpand(scroller_, TRUE);
  Name(scroller_, list == List::kShortcuts ? "Quick Access" : "All Features");
  grid_ = gtk_grid_new();
  gtk_grid_set_column_homogeneous(GTK_GRID(grid_), TRUE);
  gtk_grid_set_column_spacing(GTK_GRID(grid_), 16);
  gtk_grid_set_row_spacing(GTK_GRID(grid_), 10);
  gtk_widget_set_margin_start(grid_, 4);
  gtk_widget_set_margin_end(grid_, 4);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller_), grid_);
}

// Handlers go first, so no signal emitted while the widgets are released can reach this object.
GtkPaneGrid::~GtkPaneGrid() {
  DisconnectCells();
  g_object_unref(scroller_);
}

// With controller_ null, Draw, Sync and every handler return at once; the widgets stay but no
// longer talk to the controller.
void GtkPaneGrid::Detach() {
  DisconnectCells();
  controller_ = nullptr;
}

void GtkPaneGrid::DisconnectCells() {
  for (auto& [tag, cell] : cells_) {
    // Every handler this grid connects on a control has this grid as its data, so this removes all
    // of them.
    g_signal_handlers_disconnect_by_data(cell.control, this);
    if (cell.kind == PaneWidgetKind::kPopup) {
      // The item factory calls back while the menu binds its rows.
      gtk_drop_down_set_factory(GTK_DROP_DOWN(cell.control), nullptr);
    }
  }
  // With the map empty, Sync finds no cells and CellsFit fails unless the layout is empty too, so
  // the next Draw builds the cells anew.
  cells_.clear();
}

// nullptr for a tag that has no cell.
GtkWidget* GtkPaneGrid::ControlForTag(int tag) const {
  auto found = cells_.find(tag);
  return found == cells_.end() ? nullptr : found->second.control;
}

GtkWidget* GtkPaneGrid::IconForTag(int tag) const {
  auto found = cells_.find(tag);
  return found == cells_.end() ? nullptr : found->second.icon;
}

void GtkPaneGrid::Draw() {
  if (!controller_) return;
  GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
  // Saved only when cells already exist, so a first Draw does not overwrite the controller's
  // stored position with the new scroller's value; the end of Draw restores layout.scrollPosition.
  if (!cells_.empty()) controller_->SetScrollPosition(gtk_adjustment_get_value(vertical));
  // The list this grid was made for picks which of the controller's layouts is drawn.
  const PaneLayout& layout = list_ == List::kShortcuts ? controller_->drawControlsInTree()
                                                       : controller_->initialCustomizePane();
  // Never a horizontal scrollbar; a vertical one only when the layout asks for a scroller.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER,
                                 layout.scroller ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
  if (CellsFit(layout)) {
    // The panel draws the pane again after every reset and update; making
    // every widget anew each time stalled the dialog. The same entries keep
    // their widgets, with the fields' texts as the logic has them now.
    syncing_ = true;
    // In the keep path only the fields' texts are pushed here, and a field whose text already
    // matches is not rewritten.
    for (const PaneWidget& widget : layout.widgets) {
      const Cell& cell = cells_.at(widget.tag);
      if ((widget.kind == PaneWidgetKind::kTextField ||
           widget.kind == PaneWidgetKind::kSecureField) &&
          widget.text != gtk_editable_get_text(GTK_EDITABLE(cell.control))) {
        gtk_editable_set_text(GTK_EDITABLE(cell.control), widget.text.c_str());
      }
    }
    syncing_ = false;
  } else {
    // Rebuild: the old handlers are disconnected first, then every child is removed from the grid.
    DisconnectCells();
    while (GtkWidget* child = gtk_widget_get_first_child(grid_))
      gtk_grid_remove(GTK_GRID(grid_), child);
    // syncing_ stays set while the cells are built, so values set on the new widgets do not reach
    // the controller.
    syncing_ = true;
    for (const PaneWidget& widget : layout.widgets) {
      // operator[] creates the map entry that MakeCell fills in.
      Cell& cell = cells_[widget.tag];
      GtkWidget* box = MakeCell(widget, &cell);
      gtk_grid_attach(GTK_GRID(grid_), box, widget.column, widget.row, 1, 1);
    }
    syncing_ = false;
  }
  // Both paths end here, where choices, enabling and icons come from the controller's current
  // layout.
  Sync();
  // The pane comes back where the user left it.
  gtk_adjustment_set_value(vertical, layout.scrollPosition);
}

// True only when the counts match and each layout entry has a cell of that tag with the same
// shape; a caption with new text, for example, makes it false and Draw rebuilds every cell.
bool GtkPaneGrid::CellsFit(const PaneLayout& layout) const {
  if (cells_.size() != layout.widgets.size()) return false;
  for (const PaneWidget& widget : layout.widgets) {
    auto found = cells_.find(widget.tag);
    if (found == cells_.end() || found->second.shape != ShapeOf(widget)) return false;
  }
  return true;
}

// A row holding the icon, then a column with the caption above the control, both aligned to the
// bottom.
GtkWidget* GtkPaneGrid::MakeCell(const PaneWidget& widget, Cell* cell) {
  cell->kind = widget.kind;
  cell->shape = ShapeOf(widget);
  cell->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  cell->icon = gtk_image_new();
  gtk_image_set_pixel_size(GTK_IMAGE(cell->icon), kIconPixels);
  gtk_widget_set_size_request(cell->icon, kIconPixels, kIconPixels);
  gtk_widget_set_valign(cell->icon, GTK_ALIGN_END);
  // The icon's tag is offset from the entry's by kIconTagOffset, so it is told apart from the
  // control.
  SetTag(cell->icon, widget.tag + kIconTagOffset);
  Name(cell->icon, widget.accessibleName + " icon");
  gtk_box_append(GTK_BOX(cell->box), cell->icon);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_hexpand(column, TRUE);
  gtk_widget_set_valign(column, GTK_ALIGN_END);
  // A check box shows its text on the button itself, so it gets no caption label.
  if (widget.kind != PaneWidgetKind::kCheckBox) {
    // PPD texts are plain text, never markup.
    GtkWidget* caption = gtk_label_new(widget.caption.c_str());
    gtk_label_set_use_markup(GTK_LABEL(caption), FALSE);
    gtk_label_set_xalign(GTK_LABEL(caption), 0);
    if (!widget.toolTip.empty()) gtk_widget_set_tooltip_text(caption, widget.toolTip.c_str());
    gtk_box_append(GTK_BOX(column), caption);
  }
  switch (widget.kind) {
    case PaneWidgetKind::kPopup:
      cell->control = MakeDropDown(widget, cell);
      break;
    case PaneWidgetKind::kCheckBox:
      cell->control = gtk_check_button_new_with_label(widget.title.c_str());
      // Underscores in the title show as written instead of marking a mnemonic.
      gtk_check_button_set_use_underline(GTK_CHECK_BUTTON(cell->control), FALSE);
      gtk_check_button_set_active(GTK_CHECK_BUTTON(cell->control), widget.checked);
      g_signal_connect(cell->control, "toggled", G_CALLBACK(OnToggled), this);
      break;
    case PaneWidgetKind::kTextField:
    case PaneWidgetKind::kSecureField:
      cell->control =
          widget.kind == PaneWidgetKind::kSecureField ? gtk_password_entry_new() : gtk_entry_new();
      gtk_editable_set_text(GTK_EDITABLE(cell->control), widget.text.c_str());
      g_signal_connect(cell->control, "changed", G_CALLBACK(OnTextChanged), this);
      break;
  }
  // The handlers read this tag to find the entry the control belongs to.
  SetTag(cell->control, widget.tag);
  Name(cell->control, widget.accessibleName);
  if (!widget.toolTip.empty()) gtk_widget_set_tooltip_text(cell->control, widget.toolTip.c_str());
  gtk_box_append(GTK_BOX(column), cell->control);
  gtk_box_append(GTK_BOX(cell->box), column);
  return cell->box;
}

GtkWidget* GtkPaneGrid::MakeDropDown(const PaneWidget& widget, Cell* cell) {
  GtkStringList* titles = gtk_string_list_new(nullptr);
  // One string per item, in order, so a row's position is the index of its item.
  for (const PaneMenuItem& item : widget.items) gtk_string_list_append(titles, item.title.c_str());
  GtkWidget* dropDown = gtk_drop_down_new(G_LIST_MODEL(titles), nullptr);
  SetTag(dropDown, widget.tag);
  GtkListItemFactory* factory = MakeItemFactory(widget.tag);
  gtk_drop_down_set_factory(GTK_DROP_DOWN(dropDown), factory);
  // The drop-down keeps its own reference to the factory, so the local one is dropped.
  g_object_unref(factory);
  // One character per item, e.g. items enabled, disabled, enabled give "101"; SyncCell compares
  // against this string.
  for (const PaneMenuItem& item : widget.items) cell->enabledItems += item.enabled ? '1' : '0';
  // A negative selection means no choice and shows as no selected row.
  if (widget.selected >= 0) {
    gtk_drop_down_set_selected(GTK_DROP_DOWN(dropDown), static_cast<guint>(widget.selected));
  } else {
    gtk_drop_down_set_selected(GTK_DROP_DOWN(dropDown), GTK_INVALID_LIST_POSITION);
  }
  g_signal_connect(dropDown, "notify::selected", G_CALLBACK(OnSelected), this);
  return dropDown;
}

GtkListItemFactory* GtkPaneGrid::MakeItemFactory(int tag) {
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  // The tag on the factory lets OnItemBind find the entry; setup needs no data, while bind gets
  // this grid.
  SetTag(factory, tag);
  g_signal_connect(factory, "setup", G_CALLBACK(OnItemSetup), nullptr);
  g_signal_connect(factory, "bind", G_CALLBACK(OnItemBind), this);
  return factory;
}

// Each row is a left-aligned label that ellipsizes long titles.
void GtkPaneGrid::OnItemSetup(GtkSignalListItemFactory*, GtkListItem* item, gpointer) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  gtk_list_item_set_child(item, label);
}

// A row stays enabled when the grid is detached, the tag has no entry, or the position lies past
// the entry's items.
void GtkPaneGrid::OnItemBind(GtkSignalListItemFactory* factory, GtkListItem* item, gpointer self) {
  auto* view = static_cast<GtkPaneGrid*>(self);
  GtkWidget* label = gtk_list_item_get_child(item);
  GtkStringObject* title = GTK_STRING_OBJECT(gtk_list_item_get_item(item));
  gtk_label_set_text(GTK_LABEL(label), title ? gtk_string_object_get_string(title) : "");
  // A constrained item is greyed and cannot be chosen.
  bool enabled = true;
  const PaneWidget* widget =
      view->controller_ ? view->controller_->WidgetForTag(TagOf(factory)) : nullptr;
  const guint position = gtk_list_item_get_position(item);
  if (widget && position < widget->items.size()) enabled = widget->items[position].enabled;
  gtk_widget_set_sensitive(label, enabled);
  gtk_list_item_set_activatable(item, enabled);
  gtk_list_item_set_selectable(item, enabled);
}

void GtkPaneGrid::OnSelected(GObject* dropDown, GParamSpec*, gpointer self) {
  auto* view = static_cast<GtkPaneGrid*>(self);
  // Sync and Draw set selections themselves, and syncing_ keeps those changes from reaching the
  // controller.
  if (view->syncing_ || !view->controller_) return;
  const int tag = TagOf(dropDown);
  const guint selected = gtk_drop_down_get_selected(GTK_DROP_DOWN(dropDown));
  if (selected == GTK_INVALID_LIST_POSITION ||
      !view->controller_->SelectPopupItem(tag, static_cast<int>(selected))) {
    // Refused (a constrained or locked item): the menu shows the model's choice.
    view->Sync();
    return;
  }
  // An accepted choice can change other entries' enabling or choices, so every cell is
  // synchronised.
  view->Sync();
}

void GtkPaneGrid::OnToggled(GtkCheckButton* box, gpointer self) {
  auto* view = static_cast<GtkPaneGrid*>(self);
  if (view->syncing_ || !view->controller_) return;
  // The controller takes the new state; Sync then sets the box back if the model kept another one.
  view->controller_->SetCheckBox(TagOf(box), gtk_check_button_get_active(box));
  view->Sync();
}

void GtkPaneGrid::OnTextChanged(GtkEditable* field, gpointer self) {
  auto* view = static_cast<GtkPaneGrid*>(self);
  if (view->syncing_ || !view->controller_) return;
  const std::string typed = gtk_editable_get_text(field);
  // The controller returns the text it keeps; when that differs from what was typed, the field is
  // rewritten under syncing_ so the rewrite does not come back here.
  const std::string kept = view->controller_->TextDidChange(TagOf(field), typed);
  if (kept != typed) {
    view->syncing_ = true;
    const int cursor = gtk_editable_get_position(field);
    gtk_editable_set_text(field, kept.c_str());
    // The cursor moves back one place: typed "ab" with the cursor at 2, kept "a", leaves it at 1;
    // a cursor at 0 stays at 0.
    gtk_editable_set_position(field, cursor > 0 ? cursor - 1 : 0);
    view->syncing_ = false;
  }
  view->Sync();
}

void GtkPaneGrid::Sync() {
  if (!controller_) return;
  syncing_ = true;
  // Walks the controller's current layout; entries with no cell are skipped.
  for (const PaneWidget& widget : controller_->Layout().widgets) {
    auto found = cells_.find(widget.tag);
    if (found != cells_.end()) SyncCell(widget, &found->second);
  }
  syncing_ = false;
}

void GtkPaneGrid::SyncCell(const PaneWidget& widget, Cell* cell) {
  // Enabling and the icon's state are set on every pass; choices only where the widget differs
  // from the model.
  gtk_widget_set_sensitive(cell->control, widget.enabled);
  // Each file is read once per change of icon, not at every synchronisation.
  if (widget.iconPath != cell->iconPath) {
    cell->iconPath = widget.iconPath;
    // An empty path clears the image.
    if (widget.iconPath.empty()) {
      gtk_image_clear(GTK_IMAGE(cell->icon));
    } else {
      gtk_image_set_from_file(GTK_IMAGE(cell->icon), widget.iconPath.c_str());
    }
  }
  gtk_widget_set_sensitive(cell->icon, widget.iconEnabled);
  switch (widget.kind) {
    case PaneWidgetKind::kPopup: {
      GtkDropDown* dropDown = GTK_DROP_DOWN(cell->control);
      const guint selected =
          widget.selected >= 0 ? static_cast<guint>(widget.selected) : GTK_INVALID_LIST_POSITION;
      if (gtk_drop_down_get_selected(dropDown) != selected) {
        gtk_drop_down_set_selected(dropDown, selected);
      }
      std::string enabled;
      for (const PaneMenuItem& item : widget.items) enabled += item.enabled ? '1' : '0';
      if (enabled != cell->enabledItems) {
        // A new factory binds every row again with the new enabling.
        cell->enabledItems = enabled;
        GtkListItemFactory* factory = MakeItemFactory(widget.tag);
        gtk_drop_down_set_factory(dropDown, factory);
        g_object_unref(factory);
      }
      break;
    }
    case PaneWidgetKind::kCheckBox:
      if (gtk_check_button_get_active(GTK_CHECK_BUTTON(cell->control)) != widget.checked) {
        gtk_check_button_set_active(GTK_CHECK_BUTTON(cell->control), widget.checked);
      }
      break;
    // Field texts are left alone here; only Draw and OnTextChanged set them.
    case PaneWidgetKind::kTextField:
    case PaneWidgetKind::kSecureField:
      break;
  }
}
