// The full properties as a person uses them: the panel on a local queue of
// the sample PPD opens the component, the component its GTK dialog; the test
// turns to a later page, changes a feature there and answers OK or Cancel,
// then looks at the panel's model and the next ticket.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/QZVPPD.h"
#include "panel/AddressController.h"
#include "panel/PDEData.h"
#include "panel/QZVWatermark.h"
#include "platform/LocalQueues.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "serverlink/BidiSimInput.h"
#include "serverlink/CFileHdlr.h"
#include "serverlink/JPLibrary.h"
#include "serverlink/JPSession.h"
#include "serverlink/LocalQueueLink.h"
#include "serverlink/SharedMemoryList.h"
#include "serverlink/WaitClock.h"
#include "shell/HeadlessHost.h"
#include "shell/TavroFeaturesPDE.h"
#include "support/PanelTestKit.h"
#include "support/TempDir.h"
#include "support/TextFiles.h"

namespace fs = std::filesystem;

namespace {

using testsupport::InstantClock;
using testsupport::PanelDeleter;

// Depth-first search from `root` for the first widget whose GTK name equals `name`, checking the
// widget before its children and children in sibling order. It returns null for a null root or
// when nothing matches. The dialog's controls are found by names such as "ok", "pages" or
// "feature:QZStaple".
GtkWidget* FindNamed(GtkWidget* root, const std::string& name) {
  if (!root) return nullptr;
  if (name == gtk_widget_get_name(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

// The dialog's window once it is shown.
GtkWindow* OpenDialog() {
  // Picks the dialog from every toplevel: the first one that is mapped and holds a widget named
  // "ok". A window still being set up, or one with no such button, is passed over.
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    // g_list_model_get_item adds a reference, which is dropped at once. GTK keeps its own hold on
    // a listed toplevel, so the returned pointer is used only while the window stays listed.
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    g_object_unref(window);
    if (gtk_widget_get_mapped(GTK_WIDGET(window)) && FindNamed(GTK_WIDGET(window), "ok"))
      return window;
  }
  return nullptr;
}

// A window (or an open menu, a surface of its own) drawn into a PNG, when
// screenshots are asked for.
void Screenshot(GtkWidget* native, const char* name) {
  const char* dir = std::getenv("TAVRO_SCREENSHOT_DIR");
  // Does nothing unless TAVRO_SCREENSHOT_DIR names a non-empty folder. Only natives (a window or a
  // popover) have the renderer used below, so any other widget is passed over.
  if (!dir || !*dir || !GTK_IS_NATIVE(native)) return;
  // A frame drawn with the latest changes first: the picture is of the
  // widgets' last drawing.
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 3;
  // About a third of a second of non-blocking iterations with 5 ms pauses, so pending layout and
  // drawing run before the snapshot.
  while (g_get_monotonic_time() < until) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(5000);
  }
  const int w = gtk_widget_get_width(native), h = gtk_widget_get_height(native);
  GdkPaintable* paintable = gtk_widget_paintable_new(native);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  // The widget's paintable is drawn at its current size into a snapshot. The native's own renderer
  // then turns the resulting node into a texture that is written as a PNG under `dir/name`.
  gdk_paintable_snapshot(paintable, snapshot, w, h);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  // An empty snapshot gives no node, and then no file is written. The paintable is released in
  // either case.
  if (node) {
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(native));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
    gdk_texture_save_to_png(texture, (std::string(dir) + "/" + name).c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
  }
  g_object_unref(paintable);
}

// Turns the main loop until the widget is shown and laid out (a page just
// brought into view, a menu just opened), then a little more for drawing.
void WaitLaidOut(GtkWidget* widget) {
  // Waits at most 2 seconds for the widget to be mapped and to have a non-zero width. After that
  // it runs 20 more non-blocking iterations whether or not the wait succeeded.
  const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while ((!gtk_widget_get_mapped(widget) || gtk_widget_get_width(widget) == 0) &&
         g_get_monotonic_time() < until)
    g_main_context_iteration(nullptr, FALSE);
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
}

// GtkWindow* does not convert implicitly to GtkWidget* in C++. This overload lets tests pass the
// dialog window directly.
void Screenshot(GtkWindow* window, const char* name) {
  Screenshot(GTK_WIDGET(window), name);
}

// Acts on the dialog once it is up (polled from the main loop the dialog
// turns), then lets the dialog go on.
struct Actor {
  // The test's actions on the dialog. They run once, on the dialog's own main loop, from inside
  // Poll.
  std::function<void(GtkWindow*)> act;
  // Set once `act` has returned. Run checks it after the dialog closes to tell whether the dialog
  // ever showed.
  bool done = false;
  // Counts only the polls that found the dialog window.
  int polls = 0;
};

// Timeout callback, registered every 10 ms by Run. It keeps polling while no dialog is found. On
// the fifth poll that finds one (at least about 50 ms after first sight), it runs the action and
// removes itself, so the action runs only once.
gboolean Poll(gpointer data) {
  auto* actor = static_cast<Actor*>(data);
  GtkWindow* window = OpenDialog();
  // Drawn at least once before anything is done.
  if (!window || ++actor->polls < 5)
    return actor->polls < 2000 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  actor->act(window);
  actor->done = true;
  return G_SOURCE_REMOVE;
}

// The address dialog with two-way data on.
class TwoWayAddress : public AddressController {
 public:
  // Always reports two-way data as on, so the panel reads the .bididata file written next to the
  // dialog extension.
  bool isBIDIEnabled() const override { return true; }
  std::string AddressText() const override { return "10.0.0.5"; }
  // The setters have nothing to update in a headless run, so they do nothing.
  void EnableConfigureButton(bool) override {}
  void EnableTwoWayCheckBox(bool) override {}
  void SetTwoWayOff() override {}
};

class TwoWayView : public HeadlessPanelView {
 public:
  // The printer address comes from the same controller that Address hands out, so the panel sees
  // one consistent address.
  std::string PrinterAddressText() const override { return address_.AddressText(); }
  AddressController* Address() override { return &address_; }

 private:
  TwoWayAddress address_;
};

class FullPropertiesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every other path below lives inside this temporary folder, so a failed creation stops the
    // test early.
    ASSERT_TRUE(dir_.Ok());
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is saved because OpenWithTwoWayData repoints it. TearDown puts it back, or removes it
    // if it was unset.
    savedTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    CFileHdlr::SetEchoToStderr(false);
    // Each scoped helper is held in an optional so TearDown can end them in a chosen order, not in
    // reverse member order.
    root_.emplace(dir_.Path() + "/root");
    fs::create_directories(dir_.Path() + "/root/Library/Caches/QZV");
    backend_.emplace(PMBackend::Local);
    // The wait clock is driven by `instant_`, declared before `clock_`, so timed waits in the code
    // under test don't sleep.
    clock_.emplace(instant_);
    InstallLocalQueueCommands();
    LocalQueueResetJobs();
    SetJPLibraryDirectory(TAVRO_JP_LIBRARY_DIR);
    SetJPReadyTimeout(std::chrono::seconds(10));
    // Shared list state is reset so one test's leftovers don't leak into the next.
    GetSharedListState() = SharedListState();
    ::unsetenv("TAVRO_JP_SCRIPT");

    // The sample PPD is copied into the temporary folder and a local queue "C750" is built from
    // it. Its device URI points at a file, so jobs land in a file rather than on a printer.
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd");
    std::stringstream text;
    text << in.rdbuf();
    const std::string ppd = dir_.Path() + "/C750.source.ppd";
    std::ofstream(ppd) << text.str();
    LocalQueueSetup setup;
    setup.deviceURI = "file://" + dir_.Path() + "/C750.out";
    ASSERT_EQ(noErr, LocalQueueCreate("C750", ppd, setup));
    PMPrinterRef printer;
    ASSERT_EQ(noErr, PMPrinterCreateFromPrinterID("C750", &printer));
    host_.emplace(printer);
    // The panel keeps a pointer to `host_`, which must therefore outlive it. TearDown resets the
    // panel first.
    panel_.reset(TavroFeaturesPDE::initWithCallback(&*host_));
    ASSERT_TRUE(panel_);
  }
  void TearDown() override {
    // The panel goes before the host it points to, and before the JP module, shared memory list,
    // jobs and backend it may still use.
    panel_.reset();
    if (savedTmp_) {
      ::setenv("TMPDIR", savedTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    UnloadJPModule();
    SetSharedMemoryList(nullptr);
    SetJPLibraryDirectory("");
    host_.reset();
    LocalQueueResetJobs();
    backend_.reset();
    clock_.reset();
    root_.reset();
    // Echo to stderr is switched back on, undoing SetUp.
    CFileHdlr::SetEchoToStderr(true);
  }

  // Opens the full properties; `act` runs on the shown dialog.
  void Run(std::function<void(GtkWindow*)> act) {
    // The actor lives on this stack frame. The timeout source refers to it, so
    // launchFullProperties is expected to return only after the dialog has closed, with Poll
    // already run.
    Actor actor{std::move(act)};
    g_timeout_add(10, Poll, &actor);
    panel_->launchFullProperties();
    // If Poll never found the dialog, `done` is still false.
    ASSERT_TRUE(actor.done) << "the dialog never showed";
  }

  // The panel again, on a queue whose two-way data (in the simulator's
  // form) lies beside the PPD's dialog extension.
  void OpenWithTwoWayData(const std::string& sections) {
    // The old panel is released before its queue's replacement is built.
    panel_.reset();
    const std::string pde = dir_.Path() + "/pde";
    fs::create_directories(pde);
    fs::create_directories(dir_.Path() + "/tmp");
    ::setenv("TMPDIR", (dir_.Path() + "/tmp").c_str(), 1);
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd");
    std::stringstream text;
    text << in.rdbuf();
    std::string ppdText = text.str();
    const std::string plugin = "/usr/lib/tavro/TavroFeatures.plugin";
    // Every mention of the installed plugin path is rewritten to the test's `pde` folder. That is
    // where the panel then looks for `<queue>.bididata`. The search resumes one past each hit.
    for (size_t at = ppdText.find(plugin); at != std::string::npos;
         at = ppdText.find(plugin, at + 1))
      ppdText.replace(at, plugin.size(), pde + "/TavroFeatures.plugin");
    const std::string ppd = dir_.Path() + "/C750TwoWay.source.ppd";
    std::ofstream(ppd) << ppdText;
    LocalQueueSetup setup;
    setup.deviceURI = "file://" + dir_.Path() + "/C750TwoWay.out";
    ASSERT_EQ(noErr, LocalQueueCreate("C750TwoWay", ppd, setup));
    std::vector<BidiSimSection> parsed;
    std::string error;
    // The section text is in the simulator's input format. It is parsed, then composed into the
    // data file the panel reads. A parse failure reports the parser's error.
    ASSERT_TRUE(ParseBidiSimInput(sections, parsed, error)) << error;
    std::ofstream(pde + "/C750TwoWay.bididata") << ComposeBidiData(parsed);
    PMPrinterRef printer;
    ASSERT_EQ(noErr, PMPrinterCreateFromPrinterID("C750TwoWay", &printer));
    host_.emplace(printer);
    // This panel uses TwoWayView, so two-way data counts as on.
    panel_.reset(TavroFeaturesPDE::initWithCallback(&*host_, std::make_unique<TwoWayView>()));
    ASSERT_TRUE(panel_);
  }

  std::string Note(const char* keyword) {
    PPDXJobNote* note = panel_->getPPDPtr()->GetControls()->FindJobNote(keyword, true);
    return note ? note->CopyCurrentControlValueString().UTF8() : "<none>";
  }

  std::string Value(const char* keyword) {
    CNTL_TYPE type;
    PPDXControl* control = panel_->getPPDPtr()->GetControls()->Find(keyword, type, true);
    // Same as Note, for a feature control. The `type` output is required by Find but not used
    // here.
    return control ? control->CopyCurrentControlValueString().UTF8() : "<none>";
  }

  // Goes through the pages as a click in the sidebar would, until the one
  // holding the feature shows; its control.
  static GtkWidget* ShowPageWith(GtkWindow* window, const char* key) {
    // Feature controls are named "feature:" plus the PPD keyword without its asterisk.
    const std::string name = std::string("feature:") + key;
    GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
    if (!stack) return nullptr;
    // Each page is made visible before it is searched, because a page's controls may not exist
    // until it is shown. The stack stays on the page holding the match, or on the last page when
    // there is none, and the result is then null.
    for (GtkWidget* page = gtk_widget_get_first_child(stack); page;
         page = gtk_widget_get_next_sibling(page)) {
      gtk_stack_set_visible_child(GTK_STACK(stack), page);
      if (GtkWidget* control = FindNamed(page, name)) return control;
    }
    return nullptr;
  }

  static void Choose(GtkWindow* window, const char* key, guint index) {
    GtkWidget* control = ShowPageWith(window, key);
    // A fatal gtest failure here returns only from this helper. The caller's lambda goes on, so it
    // can still close the dialog.
    ASSERT_NE(nullptr, control) << key;
    // Selection is by position in the drop-down, not by choice name. For example, index 2 of
    // QZStaple is read back as "Dual".
    gtk_drop_down_set_selected(GTK_DROP_DOWN(control), index);
  }

  static void Press(GtkWindow* window, const char* button) {
    GtkWidget* widget = FindNamed(GTK_WIDGET(window), button);
    ASSERT_NE(nullptr, widget);
    // "clicked" is emitted directly, so the button's handler runs with no pointer event and no
    // need for the button to be in view.
    g_signal_emit_by_name(widget, "clicked");
  }

  // Declared first, so it is destroyed last and its folder outlives every other member that uses
  // it.
  TempDir dir_{"tavro-gtk-fullprops"};
  std::optional<std::string> savedTmp_;
  std::optional<ScopedTavroRoot> root_;
  std::optional<ScopedPrintingBackend> backend_;
  InstantClock instant_;
  std::optional<ScopedWaitClock> clock_;
  std::optional<HeadlessHost> host_;
  // PanelDeleter releases the panel the way the panel kit requires, not with plain delete.
  std::unique_ptr<TavroFeaturesPDE, PanelDeleter> panel_;
};

}  // namespace

TEST_F(FullPropertiesDialogTest, OkKeepsAChangeMadeOnALaterPageAndTheTicketCarriesIt) {
  // The queue starts with no staple, so a later "Dual" can only come from the dialog.
  ASSERT_EQ("Off", Value("*QZStaple"));
  Run([](GtkWindow* window) {
    // The first page is not the one that holds the staple.
    EXPECT_EQ(nullptr, FindNamed(GTK_WIDGET(window), "feature:QZStaple"));
    Screenshot(window, "fullprops-features.png");
    // Index 2 is Dual. Choose moves to the page holding the staple first, as a sidebar click
    // would.
    Choose(window, "QZStaple", 2);
    Press(window, "ok");
  });
  // After OK, the panel's model and the ticket it describes both carry the change.
  EXPECT_EQ("Dual", Value("*QZStaple"));
  EXPECT_NE(std::string::npos, panel_->DescribeTicket().find("*QZStaple Dual"))
      << panel_->DescribeTicket();
}

// The custom print size: two spin buttons in points, usable only while the
// print size is Custom; choosing Custom starts them at the page size, and
// the ticket carries the size typed (never a size of nothing).
TEST_F(FullPropertiesDialogTest, ACustomPrintSizeIsTypedInPointsAndPrints) {
  Run([](GtkWindow* window) {
    GtkWidget* width = ShowPageWith(window, "CustomPrintSize");
    ASSERT_NE(nullptr, width);
    ASSERT_TRUE(GTK_IS_SPIN_BUTTON(width));
    GtkWidget* height = FindNamed(GTK_WIDGET(window), "feature:CustomPrintSize:height");
    ASSERT_NE(nullptr, height);
    // Both spin buttons start greyed while the print size is not Custom.
    EXPECT_FALSE(gtk_widget_get_sensitive(width));
    EXPECT_FALSE(gtk_widget_get_sensitive(height));

    // Page size index 2 is A4. Once Custom is chosen, the spin buttons start at A4 in points: 595
    // wide and 842 high.
    Choose(window, "PageSize", 2);     // A4
    Choose(window, "QZPrintSize", 4);  // Custom
    EXPECT_TRUE(gtk_widget_get_sensitive(width));
    EXPECT_EQ(595, gtk_spin_button_get_value(GTK_SPIN_BUTTON(width)));
    EXPECT_EQ(842, gtk_spin_button_get_value(GTK_SPIN_BUTTON(height)));
    // Beyond the printer's limits (72 to 1728 high) the spin button stops.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(height), 5000);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(width), 500);
    Screenshot(window, "fullprops-custom-size.png");
    Press(window, "ok");
  });
  EXPECT_NE(std::string::npos,
            panel_->DescribeTicket().find("%%BeginFeature: *CustomPrintSize 500.00 1728.00"))
      << panel_->DescribeTicket();
}

// A note takes only what its flags allow: a letter in the numeric Account
// Number is refused with the reason, and the last text it took goes back.
TEST_F(FullPropertiesDialogTest, ANoteRefusesWhatItsFlagsForbidAndSaysWhy) {
  Run([](GtkWindow* window) {
    GtkWidget* account = ShowPageWith(window, "Notes1");
    ASSERT_NE(nullptr, account);
    GtkWidget* status = FindNamed(GTK_WIDGET(window), "status");
    // Digits are accepted and leave the status line empty.
    gtk_editable_set_text(GTK_EDITABLE(account), "4711");
    EXPECT_STREQ("", gtk_label_get_text(GTK_LABEL(status)));
    int at = 4;  // typed at the end
    // The refused "x" names the field in the status line and marks the entry with the "error" CSS
    // class. The entry keeps "4711", and that is what OK stores.
    gtk_editable_insert_text(GTK_EDITABLE(account), "x", -1, &at);
    EXPECT_STREQ("Account Number: the text holds a character the field does not accept",
                 gtk_label_get_text(GTK_LABEL(status)));
    EXPECT_TRUE(gtk_widget_has_css_class(account, "error"));
    Press(window, "ok");
  });
  EXPECT_EQ("4711", Note("*Notes1"));
}

// Index 1 of QZStaple is refused because of a constraint. The drop-down returns to index 0 and the
// status line names the conflicting Finisher feature.
TEST_F(FullPropertiesDialogTest, AConstrainedChoiceIsRefusedAndTheReasonShown) {
  Run([](GtkWindow* window) {
    // Top Left staples need a finisher; the queue has none chosen.
    Choose(window, "QZStaple", 1);
    GtkWidget* staple = FindNamed(GTK_WIDGET(window), "feature:QZStaple");
    EXPECT_EQ(0u, gtk_drop_down_get_selected(GTK_DROP_DOWN(staple)));
    const std::string why = gtk_label_get_text(GTK_LABEL(FindNamed(GTK_WIDGET(window), "status")));
    EXPECT_NE(std::string::npos, why.find("Finisher")) << why;
    Press(window, "ok");
  });
  // The refused choice never reaches the model.
  EXPECT_EQ("Off", Value("*QZStaple"));
}

// The labels of a pop-up's open menu by their text.
GtkWidget* FindLabel(GtkWidget* root, const char* text) {
  // Same search as FindNamed, matched by label text. g_strcmp0 also compares labels whose text is
  // null. A popover opened from a drop-down sits under it in the widget tree, so a search from the
  // drop-down reaches the menu's labels.
  if (!root) return nullptr;
  if (GTK_IS_LABEL(root) && g_strcmp0(gtk_label_get_text(GTK_LABEL(root)), text) == 0) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = FindLabel(child, text)) return found;
  }
  return nullptr;
}

