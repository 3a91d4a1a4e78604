// The Quick Access chooser on GTK under a private display: the two lists,
// the buttons' states, keyboard keys for the moves and removal, and that
// Cancel or closing leaves the chosen list as it was.
#include "GtkQuickAccessDialog.h"

#include <gtest/gtest.h>

#include "support/XKeys.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// Drains every pending event, then sleeps 5 ms, again and again until the time is up, so work
// queued later by timers or redraws also runs; g_get_monotonic_time counts microseconds, so the
// default 300 ms puts the end 300000 ahead.
void Settle(int milliseconds = 300) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

// Depth-first, with a widget before its children and the children in sibling order, so the first
// match found is the first in the widget tree.
template <typename Pred>
void Collect(GtkWidget* widget, Pred pred, std::vector<GtkWidget*>& out) {
  if (pred(widget)) out.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child))
    Collect(child, pred, out);
}

// The label must match exactly, mnemonic underscore and arrow included; buttons without a label
// are skipped before the compare, and nullptr comes back when no button matches.
GtkWidget* Button(GtkWindow* window, const std::string& label) {
  std::vector<GtkWidget*> found;
  Collect(
      GTK_WIDGET(window),
      [&label](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
               label == gtk_button_get_label(GTK_BUTTON(w));
      },
      found);
  return found.empty() ? nullptr : found.front();
}

// Tree views in widget-tree order; Open relies on the available tree coming before the chosen
// list.
std::vector<GtkTreeView*> Views(GtkWindow* window) {
  std::vector<GtkWidget*> found;
  Collect(
      GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w); }, found);
  std::vector<GtkTreeView*> views;
  for (GtkWidget* w : found) views.push_back(GTK_TREE_VIEW(w));
  return views;
}

// Replaces the whole selection; each inner vector is a tree path of indices, so {1, 0} is the
// first feature of the second group and {0} is a group row itself.
void Select(GtkTreeView* view, const std::vector<std::vector<int>>& paths) {
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_unselect_all(selection);
  for (const std::vector<int>& indices : paths) {
    GtkTreePath* path = gtk_tree_path_new();
    for (int i : indices) gtk_tree_path_append_index(path, i);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
}

// Reads column 0 of the top-level rows only, since gtk_tree_model_iter_next never descends into
// children; each string is copied and then freed, and a null one reads as "".
std::vector<std::string> Shown(GtkTreeView* view) {
  std::vector<std::string> names;
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter it;
  for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok;
       ok = gtk_tree_model_iter_next(model, &it)) {
    gchar* name = nullptr;
    gtk_tree_model_get(model, &it, 0, &name, -1);
    names.push_back(name ? name : "");
    g_free(name);
  }
  return names;
}

// Two groups of two features each; Two-Sided starts out chosen and Paper Source alone is the PPD
// default, which is what Defaults is expected to bring back.
QuickAccessChoices Choices() {
  QuickAccessChoices c;
  c.groups = {{"Finishing", {{"*Duplex", "Two-Sided"}, {"*QZStaple", "Staple"}}},
              {"Paper", {{"*InputSlot", "Paper Source"}, {"*MediaType", "Paper Type"}}}};
  c.current = {{"*Duplex", "Two-Sided"}};
  c.ppdDefaults = {{"*InputSlot", "Paper Source"}};
  return c;
}

class GtkQuickAccessDialogTest : public ::testing::Test {
 protected:
  // Without a display every test of the suite fails here, not just one.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }
  // The callback records that the dialog closed and with which answer; presenting and settling
  // first lets the widgets exist before they are searched. The ASSERT inside a helper only ends
  // Open, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void Open() {
    window_ = BuildGtkQuickAccessDialog(controller_, nullptr, [this](bool ok) {
      closed_ = true;
      ok_ = ok;
    });
    gtk_window_present(window_);
    Settle();
    std::vector<GtkTreeView*> views = Views(window_);
    ASSERT_EQ(2u, views.size());
    available_ = views[0];
    chosen_ = views[1];
  }
  bool Sensitive(const char* label) { return gtk_widget_get_sensitive(Button(window_, label)); }
  // Settling afterwards lets the button's handler and the redraw finish before the test looks at
  // the lists.
  void Press(const char* label) {
    gtk_widget_activate(Button(window_, label));
    Settle();
  }

  // Built fresh for each test from Choices(); the tests read its state after the dialog closes.
  CustomizeQuickAccessDialogController controller_{Choices()};
  GtkWindow* window_ = nullptr;
  GtkTreeView* available_ = nullptr;
  GtkTreeView* chosen_ = nullptr;
  bool closed_ = false;
  bool ok_ = false;
};

