// The accounting window on GTK under a private display: what it shows, the
// limits while typing, password rows that hide their text, accessible names,
// and that only an accepted OK lets the job go.
#include "GtkAccountingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"
#include "shell/PopupJobNoteState.h"
#include "support/TempDir.h"
#include "support/XKeys.h"

namespace {

// A minimal PPD with three setting controls and two popup job notes: a project note of at most 12
// characters that defaults to Apollo, and a six-digit numeric PIN marked Password with an empty
// default. The expected entry count, lengths and default text in the tests all come from these
// lines.
const char* kPPD =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"VACCT.PPD\"\n*ModelName: \"Vendor Accounting\"\n"
    "*%QZVPropPage PPMain/Main: True\n*%QZVGroupName SPMain/Main: True\n"
    "*%QZVGroupName FPQZNotes/Notes: True\n*%QZVParent SPMain/PPMain: True|Scrollpane\n"
    "*%QZVParent FPQZNotes/SPMain: True|Rolldown\n"
    "*%QZVSubGroupName FPPopupAccounting/Job Accounting:\n"
    "*%QZVFlags *QZDisplayJobTracking: \"\"\n*%QZVGroup *QZDisplayJobTracking FPQZNotes:\n"
    "*OpenUI *QZDisplayJobTracking/Job Tracking: Boolean\n*DefaultQZDisplayJobTracking: True\n"
    "*QZDisplayJobTracking True/On: \"\"\n*QZDisplayJobTracking False/Off: \"\"\n"
    "*CloseUI: *QZDisplayJobTracking\n"
    "*%QZVFlags *QZAccountSetting: \"\"\n*%QZVGroup *QZAccountSetting FPQZNotes:\n"
    "*OpenUI *QZAccountSetting/Ask: PickOne\n*DefaultQZAccountSetting: Always\n"
    "*QZAccountSetting Always/Every Job: \"\"\n*QZAccountSetting Never/Never: \"\"\n"
    "*CloseUI: *QZAccountSetting\n"
    "*%QZVFlags *QZAccountShowLast: \"\"\n*%QZVGroup *QZAccountShowLast FPQZNotes:\n"
    "*OpenUI *QZAccountShowLast/Show Last: Boolean\n*DefaultQZAccountShowLast: True\n"
    "*QZAccountShowLast True/On: \"\"\n*QZAccountShowLast False/Off: \"\"\n"
    "*CloseUI: *QZAccountShowLast\n"
    "*%QZVJobNote *QZProject/Project: 12|Alpha|Numeric|Space|PopupJN\n*%Default: \"Apollo\"\n"
    "*%QZVJobNote *QZPin/PIN: 6|Numeric|Password|PopupJN\n*%Default: \"\"\n"
    "*% End of PPD file\n";

// Runs the main loop for a while: a button's activation reports its click
// only after its pressed look has shown.
void Settle(int milliseconds = 400) {
  // Loops on the monotonic clock rather than a fixed number of iterations: it dispatches every
  // pending event, then sleeps 5 ms, so timed GTK work gets a chance to run.
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

template <typename Pred>
void Collect(GtkWidget* widget, Pred pred, std::vector<GtkWidget*>& out) {
  // Depth-first, parent before children, so results follow widget tree order; Button takes the
  // first match, and the tests index Entries by that order.
  if (pred(widget)) out.push_back(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child))
    Collect(child, pred, out);
}

GtkWidget* Button(GtkWindow* window, const char* label) {
  std::vector<GtkWidget*> found;
  Collect(
      GTK_WIDGET(window),
      [label](GtkWidget* w) {
        // Check buttons are also GtkButtons, so they are excluded; a button with no label is
        // skipped before any std::string is built from its label.
        return GTK_IS_BUTTON(w) && !GTK_IS_CHECK_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
               std::string(gtk_button_get_label(GTK_BUTTON(w))) == label;
      },
      found);
  return found.empty() ? nullptr : found.front();
}

std::vector<GtkWidget*> Entries(GtkWindow* window) {
  std::vector<GtkWidget*> found;
  Collect(
      GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_ENTRY(w) || GTK_IS_PASSWORD_ENTRY(w); },
      found);
  return found;
}