// Runs `turns` non-blocking iterations, letting queued updates reach the widgets without waiting
// for new events.
void Spin(int turns) {
  for (int i = 0; i < turns; ++i) g_main_context_iteration(nullptr, FALSE);
}

TEST_F(FullPropertiesDialogTest, AForbiddenChoiceGreysWithItsReasonAndComesBackWhenUndone) {
  Run([](GtkWindow* window) {
    // Media type index 2 is Transparency, which rules out both two-sided choices. Index 0, chosen
    // later, is Plain.
    Choose(window, "MediaType", 2);  // Transparency: no two-sided printing
    GtkWidget* duplex = ShowPageWith(window, "Duplex");
    ASSERT_NE(nullptr, duplex);
    // A "constraint:<keyword>" label under the control lists each forbidden choice with its
    // reason.
    GtkWidget* line = FindNamed(GTK_WIDGET(window), "constraint:Duplex");
    ASSERT_NE(nullptr, line);
    EXPECT_TRUE(gtk_widget_get_visible(line));
    const std::string why = gtk_label_get_text(GTK_LABEL(line));
    EXPECT_NE(std::string::npos, why.find("Long Edge (not with Media Type Transparency)")) << why;
    EXPECT_NE(std::string::npos, why.find("Short Edge")) << why;

    // The open menu greys both two-sided choices, each telling why.
    g_signal_emit_by_name(duplex, "activate");
    GtkWidget* menu = nullptr;
    for (GtkWidget* w = gtk_widget_get_first_child(duplex); w; w = gtk_widget_get_next_sibling(w))
      if (GTK_IS_POPOVER(w)) menu = w;
    ASSERT_NE(nullptr, menu);
    WaitLaidOut(menu);  // a surface of its own, mapped a little later
    GtkWidget* off = FindLabel(duplex, "Off");
    GtkWidget* longEdge = FindLabel(duplex, "Long Edge");
    ASSERT_TRUE(off && longEdge);
    EXPECT_TRUE(gtk_widget_get_sensitive(off));
    // The forbidden choice stays listed but greyed, with a tooltip naming the cause. Off stays
    // selectable.
    EXPECT_FALSE(gtk_widget_get_sensitive(longEdge));
    const char* tip = gtk_widget_get_tooltip_text(longEdge);
    EXPECT_TRUE(tip && std::strstr(tip, "Media Type Transparency")) << (tip ? tip : "");
    Screenshot(window, "fullprops-constraint.png");
    Screenshot(menu, "fullprops-constraint-menu.png");

    // Undone: the choices come back, the open menu too.
    Choose(window, "MediaType", 0);
    ShowPageWith(window, "Duplex");
    Spin(10);
    EXPECT_TRUE(gtk_widget_get_sensitive(longEdge));
    EXPECT_FALSE(gtk_widget_get_visible(line));
    // Index 1 is Long Edge, stored as DuplexNoTumble. It is accepted now that media is Plain
    // again.
    gtk_drop_down_set_selected(GTK_DROP_DOWN(duplex), 1);
    Press(window, "ok");
  });
  EXPECT_EQ("Plain", Value("*MediaType"));
  EXPECT_EQ("DuplexNoTumble", Value("*Duplex"));
}

