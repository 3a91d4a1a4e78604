/*
 * Builds the modal Quick Access chooser and keeps its widgets in step with a
 * CustomizeQuickAccessDialogController. A heap-allocated Dialog holds the widgets and the
 * controller pointer; every signal handler gets it as user data, and the window's destroy handler
 * frees it. Selection changes in either list are passed to the controller, each action button runs
 * one controller method and then calls Reload to rebuild the chosen table from the controller's
 * state. The reloading flag marks those rebuilds so that the selection signals they raise are not
 * sent back to the controller.
 */
#include "GtkQuickAccessDialog.h"

#include <memory>
#include <string>
#include <vector>

#include "gtk/common/EscapeKey.h"

// GtkTreeView is what GTK 4.8 offers for a tree with multiple selection that
// works with the keyboard; it is marked deprecated only in later versions.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// Both models share this column layout: the shown name first, then the keyword that identifies a
// feature. Group rows of the tree carry an empty keyword.
enum { kNameColumn, kKeywordColumn, kColumns };

// State shared by all handlers of one dialog. It lives from BuildGtkQuickAccessDialog until the
// window's destroy signal, where OnDestroy deletes it.
struct Dialog {
  CustomizeQuickAccessDialogController* controller = nullptr;
  GtkWindow* window = nullptr;
  GtkTreeView* available = nullptr;
  GtkTreeView* chosen = nullptr;
  GtkListStore* chosenStore = nullptr;
  GtkWidget* add = nullptr;
  GtkWidget* remove = nullptr;
  GtkWidget* up = nullptr;
  GtkWidget* down = nullptr;
  // Called once from OnDestroy with the value of ok.
  std::function<void(bool)> closed;
  // Set only by OK; it decides whether OnDestroy calls the controller's Cancel and what closed
  // receives.
  bool ok = false;
  // True while Reload changes the models or selections, so the changed handlers return at once
  // instead of reporting those changes as user picks.
  bool reloading = false;
};

// The controller alone decides which of the four list buttons can be used; this copies its answer
// onto their sensitivity.
void UpdateButtons(Dialog* d) {
  const QuickAccessButtons b = d->controller->Buttons();
  gtk_widget_set_sensitive(d->add, b.add);
  gtk_widget_set_sensitive(d->remove, b.remove);
  gtk_widget_set_sensitive(d->up, b.moveUp);
  gtk_widget_set_sensitive(d->down, b.moveDown);
}

// The table shows the controller's list and its selection.
void Reload(Dialog* d) {
  // Clearing the store and selecting rows below both emit the selection's changed signal; without
  // this flag the half-built table would be reported to the controller through SelectRows.
  d->reloading = true;
  gtk_list_store_clear(d->chosenStore);
  const TableViewControllerDB& table = d->controller->Chosen();
  // Row i takes its shown text from AddedItems[i] and its keyword from keys[i]; the loop runs over
  // keys, so AddedItems must be at least as long.
  for (size_t i = 0; i < table.keys.size(); ++i) {
    GtkTreeIter it;
    gtk_list_store_insert_with_values(d->chosenStore, &it, -1, kNameColumn,
                                      table.AddedItems[i].c_str(), kKeywordColumn,
                                      table.keys[i].c_str(), -1);
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(d->chosen);
  // Selects each row the controller reports as selected and moves the tree view's cursor onto it
  // as well.
  for (size_t row : table.selectedRows) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<int>(row), -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_view_set_cursor(d->chosen, path, nullptr, FALSE);
    gtk_tree_path_free(path);
  }
  // When the controller holds no picked features, the tree's selection is cleared to match; the
  // changed signal this raises is ignored because reloading is still true.
  if (d->controller->SelectedItems.empty())
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(d->available));
  d->reloading = false;
  // Runs after reloading is cleared, so the buttons reflect the state just loaded.
  UpdateButtons(d);
}

// Sends the keywords of every selected feature row to the controller, replacing its previous
// picks. Selecting only group rows sends an empty list.
void OnAvailableChanged(GtkTreeSelection* selection, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  if (d->reloading) return;
  std::vector<std::string> picks;
  GtkTreeModel* model = nullptr;
  GList* rows = gtk_tree_selection_get_selected_rows(selection, &model);
  for (GList* r = rows; r; r = r->next) {
    GtkTreeIter it;
    gchar* keyword = nullptr;
    if (gtk_tree_model_get_iter(model, &it, static_cast<GtkTreePath*>(r->data)))
      gtk_tree_model_get(model, &it, kKeywordColumn, &keyword, -1);
    if (keyword && *keyword) picks.push_back(keyword);  // group rows have none
    g_free(keyword);
  }
  // gtk_tree_selection_get_selected_rows hands over the list and its paths; both are freed here.
  g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  d->controller->Pick(std::move(picks));
  UpdateButtons(d);
}

