// The full-properties dialog over the generated 400-control vendor PPD:
// the parse alone, the dialog's model (parse included), and the dialog from
// its call to its first drawn frame, so that the dialog's own cost shows as
// a ratio to the parse. Needs a display for the last one (skipped without).
//
//   tests/support/with-display.sh build/bench/tavro_bench_fullprops
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>

#include "DialogModule.h"
#include "FeatureSheet.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/QZVPPD.h"
#include "ParseOnce.h"

namespace {

// Every control of the PPD with its default, as the session would list it.
jp::TextPairs Defaults(const std::string& path) {
  jp::TextPairs pairs;
  ClearEndOfPPDLatch();
  QZVPPD ppd(path, kParseOrphansAndHidden);
  PPDXControls* controls = ppd.GetControls();
  CNTL_TYPE type = kNoControl;
  for (PPDXControl* c = controls ? controls->First(type) : nullptr; c; c = controls->Next(type)) {
    if (c->Keyword()) pairs.emplace_back(c->Keyword(), c->CopyCurrentControlValueString().UTF8());
  }
  return pairs;
}

void BM_FullProps_Parse400(benchmark::State& state) {
  const std::string& path = GeneratedVendorPPD();
  if (path.empty()) return state.SkipWithError("no generated PPD");
  for (auto _ : state) benchmark::DoNotOptimize(OurParseOnce(path));
}
BENCHMARK(BM_FullProps_Parse400)->Unit(benchmark::kMillisecond);

void BM_FullProps_Model400(benchmark::State& state) {
  const std::string& path = GeneratedVendorPPD();
  if (path.empty()) return state.SkipWithError("no generated PPD");
  const jp::TextPairs values = Defaults(path);
  for (auto _ : state) {
    jp::FeatureSheet sheet(values, {}, {}, path);
    benchmark::DoNotOptimize(sheet.Features().size());
  }
  state.counters["features"] = static_cast<double>(values.size());
}
BENCHMARK(BM_FullProps_Model400)->Unit(benchmark::kMillisecond);

// One change, then every choice of every feature judged again against the
// new values: the verdicts that grey what is forbidden. With `reasons` the
// reason of every forbidden choice is looked up too, which the dialog does
// only for the page in view.
void ChangeRejudge(benchmark::State& state, bool reasons) {
  const std::string& path = GeneratedVendorPPD();
  if (path.empty()) return state.SkipWithError("no generated PPD");
  jp::FeatureSheet sheet(Defaults(path), {}, {}, path);
  size_t judged = 0, blocked = 0, changed = 0;
  for (auto _ : state) {
    // Alternate one feature between two of its choices.
    for (size_t i = 0; i < sheet.Features().size(); ++i) {
      const jp::Feature& f = sheet.Features()[(i + changed) % sheet.Features().size()];
      if (f.kind != jp::FeatureKind::kChoice || f.choices.size() < 2) continue;
      const size_t index = static_cast<size_t>(sheet.Find(f.key));
      for (const jp::FeatureChoice& c : f.choices)
        if (c.keyword != f.value && sheet.Set(index, c.keyword)) break;
      break;
    }
    ++changed;
    judged = blocked = 0;
    for (size_t i = 0; i < sheet.Features().size(); ++i) {
      blocked += sheet.Blocked(i, reasons).size();
      judged += sheet.Features()[i].choices.size();
    }
  }
  state.counters["choices"] = static_cast<double>(judged);
  state.counters["forbidden"] = static_cast<double>(blocked);
}

void BM_FullProps_ChangeRejudgeAll400(benchmark::State& state) {
  ChangeRejudge(state, false);
}
BENCHMARK(BM_FullProps_ChangeRejudgeAll400)->Unit(benchmark::kMillisecond);

void BM_FullProps_ChangeRejudgeAll400WithReasons(benchmark::State& state) {
  ChangeRejudge(state, true);
}
BENCHMARK(BM_FullProps_ChangeRejudgeAll400WithReasons)->Unit(benchmark::kMillisecond);

struct FrameWatch {
  std::chrono::steady_clock::time_point drawn;
  bool seen = false;
};

GtkWindow* ShownDialog() {
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    g_object_unref(window);
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) return window;
  }
  return nullptr;
}

// At the first frame painted for the dialog, note the time and close it.
gboolean WatchFrame(gpointer data) {
  auto* watch = static_cast<FrameWatch*>(data);
  GtkWindow* window = ShownDialog();
  if (!window) return G_SOURCE_CONTINUE;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
  g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer d) {
                     auto* w = static_cast<FrameWatch*>(d);
                     if (!w->seen) {
                       w->drawn = std::chrono::steady_clock::now();
                       w->seen = true;
                     }
                     g_signal_handlers_disconnect_by_data(c, d);
                     if (GtkWindow* shown = ShownDialog()) gtk_window_close(shown);
                   }),
                   watch);
  return G_SOURCE_REMOVE;
}

void BM_FullProps_DialogFirstFrame400(benchmark::State& state) {
  const std::string& path = GeneratedVendorPPD();
  if (path.empty()) return state.SkipWithError("no generated PPD");
  if (!gtk_init_check()) return state.SkipWithError("no display");
  void* module = dlopen(TAVRO_JP_GTK_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  auto run =
      module ? reinterpret_cast<jp::RunDialogFn>(dlsym(module, jp::kRunDialogSymbol)) : nullptr;
  if (!run) return state.SkipWithError("no dialog module");
  jp::DialogRequest request;
  request.title = "Printing Preferences";
  request.ppdPath = path;
  request.values = Defaults(path);
  // The parse alone, for the ratio (the best of three).
  double parse = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(OurParseOnce(path));
    parse = std::min(
        parse, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  double frames = 0;
  for (auto _ : state) {
    FrameWatch watch;
    g_timeout_add(1, WatchFrame, &watch);
    const auto start = std::chrono::steady_clock::now();
    jp::DialogAnswer answer;
    run(&request, &answer);
    if (!watch.seen) return state.SkipWithError("no frame drawn");
    const double took = std::chrono::duration<double>(watch.drawn - start).count();
    frames += took;
    state.SetIterationTime(took);
  }
  state.counters["parse_ms"] = parse * 1e3;
  state.counters["frame_per_parse"] = frames / static_cast<double>(state.iterations()) / parse;
}
BENCHMARK(BM_FullProps_DialogFirstFrame400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