TEST_F(FullPropertiesDialogTest, AWatermarkAddedInTheDialogPrints) {
  Run([](GtkWindow* window) {
    GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
    // The watermark page is reached by its stack name, not through a feature control.
    gtk_stack_set_visible_child_name(GTK_STACK(stack), "watermarks");
    gtk_editable_set_text(GTK_EDITABLE(FindNamed(GTK_WIDGET(window), "watermark-text")),
                          "TAVRO DRAFT");
    // Adding selects the new mark. The preview is then waited for, so the screenshot shows the new
    // mark drawn.
    Press(window, "watermark-add");
    // Drawn with the new mark chosen, before the answer: the page laid out.
    WaitLaidOut(FindNamed(GTK_WIDGET(window), "watermark-preview"));
    Screenshot(window, "fullprops-watermarks.png");
    Press(window, "ok");
  });
  const ::WatermarkList& marks = *panel_->GetPDEDataPtr()->watermarks;
  // The panel's own marks come first; the new one closes the list.
  ASSERT_GT(marks.count, 1u);
  const int added = static_cast<int>(marks.count) - 1;
  EXPECT_STREQ("TAVRO DRAFT", marks.items[static_cast<size_t>(added)]->Text());
  EXPECT_STRNE("TAVRO DRAFT", marks.items[0]->Text());
  std::string why;
  // Selecting the added mark through the panel must succeed, with `why` shown otherwise, before
  // the ticket can carry its text.
  ASSERT_EQ(TavroPDEChoiceResult::kApplied, panel_->SelectWatermark(added, &why)) << why;
  // The text goes into the page resource in hexadecimal.
  EXPECT_NE(std::string::npos, panel_->DescribeTicket().find("544156524F204452414654"))
      << panel_->DescribeTicket();
}