// Sends the indices of the selected rows of the chosen table to the controller. The table is flat,
// so only the first index of each path is used.
void OnChosenChanged(GtkTreeSelection* selection, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  if (d->reloading) return;
  std::vector<size_t> selected;
  GList* rows = gtk_tree_selection_get_selected_rows(selection, nullptr);
  for (GList* r = rows; r; r = r->next) {
    int depth = 0;
    int* indices = gtk_tree_path_get_indices_with_depth(static_cast<GtkTreePath*>(r->data), &depth);
    if (depth > 0) selected.push_back(static_cast<size_t>(indices[0]));
  }
  g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  d->controller->SelectRows(std::move(selected));
  UpdateButtons(d);
}

// One click handler per controller action, chosen at compile time: it runs the action, then Reload
// shows the resulting list, selection and button states.
template <void (CustomizeQuickAccessDialogController::*Action)()>
void Run(GtkWidget*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  (d->controller->*Action)();
  Reload(d);
}

// Marks the dialog as accepted before destroying it, so OnDestroy skips Cancel and reports true.
void OnOk(GtkWidget*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  d->ok = true;
  gtk_window_destroy(d->window);
}

void OnCancel(GtkWidget*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  d->controller->Cancel();
  gtk_window_destroy(d->window);
}

// The unique_ptr deletes the Dialog when this returns. Closing the window any other way than OK,
// such as by the window manager, still reaches the controller's Cancel here.
void OnDestroy(GtkWidget*, gpointer data) {
  std::unique_ptr<Dialog> d(static_cast<Dialog*>(data));
  if (!d->ok) d->controller->Cancel();
  // Drops the reference the builder kept on the chosen store; the tree view holds its own.
  g_object_unref(d->chosenStore);
  if (d->closed) d->closed(d->ok);
}

// Makes a single-column, multi-select view showing kNameColumn; name becomes the accessible label
// a screen reader announces, separate from the visible column title.
GtkTreeView* ListView(GtkTreeModel* model, const char* title, const char* name) {
  GtkWidget* view = gtk_tree_view_new_with_model(model);
  GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
      title, gtk_cell_renderer_text_new(), "text", kNameColumn, nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)),
                              GTK_SELECTION_MULTIPLE);
  gtk_accessible_update_property(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
  return GTK_TREE_VIEW(view);
}

// Both lists get at least 240 by 280 pixels and share any extra space.
GtkWidget* Scrolled(GtkTreeView* view) {
  GtkWidget* scroll = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll), GTK_WIDGET(view));
  gtk_widget_set_size_request(scroll, 240, 280);
  gtk_widget_set_hexpand(scroll, TRUE);
  gtk_widget_set_vexpand(scroll, TRUE);
  return scroll;
}

GtkWidget* Button(const char* label, GCallback action, Dialog* d) {
  GtkWidget* button = gtk_button_new_with_mnemonic(label);
  g_signal_connect(button, "clicked", action, d);
  return button;
}

}  // namespace

