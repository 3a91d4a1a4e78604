// The printer status page on screen over a controller fixture: trays and
// toners with their levels, an update that the fixture answers (the main
// loop keeps turning while the page waits), an update that never comes or
// is cut short by closing, and nonsense shown as "not available".
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PrinterStatusPage.h"
#include "serverlink/SDMConverters.h"
#include "serverlink/SDMTestAllocator.h"

using jp::PrinterStatus;
using jp::PrinterStatusSource;
using jp::StatusSection;
using jp::UpdateProgress;

namespace {

// The page's model as the component builds it: the sections through the
// panel's converters, then into the page's records.
PrinterStatus FromSections(const std::wstring& trays, const std::wstring& toners) {
  // The lists come from this allocator and are read into `status` before the function returns.
  TestAllocator alloc;
  SDMTrayList* trayList = nullptr;
  SDMTonerList* tonerList = nullptr;
  PrinterStatus status;
  // If a conversion fails, that section stays empty in the returned status;
  // NonsenseShowsNotAvailable relies on the page then showing "not available" with no level bars.
  if (GetTrayInfoToSDM(trays, alloc.Get(), &trayList))
    status.trays = jp::TraysFromRecords(trayList);
  if (GetTonerInfoToSDM(toners, alloc.Get(), &tonerList))
    status.toners = jp::TonersFromRecords(tonerList);
  return status;
}

// Tray 1 supplies the texts the first test looks for, with 75 shown as "75 %" and as its one level
// bar; Bypass has blank fields, so it shows "not available" and gets no bar.
const std::wstring kTrays = L"2:Tray 1@A4@Plain@80@White@75@550@Ready@EMPTY:Bypass@@EMPTY";
// The Cyan and Black figures 62 and 90 become the toner bars {62, 90} in list order.
const std::wstring kToners = L"2:Cyan@62@24000@OK@TC-750C:Black@90@24000@OK@TC-750K";

// Depth-first search, root included, that returns the first widget in preorder with that name, or
// null for a null root.
GtkWidget* FindNamed(GtkWidget* root, const std::string& name) {
  if (!root) return nullptr;
  if (name == gtk_widget_get_name(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

// Gathers every match in preorder, so Levels yields the bars in the order their rows appear.
void Collect(GtkWidget* root, const std::string& name, std::vector<GtkWidget*>& out) {
  if (name == gtk_widget_get_name(root)) out.push_back(root);
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child))
    Collect(child, name, out);
}

// Every label's text below `root`, in order.
std::vector<std::string> Texts(GtkWidget* root) {
  std::vector<std::string> texts;
  // A std::function rather than a plain lambda, so that the walk can call itself on each child.
  std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
    if (GTK_IS_LABEL(w)) texts.push_back(gtk_label_get_text(GTK_LABEL(w)));
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c))
      walk(c);
  };
  walk(root);
  return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& t : texts) {
    if (t == text) return true;
  }
  return false;
}

// Only rows with a known level have a "level" bar, so the result can be shorter than the list; an
// empty result means that no level is shown.
std::vector<double> Levels(GtkWidget* root) {
  std::vector<GtkWidget*> bars;
  Collect(root, "level", bars);
  std::vector<double> levels;
  for (GtkWidget* bar : bars) levels.push_back(gtk_level_bar_get_value(GTK_LEVEL_BAR(bar)));
  return levels;
}

// Turns the main loop until `done` holds (or a generous cap, so that a broken
// page fails the test instead of hanging it).
bool TurnUntil(const std::function<bool()>& done) {
  // A 20 second monotonic deadline, so a page that never becomes ready fails the assertion instead
  // of hanging the test.
  const gint64 cap = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > cap) return false;
    // A non-blocking iteration lets the page's timers and idle sources run; the 1 ms sleep keeps
    // the loop from spinning while `done` is checked after each turn.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// The page in a window of its own, shown.