TEST_F(FullPropertiesDialogTest, ALocalPresetSavedComesBackNextSession) {
  // First session: Two on the Left staples, saved as "Office", then Cancel.
  Run([](GtkWindow* window) {
    // The staple change is made before saving, so the preset records Dual. Cancel then drops the
    // change but keeps the preset.
    Choose(window, "QZStaple", 2);
    GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
    gtk_stack_set_visible_child_name(GTK_STACK(stack), "presets");
    gtk_editable_set_text(GTK_EDITABLE(FindNamed(GTK_WIDGET(window), "preset-name")), "Office");
    Press(window, "preset-save");
    const std::string said = gtk_label_get_text(GTK_LABEL(FindNamed(GTK_WIDGET(window), "status")));
    // The status line confirms the save.
    EXPECT_EQ("Preset \"Office\" saved", said);
    Press(window, "cancel");
  });
  // After Cancel the model is unchanged. Only the saved preset remains.
  ASSERT_EQ("Off", Value("*QZStaple"));
  // Next session: the preset is listed; applied and accepted, it holds.
  Run([](GtkWindow* window) {
    GtkWidget* list = FindNamed(GTK_WIDGET(window), "preset-list");
    // The second Run opens a fresh dialog. The preset has to be read back from storage to be
    // listed first.
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0);
    ASSERT_NE(nullptr, row);
    EXPECT_STREQ("Office", gtk_label_get_text(GTK_LABEL(gtk_list_box_row_get_child(row))));
    gtk_list_box_select_row(GTK_LIST_BOX(list), row);
    // Applying the preset puts the staple back to Dual, and OK commits it.
    Press(window, "preset-apply");
    Press(window, "ok");
  });
  EXPECT_EQ("Dual", Value("*QZStaple"));
}

