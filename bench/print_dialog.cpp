// print_dialog [RUNS [CASE]]: the print dialog as a person uses it, measured. For
// the sample PPD and the generated 400-control one, on a private scheduler
// and under the display this runs in (bench/run.sh starts one): opens
// tavro-print-dialog, picks the printer, opens the Tavro Features tab,
// changes a pop-up, prints a file, and reads the dialog's own figures (with
// TAVRO_DIALOG_MEASURE): the longest main-loop stall from the dialog's first
// frame through Print, the longest stretch of the host's own work in it, and
// the time from the choice of printer until the tab is interactive (with the
// share of the panel's waits). Prints one markdown table, medians and
// maxima over RUNS (3) runs; CASE picks the PPDs whose name holds it
// ("sample", "generated"). Needs root (the private scheduler).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateCupsd.h"

namespace {

using testsupport::Finish;
using testsupport::ReadAll;
using testsupport::Replace;
using testsupport::Spawn;

// The generated PPD with a Quick Access list (eight of its pop-ups whose
// last choice no constraint forbids against the others' defaults, so that
// the driver's change, the last choice of the first, is taken) and the
// sample's filters.
std::string WithShortcuts(std::string ppd, std::string* combo, std::string* choice) {
  std::set<int> blocked;
  static const std::regex constraint(
      R"(\*UIConstraints: \*QZKey(\d+) Opt(\d+) \*QZKey(\d+) Opt(\d+))");
  for (auto it = std::sregex_iterator(ppd.begin(), ppd.end(), constraint);
       it != std::sregex_iterator(); ++it) {
    const int k1 = std::stoi((*it)[1]), o1 = std::stoi((*it)[2]);
    const int k2 = std::stoi((*it)[3]), o2 = std::stoi((*it)[4]);
    if (o1 == 19 && o2 == 0) blocked.insert(k1);
    if (o2 == 19 && o1 == 0) blocked.insert(k2);
  }
  std::string lines;
  int first = -1, count = 0;
  for (int k = 0; k < 400 && count < 8; ++k) {
    if (blocked.count(k)) continue;
    if (first < 0) first = k;
    char line[64];
    std::snprintf(line, sizeof line, "*%%QZShortcut *QZKey%03d\n", k);
    lines += line;
    ++count;
  }
  // The sample's filters: the queue filter takes the panel's commands (the
  // ticket among them), the ticket filter puts the ticket into the job.
  lines +=
      "*cupsFilter: \"application/vnd.cups-command 0 tavro-queue-filter\"\n"
      "*cupsFilter: \"application/vnd.cups-postscript 0 tavro-ticket-filter\"\n";
  *combo = "Benchmark Key " + std::to_string(first);
  *choice = "Choice 19 of key " + std::to_string(first);
  return ppd + lines;
}

struct Figures {
  double stall = 0, host = 0, interactive = 0, waited = 0, up = 0;
  std::string outcome = "printed";  // or the dialog's error
};

bool Parse(const std::string& log, Figures* f) {
  static const std::regex line(
      R"(longest main-loop stall ([0-9.]+) ms \(of it the host's own work at most ([0-9.]+) ms\); )"
      R"(tab interactive ([0-9.]+) ms after the printer was chosen \(([0-9.]+) ms of it in the )"
      R"(panel's waits\); dialog up ([0-9.]+) ms)");
  std::smatch m;
  if (!std::regex_search(log, m, line)) return false;
  f->stall = std::stod(m[1]);
  f->host = std::stod(m[2]);
  f->interactive = std::stod(m[3]);
  f->waited = std::stod(m[4]);
  f->up = std::stod(m[5]);
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// One run: a fresh scheduler, the dialog, the driver. False with the reason.
bool RunOnce(const std::string& ppdText, const std::string& combo, const std::string& choice,
             const std::string& note, Figures* figures, std::string* why) {
  PrivateCupsd cupsd;
  if (!cupsd.Start()) return *why = cupsd.Error(), false;
  // TAVRO_BENCH_KEEP keeps the scheduler's folder (its logs) for a look.
  if (std::getenv("TAVRO_BENCH_KEEP")) {
    cupsd.KeepFolder(true);
    std::fprintf(stderr, "print_dialog: the scheduler's folder is %s\n", cupsd.Dir().c_str());
  }
  const std::string queueFilter = cupsd.InstallFilter("tavro-queue-filter", TAVRO_QUEUE_FILTER);
  const std::string ticketFilter = cupsd.InstallFilter("tavro-ticket-filter", TAVRO_TICKET_FILTER);
  std::string ppd = Replace(ppdText, "0 tavro-queue-filter\"", "0 " + queueFilter + "\"");
  ppd = Replace(ppd, "0 tavro-ticket-filter\"", "0 " + ticketFilter + "\"");
  const std::string ppdPath = cupsd.Dir() + "/queue.ppd";
  std::ofstream(ppdPath) << ppd;
  if (!cupsd.AddQueue("C750", ppdPath)) return *why = cupsd.Error(), false;
  const std::string document = cupsd.Dir() + "/doc.ps";
  std::ofstream(document) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
                             "72 720 moveto /Times-Roman findfont 24 scalefont setfont\n"
                             "(Measured) show showpage\n%%EOF\n";
  setenv("TAVRO_ROOT", cupsd.Root().c_str(), 1);
  setenv("TAVRO_PANEL_DIR", TAVRO_GTK_PANEL_DIR, 1);
  setenv("TAVRO_PRINTING_SYSTEM", "cups", 1);
  setenv("TAVRO_DIALOG_NO_ALERTS", "1", 1);
  setenv("TAVRO_DIALOG_MEASURE", "1", 1);
  setenv("TAVRO_DRIVE_COMBO", combo.c_str(), 1);
  setenv("TAVRO_DRIVE_APP", "tavro-print-dialog", 1);
  const std::string programLog = cupsd.Dir() + "/program.log";
  const std::string driverLog = cupsd.Dir() + "/driver.log";
  const pid_t dialog = Spawn({TAVRO_PRINT_DIALOG, document}, programLog);
  const int driven = Finish(Spawn({"/usr/bin/python3", TAVRO_DRIVER, "C750", choice,
                                   note.empty() ? "" : "Account Number", note},
                                  driverLog),
                            180);
  const int exited = Finish(dialog, 120);
  const std::string log = ReadAll(programLog);
  // With TAVRO_DIALOG_TRACE the dialog names its stalls: pass them on.
  if (std::getenv("TAVRO_DIALOG_TRACE")) std::fputs(log.c_str(), stderr);
  if (driven != 0) return *why = "the driver failed:\n" + ReadAll(driverLog) + log, false;
  if (!Parse(log, figures)) return *why = "no figures in the dialog's log:\n" + log, false;
  if (exited != 0) {
    // The figures stand; the table says how the print ended.
    const size_t at = log.find("tavro-print-dialog: error: ");
    figures->outcome = at == std::string::npos ? "exit " + std::to_string(exited)
                                               : log.substr(at + 27, log.find('\n', at) - at - 27);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (std::string why = PrivateCupsd::SkipReason(); !why.empty()) {
    std::fprintf(stderr, "print_dialog: %s\n", why.c_str());
    return 77;
  }
  char pattern[] = "/tmp/tavro-bench-dialog-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  struct Case {
    std::string name, ppd, combo, choice, note;
  };
  std::vector<Case> cases;
  cases.push_back({"sample (TavroC750.ppd)", ReadAll(TAVRO_SOURCE_DIR "/samples/TavroC750.ppd"),
                   "Two-Sided", "Short Edge", "47110815"});
  const std::string generatedPath = std::string(pattern) + "/generated.ppd";
  const std::string generate =
      "python3 " TAVRO_SOURCE_DIR "/bench/gen_vendor_ppd.py " + generatedPath;
  if (std::system(generate.c_str()) != 0) return 2;
  Case generated{"generated, 400 controls", "", "", "", ""};
  // Under the sample's file name, which the bundle's printer list names
  // (the panel and the queue's filters both look there).
  generated.ppd = Replace(ReadAll(generatedPath), "BENCHV.PPD", "TAVC750.PPD");
  generated.ppd = WithShortcuts(generated.ppd, &generated.combo, &generated.choice);
  cases.push_back(generated);

  std::printf(
      "| PPD | runs | longest stall, median (max) | host's own work, median (max) | "
      "tab interactive after the choice, median | of it the panel's waits | dialog up | print |\n"
      "|---|---|---|---|---|---|---|---|\n");
  int failed = 0;
  const char* only = argc > 2 ? argv[2] : "";
  for (const Case& c : cases) {
    if (c.name.find(only) == std::string::npos) continue;
    std::vector<double> stall, host, interactive, waited, up;
    std::set<std::string> outcomes;
    for (int i = 0; i < runs; ++i) {
      Figures f;
      std::string why;
      if (!RunOnce(c.ppd, c.combo, c.choice, c.note, &f, &why)) {
        std::fprintf(stderr, "print_dialog: %s, run %d: %s\n", c.name.c_str(), i + 1, why.c_str());
        ++failed;
        continue;
      }
      std::fprintf(stderr,
                   "print_dialog: %s, run %d: stall %.1f ms, host %.1f ms, interactive %.1f ms "
                   "(waits %.1f ms), dialog up %.1f ms\n",
                   c.name.c_str(), i + 1, f.stall, f.host, f.interactive, f.waited, f.up);
      if (f.outcome != "printed") outcomes.insert(f.outcome);
      stall.push_back(f.stall);
      host.push_back(f.host);
      interactive.push_back(f.interactive);
      waited.push_back(f.waited);
      up.push_back(f.up);
    }
    std::string printed = outcomes.empty() ? "printed" : "";
    for (const std::string& o : outcomes) printed += (printed.empty() ? "" : "; ") + o;
    std::printf(
        "| %s | %zu | %.0f ms (%.0f) | %.0f ms (%.0f) | %.0f ms | %.0f ms | %.0f ms | %s |\n",
        c.name.c_str(), stall.size(), Median(stall), Max(stall), Median(host), Max(host),
        Median(interactive), Median(waited), Median(up), printed.c_str());
    std::fflush(stdout);
  }
  std::filesystem::remove_all(pattern);
  return failed == 0 ? 0 : 1;
}