struct Shown {
  // `limit` is the page's time allowance for an update; the failure cases pass 0.5 so that the
  // never-answering case ends quickly.
  explicit Shown(const PrinterStatusSource& source, double limit = jp::kStatusUpdateLimitSeconds) {
    window = gtk_window_new();
    page = jp::BuildPrinterStatusPage(source, limit);
    gtk_window_set_child(GTK_WINDOW(window), page);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
    gtk_window_present(GTK_WINDOW(window));
    // Waits until the page is mapped, so its widgets are on screen before a test reads or clicks
    // them.
    TurnUntil([this] { return gtk_widget_get_mapped(page) != FALSE; });
  }
  ~Shown() {
    // Close sets `window` to null, so a closed page is not destroyed a second time.
    if (window) gtk_window_destroy(GTK_WINDOW(window));
    // Shown is declared after its Controller, so it is destroyed first; draining the loop here
    // runs the pending sources while the controller they capture still exists.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  GtkWidget* Named(const char* name) const { return FindNamed(page, name); }
  void Close() {
    // Destroying the window is what ClosingStopsAWaitingUpdate expects to stop each waiting
    // update; the drain below lets that run before `stops` is checked.
    gtk_window_destroy(GTK_WINDOW(window));
    window = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  GtkWidget* window = nullptr;
  GtkWidget* page = nullptr;
};

// A controller that answers an update of either section after `answerAfter`
// polls, with new toner figures from then on.
struct Controller {
  // Number of polls answered with kWaiting before `answer` is returned; for example, 2 gives
  // waiting, waiting, then the answer on the third poll.
  int answerAfter = 2;
  UpdateProgress answer = UpdateProgress::kArrived;
  // When set, requestUpdate fails, so no poll or stop is expected.
  bool refuse = false;
  int polls = 0;
  int stops = 0;
  // Set by an arrived answer; from then on `read` returns the new toner figures.
  bool updated = false;

  PrinterStatusSource Source() {
    PrinterStatusSource s;
    s.read = [this] {
      // After an update, Cyan reads 10 and "Low" and Black reads 90, which gives the levels {10,
      // 90} checked in the second test.
      return FromSections(kTrays, updated ? L"2:Cyan@10@24000@Low:Black@90" : kToners);
    };
    s.requestUpdate = [this](StatusSection) { return !refuse; };
    s.pollUpdate = [this](StatusSection) {
      if (++polls <= answerAfter) return UpdateProgress::kWaiting;
      // Only kArrived switches the figures; kFailed leaves the old ones to be read.
      updated = answer == UpdateProgress::kArrived;
      return answer;
    };
    s.stopUpdate = [this](StatusSection) { ++stops; };
    return s;
  }
};

}  // namespace

TEST(PrinterStatusPage, ShowsTraysAndTonersWithTheirLevels) {
  Controller controller;
  Shown shown(controller.Source());
  GtkWidget* trays = shown.Named("status-trays");
  GtkWidget* toners = shown.Named("status-toners");
  ASSERT_TRUE(trays && toners);
  const std::vector<std::string> trayTexts = Texts(trays);
  for (const char* text : {"Tray 1", "A4, Plain, 80 g/m\u00B2, White, 550 sheets", "75 %", "Ready",
                           "Bypass", "not available"})
    EXPECT_TRUE(Has(trayTexts, text)) << text;
  EXPECT_EQ(Levels(trays), std::vector<double>{75});  // the bypass level is unknown: no bar
  EXPECT_EQ(Levels(toners), (std::vector<double>{62, 90}));
  EXPECT_TRUE(Has(Texts(toners), "Cyan"));
  EXPECT_TRUE(Has(Texts(toners), "62 %"));
  EXPECT_TRUE(gtk_widget_get_sensitive(shown.Named("update-toners")));
}

TEST(PrinterStatusPage, UpdateWaitsOnTheMainLoopAndShowsTheNewFigures) {
  Controller controller;
  Shown shown(controller.Source());
  GtkWidget* button = shown.Named("update-toners");
  GtkWidget* message = shown.Named("toners-message");
  // Emitting "clicked" starts the update without a pointer event; the page must react at once,
  // before the loop turns.
  g_signal_emit_by_name(button, "clicked");
  // Waiting: the button rests, the page says so, and the loop goes on.
  EXPECT_FALSE(gtk_widget_get_sensitive(button));
  EXPECT_STRNE(gtk_label_get_text(GTK_LABEL(message)), "");
  ASSERT_TRUE(TurnUntil([&] { return gtk_widget_get_sensitive(button) != FALSE; }));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(message)), "Updated from the printer.");
  GtkWidget* toners = shown.Named("status-toners");
  EXPECT_EQ(Levels(toners), (std::vector<double>{10, 90}));
  EXPECT_TRUE(Has(Texts(toners), "Low"));
  // An update that arrives is never stopped.
  EXPECT_EQ(controller.stops, 0);
}