TEST_F(FullPropertiesDialogTest, EveryControlIsNamedAndClosingCancels) {
  Run([](GtkWindow* window) {
    GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
    int controls = 0;
    for (GtkWidget* page = gtk_widget_get_first_child(stack); page;
         page = gtk_widget_get_next_sibling(page)) {
      gtk_stack_set_visible_child(GTK_STACK(stack), page);
      // Each page is shown first so that its controls are built. Then an explicit stack walks
      // every descendant without recursion.
      std::vector<GtkWidget*> pending{page};
      while (!pending.empty()) {
        GtkWidget* w = pending.back();
        pending.pop_back();
        if (g_str_has_prefix(gtk_widget_get_name(w), "feature:")) {
          ++controls;
          // Every "feature:" control must carry an accessible label.
          EXPECT_TRUE(
              gtk_test_accessible_has_property(GTK_ACCESSIBLE(w), GTK_ACCESSIBLE_PROPERTY_LABEL))
              << gtk_widget_get_name(w);
        }
        for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
          pending.push_back(c);
      }
    }
    // More than 20 named controls are expected across the pages, so an empty or barely built
    // dialog fails.
    EXPECT_GT(controls, 20);
    Choose(window, "QZStaple", 2);
    // Closed as the title bar's button closes it.
    gtk_widget_activate_action(GTK_WIDGET(window), "window.close", nullptr);
  });
  EXPECT_EQ("Off", Value("*QZStaple"));
}

