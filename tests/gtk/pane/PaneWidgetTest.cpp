// The panel's tab on real GTK widgets, under a private display: a panel on
// a local queue of the sample PPD shows its Quick Access entries; choices
// made on the widgets reach the feature model, constraints grey out what
// cannot be chosen, password notes hide their text, every control can be
// reached by keyboard and has an accessible name, and the Customize button's
// chooser decides which features the tab shows, in which order.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GtkPanelView.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/QZVPPD.h"
#include "platform/LocalQueues.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "serverlink/LocalQueueLink.h"
#include "serverlink/WaitClock.h"
#include "shell/HeadlessHost.h"
#include "shell/TavroFeaturesPDE.h"
#include "support/PanelTestKit.h"
#include "support/TempDir.h"
#include "support/TextFiles.h"

// The chooser's lists are GtkTreeViews (deprecated only after GTK 4.8).
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using testsupport::InstantClock;
using testsupport::PanelDeleter;
using testsupport::ReadAll;

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

// The sample without its administrator's template, with markup in a user
// name, collating off forbidden on transparencies, and the PIN note among
// the shortcuts.
std::string TestPPDText() {
  std::istringstream in(ReadAll(kSamplePPD));
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.rfind("*DMT_", 0) == 0 || line.find("*DMT_Injection:") != std::string::npos) continue;
    if (line == "*OpenUI *Duplex/Two-Sided: PickOne")
      line = "*OpenUI *Duplex/Two-<b>Sided</b> & Co: PickOne";
    if (line == "*%QZShortcut *Notes1") line += "\n*%QZShortcut *Resume";
    text += line + "\n";
  }
  const std::string added =
      "*UIConstraints: *MediaType Transparency *QZCollate False\n"
      "*UIConstraints: *QZCollate False *MediaType Transparency\n";
  return text.insert(text.rfind("*% End of PPD"), added);
}

void Spin() {
  for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

template <typename Pred>
void Collect(GtkWidget* widget, Pred pred, std::vector<GtkWidget*>& out) {
  if (pred(widget)) out.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child))
    Collect(child, pred, out);
}

class PaneWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    root_.emplace(dir_.Path() + "/root");
    std::filesystem::create_directories(dir_.Path() + "/root/Library/Caches/QZV");
    backend_.emplace(PMBackend::Local);
    clock_.emplace(instant_);
    InstallLocalQueueCommands();
    LocalQueueResetJobs();
  }
  void TearDown() override {
    panel_.reset();
    if (window_) gtk_window_destroy(GTK_WINDOW(window_));
    Spin();
    host_.reset();
    LocalQueueResetJobs();
    clock_.reset();
    backend_.reset();
    root_.reset();
  }

  // The panel of a queue of that PPD text, its tab shown in a window.
  void Open(const std::string& ppdText = TestPPDText()) {
    const std::string ppd = dir_.Path() + "/pane.source.ppd";
    std::ofstream(ppd) << ppdText;
    LocalQueueSetup setup;
    setup.deviceURI = "file://" + dir_.Path() + "/pane.out";
    ASSERT_EQ(noErr, LocalQueueCreate("PaneQ", ppd, setup));
    ShowPanel();
  }
  // A new panel of the queue, as when the print dialog opens again.
  void ShowPanel() {
    PMPrinterRef printer;
    ASSERT_EQ(noErr, PMPrinterCreateFromPrinterID("PaneQ", &printer));
    host_ = std::make_unique<HeadlessHost>(printer);
    auto view = std::make_unique<GtkPanelView>();
    view_ = view.get();
    panel_.reset(TavroFeaturesPDE::initWithCallback(host_.get(), std::move(view)));
    ASSERT_TRUE(panel_);
    auto* tab = static_cast<GtkWidget*>(panel_->NativeView());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab, panel_->NativeView());  // made once
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 560, 520);
    gtk_window_set_child(GTK_WINDOW(window_), tab);
    gtk_window_present(GTK_WINDOW(window_));
    Spin();
  }
  void ClosePanel() {
    panel_.reset();
    gtk_window_destroy(GTK_WINDOW(window_));
    window_ = nullptr;
    Spin();
  }

  int Tag(const char* keyword) {
    for (const PaneWidget& w : view_->Controller()->Layout().widgets) {
      if (w.keyword == keyword) return w.tag;
    }
    ADD_FAILURE() << "no widget for " << keyword;
    return -1;
  }
  GtkWidget* Control(const char* keyword) { return view_->ControlForTag(Tag(keyword)); }
  GtkWidget* Icon(const char* keyword) { return view_->IconForTag(Tag(keyword)); }
  std::string IconFile(const char* keyword) {
    const std::string& path = view_->Controller()->WidgetForTag(Tag(keyword))->iconPath;
    return path.empty() ? "" : std::filesystem::path(path).filename().string();
  }
  std::string Value(const char* keyword) {
    CNTL_TYPE type;
    PPDXControl* control = panel_->getPPDPtr()->GetControls()->Find(keyword, type, true);
    return control ? control->CopyCurrentControlValueString().UTF8() : "<none>";
  }
  void Choose(const char* keyword, guint index) {
    gtk_drop_down_set_selected(GTK_DROP_DOWN(Control(keyword)), index);
    Spin();
  }

  TempDir dir_{"tavro-gtk-pane"};
  std::optional<ScopedTavroRoot> root_;
  std::optional<ScopedPrintingBackend> backend_;
  InstantClock instant_;
  std::optional<ScopedWaitClock> clock_;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<TavroFeaturesPDE, PanelDeleter> panel_;
  GtkPanelView* view_ = nullptr;  // the panel's
  GtkWidget* window_ = nullptr;
};

}  // namespace