void SavePicture(GtkWindow* window, const std::string& path) {
  const int width = gtk_widget_get_width(GTK_WIDGET(window));
  const int height = gtk_widget_get_height(GTK_WIDGET(window));
  // Renders the window through its own renderer into a texture and saves it as PNG; a null node
  // means nothing was drawn, and then no file is written.
  GdkPaintable* paintable = gtk_widget_paintable_new(GTK_WIDGET(window));
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (node) {
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    graphene_rect_t area =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
    gdk_texture_save_to_png(texture, path.c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
  }
  g_object_unref(paintable);
}

class GtkAccountingWindowTest : public ::testing::Test {
 protected:
  // gtk_init_check returns false when no display can be opened.
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display"; }
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // Popup job note state is global, so it is cleared before and after each test to keep one
    // test's answers out of the next.
    ResetPopupJobNoteState();
    const std::string path = dir_.Path() + "/acct.ppd";
    std::ofstream(path) << kPPD;
    ClearEndOfPPDLatch();
    ppd_ = std::make_unique<QZVPPD>(path, kParseOrphansAndHidden);
    AccountingStore store;
    store.ppdPath = [] { return std::string(); };  // nothing is stored
    // The previous store is kept so TearDown can put it back.
    previous_ = SetAccountingStore(std::move(store));
  }
  void TearDown() override {
    // Removes the prompt hook installed by PrintWith, then restores the store and clears the
    // shared job note state again.
    SetAccountingPrompt(nullptr);
    SetAccountingStore(std::move(previous_));
    ResetPopupJobNoteState();
  }
  // Prints with the window up; `act` drives it, then the window must be gone.
  bool PrintWith(const std::function<void(GtkWindow*)>& act) {
    // handlePopupJobnoteUI calls this hook with the accounting model; the hook builds the GTK
    // window, lets it draw, runs the test's actions, then checks that the close callback fired.
    SetAccountingPrompt([&act](AccountingWindow& window) {
      bool closed = false;
      GtkWindow* gtkWindow =
          BuildGtkAccountingWindow(window, nullptr, [&closed] { closed = true; });
      gtk_window_present(gtkWindow);
      Settle();
      act(gtkWindow);
      Settle();
      // A window still open is recorded as a failure and destroyed, so later tests start with
      // none.
      if (!closed) {
        ADD_FAILURE() << "the window is still open";
        gtk_window_destroy(gtkWindow);
        Settle();
      }
    });
    // The tests expect true after OK or Return and false after Cancel, closing the window or
    // Escape.
    return handlePopupJobnoteUI(ppd_.get(), {});
  }
  std::string Note(const char* keyword) {
    // The note is looked up by keyword on every call; a missing note or null text gives an empty
    // string, so the comparison stays defined.
    PPDXJobNote* note = GetFindJobNote(ppd_->GetControls(), keyword, true);
    return note && note->GetNotes() ? note->GetNotes() : "";
  }

  TempDir dir_;
  std::unique_ptr<QZVPPD> ppd_;
  AccountingStore previous_;
};