TEST_F(FullPropertiesDialogTest, CancelChangesNothing) {
  // The whole ticket text is taken before the dialog opens, so Cancel is checked against all of
  // it, not only the staple.
  const std::string before = panel_->DescribeTicket();
  Run([](GtkWindow* window) {
    Choose(window, "QZStaple", 2);
    Press(window, "cancel");
  });
  EXPECT_EQ("Off", Value("*QZStaple"));
  EXPECT_EQ(before, panel_->DescribeTicket());
}

TEST_F(FullPropertiesDialogTest, SearchHidesFeaturesThatDoNotMatch) {
  Run([](GtkWindow* window) {
    GtkWidget* search = FindNamed(GTK_WIDGET(window), "search");
    // The filter is case-free substring matching on feature text, so "stap" keeps the staple and
    // hides duplex. The waiting loop below relies on that outcome.
    gtk_editable_set_text(GTK_EDITABLE(search), "stap");
    // The search field reports after a short delay; let it.
    const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    // Both controls are found before the filter applies, so neither pointer depends on the filter
    // having run.
    GtkWidget* duplex = ShowPageWith(window, "Duplex");
    GtkWidget* staple = ShowPageWith(window, "QZStaple");
    ASSERT_TRUE(duplex && staple);
    // Visibility is set on the list box row holding a control, so the row is found by walking up
    // the parents.
    auto rowOf = [](GtkWidget* w) {
      while (w && !GTK_IS_LIST_BOX_ROW(w)) w = gtk_widget_get_parent(w);
      return w;
    };
    // Blocking iterations wait for the search field's delayed report. The deadline was taken just
    // after the text changed, so the wait is at most 2 seconds in all.
    while (gtk_widget_get_visible(rowOf(duplex)) && g_get_monotonic_time() < until)
      g_main_context_iteration(nullptr, TRUE);
    EXPECT_FALSE(gtk_widget_get_visible(rowOf(duplex)));
    EXPECT_TRUE(gtk_widget_get_visible(rowOf(staple)));
    Press(window, "cancel");
  });
}