TEST_F(PaneWidgetTest, ChoosingWritesTheModelAndRefreshesTheIcon) {
  Open();
  EXPECT_EQ("duplex-off.png", IconFile("*Duplex"));
  EXPECT_EQ(GTK_IMAGE_PAINTABLE, gtk_image_get_storage_type(GTK_IMAGE(Icon("*Duplex"))));

  Choose("*Duplex", 1);
  EXPECT_EQ("DuplexNoTumble", Value("*Duplex"));
  EXPECT_EQ("duplex-long.png", IconFile("*Duplex"));

  gtk_check_button_set_active(GTK_CHECK_BUTTON(Control("*QZCollate")), FALSE);
  Spin();
  EXPECT_EQ("False", Value("*QZCollate"));
  EXPECT_EQ("collate-off.png", IconFile("*QZCollate"));

  // A feature without icons shows none.
  EXPECT_EQ(GTK_IMAGE_EMPTY, gtk_image_get_storage_type(GTK_IMAGE(Icon("*Notes1"))));
}

TEST_F(PaneWidgetTest, ConstrainedChoicesCannotBeMade) {
  Open();
  Choose("*MediaType", 2);  // transparencies forbid two-sided printing and collating off
  ASSERT_EQ("Transparency", Value("*MediaType"));

  Choose("*Duplex", 1);
  EXPECT_EQ("None", Value("*Duplex"));
  EXPECT_EQ(0u, gtk_drop_down_get_selected(GTK_DROP_DOWN(Control("*Duplex"))));

  // Collate is on and may not go off: the box and its icon are greyed.
  EXPECT_FALSE(gtk_widget_get_sensitive(Control("*QZCollate")));
  EXPECT_FALSE(gtk_widget_get_sensitive(Icon("*QZCollate")));

  Choose("*MediaType", 0);
  EXPECT_TRUE(gtk_widget_get_sensitive(Control("*QZCollate")));
  Choose("*Duplex", 2);
  EXPECT_EQ("DuplexTumble", Value("*Duplex"));
}

TEST_F(PaneWidgetTest, NotesFilterTypingAndPasswordsAreHidden) {
  Open();
  EXPECT_TRUE(GTK_IS_PASSWORD_ENTRY(Control("*Resume")));
  EXPECT_FALSE(GTK_IS_PASSWORD_ENTRY(Control("*Notes1")));

  GtkEditable* account = GTK_EDITABLE(Control("*Notes1"));
  gtk_editable_set_text(account, "4711");
  Spin();
  EXPECT_EQ("4711", Value("*Notes1"));
  gtk_editable_set_text(account, "4711x");  // a letter in a numeric note
  Spin();
  EXPECT_STREQ("4711", gtk_editable_get_text(account));
  EXPECT_EQ("4711", Value("*Notes1"));

  gtk_editable_set_text(GTK_EDITABLE(Control("*Resume")), "1234");
  Spin();
  EXPECT_EQ("1234", Value("*Resume"));
}

