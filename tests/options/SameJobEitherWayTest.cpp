// The same job either way, on a private scheduler with the real queue and
// ticket filters: a document printed with `lp -o ...` (no panel, the ticket
// made on the queue's side from the options) and with `tavro-print -o ...`
// (the panel's ticket) leaves the same device output for the same choices,
// but for the values of one job (its title, times, the sending program's
// name). A choice the panel refuses is left out on the queue's side with one
// job-log line. A PDF document goes through the queue's own conversion first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/PrintingSystem.h"
#include "print/PrintRunner.h"
#include "support/PrivateCupsd.h"

namespace {

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";
const std::string kSampleDocument = std::string(TAVRO_SOURCE_DIR) + "/samples/hello.ps";
const char* kPstops = "/usr/lib/cups/filter/pstops";
const char* kPdftops = "/usr/lib/cups/filter/pdftops";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The device output without what belongs to one job only.
std::string WithoutJobValues(const std::string& job) {
  static const std::regex perJob(
      "^(%%Title|%%For|%%CreationDate|%%BeginFeature: \\*QZSourceAppType).*$");
  std::istringstream in(job);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, perJob)) line = "(per job)";
    kept += line + "\n";
  }
  return kept;
}

struct Choice {
  std::string name;
  std::string value;
};

class SameJobEitherWay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kPstops, X_OK) != 0) GTEST_SKIP() << "pstops is missing (cups-core-drivers)";
    TAVRO_START_CUPSD(cupsd_);
    const std::string queueFilter = cupsd_.InstallFilter("tavro-queue-filter", TAVRO_QUEUE_FILTER);
    const std::string ticketFilter =
        cupsd_.InstallFilter("tavro-ticket-filter", TAVRO_TICKET_FILTER);
    ASSERT_FALSE(queueFilter.empty() || ticketFilter.empty()) << cupsd_.Error();
    std::string ppd = ReadWhole(kSamplePPD);
    ppd = Replace(ppd, "0 tavro-queue-filter\"", "0 " + queueFilter + "\"");
    ppd = Replace(ppd, "0 tavro-ticket-filter\"", "0 " + ticketFilter + "\"");
    const std::string ppdPath = cupsd_.Dir() + "/queue.ppd";
    std::ofstream(ppdPath) << ppd;
    ASSERT_TRUE(cupsd_.AddQueue("C750", ppdPath)) << cupsd_.Error();
  }

  // Waits until the job has ended; true when it completed.
  bool WaitForJob(int id) {
    ScopedPrintingBackend cups(PMBackend::Cups);
    PMJobState state = kPMJobPending;
    for (int i = 0; i < 600 && state < kPMJobStopped; ++i) {
      std::vector<PMJobInfo> jobs;
      if (PMCopyAllJobs(&jobs) != noErr) return false;
      for (const PMJobInfo& job : jobs) {
        if (job.id == id) state = job.state;
      }
      if (state < kPMJobStopped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return state == kPMJobCompleted;
  }

  // Prints with lp; the device output, or empty on failure. *jobId: the job.
  std::string PrintWithLp(const std::vector<Choice>& choices, const std::string& document,
                          int* jobId) {
    std::vector<std::string> args = {"/usr/bin/lp", "-d", "C750"};
    for (const Choice& c : choices) {
      args.push_back("-o");
      // lp reads an option's value up to a blank unless it is quoted.
      args.push_back(c.name + "='" + c.value + "'");
    }
    args.push_back(document);
    std::string out;
    EXPECT_EQ(0, cupsd_.Run(args, &out)) << out;
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("request id is C750-([0-9]+)"))) {
      ADD_FAILURE() << out;
      return {};
    }
    *jobId = std::stoi(m[1]);
    if (!WaitForJob(*jobId)) {
      ADD_FAILURE() << "lp job did not complete\n" << cupsd_.ErrorLog().substr(0, 20000);
      return {};
    }
    return ReadWhole(cupsd_.DeviceFile("C750"));
  }

  // Prints with tavro-print and the real panel; the device output.
  std::string PrintWithPanel(const std::vector<Choice>& choices) {
    std::vector<std::string> args = {"-P", "C750"};
    for (const Choice& c : choices) {
      if (c.name == "Watermark") {
        args.insert(args.end(), {"--watermark", c.value});
      } else {
        args.insert(args.end(), {"-o", c.name + "=" + c.value});
      }
    }
    args.push_back(kSampleDocument);
    PrintRun run = RunTavroPrint(args,
                                 {{"TAVRO_PRINTING_SYSTEM", "cups"},
                                  {"TAVRO_ROOT", cupsd_.Root()},
                                  {"TAVRO_PANEL_DIR", TAVRO_PANEL_LIBRARY_DIR}},
                                 cupsd_.Dir());
    EXPECT_EQ(0, run.exitCode) << run.err;
    std::smatch m;
    if (!std::regex_search(run.err, m, std::regex("job ([0-9]+) submitted to C750"))) {
      ADD_FAILURE() << run.err;
      return {};
    }
    if (!WaitForJob(std::stoi(m[1]))) {
      ADD_FAILURE() << "panel job did not complete\n" << cupsd_.ErrorLog().substr(0, 20000);
      return {};
    }
    return ReadWhole(cupsd_.DeviceFile("C750"));
  }

  // The ticket filter's own lines in the job's log.
  std::string FilterLines(int jobId) {
    std::istringstream in(cupsd_.ErrorLog());
    const std::string tag = "[Job " + std::to_string(jobId) + "] ";
    std::string lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find(tag) == std::string::npos) continue;
      // The scheduler's own record of the filters' arguments and environment.
      if (line.find("argv[") != std::string::npos || line.find("envp[") != std::string::npos)
        continue;
      lines += line + "\n";
    }
    return lines;
  }

  PrivateCupsd cupsd_;
};