TEST_F(FullPropertiesDialogTest, SearchFindsAFeatureOnAPageNeverOpened) {
  Run([](GtkWindow* window) {
    GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
    GtkWidget* search = FindNamed(GTK_WIDGET(window), "search");
    ASSERT_TRUE(stack && search);
    // Nothing of the installable options is built yet.
    ASSERT_EQ(nullptr, FindNamed(GTK_WIDGET(window), "feature:QZHardDisk"));
    // Runs non-blocking iterations until `done` holds, for at most 2 seconds.
    auto settle = [](const std::function<bool()>& done) {
      const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
      while (!done() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    };
    gtk_editable_set_text(GTK_EDITABLE(search), "hard disk");
    settle([&] { return FindNamed(GTK_WIDGET(window), "feature:QZHardDisk") != nullptr; });
    // The search brings the matching page into view. The control is looked up on that page only,
    // so a match built on a hidden page fails.
    GtkWidget* shown = gtk_stack_get_visible_child(GTK_STACK(stack));
    GtkWidget* disk = FindNamed(shown, "feature:QZHardDisk");
    ASSERT_NE(nullptr, disk) << "the page holding the match is not in view";
    EXPECT_TRUE(gtk_widget_is_visible(disk));
    // Each page's title counts its matches.
    const std::string title = gtk_stack_page_get_title(gtk_stack_get_page(GTK_STACK(stack), shown));
    // With one match, the page title carries "(1)". The status line stays empty while something
    // matches.
    EXPECT_NE(std::string::npos, title.find("(1)")) << title;
    GtkWidget* status = FindNamed(GTK_WIDGET(window), "status");
    EXPECT_STREQ("", gtk_label_get_text(GTK_LABEL(status)));

    gtk_editable_set_text(GTK_EDITABLE(search), "no such feature anywhere");
    // Waits for any status text, then expects the exact "no match" message.
    settle([&] { return *gtk_label_get_text(GTK_LABEL(status)) != 0; });
    EXPECT_STREQ("No feature matches the search", gtk_label_get_text(GTK_LABEL(status)));
    Press(window, "cancel");
  });
}

TEST_F(FullPropertiesDialogTest, AServerPresetAppliesWhatItCanAndNamesItselfInTheJobNotes) {
  // Two server presets are listed. The first sets three keys, one of them an unknown feature, plus
  // two preset keys that end up as job notes. The second only sets duplex.
  OpenWithTwoWayData(
      "[BidiData]\nServerPresets:1\n"
      "[PresetsList]\nOffice Duplex\nBooklet\n"
      "[PresetsData]\nOffice Duplex\nJPKeyValues=3\n*Duplex=DuplexNoTumble\nQZNoSuchFeature=On\n"
      "*QZStaple=Dual\nImposeKeyValues=0\nPresetKeyValues=2\nPresetType=Server\n"
      "PresetTimestampModified=2026-11-02T09:14:00\n"
      "Booklet\nJPKeyValues=1\n*Duplex=DuplexTumble\nImposeKeyValues=0\nPresetKeyValues=0\n");
  // OpenWithTwoWayData reports failures through ASSERT, which returns only from that helper. This
  // check stops the test.
  ASSERT_FALSE(HasFailure());
  Run([](GtkWindow* window) {
    GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
    gtk_stack_set_visible_child_name(GTK_STACK(stack), "presets");
    GtkWidget* list = FindNamed(GTK_WIDGET(window), "server-preset-list");
    ASSERT_NE(nullptr, list);
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0);
    ASSERT_NE(nullptr, row);
    ASSERT_NE(nullptr, gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 1));
    // The printer's presets are applied only.
    EXPECT_EQ(nullptr, FindNamed(GTK_WIDGET(window), "server-preset-delete"));
    gtk_list_box_select_row(GTK_LIST_BOX(list), row);
    Press(window, "server-preset-apply");
    const std::string said = gtk_label_get_text(GTK_LABEL(FindNamed(GTK_WIDGET(window), "status")));
    // The known keys are applied and the unknown one is named as skipped, with its reason.
    EXPECT_EQ("Preset \"Office Duplex\" applied; skipped: QZNoSuchFeature (unknown feature)", said);
    WaitLaidOut(list);
    Screenshot(window, "fullprops-presets.png");
    Press(window, "ok");
  });
  EXPECT_EQ("DuplexNoTumble", Value("*Duplex"));
  EXPECT_EQ("Dual", Value("*QZStaple"));
  // The applied preset's name, type and modification time are recorded as job notes.
  EXPECT_EQ("Office Duplex", Note("*PresetName"));
  EXPECT_EQ("Server", Note("*PresetType"));
  EXPECT_EQ("2026-11-02T09:14:00", Note("*PresetTimestampModified"));
}

TEST_F(FullPropertiesDialogTest, NonsensePresetDataLeavesOutWhatCannotBeRead) {
  // 103 names are listed in all: Good, Huge and Bad, then Extra0 to Extra99, which have no data.
  std::string names = "[PresetsList]\nGood\nHuge\nBad\n";
  for (int i = 0; i < 100; ++i) names += "Extra" + std::to_string(i) + "\n";
  // Huge declares an enormous key count. Bad has a non-numeric key count and a negative preset
  // count. Good is well formed.
  OpenWithTwoWayData("[BidiData]\nServerPresets:1\n" + names +
                     "[PresetsData]\nHuge\nJPKeyValues=99999999999\nDuplex=DuplexTumble\n"
                     "Bad\nJPKeyValues=x\nPresetKeyValues=-5\n"
                     "Good\nJPKeyValues=1\nDuplex=DuplexTumble\nImposeKeyValues=0\n"
                     "PresetKeyValues=0\n");
  ASSERT_FALSE(HasFailure());
  Run([](GtkWindow* window) {
    GtkWidget* list = FindNamed(GTK_WIDGET(window), "server-preset-list");
    ASSERT_NE(nullptr, list);
    std::vector<std::string> shown;
    for (GtkWidget* row = gtk_widget_get_first_child(list); row;
         row = gtk_widget_get_next_sibling(row))
      shown.push_back(
          gtk_label_get_text(GTK_LABEL(gtk_list_box_row_get_child(GTK_LIST_BOX_ROW(row)))));
    ASSERT_FALSE(shown.empty());
    // Whatever can be read, the list shows at most 64 rows, and Good comes first.
    EXPECT_LE(shown.size(), 64u);
    EXPECT_EQ("Good", shown[0]);
    Press(window, "cancel");
  });
}