TEST_F(GtkAccountingWindowTest, ShowsTheRowsNamedAndHidesThePassword) {
  EXPECT_FALSE(PrintWith([](GtkWindow* window) {
    EXPECT_STREQ("Job Accounting ", gtk_window_get_title(window));
    std::vector<GtkWidget*> entries = Entries(window);
    ASSERT_EQ(2u, entries.size());
    EXPECT_TRUE(GTK_IS_ENTRY(entries[0]));
    // The project row starts with the PPD's default text.
    EXPECT_STREQ("Apollo", gtk_editable_get_text(GTK_EDITABLE(entries[0])));
    // The password row is a password entry: its text is never shown.
    EXPECT_TRUE(GTK_IS_PASSWORD_ENTRY(entries[1]));
    // Every control can be found and read by name.
    for (auto [widget, name] : {std::pair{entries[0], "Project"}, std::pair{entries[1], "PIN"}}) {
      // Returns null when the accessible label equals the note's display name from the PPD;
      // otherwise it returns a message, which is printed and freed.
      char* problem = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget),
                                                         GTK_ACCESSIBLE_PROPERTY_LABEL, name);
      EXPECT_EQ(nullptr, problem) << (problem ? problem : "");
      g_free(problem);
    }
    for (const char* label : {"_OK", "_Cancel", "_Always"})
      EXPECT_NE(nullptr, Button(window, label)) << label;
    // The first field has the keyboard focus.
    EXPECT_EQ(entries[0], gtk_widget_get_ancestor(gtk_window_get_focus(window), GTK_TYPE_ENTRY));
    if (const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR"))
      SavePicture(window, std::string(dir) + "/accounting-window.png");
    // Cancel must close the window and make the call return false.
    gtk_widget_activate(Button(window, "_Cancel"));
  }));
  // Cancelled: the notes keep what they had.
  EXPECT_EQ("Apollo", Note("*QZProject"));
}

TEST_F(GtkAccountingWindowTest, TypingStopsAtTheMaximumAndEnterPrintsWithTheTypedNotes) {
  EXPECT_TRUE(PrintWith([](GtkWindow* window) {
    std::vector<GtkWidget*> entries = Entries(window);
    ASSERT_EQ(2u, entries.size());
    // Text set past the limit is cut back: the project keeps its first 12 characters and the PIN
    // its first 6 digits.
    gtk_editable_set_text(GTK_EDITABLE(entries[0]), "Gemini 12 and more");
    gtk_editable_set_text(GTK_EDITABLE(entries[1]), "123456789");
    Settle();
    EXPECT_STREQ("Gemini 12 an", gtk_editable_get_text(GTK_EDITABLE(entries[0])));
    EXPECT_STREQ("123456", gtk_editable_get_text(GTK_EDITABLE(entries[1])));
    // Enter in a field is OK.
    std::vector<GtkWidget*> text;
    // The inner GtkText must activate the window's default, and triggering default.activate on it
    // acts as OK.
    Collect(
        entries[0], [](GtkWidget* w) { return GTK_IS_TEXT(w); }, text);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(gtk_text_get_activates_default(GTK_TEXT(text.front())));
    EXPECT_TRUE(gtk_widget_activate_action(text.front(), "default.activate", nullptr));
  }));
  // The notes receive the shortened text, not what was set.
  EXPECT_EQ("Gemini 12 an", Note("*QZProject"));
  EXPECT_EQ("123456", Note("*QZPin"));
}

TEST_F(GtkAccountingWindowTest, ARefusedTextKeepsTheWindowOpenWithTheReason) {
  EXPECT_TRUE(PrintWith([](GtkWindow* window) {
    std::vector<GtkWidget*> entries = Entries(window);
    ASSERT_EQ(2u, entries.size());
    // Letters in the numeric PIN fail the check on OK, so the window stays visible and focus moves
    // to the PIN entry.
    gtk_editable_set_text(GTK_EDITABLE(entries[1]), "12a");
    gtk_widget_activate(Button(window, "_OK"));
    Settle();
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    EXPECT_EQ(entries[1],
              gtk_widget_get_ancestor(gtk_window_get_focus(window), GTK_TYPE_PASSWORD_ENTRY));
    gtk_editable_set_text(GTK_EDITABLE(entries[1]), "12");
    // With digits only, the second OK is accepted and closes the window.
    gtk_widget_activate(Button(window, "_OK"));
  }));
  EXPECT_EQ("12", Note("*QZPin"));
}

