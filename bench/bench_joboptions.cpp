// What the ticket filter adds to a job that arrives without a ticket: the
// queue's PPD read, the feature model built, the job's options applied and the
// ticket written (one MakeTicketFromOptions call), for the sample PPD and the
// generated 400-control vendor PPD, against pstops on the same one-page job
// and PPD (its process's CPU time). The counters give both in milliseconds of
// CPU time and the ratio ours / pstops.
//
//   ninja -C build tavro_bench && build/bench/tavro_bench --benchmark_filter=JobOptions
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PopupItem.h"
#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"
#include "ParseOnce.h"
#include "foundation/PDEBundle.h"
#include "panel/FeatureChoice.h"
#include "platform/Log.h"
#include "queue/options/JobOptions.h"

namespace {

namespace fs = std::filesystem;

const char* kPstops = "/usr/lib/cups/filter/pstops";

// A bundle copy that also serves the generated PPD, a root and a one-page job.
class JobOptionsWorld {
 public:
  JobOptionsWorld() {
    char pattern[] = "/tmp/tavro-bench-jobopts-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp/tavro-bench-jobopts";
    const fs::path bundle = fs::path(dir_) / "TavroFeatures.plugin";
    fs::copy(fs::path(TAVRO_SOURCE_DIR) / "bundle" / "TavroFeatures.plugin", bundle,
             fs::copy_options::recursive);
    std::ofstream(bundle / "Contents" / "PrinterList.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>PCFILENAME</key><array><string>TAVC750.PPD</string>"
           "<string>BENCHV.PPD</string></array>\n</dict>\n</plist>\n";
    setenv("TAVRO_BUNDLE", bundle.c_str(), 1);
    setenv("TMPDIR", (dir_ + "/").c_str(), 1);
    PDEBundle::Reset();
    fs::create_directories(dir_ + "/root");
    std::ofstream(Job()) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n"
                            "/Times-Roman findfont 24 scalefont setfont\n%%EndProlog\n"
                            "%%Page: 1 1\n72 720 moveto (One page) show\nshowpage\n%%EOF\n";
    SetLogPause(false);
  }
  ~JobOptionsWorld() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Job() const { return dir_ + "/job.ps"; }
  std::string Root() const { return dir_ + "/root"; }

 private:
  std::string dir_;
};

JobOptionsWorld& World() {
  static JobOptionsWorld world;
  return world;
}

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// pstops over the job with the options, as the scheduler runs it; the child's
// CPU time in seconds, or a negative number when it failed.
double PstopsCpu(const std::string& ppd, const std::string& options) {
  const std::string job = World().Job();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("PPD", ppd.c_str(), 1);
    execl(kPstops, kPstops, "1", "bench", "bench", "1", options.c_str(), job.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A few of the queue's pick-one choices, as a user sends them.
std::vector<JobOption> SomeChoices(const std::string& ppd) {
  std::vector<JobOption> out;
  ClearEndOfPPDLatch();
  QZVPPD doc(ppd, kParseOrphansAndHidden);
  PPDXControls* controls = doc.GetControls();
  int k = 0;
  for (PPDXPopupControl* p = controls ? controls->FirstPopupControl() : nullptr; p && k < 8;
       p = controls->NextPopupControl(), ++k) {
    _PopupItem* item = p->FirstItem();
    if (item) item = p->NextItem();
    if (p->Keyword() && item && item->Keyword())
      out.push_back({BareKeyword(p->Keyword()), item->Keyword()});
  }
  return out;
}

std::string AsOptionsText(const std::vector<JobOption>& options) {
  std::string text;
  for (const JobOption& o : options) text += o.name + "='" + o.value + "' ";
  return text;
}

void JobOptionsAgainstPstops(benchmark::State& state, const std::string& ppd,
                             std::vector<JobOption> extra) {
  if (ppd.empty()) {
    state.SkipWithError("no PPD");
    return;
  }
  if (access(kPstops, X_OK) != 0) {
    state.SkipWithError("pstops is missing (cups-core-drivers)");
    return;
  }
  World();
  JobOptionsRequest request;
  request.ppdPath = ppd;
  request.queue = "BENCH";
  request.user = "bench";
  request.title = "bench";
  request.root = World().Root();
  request.options = SomeChoices(ppd);
  request.options.insert(request.options.end(), extra.begin(), extra.end());
  const std::string optionsText = AsOptionsText(request.options);
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    const double start = ThreadCpu();
    JobOptionsResult result = MakeTicketFromOptions(request);
    ours.push_back(ThreadCpu() - start);
    if (result.status != JobOptionsStatus::kMade) {
      state.SkipWithError("no ticket made");
      return;
    }
    benchmark::DoNotOptimize(result.ticketXml.data());
    state.PauseTiming();
    theirs.push_back(PstopsCpu(ppd, optionsText));
    state.ResumeTiming();
    if (theirs.back() < 0) {
      state.SkipWithError("pstops failed");
      return;
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double oursMs = median(ours) * 1e3;
  const double pstopsMs = median(theirs) * 1e3;
  state.counters["ticket_cpu_ms"] = oursMs;
  state.counters["pstops_cpu_ms"] = pstopsMs;
  state.counters["ratio_to_pstops"] = pstopsMs > 0 ? oursMs / pstopsMs : 0;
}

void BM_JobOptionsTicket_Sample(benchmark::State& state) {
  JobOptionsAgainstPstops(
      state, std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd",
      {{"Notes2", "Deliver to room 4"}, {"Resume", "4321"}, {"Watermark", "1"}});
}

void BM_JobOptionsTicket_Generated400(benchmark::State& state) {
  JobOptionsAgainstPstops(state, GeneratedVendorPPD(), {});
}

}  // namespace

BENCHMARK(BM_JobOptionsTicket_Sample)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_JobOptionsTicket_Generated400)->Unit(benchmark::kMillisecond)->Iterations(10);