TEST_F(FullPropertiesDialogTest, PrinterStatusShowsTheQueuesTraysAndTonersAndAFailedUpdate) {
  // A queue whose dialog extension folder holds the controller's two-way data.
  panel_.reset();
  std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd");
  std::stringstream text;
  text << in.rdbuf();
  std::string ppdText = text.str();
  const std::string from = "/usr/lib/tavro/TavroFeatures.plugin";
  // Only the first mention of the plugin path is rewritten here, unlike OpenWithTwoWayData.
  ppdText.replace(ppdText.find(from), from.size(), dir_.Path() + "/pde/TavroFeatures.plugin");
  fs::create_directories(dir_.Path() + "/pde");
  std::ofstream(dir_.Path() + "/C750B.source.ppd") << ppdText;
  LocalQueueSetup setup;
  setup.deviceURI = "file://" + dir_.Path() + "/C750B.out";
  ASSERT_EQ(noErr, LocalQueueCreate("C750B", dir_.Path() + "/C750B.source.ppd", setup));
  PMPrinterRef printer;
  ASSERT_EQ(noErr, PMPrinterCreateFromPrinterID("C750B", &printer));
  host_.emplace(printer);
  // TwoWayView turns two-way data on for this queue as well.
  panel_.reset(TavroFeaturesPDE::initWithCallback(&*host_, std::make_unique<TwoWayView>()));
  ASSERT_TRUE(panel_);
  std::ifstream fixture(std::string(TAVRO_SOURCE_DIR) + "/samples/bidi/TavroC750.bidi.ini");
  std::stringstream ini;
  ini << fixture.rdbuf();
  std::vector<BidiSimSection> sections;
  std::string error;
  ASSERT_TRUE(ParseBidiSimInput(ini.str(), sections, error)) << error;
  // The data file is named after the panel's current queue, so it matches the queue just created.
  std::ofstream(dir_.Path() + "/pde/" + CurrentQueueName() + ".bididata")
      << ComposeBidiData(sections);

  Run([](GtkWindow* window) {
    // Checked apart, so that a failed check still closes the dialog.
    [window] {
      // With two-way data too, the features come labelled and grouped from
      // the queue's PPD, not as bare keys.
      GtkWidget* duplex = ShowPageWith(window, "Duplex");
      ASSERT_NE(nullptr, duplex);
      // Duplex is still a drop-down built from the PPD, even with two-way data present.
      EXPECT_TRUE(GTK_IS_DROP_DOWN(duplex));
      GtkWidget* stack = FindNamed(GTK_WIDGET(window), "pages");
      gtk_stack_set_visible_child_name(GTK_STACK(stack), "status");
      GtkWidget* trays = FindNamed(GTK_WIDGET(window), "status-trays");
      GtkWidget* toners = FindNamed(GTK_WIDGET(window), "status-toners");
      ASSERT_TRUE(trays && toners);
      // "not-available" appears in a group only when it has no data, so its absence shows the
      // fixture's trays and toners were read.
      EXPECT_EQ(nullptr, FindNamed(trays, "not-available"));
      EXPECT_EQ(nullptr, FindNamed(toners, "not-available"));
      GtkWidget* bar = FindNamed(toners, "level");
      ASSERT_NE(nullptr, bar);
      // The level bar shows the fixture's cyan level, 62.
      EXPECT_EQ(62, gtk_level_bar_get_value(GTK_LEVEL_BAR(bar)));  // the fixture's cyan
      // A few frames drawn before the picture.
      const gint64 drawn = g_get_monotonic_time() + G_USEC_PER_SEC / 2;
      while (g_get_monotonic_time() < drawn) g_main_context_iteration(nullptr, FALSE);
      Screenshot(window, "fullprops-status.png");
      // This queue has no controller link: the update says so, and the dialog
      // turned its loop all the while.
      GtkWidget* update = FindNamed(GTK_WIDGET(window), "update-toners");
      // The update runs while the dialog keeps turning its loop. The button is greyed until it
      // ends. The wait for it to come back lasts at most 20 seconds.
      g_signal_emit_by_name(update, "clicked");
      const gint64 until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
      while (!gtk_widget_get_sensitive(update) && g_get_monotonic_time() < until)
        g_main_context_iteration(nullptr, TRUE);
      const std::string said =
          gtk_label_get_text(GTK_LABEL(FindNamed(GTK_WIDGET(window), "toners-message")));
      EXPECT_NE(std::string::npos, said.find("not connected")) << said;
      // The failed update leaves the level read from the fixture in place.
      EXPECT_EQ(62, gtk_level_bar_get_value(GTK_LEVEL_BAR(FindNamed(toners, "level"))));
    }();
    // Reached even when an ASSERT above fails, since a fatal gtest failure returns only from the
    // inner lambda.
    Press(window, "ok");
  });
  std::vector<PMJobInfo> jobs;
  // Exactly one job with this title is expected in the queues after the dialog closes, with the
  // update's attempt counted once.
  PMCopyAllJobs(&jobs);
  EXPECT_EQ(1, std::count_if(jobs.begin(), jobs.end(), [](const PMJobInfo& job) {
              return job.title == "Command_UpdateCommands";
            }));
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Without a display GTK cannot start. The run then prints a note and exits with its own code,
  // without running any test.
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: skipped\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