TEST(PrinterStatusPage, UpdatesThatDoNotComeSaySoAndLeaveTheFigures) {
  // `stops` is 0 when the request is refused, since nothing is waiting, and 1 when a started
  // update fails or runs past the 0.5 second limit.
  const struct {
    const char* what;
    bool refuse;
    int answerAfter;
    UpdateProgress answer;
    const char* message;
    int stops;
  } cases[] = {
      {"refused", true, 0, UpdateProgress::kArrived,
       "The printer could not be asked for an update.", 0},
      {"no connection", false, 1, UpdateProgress::kFailed,
       "The printer is not connected; the figures shown may be out of date.", 1},
      {"no answer in time", false, 1 << 30, UpdateProgress::kArrived,
       "The printer did not answer in time; the figures shown may be out of date.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Controller controller;
    controller.refuse = c.refuse;
    controller.answerAfter = c.answerAfter;
    controller.answer = c.answer;
    // With answerAfter set to 1 << 30, the "no answer in time" case never answers, so only the
    // page's limit ends the wait.
    Shown shown(controller.Source(), 0.5);
    GtkWidget* button = shown.Named("update-trays");
    g_signal_emit_by_name(button, "clicked");
    ASSERT_TRUE(TurnUntil([&] { return gtk_widget_get_sensitive(button) != FALSE; }));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(shown.Named("trays-message"))), c.message);
    // Whatever the failure, the old tray figures stay on screen.
    EXPECT_TRUE(Has(Texts(shown.Named("status-trays")), "Tray 1"));
    EXPECT_EQ(controller.stops, c.stops);
  }
}

TEST(PrinterStatusPage, ClosingStopsAWaitingUpdate) {
  Controller controller;
  // The controller never answers, so both updates are still waiting when the window closes.
  controller.answerAfter = 1 << 30;
  Shown shown(controller.Source());
  g_signal_emit_by_name(shown.Named("update-trays"), "clicked");
  g_signal_emit_by_name(shown.Named("update-toners"), "clicked");
  EXPECT_EQ(controller.stops, 0);
  shown.Close();
  // One stop for each section that was waiting.
  EXPECT_EQ(controller.stops, 2);
  const int polls = controller.polls;
  // No further polls after these extra turns show that closing removed the polling sources as
  // well.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(controller.polls, polls);  // no timer left behind
}

TEST(PrinterStatusPage, NonsenseShowsNotAvailable) {
  for (const auto& [trays, toners] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"", L""}, {L"99999999:Tray 1", L"0:"}, {L"1:\x1b[2J@@@", L"x@y@z"}}) {
    PrinterStatusSource source;
    // The source gives only `read`; its update members stay empty, which the page must show as an
    // update button that cannot be pressed.
    source.read = [&] { return FromSections(trays, toners); };
    Shown shown(source);
    for (const char* list : {"status-trays", "status-toners"}) {
      SCOPED_TRACE(list);
      EXPECT_NE(FindNamed(shown.Named(list), "not-available"), nullptr);
      EXPECT_TRUE(Levels(shown.Named(list)).empty());
    }
    // Without a panel that can ask the printer, there is nothing to press.
    EXPECT_FALSE(gtk_widget_get_sensitive(shown.Named("update-trays")));
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Without a display GTK cannot start; exit code 77 is the value that automake and Meson test
  // harnesses count as a skipped test.
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: skipped\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