TEST_F(PaneWidgetTest, TextsArePlainAndEveryControlIsNamed) {
  Open();
  // The markup of a user name shows as typed.
  GtkWidget* caption = gtk_widget_get_first_child(gtk_widget_get_parent(Control("*Duplex")));
  EXPECT_STREQ("Two-<b>Sided</b> & Co:", gtk_label_get_text(GTK_LABEL(caption)));

  struct Named {
    GtkWidget* widget;
    const char* name;
  } named[] = {
      {Control("*Duplex"), "Two-<b>Sided</b> & Co"},
      {Control("*QZCollate"), "Collate"},
      {Control("*Notes1"), "Account Number"},
      {Control("*Resume"), "Secure Print PIN"},
      {view_->Button(PanelButton::kFullProperties), "Full Properties"},
      {view_->Button(PanelButton::kCustomizeQuickAccess), "Customize Quick Access"},
      {view_->Button(PanelButton::kDefaults), "Defaults"},
  };
  for (const Named& n : named) {
    char* error = gtk_test_accessible_check_property(GTK_ACCESSIBLE(n.widget),
                                                     GTK_ACCESSIBLE_PROPERTY_LABEL, n.name);
    EXPECT_EQ(nullptr, error) << n.name << ": " << (error ? error : "");
    g_free(error);
  }
  for (const PaneWidget& w : view_->Controller()->Layout().widgets) {
    char* error =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(view_->ControlForTag(w.tag)),
                                           GTK_ACCESSIBLE_PROPERTY_LABEL, w.accessibleName.c_str());
    EXPECT_EQ(nullptr, error) << w.keyword;
    g_free(error);
  }
  EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(Control("*Duplex")),
                                           GTK_ACCESSIBLE_ROLE_COMBO_BOX));
  EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(Control("*QZCollate")),
                                           GTK_ACCESSIBLE_ROLE_CHECKBOX));
}

TEST_F(PaneWidgetTest, TabKeyReachesEveryControlInReadingOrder) {
  Open();
  std::vector<GtkWidget*> expected;
  for (const PaneWidget& w : view_->Controller()->Layout().widgets) {
    expected.push_back(view_->ControlForTag(w.tag));
  }
  // Tab moves through the window as the keyboard does; record which of the
  // pane's controls and buttons hold the focus, in order.
  std::vector<GtkWidget*> wanted = expected;
  for (PanelButton b :
       {PanelButton::kFullProperties, PanelButton::kCustomizeQuickAccess, PanelButton::kDefaults}) {
    wanted.push_back(view_->Button(b));
  }
  std::vector<GtkWidget*> reached;
  for (int step = 0; step < 60 && reached.size() < wanted.size(); ++step) {
    gtk_widget_child_focus(window_, GTK_DIR_TAB_FORWARD);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window_));
    for (GtkWidget* w = focus; w; w = gtk_widget_get_parent(w)) {
      if (std::find(wanted.begin(), wanted.end(), w) != wanted.end()) {
        if (reached.empty() || reached.back() != w) reached.push_back(w);
        break;
      }
    }
  }
  EXPECT_EQ(wanted, reached);
  // The buttons answer to their mnemonics.
  for (PanelButton b :
       {PanelButton::kFullProperties, PanelButton::kCustomizeQuickAccess, PanelButton::kDefaults}) {
    EXPECT_TRUE(gtk_button_get_use_underline(GTK_BUTTON(view_->Button(b))));
  }
}

TEST_F(PaneWidgetTest, RightToLeftMirrorsTheColumns) {
  // The first entry sits in the first column, the second in the second:
  // left to right normally, right to left in a right-to-left locale.
  for (GtkTextDirection direction : {GTK_TEXT_DIR_LTR, GTK_TEXT_DIR_RTL}) {
    gtk_widget_set_default_direction(direction);
    Open();
    auto leftOf = [&](const char* keyword) {
      graphene_rect_t bounds;
      EXPECT_TRUE(gtk_widget_compute_bounds(Control(keyword), window_, &bounds));
      return bounds.origin.x;
    };
    if (direction == GTK_TEXT_DIR_LTR) {
      EXPECT_LT(leftOf("*MediaType"), leftOf("*QZColorMode"));
    } else {
      EXPECT_GT(leftOf("*MediaType"), leftOf("*QZColorMode"));
    }
    ClosePanel();
  }
  gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
}