TEST_F(GtkQuickAccessDialogTest, AddMoveAndOkThroughTheWidgets) {
  ASSERT_NO_FATAL_FAILURE(Open());
  for (auto [view, name] :
       {std::pair{available_, "Available features"}, std::pair{chosen_, "Quick Access features"}}) {
    // A null result means the label matched; otherwise it is a message that must be freed.
    char* problem = gtk_test_accessible_check_property(GTK_ACCESSIBLE(view),
                                                       GTK_ACCESSIBLE_PROPERTY_LABEL, name);
    EXPECT_EQ(nullptr, problem) << (problem ? problem : "");
    g_free(problem);
  }
  EXPECT_EQ((std::vector<std::string>{"Two-Sided"}), Shown(chosen_));
  // Nothing is selected in the tree yet, so Add cannot act.
  EXPECT_FALSE(Sensitive("_Add →"));
  // A group row and three features picked at once: added in the tree's order,
  // the one already chosen not twice.
  Select(available_, {{0}, {0, 0}, {1, 1}, {1, 0}});
  // Selection order here is group 0, Two-Sided, Paper Type, Paper Source; the result appends Paper
  // Source before Paper Type and keeps Two-Sided once.
  EXPECT_TRUE(Sensitive("_Add →"));
  Press("_Add →");
  EXPECT_EQ((std::vector<std::string>{"Two-Sided", "Paper Source", "Paper Type"}), Shown(chosen_));
  EXPECT_FALSE(Sensitive("_Add →"));

  Select(chosen_, {{0}});
  // The first row has nothing above it, so only Move Down can act.
  EXPECT_FALSE(Sensitive("Move _Up"));
  EXPECT_TRUE(Sensitive("Move _Down"));
  Press("Move _Down");
  EXPECT_EQ((std::vector<std::string>{"Paper Source", "Two-Sided", "Paper Type"}), Shown(chosen_));
  // The moved row stays selected: Move Down again carries it on.
  Press("Move _Down");
  EXPECT_EQ((std::vector<std::string>{"Paper Source", "Paper Type", "Two-Sided"}), Shown(chosen_));
  // Only when the variable names a directory: the window is drawn into a snapshot, rendered with
  // its own renderer and saved as quick-access-dialog.png there.
  if (const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR")) {
    GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(window_));
    const int w = gtk_widget_get_width(GTK_WIDGET(window_));
    const int h = gtk_widget_get_height(GTK_WIDGET(window_));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, w, h);
    // The node can be null when nothing was drawn; the snapshot is consumed either way.
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) {
      graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
      GdkTexture* texture =
          gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window_)), node, &area);
      gdk_texture_save_to_png(texture, (std::string(dir) + "/quick-access-dialog.png").c_str());
      g_object_unref(texture);
      gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
  }
  Press("_OK");
  EXPECT_TRUE(closed_);
  EXPECT_TRUE(ok_);
  // Ok() answers the features in their final order, keys with labels.
  EXPECT_EQ(
      (std::vector<QuickAccessFeature>{
          {"*InputSlot", "Paper Source"}, {"*MediaType", "Paper Type"}, {"*Duplex", "Two-Sided"}}),
      controller_.Ok());
}

TEST_F(GtkQuickAccessDialogTest, DefaultsRemoveAndCancelLeaveTheListAsItWas) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Defaults replaces the chosen list with the PPD defaults, here Paper Source alone.
  Press("D_efaults");
  EXPECT_EQ((std::vector<std::string>{"Paper Source"}), Shown(chosen_));
  Select(chosen_, {{0}});
  Press("_Remove");
  EXPECT_TRUE(Shown(chosen_).empty());
  EXPECT_FALSE(Sensitive("_Remove"));
  // Closing the window counts as Cancel: the callback gets false and the chosen keys are still the
  // original Duplex.
  gtk_window_close(window_);
  Settle();
  EXPECT_TRUE(closed_);
  EXPECT_FALSE(ok_);
  EXPECT_EQ((std::vector<std::string>{"*Duplex"}), controller_.Chosen().keys);
}