GtkWindow* BuildGtkQuickAccessDialog(CustomizeQuickAccessDialogController& controller,
                                     GtkWindow* parent, std::function<void(bool)> closed) {
  // Freed by OnDestroy once the window is destroyed.
  auto* d = new Dialog;
  d->controller = &controller;
  d->closed = std::move(closed);
  d->window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(d->window, "Customize Quick Access");
  gtk_window_set_modal(d->window, TRUE);
  if (parent) gtk_window_set_transient_for(d->window, parent);

  // The tree has one top-level row per group, in the order of orderOfKeys, with that group's
  // features as its children.
  GtkTreeStore* groups = gtk_tree_store_new(kColumns, G_TYPE_STRING, G_TYPE_STRING);
  for (const std::string& group : controller.orderOfKeys) {
    GtkTreeIter parentIter;
    gtk_tree_store_insert_with_values(groups, &parentIter, nullptr, -1, kNameColumn, group.c_str(),
                                      kKeywordColumn, "", -1);
    for (const QuickAccessFeature& f : controller.availableShortcutsDict.at(group)) {
      GtkTreeIter it;
      gtk_tree_store_insert_with_values(groups, &it, &parentIter, -1, kNameColumn, f.name.c_str(),
                                        kKeywordColumn, f.keyword.c_str(), -1);
    }
  }
  d->available = ListView(GTK_TREE_MODEL(groups), "Available features", "Available features");
  // The tree view now holds the model, so this reference is dropped.
  g_object_unref(groups);
  gtk_tree_view_expand_all(d->available);
  d->chosenStore = gtk_list_store_new(kColumns, G_TYPE_STRING, G_TYPE_STRING);
  d->chosen = ListView(GTK_TREE_MODEL(d->chosenStore), "Quick Access", "Quick Access features");
  // Drag reordering would change the store without telling the controller, and the next Reload
  // would undo it; order changes go through Move Up and Move Down.
  gtk_tree_view_set_reorderable(d->chosen, FALSE);
  g_signal_connect(gtk_tree_view_get_selection(d->available), "changed",
                   G_CALLBACK(OnAvailableChanged), d);
  g_signal_connect(gtk_tree_view_get_selection(d->chosen), "changed", G_CALLBACK(OnChosenChanged),
                   d);

  // The arrow in the Add label shows that the picked features move to the right-hand list.
  d->add = Button("_Add →", G_CALLBACK(&Run<&CustomizeQuickAccessDialogController::Add>), d);
  d->remove = Button("_Remove", G_CALLBACK(&Run<&CustomizeQuickAccessDialogController::Remove>), d);
  d->up = Button("Move _Up", G_CALLBACK(&Run<&CustomizeQuickAccessDialogController::MoveUp>), d);
  d->down =
      Button("Move _Down", G_CALLBACK(&Run<&CustomizeQuickAccessDialogController::MoveDown>), d);
  GtkWidget* defaults =
      Button("D_efaults", G_CALLBACK(&Run<&CustomizeQuickAccessDialogController::Defaults>), d);
  GtkWidget* ok = Button("_OK", G_CALLBACK(OnOk), d);
  GtkWidget* cancel = Button("_Cancel", G_CALLBACK(OnCancel), d);
  gtk_widget_add_css_class(ok, "suggested-action");

  GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_valign(middle, GTK_ALIGN_CENTER);
  // Only the four list actions sit between the lists; Defaults sits at the bottom left, and the
  // expanding spacer pushes Cancel and OK to the right.
  for (GtkWidget* b : {d->add, d->remove, d->up, d->down}) gtk_box_append(GTK_BOX(middle), b);
  GtkWidget* lists = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_append(GTK_BOX(lists), Scrolled(d->available));
  gtk_box_append(GTK_BOX(lists), middle);
  gtk_box_append(GTK_BOX(lists), Scrolled(d->chosen));
  GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_append(GTK_BOX(bottom), defaults);
  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_hexpand(spacer, TRUE);
  gtk_box_append(GTK_BOX(bottom), spacer);
  gtk_box_append(GTK_BOX(bottom), cancel);
  gtk_box_append(GTK_BOX(bottom), ok);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  // All four margin setters share one signature, so a single loop gives the outer box an 18 pixel
  // margin on every side.
  for (auto margin : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom,
                      gtk_widget_set_margin_start, gtk_widget_set_margin_end})
    margin(box, 18);
  gtk_box_append(GTK_BOX(box), lists);
  gtk_box_append(GTK_BOX(box), bottom);
  gtk_window_set_child(d->window, box);
  gtk_window_set_default_widget(d->window, ok);

  // Keys besides the mnemonics: Insert adds, Delete removes, Ctrl+Up and
  // Ctrl+Down move, Escape cancels; Return in either list is OK, as it is
  // everywhere else in the window (the lists would take it for themselves).
  struct Key {
    GtkWidget* widget;
    guint key;
    GdkModifierType mods;
    GtkWidget* button;
  };
  const GdkModifierType none = GdkModifierType(0);
  for (const Key& k : {Key{GTK_WIDGET(d->available), GDK_KEY_Insert, none, d->add},
                       Key{GTK_WIDGET(d->chosen), GDK_KEY_Delete, none, d->remove},
                       Key{GTK_WIDGET(d->chosen), GDK_KEY_Up, GDK_CONTROL_MASK, d->up},
                       Key{GTK_WIDGET(d->chosen), GDK_KEY_Down, GDK_CONTROL_MASK, d->down},
                       Key{GTK_WIDGET(d->available), GDK_KEY_Return, none, ok},
                       Key{GTK_WIDGET(d->available), GDK_KEY_KP_Enter, none, ok},
                       Key{GTK_WIDGET(d->chosen), GDK_KEY_Return, none, ok},
                       Key{GTK_WIDGET(d->chosen), GDK_KEY_KP_Enter, none, ok}}) {
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(k.key, k.mods),
                         gtk_callback_action_new(
                             [](GtkWidget*, GVariant*, gpointer button) -> gboolean {
                               // A disabled action leaves the key unhandled (FALSE), so it goes on
                               // to other handlers rather than being swallowed.
                               if (!gtk_widget_get_sensitive(GTK_WIDGET(button))) return FALSE;
                               g_signal_emit_by_name(button, "clicked");
                               return TRUE;
                             },
                             k.button, nullptr)));
    gtk_widget_add_controller(k.widget, keys);
  }
  AddEscapeShortcut(
      GTK_WIDGET(d->window),
      [](GtkWidget*, GVariant*, gpointer data) -> gboolean {
        // Escape takes the same path as the Cancel button.
        OnCancel(nullptr, data);
        return TRUE;
      },
      d);

  // Connected last, after every widget exists; OnDestroy frees d.
  g_signal_connect(d->window, "destroy", G_CALLBACK(OnDestroy), d);
  // Fills the chosen table and sets the button states before the caller shows the window.
  Reload(d);
  gtk_window_set_focus(d->window, GTK_WIDGET(d->available));
  return d->window;
}
