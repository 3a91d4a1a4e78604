#include "GlibWait.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/Exchange.h"
#include "platform/Wait.h"

namespace {

constexpr gint64 kProgressAfterUs = 200'000;
// A run of waits ends when no wait has run for this long.
constexpr gint64 kRunGapUs = 100'000;

struct WaitRun {
  gint64 started = 0;
  gint64 lastEnd = 0;
  int depth = 0;
  bool cancelled = false;
  guint watch = 0;
  GtkWidget* progress = nullptr;
  GtkWidget* bar = nullptr;
};

WaitRun& Run() {
  static WaitRun run;
  return run;
}

void OnCancel(GtkButton*, gpointer) {
  Run().cancelled = true;
}

GtkWindow* ActiveWindow() {
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
    g_object_unref(window);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window)) return window;
  }
  return nullptr;
}

void ShowProgress(WaitRun& run) {
  run.progress = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(run.progress), "Printing");
  // Not modal: a modal window's grab outlived it on X without a window
  // manager and left the dialog deaf to the pointer.
  gtk_window_set_deletable(GTK_WINDOW(run.progress), FALSE);
  if (GtkWindow* parent = ActiveWindow())
    gtk_window_set_transient_for(GTK_WINDOW(run.progress), parent);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_start(box, 18);
  gtk_widget_set_margin_end(box, 18);
  gtk_widget_set_margin_top(box, 18);
  gtk_widget_set_margin_bottom(box, 18);
  gtk_box_append(GTK_BOX(box), gtk_label_new("Waiting for the printer…"));
  run.bar = gtk_progress_bar_new();
  gtk_accessible_update_property(GTK_ACCESSIBLE(run.bar), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 "Waiting for the printer", -1);
  gtk_box_append(GTK_BOX(box), run.bar);
  GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
  gtk_widget_set_halign(cancel, GTK_ALIGN_END);
  g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), nullptr);
  gtk_box_append(GTK_BOX(box), cancel);
  gtk_window_set_child(GTK_WINDOW(run.progress), box);
  gtk_window_present(GTK_WINDOW(run.progress));
}

gboolean Watch(gpointer) {
  WaitRun& run = Run();
  const gint64 now = g_get_monotonic_time();
  if (run.depth > 0) {
    if (!run.progress && now - run.started >= kProgressAfterUs) ShowProgress(run);
    if (run.bar) gtk_progress_bar_pulse(GTK_PROGRESS_BAR(run.bar));
    return G_SOURCE_CONTINUE;
  }
  if (now - run.lastEnd < kRunGapUs) return G_SOURCE_CONTINUE;
  if (run.progress) gtk_window_destroy(GTK_WINDOW(run.progress));
  run = WaitRun();
  return G_SOURCE_REMOVE;
}

gboolean Fired(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

bool HookWait(int milliseconds, void*) {
  return GlibWait(milliseconds);
}

// The stall watch: a source that ticks every 5 ms; the gap between two ticks
// beyond that is time the loop did not turn.
struct StallWatch {
  guint source = 0;
  gint64 lastTick = 0;
  gint64 longest = 0;
  gint64 started = 0;
  gint64 firstTurn = 0;  // from the reset to the loop's first turn
  bool trace = false;
  int hostDepth = 0;  // HostWork scopes open outside the current wait
  gint64 hostStart = 0;
  gint64 longestHost = 0;
  gint64 waited = 0;  // in GlibWait, nested waits once
  int waitDepth = 0;
};

StallWatch& Stalls() {
  static StallWatch watch;
  return watch;
}

gboolean Tick(gpointer) {
  StallWatch& w = Stalls();
  const gint64 now = g_get_monotonic_time();
  if (w.firstTurn == 0) {
    // Before the first turn the toolkit builds its dialog: nothing is on
    // screen yet to stand still.
    w.firstTurn = now - w.started;
  } else if (now - w.lastTick > w.longest) {
    w.longest = now - w.lastTick;
  }
  if (w.trace && w.lastTick != 0 && now - w.lastTick > 50'000) {
    g_message("stall %.1f ms from %.1f to %.1f", (now - w.lastTick) / 1000.0,
              (w.lastTick - w.started) / 1000.0, (now - w.started) / 1000.0);
  }
  w.lastTick = now;
  return G_SOURCE_CONTINUE;
}

void EndHostStretch(StallWatch& w, gint64 now) {
  if (now - w.hostStart > w.longestHost) w.longestHost = now - w.hostStart;
  if (w.trace && now - w.hostStart > 50'000) {
    g_message("host work %.1f ms from %.1f", (now - w.hostStart) / 1000.0,
              (w.hostStart - w.started) / 1000.0);
  }
}

}  // namespace