TEST_F(PaneWidgetTest, TemplateHidesTheCustomization) {
  Open(ReadAll(kSamplePPD));  // the sample carries an administrator's template
  EXPECT_FALSE(gtk_widget_get_visible(view_->Button(PanelButton::kCustomizeQuickAccess)));
  EXPECT_TRUE(gtk_widget_get_visible(view_->Button(PanelButton::kDefaults)));
}

TEST_F(PaneWidgetTest, DefaultsButtonPutsTheWidgetsBack) {
  Open();
  EXPECT_TRUE(gtk_widget_get_visible(view_->Button(PanelButton::kCustomizeQuickAccess)));
  Choose("*Duplex", 1);
  gtk_editable_set_text(GTK_EDITABLE(Control("*Notes1")), "4711");
  Spin();
  GtkWidget* duplex = Control("*Duplex");
  g_signal_emit_by_name(view_->Button(PanelButton::kDefaults), "clicked");
  Spin();
  EXPECT_EQ("None", Value("*Duplex"));
  EXPECT_EQ(0u, gtk_drop_down_get_selected(GTK_DROP_DOWN(Control("*Duplex"))));
  EXPECT_EQ("duplex-off.png", IconFile("*Duplex"));
  // The same entries keep their widgets (making them anew stalled the
  // dialog), and the note's field shows the note as the reset left it.
  EXPECT_EQ(duplex, Control("*Duplex"));
  EXPECT_EQ(view_->Controller()->WidgetForTag(Tag("*Notes1"))->text,
            gtk_editable_get_text(GTK_EDITABLE(Control("*Notes1"))));
  EXPECT_NE("4711", Value("*Notes1"));
}

namespace {

// The chooser's widgets, found as a person finds them: the two lists and
// the buttons by their labels.
struct ChooserWidgets {
  GtkTreeView* available = nullptr;
  GtkTreeView* chosen = nullptr;
  GtkWindow* window = nullptr;

  explicit ChooserWidgets(GtkWindow* w) : window(w) {
    std::vector<GtkWidget*> views;
    Collect(
        GTK_WIDGET(w), [](GtkWidget* x) { return GTK_IS_TREE_VIEW(x); }, views);
    if (views.size() == 2) {
      available = GTK_TREE_VIEW(views[0]);
      chosen = GTK_TREE_VIEW(views[1]);
    }
  }
  void Press(const char* label) const {
    std::vector<GtkWidget*> found;
    Collect(
        GTK_WIDGET(window),
        [label](GtkWidget* x) {
          return GTK_IS_BUTTON(x) && gtk_button_get_label(GTK_BUTTON(x)) &&
                 std::string(gtk_button_get_label(GTK_BUTTON(x))) == label;
        },
        found);
    ASSERT_EQ(1u, found.size()) << label;
    ASSERT_TRUE(gtk_widget_get_sensitive(found.front())) << label;
    g_signal_emit_by_name(found.front(), "clicked");
    Spin();
  }
  // Selects the one row of `view` whose keyword column holds `keyword`.
  static bool Select(GtkTreeView* view, const std::string& keyword) {
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
    gtk_tree_selection_unselect_all(selection);
    std::pair<std::string, GtkTreeSelection*> want(keyword, selection);
    gtk_tree_model_foreach(
        model,
        [](GtkTreeModel* m, GtkTreePath* path, GtkTreeIter* it, gpointer data) -> gboolean {
          auto* want = static_cast<std::pair<std::string, GtkTreeSelection*>*>(data);
          gchar* key = nullptr;
          gtk_tree_model_get(m, it, 1, &key, -1);
          const bool match = key && want->first == key;
          g_free(key);
          if (match) gtk_tree_selection_select_path(want->second, path);
          return match;
        },
        &want);
    Spin();
    return gtk_tree_selection_count_selected_rows(selection) == 1;
  }
};

std::vector<std::string> PaneKeywords(GtkPanelView* view) {
  std::vector<std::string> keywords;
  for (const PaneWidget& w : view->Controller()->Layout().widgets) keywords.push_back(w.keyword);
  return keywords;
}

}  // namespace

