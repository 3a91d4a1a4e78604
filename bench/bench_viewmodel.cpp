// The view model's whole exchange with the job properties component: the
// key/value list made from the model and the same list applied back, for the
// sample PPD and the generated 400-control vendor PPD
// ($TAVRO_BENCH_VENDOR_PPD, bench/gen_vendor_ppd.py). No printer: the panel
// data has no queue, so the figure is the model's own work.
//
//   tavro_bench --benchmark_filter=ViewModel
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"
#include "ParseOnce.h"
#include "ViewModelFixture.h"
#include "panel/PDEData.h"
#include "panel/UI_Panel.h"
#include "platform/Log.h"
#include "platform/PMPrintSettings.h"
#include "serverlink/SDMAlloc.h"

namespace {

namespace fs = std::filesystem;

void Exchange(benchmark::State& state, const std::string& ppd) {
  if (ppd.empty()) {
    state.SkipWithError("no PPD");
    return;
  }
  SetLogPause(false);
  SetSDMLogToStderr(false);
  ViewModel model(ppd);
  size_t pairs = 0;
  for (auto _ : state) {
    HeapSDMList list;
    model.panel->GetDefaultSettings(list, nullptr);
    model.panel->SetUpdatedSettings(list.Get());
    pairs = list.Count();
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["pairs_per_s"] =
      benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ViewModelExchangeSample(benchmark::State& state) {
  Exchange(state, (fs::path(TAVRO_SOURCE_DIR) / "samples" / "TavroC750.ppd").string());
}
BENCHMARK(BM_ViewModelExchangeSample)->Unit(benchmark::kMicrosecond);

void BM_ViewModelExchangeVendor(benchmark::State& state) {
  Exchange(state, GeneratedVendorPPD());
}
BENCHMARK(BM_ViewModelExchangeVendor)->Unit(benchmark::kMicrosecond);

}  // namespace