TEST_F(GtkAccountingWindowTest, ClosingTheWindowCancelsAndAlwaysFlipsTheSetting) {
  EXPECT_FALSE(PrintWith([](GtkWindow* window) {
    // Always changes the ask setting at once; the later close request counts as cancel, so the job
    // does not go.
    gtk_widget_activate(Button(window, "_Always"));
    Settle();
    gtk_window_close(window);
  }));
  CNTL_TYPE type;
  // Find fills in the control's type; the cast yields null, and the assert stops the test, if the
  // keyword names another kind of control.
  auto* setting =
      dynamic_cast<PPDXPopupControl*>(ppd_->GetControls()->Find("*QZAccountSetting", type, true));
  ASSERT_NE(nullptr, setting);
  EXPECT_EQ(2, setting->GetValue());
}

// Only the keyboard: Tab goes field by field to the check box and the
// buttons; the password field shows no text; Return in it is OK, Escape
// cancels.
TEST_F(GtkAccountingWindowTest, TheKeyboardAloneAnswersTheWindow) {
  // Key presses are sent through the X display with xdotool, so the test is skipped when either is
  // missing.
  if (!XKeysAvailable()) GTEST_SKIP() << "no X display or no xdotool";
  EXPECT_TRUE(PrintWith([](GtkWindow* window) {
    std::vector<GtkWidget*> entries = Entries(window);
    ASSERT_EQ(2u, entries.size());
    std::vector<GtkWidget*> checks;
    Collect(
        GTK_WIDGET(window), [](GtkWidget* w) { return GTK_IS_CHECK_BUTTON(w); }, checks);
    ASSERT_EQ(1u, checks.size());
    const std::vector<GtkWidget*> wanted = {entries[0],
                                            entries[1],
                                            checks[0],
                                            Button(window, "_Always"),
                                            Button(window, "_Cancel"),
                                            Button(window, "_OK")};
    std::vector<GtkWidget*> reached;
    // At most 20 Tab presses; each step records the first wanted widget among the focus and its
    // ancestors, without repeats, so an inner focus child counts as its row.
    for (int step = 0; step < 20 && reached.size() < wanted.size(); ++step) {
      for (GtkWidget* w = gtk_window_get_focus(window); w; w = gtk_widget_get_parent(w)) {
        if (std::find(wanted.begin(), wanted.end(), w) == wanted.end()) continue;
        if (reached.empty() || reached.back() != w) reached.push_back(w);
        break;
      }
      gtk_widget_child_focus(GTK_WIDGET(window), GTK_DIR_TAB_FORWARD);
    }
    // The order must match exactly, with no wanted widget missed.
    EXPECT_EQ(wanted, reached);

    // Typed into the password field: kept, never shown.
    gtk_widget_grab_focus(entries[1]);
    ASSERT_TRUE(PressKeys(window, "4 7 1"));
    EXPECT_STREQ("471", gtk_editable_get_text(GTK_EDITABLE(entries[1])));
    std::vector<GtkWidget*> text;
    Collect(
        entries[1], [](GtkWidget* w) { return GTK_IS_TEXT(w); }, text);
    ASSERT_EQ(1u, text.size());
    // Both the text visibility and the peek icon are off, so the window offers no way to show the
    // digits.
    EXPECT_FALSE(gtk_text_get_visibility(GTK_TEXT(text[0])));
    EXPECT_FALSE(gtk_password_entry_get_show_peek_icon(GTK_PASSWORD_ENTRY(entries[1])));
    // Return in the PIN field acts as OK.
    ASSERT_TRUE(PressKeys(window, "Return"));
  }));
  EXPECT_EQ("471", Note("*QZPin"));

  // Escape alone cancels the window, so the job does not go.
  EXPECT_FALSE(PrintWith([](GtkWindow* window) { ASSERT_TRUE(PressKeys(window, "Escape")); }));
}

}  // namespace