TEST_F(PaneWidgetTest, CustomizeChoosesAndOrdersTheQuickAccessFeatures) {
  Open();
  const std::vector<std::string> before = PaneKeywords(view_);
  ASSERT_EQ("*Notes1", before[before.size() - 2]);

  // Cancel: the list was changed in the chooser, the tab stays as it was.
  g_signal_emit_by_name(view_->Button(PanelButton::kCustomizeQuickAccess), "clicked");
  Spin();
  ASSERT_NE(nullptr, view_->ChooserWindow());
  {
    ChooserWidgets chooser(view_->ChooserWindow());
    ASSERT_NE(nullptr, chooser.chosen);
    ASSERT_TRUE(ChooserWidgets::Select(chooser.chosen, "*Duplex"));
    ASSERT_NO_FATAL_FAILURE(chooser.Press("_Remove"));
    ASSERT_NO_FATAL_FAILURE(chooser.Press("_Cancel"));
  }
  EXPECT_EQ(nullptr, view_->ChooserWindow());
  EXPECT_EQ(before, PaneKeywords(view_));
  EXPECT_NE(nullptr, Control("*Duplex"));

  // A feature added from the tree and moved up twice; OK.
  g_signal_emit_by_name(view_->Button(PanelButton::kCustomizeQuickAccess), "clicked");
  Spin();
  ASSERT_NE(nullptr, view_->ChooserWindow());
  {
    ChooserWidgets chooser(view_->ChooserWindow());
    // The window is the tab's: over the print dialog.
    EXPECT_EQ(GTK_WINDOW(window_), gtk_window_get_transient_for(chooser.window));
    ASSERT_TRUE(ChooserWidgets::Select(chooser.available, "*Notes2"));
    ASSERT_NO_FATAL_FAILURE(chooser.Press("_Add →"));
    ASSERT_TRUE(ChooserWidgets::Select(chooser.chosen, "*Notes2"));
    ASSERT_NO_FATAL_FAILURE(chooser.Press("Move _Up"));
    ASSERT_NO_FATAL_FAILURE(chooser.Press("Move _Up"));
    ASSERT_NO_FATAL_FAILURE(chooser.Press("_OK"));
  }
  EXPECT_EQ(nullptr, view_->ChooserWindow());
  std::vector<std::string> expected = before;
  expected.insert(expected.end() - 2, "*Notes2");
  EXPECT_EQ(expected, PaneKeywords(view_));
  GtkWidget* instructions = Control("*Notes2");
  ASSERT_NE(nullptr, instructions);
  EXPECT_TRUE(gtk_widget_is_drawable(instructions));
  gtk_editable_set_text(GTK_EDITABLE(instructions), "Room 4");
  Spin();
  EXPECT_EQ("Room 4", Value("*Notes2"));

  // The choice is the queue's: the next panel shows it in that order.
  ClosePanel();
  ShowPanel();
  EXPECT_EQ(expected, PaneKeywords(view_));
}

TEST_F(PaneWidgetTest, ClosingThePanelClosesTheChooserUnchanged) {
  Open();
  const std::vector<std::string> before = PaneKeywords(view_);
  g_signal_emit_by_name(view_->Button(PanelButton::kCustomizeQuickAccess), "clicked");
  Spin();
  ASSERT_NE(nullptr, view_->ChooserWindow());
  ChooserWidgets chooser(view_->ChooserWindow());
  ASSERT_NE(nullptr, chooser.available);
  ASSERT_TRUE(ChooserWidgets::Select(chooser.available, "*Notes2"));
  ASSERT_NO_FATAL_FAILURE(chooser.Press("_Add →"));
  gpointer window = view_->ChooserWindow();
  g_object_add_weak_pointer(G_OBJECT(window), &window);
  ClosePanel();
  EXPECT_EQ(nullptr, window);
  ShowPanel();
  EXPECT_EQ(before, PaneKeywords(view_));
}