HostWork::HostWork() {
  StallWatch& w = Stalls();
  if (w.hostDepth++ == 0) w.hostStart = g_get_monotonic_time();
}

HostWork::~HostWork() {
  StallWatch& w = Stalls();
  if (--w.hostDepth == 0) EndHostStretch(w, g_get_monotonic_time());
}

long long TotalWaitedUs() {
  return Stalls().waited;
}

long long FirstMainLoopTurnUs() {
  return Stalls().firstTurn;
}

long long LongestHostStretchUs() {
  return Stalls().longestHost;
}

namespace {

// The thread that runs the dialog's main loop (the one that installed the
// waits); waits and exchanges on any other thread block in place.
std::thread::id& LoopThread() {
  static std::thread::id id;
  return id;
}

bool OnLoopThread() {
  return std::this_thread::get_id() == LoopThread();
}

// Turns the default main context until `finished` says so, as one wait of
// the current run (progress after a while, the stall watch's books).
template <class Finished>
void TurnLoopUntil(Finished finished) {
  WaitRun& run = Run();
  // The host's work stops while the loop turns, and starts again after.
  StallWatch& stalls = Stalls();
  const int hostDepth = stalls.hostDepth;
  if (hostDepth > 0) EndHostStretch(stalls, g_get_monotonic_time());
  stalls.hostDepth = 0;
  const gint64 waitStart = g_get_monotonic_time();
  ++stalls.waitDepth;
  ++run.depth;
  while (!finished()) g_main_context_iteration(nullptr, TRUE);
  --run.depth;
  run.lastEnd = g_get_monotonic_time();
  stalls.hostDepth = hostDepth;
  stalls.hostStart = run.lastEnd;
  if (--stalls.waitDepth == 0) stalls.waited += run.lastEnd - waitStart;
}

void StartRun() {
  WaitRun& run = Run();
  if (run.watch == 0) {
    run.started = g_get_monotonic_time();
    run.watch = g_timeout_add(50, Watch, nullptr);
  }
}

void ExchangeHookCall(void (*call)(void*), void* callData, void*) {
  GlibRunOffLoop(call, callData);
}

}  // namespace

bool GlibWait(int milliseconds) {
  if (!OnLoopThread()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  }
  StartRun();
  WaitRun& run = Run();
  if (run.cancelled) return false;
  bool fired = false;
  const guint timer = g_timeout_add(static_cast<guint>(milliseconds), Fired, &fired);
  TurnLoopUntil([&] { return fired || run.cancelled; });
  if (!fired) g_source_remove(timer);
  return !run.cancelled;
}

void GlibRunOffLoop(void (*call)(void*), void* data) {
  if (!OnLoopThread()) return call(data);
  StartRun();
  std::atomic<bool> done{false};
  std::thread worker;
  try {
    worker = std::thread([&] {
      call(data);
      done.store(true);
      // Ends the loop's sleep, whichever source it waits for.
      g_main_context_wakeup(nullptr);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the exchange still runs, holding the loop.
    return call(data);
  }
  // A cancel of the run cannot cut an exchange short: its own time limit
  // ends it.
  TurnLoopUntil([&] { return done.load(); });
  worker.join();
}

void InstallGlibWaits() {
  LoopThread() = std::this_thread::get_id();
  SetWaitHook({&HookWait, nullptr});
  SetExchangeHook({&ExchangeHookCall, nullptr});
}

long long LongestMainLoopStallUs() {
  StallWatch& w = Stalls();
  Tick(nullptr);
  return w.longest;
}

void ResetMainLoopStallWatch() {
  StallWatch& w = Stalls();
  if (w.source == 0) w.source = g_timeout_add(5, Tick, nullptr);
  w.lastTick = g_get_monotonic_time();
  w.started = w.lastTick;
  w.trace = g_getenv("TAVRO_DIALOG_TRACE") != nullptr;
  w.longest = 0;
  w.longestHost = 0;
  w.firstTurn = 0;
}

void StallMark(const char* what) {
  StallWatch& w = Stalls();
  if (w.trace) g_message("mark %s at %.1f", what, (g_get_monotonic_time() - w.started) / 1000.0);
}