TEST_F(SameJobEitherWay, LpAndThePanelLeaveTheSameDeviceOutput) {
  struct Case {
    const char* name;
    std::vector<Choice> choices;  // as lp sends them
    // What the panel would refuse: left out of tavro-print's choices, and
    // named once in the lp job's log.
    const char* refused;
    const char* inJob;  // a line the device output must hold
  };
  const std::vector<Case> cases = {
      {"pick-one",
       {{"Duplex", "DuplexNoTumble"}, {"MediaType", "Heavy"}},
       nullptr,
       "%%BeginFeature: *MediaType Heavy"},
      {"boolean", {{"QZCollate", "False"}, {"QZEdgeEnhance", "True"}}, nullptr, nullptr},
      {"ranges", {{"QZMargin", "18"}, {"QZScale", "1.5"}}, nullptr, "%%BeginFeature: *QZMargin 18"},
      {"job notes, one protected",
       {{"Notes2", "Deliver to room 4"}, {"Resume", "4321"}},
       nullptr,
       "%%QZVCustom2: Deliver to room 4"},
      {"watermark", {{"Watermark", "1"}}, nullptr, "%%QZV Begin Watermark resource "},
      {"constrained pair", {{"PageSize", "A3"}, {"QZStaple", "Dual"}}, "QZStaple", nullptr},
      {"unknown option", {{"Bogus", "1"}, {"Duplex", "DuplexTumble"}}, "Bogus", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Choice> panelChoices;
    for (const Choice& choice : c.choices) {
      if (!c.refused || choice.name != c.refused) panelChoices.push_back(choice);
    }
    const std::string panelJob = PrintWithPanel(panelChoices);
    int jobId = 0;
    const std::string lpJob = PrintWithLp(c.choices, kSampleDocument, &jobId);
    ASSERT_FALSE(panelJob.empty() || lpJob.empty());
    EXPECT_NE(std::string::npos, lpJob.find("%%QZVDriver")) << "no ticket in the lp job";
    if (c.inJob) {
      EXPECT_NE(std::string::npos, lpJob.find(c.inJob)) << lpJob;
    }
    const std::string log = FilterLines(jobId);
    EXPECT_EQ(WithoutJobValues(panelJob), WithoutJobValues(lpJob)) << log;
    if (c.refused) {
      EXPECT_NE(std::string::npos,
                log.find("Job option " + std::string(c.refused) + " not applied"))
          << log;
    }
    EXPECT_EQ(std::string::npos, log.find("4321")) << "a protected value in the job log\n" << log;
    EXPECT_EQ(std::string::npos, lpJob.find("4321")) << "a protected value in clear";
  }
}

// A PDF document is converted by the queue's chain before the ticket goes in.
TEST_F(SameJobEitherWay, PdfDocumentGetsTheTicketAfterConversion) {
  if (access(kPdftops, X_OK) != 0) GTEST_SKIP() << "pdftops is missing (cups-filters)";
  if (access("/usr/bin/gs", X_OK) != 0) GTEST_SKIP() << "Ghostscript is missing";
  const std::string pdf = cupsd_.Dir() + "/hello.pdf";
  const std::string make = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=" + pdf +
                           " " + kSampleDocument + " </dev/null >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(make.c_str()));
  ASSERT_EQ("%PDF", ReadWhole(pdf).substr(0, 4));
  int jobId = 0;
  const std::string job =
      PrintWithLp({{"Notes2", "From a PDF"}, {"Duplex", "DuplexNoTumble"}}, pdf, &jobId);
  ASSERT_FALSE(job.empty());
  EXPECT_EQ("%!", job.substr(0, 2));
  const size_t endComments = job.find("%%EndComments");
  EXPECT_LT(job.find("%%QZVCustom2: From a PDF"), endComments) << job.substr(0, 2000);
  EXPECT_NE(std::string::npos, job.find("%%BeginFeature: *Duplex DuplexNoTumble"));
  EXPECT_NE(std::string::npos, job.find("%%EndTavroPreparse1"));
  const std::string copy = cupsd_.Dir() + "/device-copy.ps";
  std::ofstream(copy) << job;
  const std::string render =
      "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage " + copy + " </dev/null >/dev/null 2>&1";
  EXPECT_EQ(0, std::system(render.c_str())) << "Ghostscript could not render the job";
}

}  // namespace