// Only the keyboard: pick in the tree with the arrow keys, Insert adds, Tab
// reaches the list, Ctrl+Up moves, Delete removes, the mnemonics press their
// buttons, Return is OK and Escape Cancel.
TEST_F(GtkQuickAccessDialogTest, TheKeyboardAloneDoesEverything) {
  if (!XKeysAvailable()) GTEST_SKIP() << "no X display or no xdotool";
  ASSERT_NO_FATAL_FAILURE(Open());
  // The tree has the focus; End picks its last feature, Shift+Up the one
  // above too, and Insert adds both in the tree's order.
  ASSERT_TRUE(PressKeys(window_, "End shift+Up Insert"));
  EXPECT_EQ((std::vector<std::string>{"Two-Sided", "Paper Source", "Paper Type"}), Shown(chosen_));
  // Tab reaches the list, End picks Paper Type and Ctrl+Up swaps it with Paper Source above.
  ASSERT_TRUE(PressKeys(window_, "Tab End ctrl+Up"));
  EXPECT_EQ((std::vector<std::string>{"Two-Sided", "Paper Type", "Paper Source"}), Shown(chosen_));
  // Ctrl+Up lifts Paper Type to the top, and Delete then removes it, as it is still selected.
  ASSERT_TRUE(PressKeys(window_, "ctrl+Up Delete"));
  EXPECT_EQ((std::vector<std::string>{"Two-Sided", "Paper Source"}), Shown(chosen_));
  // Home picks Two-Sided and Alt+D is the mnemonic of Move _Down.
  ASSERT_TRUE(PressKeys(window_, "Home space alt+d"));
  EXPECT_EQ((std::vector<std::string>{"Paper Source", "Two-Sided"}), Shown(chosen_));
  // Alt+R is Remove's mnemonic; the moved Two-Sided is still the selected row.
  ASSERT_TRUE(PressKeys(window_, "alt+r"));
  EXPECT_EQ((std::vector<std::string>{"Paper Source"}), Shown(chosen_));
  // Return in the list answers OK.
  gtk_widget_grab_focus(GTK_WIDGET(chosen_));
  ASSERT_TRUE(PressKeys(window_, "Return"));
  EXPECT_TRUE(closed_);
  EXPECT_TRUE(ok_);
  EXPECT_EQ((std::vector<std::string>{"*InputSlot"}), controller_.Chosen().keys);
}

TEST_F(GtkQuickAccessDialogTest, TabGoesThroughTheListsAndButtonsAndEscapeCancels) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // One feature in the tree and the only chosen row are selected, so Add and Remove can act, and
  // neither move can.
  Select(available_, {{0, 1}});
  Select(chosen_, {{0}});
  Settle(50);
  // Reading order; a button that cannot act now (Move Up, Move Down with
  // the one row) is left out.
  const std::vector<GtkWidget*> wanted = {GTK_WIDGET(available_),       Button(window_, "_Add →"),
                                          Button(window_, "_Remove"),   GTK_WIDGET(chosen_),
                                          Button(window_, "D_efaults"), Button(window_, "_Cancel"),
                                          Button(window_, "_OK")};
  std::vector<GtkWidget*> reached;
  // Moves focus forward at most 20 times; each focused widget is mapped to its nearest ancestor in
  // the wanted list (focus may sit inside a tree view), and that ancestor is recorded unless it
  // was the last one recorded.
  for (int step = 0; step < 20 && reached.size() < wanted.size(); ++step) {
    GtkWidget* focus = gtk_window_get_focus(window_);
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
      if (std::find(wanted.begin(), wanted.end(), w) == wanted.end()) continue;
      if (reached.empty() || reached.back() != w) reached.push_back(w);
      break;
    }
    // Moves focus as Tab does, without sending a key event.
    gtk_widget_child_focus(GTK_WIDGET(window_), GTK_DIR_TAB_FORWARD);
  }
  EXPECT_EQ(wanted, reached);

  // Tabbing needs no real keys, but Escape does, so the skip comes only here.
  if (!XKeysAvailable()) GTEST_SKIP() << "no X display or no xdotool";
  // Adds Staple, the selected feature, so the list has two rows.
  Press("_Add →");
  ASSERT_EQ(2u, Shown(chosen_).size());
  ASSERT_TRUE(PressKeys(window_, "Escape"));
  EXPECT_TRUE(closed_);
  EXPECT_FALSE(ok_);
  // Escape cancels, so the added row is not kept.
  EXPECT_EQ((std::vector<std::string>{"*Duplex"}), controller_.Chosen().keys);
}

}  // namespace
