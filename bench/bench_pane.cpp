// The Quick Access pane's logic: drawing every feature of a PPD as widget
// descriptions (with the constraint checks of every entry) and one choice
// with the checks over all drawn entries after it, for the sample PPD and
// the generated 400-control vendor PPD. The GTK widgets are not part of it:
// this is what each redraw and each user choice costs before GTK.
//
//   tavro_bench --benchmark_filter=Pane
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ParseOnce.h"
#include "ViewModelFixture.h"
#include "platform/Log.h"
#include "serverlink/SDMAlloc.h"
#include "shell/CustomizePaneController.h"

namespace {

const std::string kSample =
    (std::filesystem::path(TAVRO_SOURCE_DIR) / "samples" / "TavroC750.ppd").string();
const std::string kResources =
    std::string(TAVRO_SOURCE_DIR) + "/bundle/TavroFeatures.plugin/Contents/Resources";

void DrawAll(benchmark::State& state, const std::string& ppd) {
  if (ppd.empty()) {
    state.SkipWithError("no PPD");
    return;
  }
  SetLogPause(false);
  SetSDMLogToStderr(false);
  ViewModel model(ppd);
  CustomizePaneController pane(model.data.get(), kResources);
  size_t widgets = 0;
  for (auto _ : state) {
    widgets = pane.initialCustomizePane().widgets.size();
    benchmark::DoNotOptimize(widgets);
  }
  state.counters["widgets"] = static_cast<double>(widgets);
}

// Flips the first menu with a free second item back and forth.
void Choice(benchmark::State& state, const std::string& ppd) {
  if (ppd.empty()) {
    state.SkipWithError("no PPD");
    return;
  }
  SetLogPause(false);
  SetSDMLogToStderr(false);
  ViewModel model(ppd);
  CustomizePaneController pane(model.data.get(), kResources);
  const PaneLayout& layout = pane.initialCustomizePane();
  int tag = -1;
  for (const PaneWidget& w : layout.widgets) {
    if (w.kind == PaneWidgetKind::kPopup && w.items.size() > 1 && w.items[1].enabled &&
        w.selected == 0) {
      tag = w.tag;
      break;
    }
  }
  if (tag < 0) {
    state.SkipWithError("no menu to choose in");
    return;
  }
  int index = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pane.SelectPopupItem(tag, index));
    index = 1 - index;
  }
  state.counters["widgets"] = static_cast<double>(layout.widgets.size());
}

void BM_PaneDrawAllSample(benchmark::State& state) {
  DrawAll(state, kSample);
}
BENCHMARK(BM_PaneDrawAllSample)->Unit(benchmark::kMicrosecond);

void BM_PaneDrawAllVendor(benchmark::State& state) {
  DrawAll(state, GeneratedVendorPPD());
}
BENCHMARK(BM_PaneDrawAllVendor)->Unit(benchmark::kMicrosecond);

void BM_PaneChoiceSample(benchmark::State& state) {
  Choice(state, kSample);
}
BENCHMARK(BM_PaneChoiceSample)->Unit(benchmark::kMicrosecond);

void BM_PaneChoiceVendor(benchmark::State& state) {
  Choice(state, GeneratedVendorPPD());
}
BENCHMARK(BM_PaneChoiceVendor)->Unit(benchmark::kMicrosecond);

}  // namespace