// Every feature of a long PPD in one grid (the pane's grid over the whole
// list): it scrolls, and its last menu still works.
TEST_F(PaneWidgetTest, TwoHundredFeaturesScrollAndStayUsable) {
  std::string ppd = ReadAll(TAVRO_GENERATED_PPD);
  const size_t name = ppd.find("BENCHV.PPD");
  ASSERT_NE(std::string::npos, name);
  ppd.replace(name, 10, "TAVC750.PPD");  // a PPD the bundle serves
  Open(ppd);
  CustomizePaneController all(panel_->GetPDEDataPtr(), std::string());
  GtkPaneGrid grid(&all, GtkPaneGrid::List::kAllControls);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 560, 480);
  gtk_window_set_child(GTK_WINDOW(window), grid.Widget());
  grid.Draw();
  gtk_window_present(GTK_WINDOW(window));
  for (int i = 0; i < 10; ++i) Spin();
  const PaneLayout& layout = all.Layout();
  ASSERT_GE(layout.widgets.size(), 200u);
  EXPECT_TRUE(layout.scroller);
  EXPECT_EQ(150 * ((layout.count + 3) / 4), layout.documentHeight);

  GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(grid.Widget()));
  ASSERT_GT(gtk_adjustment_get_upper(vertical), 2 * gtk_adjustment_get_page_size(vertical));
  gtk_adjustment_set_value(vertical, gtk_adjustment_get_upper(vertical));
  Spin();

  // The last menu still works, with its constraints applied.
  const PaneWidget& last = layout.widgets.back();
  ASSERT_EQ(PaneWidgetKind::kPopup, last.kind);
  GtkWidget* menu = grid.ControlForTag(last.tag);
  int free = -1;
  for (size_t i = 0; i < last.items.size(); ++i) {
    if (static_cast<int>(i) != last.selected && last.items[i].enabled) free = static_cast<int>(i);
  }
  ASSERT_GE(free, 0);
  const std::string keyword = last.keyword;
  const std::string option = last.items[static_cast<size_t>(free)].keyword;
  gtk_drop_down_set_selected(GTK_DROP_DOWN(menu), static_cast<guint>(free));
  Spin();
  EXPECT_EQ(option, Value(keyword.c_str()));
  gtk_window_destroy(GTK_WINDOW(window));
  Spin();
}

// A host loads the GTK flavour of the library as it loads the headless one,
// and packs the tab the panel answers.
TEST_F(PaneWidgetTest, LibraryFlavourAnswersTheTabWidget) {
  const std::string ppd = dir_.Path() + "/lib.source.ppd";
  std::ofstream(ppd) << TestPPDText();
  LocalQueueSetup setup;
  setup.deviceURI = "file://" + dir_.Path() + "/lib.out";
  ASSERT_EQ(noErr, LocalQueueCreate("LibQ", ppd, setup));
  PMPrinterRef printer;
  ASSERT_EQ(noErr, PMPrinterCreateFromPrinterID("LibQ", &printer));
  HeadlessHost host(printer);

  void* library = dlopen(TAVRO_PANEL_GTK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  auto entry = reinterpret_cast<TavroPDEPanelsForTypeFn>(dlsym(library, TAVRO_PDE_ENTRY_SYMBOL));
  ASSERT_NE(nullptr, entry);
  TavroPDEPanel* panels[1] = {};
  ASSERT_EQ(1, entry(TAVRO_PDE_PANEL_TYPE, &host, panels, 1));
  auto* tab = static_cast<GtkWidget*>(panels[0]->NativeView());
  ASSERT_NE(nullptr, tab);
  EXPECT_TRUE(GTK_IS_WIDGET(tab));
  EXPECT_EQ(tab, panels[0]->NativeView());
  // The host's container holds its own reference; the tab outlives the panel.
  g_object_ref(tab);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(window), tab);
  gtk_window_present(GTK_WINDOW(window));
  Spin();
  panels[0]->Release();
  Spin();
  EXPECT_TRUE(GTK_IS_WIDGET(tab));
  gtk_window_destroy(GTK_WINDOW(window));
  g_object_unref(tab);
  Spin();
  // Any other type: no panels, as from the headless library.
  EXPECT_EQ(0, entry("other type", &host, panels, 1));
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_disable_setlocale();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "test_gtk_pane: skipped: no display\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
