// The dialog's exchanges with the scheduler run off its main loop: the loop
// keeps turning (drawing, answering) while a slow or silent scheduler holds
// a call, nested exchanges end in order, and off the loop's thread nothing
// changes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "GlibWait.h"
#include "platform/PrintingSystem.h"
#include "support/TempDir.h"

namespace {

// Counts the loop's turns through a 5 ms timer.
class Ticker {
 public:
  Ticker() : source_(g_timeout_add(5, &Ticker::Tick, this)) {}
  ~Ticker() { g_source_remove(source_); }
  int Ticks() const { return ticks_; }

 private:
  static gboolean Tick(gpointer self) {
    ++static_cast<Ticker*>(self)->ticks_;
    return G_SOURCE_CONTINUE;
  }
  guint source_;
  int ticks_ = 0;
};

struct SlowCall {
  std::thread::id ranOn;
  std::atomic<bool> ended{false};
  int milliseconds = 300;
  static void Run(void* data) {
    auto* call = static_cast<SlowCall*>(data);
    call->ranOn = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(call->milliseconds));
    call->ended = true;
  }
};

bool ProgressWindowShown() {
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
    g_object_unref(window);
    const char* title = gtk_window_get_title(window);
    if (title && std::string(title) == "Printing" && gtk_widget_get_visible(GTK_WIDGET(window)))
      return true;
  }
  return false;
}

void SpinFor(int milliseconds) {
  const gint64 end = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

TEST(GlibRunOffLoop, TheLoopTurnsWhileACallRunsAndNestedCallsEndInOrder) {
  InstallGlibWaits();
  Ticker ticker;
  SlowCall outer, inner;
  inner.milliseconds = 30;
  // A turn of the loop during the outer call starts another exchange, as a
  // click in the pane would.
  struct Nested {
    SlowCall* inner;
    bool innerEndedFirst = false;
    SlowCall* outer;
  } nested{&inner, false, &outer};
  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* n = static_cast<Nested*>(data);
        GlibRunOffLoop(&SlowCall::Run, n->inner);
        n->innerEndedFirst = n->inner->ended && !n->outer->ended;
        return G_SOURCE_REMOVE;
      },
      &nested);
  GlibRunOffLoop(&SlowCall::Run, &outer);
  EXPECT_TRUE(outer.ended);
  EXPECT_TRUE(inner.ended);
  EXPECT_TRUE(nested.innerEndedFirst);
  EXPECT_NE(outer.ranOn, std::this_thread::get_id());
  // A blocked loop would not have ticked at all.
  EXPECT_GT(ticker.Ticks(), 5);

  // Off the loop's thread the call runs in place.
  SlowCall elsewhere;
  elsewhere.milliseconds = 1;
  std::thread::id worker;
  std::thread([&] {
    worker = std::this_thread::get_id();
    GlibRunOffLoop(&SlowCall::Run, &elsewhere);
  }).join();
  EXPECT_EQ(elsewhere.ranOn, worker);
  SpinFor(300);  // the run of waits ends
}

// A scheduler that accepts connections and never answers: every exchange
// runs into its time limit.
class SilentScheduler {
 public:
  SilentScheduler() {
    path_ = dir_.Path() + "/cups.sock";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd_, 16) == 0;
  }
  ~SilentScheduler() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

TEST(GlibRunOffLoop, ASilentSchedulerNeitherFreezesTheDialogNorHidesTheFailure) {
  SilentScheduler scheduler;
  ASSERT_TRUE(scheduler.Ok());
  // Read by libcups on each exchange's own thread.
  setenv("CUPS_SERVER", scheduler.Path().c_str(), 1);
  SetPrintingBackend(PMBackend::Cups);
  SetPrintingTimeoutMs(1000);
  InstallGlibWaits();
  Ticker ticker;
  bool progressSeen = false;
  const guint probe = g_timeout_add(
      50,
      [](gpointer seen) -> gboolean {
        if (ProgressWindowShown()) *static_cast<bool*>(seen) = true;
        return G_SOURCE_CONTINUE;
      },
      &progressSeen);
  std::vector<PMJobInfo> jobs;
  EXPECT_EQ(PMCopyAllJobs(&jobs), kPMTimeout);
  PMPrinterRef printer;
  EXPECT_EQ(PMPrinterCreateFromPrinterID("Q1", &printer), kPMTimeout);
  g_source_remove(probe);
  EXPECT_GT(ticker.Ticks(), 20);
  // Past 200 ms the person sees that the dialog waits for the printer.
  EXPECT_TRUE(progressSeen);
  SpinFor(300);
  EXPECT_FALSE(ProgressWindowShown());
  unsetenv("CUPS_SERVER");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_disable_setlocale();
  if (!gtk_init_check()) {
    std::fprintf(stderr, "test_gtk_glib_wait: skipped: no display\n");
    return 77;
  }
  return RUN_ALL_TESTS();
}
