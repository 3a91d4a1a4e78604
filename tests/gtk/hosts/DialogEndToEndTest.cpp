// tavro-print-dialog as a person uses it, on a private scheduler: the driver
// picks the printer, opens the Tavro Features tab, changes Two-Sided, types a
// job note and presses Print; the scheduler's file device must then hold the
// job with the panel's features at their sites and no protected value in
// clear. With job tracking on, the accounting window asks for its notes after
// Print. Runs under tests/support/with-display.sh.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateCupsd.h"

namespace {

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

using testsupport::Finish;
using testsupport::ReadAll;
using testsupport::Replace;
using testsupport::Spawn;

class DialogEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/python3", X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0) {
      GTEST_SKIP() << "no pyatspi for /usr/bin/python3 (python3-pyatspi)";
    }
    if (access("/usr/lib/cups/filter/pstops", X_OK) != 0) GTEST_SKIP() << "pstops is missing";
    TAVRO_START_CUPSD(cupsd_);
    std::string queueFilter = cupsd_.InstallFilter("tavro-queue-filter", TAVRO_QUEUE_FILTER);
    // Every job truncates a file: device, the command jobs the panel sends
    // after a print too; so the ticket filter's output is also kept per job.
    std::string realTicketFilter =
        cupsd_.InstallFilter("tavro-ticket-filter-real", TAVRO_TICKET_FILTER);
    std::string ticketFilter = cupsd_.InstallFilterScript(
        "tavro-ticket-filter", "#!/bin/bash\nset -o pipefail\n" + realTicketFilter +
                                   " \"$@\" | tee " + cupsd_.Dir() + "/device/printed.$1\n");
    ASSERT_FALSE(queueFilter.empty() || realTicketFilter.empty() || ticketFilter.empty())
        << cupsd_.Error();
    // TAVRO_DIALOG_PPD measures another PPD (the generated 400-control one).
    const char* other = std::getenv("TAVRO_DIALOG_PPD");
    std::string ppd = ReadAll(other && *other ? other : kSamplePPD);
    ppd = Replace(ppd, "0 tavro-queue-filter\"", "0 " + queueFilter + "\"");
    ppd = Replace(ppd, "0 tavro-ticket-filter\"", "0 " + ticketFilter + "\"");
    const std::string ppdPath = cupsd_.Dir() + "/queue.ppd";
    std::ofstream(ppdPath) << ppd;
    ASSERT_TRUE(cupsd_.AddQueue("C750", ppdPath)) << cupsd_.Error();
    std::ofstream(Document()) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n"
                                 "/Times-Roman findfont 24 scalefont setfont\n%%EndProlog\n"
                                 "%%Page: 1 1\n72 720 moveto (From the dialog) show\nshowpage\n"
                                 "%%EOF\n";
    setenv("TAVRO_ROOT", cupsd_.Root().c_str(), 1);
    setenv("TAVRO_PANEL_DIR", TAVRO_GTK_PANEL_DIR, 1);
    setenv("TAVRO_PRINTING_SYSTEM", "cups", 1);
    setenv("TAVRO_DIALOG_NO_ALERTS", "1", 1);
  }

  void TearDown() override { unsetenv("TAVRO_DRIVE_ACCOUNTING"); }

  std::string Document() const { return cupsd_.Dir() + "/doc.ps"; }

  // The device's output once the scheduler has finished writing a job there:
  // it ends with %%EOF and stays the same for a moment.
  std::string DeviceOutput() {
    std::string last;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::string text = ReadAll(LastPrinted());
      size_t end = text.find_last_not_of("\r\n\x04");
      bool ended = end != std::string::npos && end >= 4 && text.compare(end - 4, 5, "%%EOF") == 0;
      if (ended && text == last) return text;
      last = std::move(text);
    }
    return last;
  }

  // The newest document job's output as the ticket filter wrote it.
  std::string LastPrinted() const {
    std::string newest;
    long newestJob = -1;
    for (const auto& entry : std::filesystem::directory_iterator(cupsd_.Dir() + "/device")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("printed.", 0) != 0) continue;
      const long job = std::strtol(name.c_str() + 8, nullptr, 10);
      if (job > newestJob) {
        newestJob = job;
        newest = entry.path().string();
      }
    }
    return newest;
  }

  // Runs the program and the driver: printer, tab, Two-Sided, the account
  // number, Print. Both must end well.
  void PrintAsAPerson(const std::vector<std::string>& program, const std::string& appName,
                      const char* screenshot, std::string* log,
                      std::vector<std::string> steps = {"Short Edge", "Account Number", "47110815"},
                      int expectedExit = 0) {
    const std::string programLog = cupsd_.Dir() + "/program.log";
    const std::string driverLog = cupsd_.Dir() + "/driver.log";
    pid_t pid = Spawn(program, programLog);
    setenv("TAVRO_DRIVE_APP", appName.c_str(), 1);
    std::vector<std::string> drive = {"/usr/bin/python3", TAVRO_DRIVER, "C750"};
    drive.insert(drive.end(), steps.begin(), steps.end());
    if (screenshot && *screenshot) drive.push_back(screenshot);
    const int driven = Finish(Spawn(drive, driverLog), 90);
    const int exited = Finish(pid, 60);
    *log = ReadAll(programLog);
    // With TAVRO_DIALOG_MEASURE the program reports its stalls: show them.
    for (size_t at = log->find("Message: "); at != std::string::npos;
         at = log->find("Message: ", at + 1)) {
      std::cout << appName << ": " << log->substr(at + 9, log->find('\n', at) - at - 9) << "\n";
    }
    for (size_t at = log->find("longest main-loop stall"); at != std::string::npos;
         at = log->find("longest main-loop stall", at + 1)) {
      std::cout << appName << ": " << log->substr(at, log->find('\n', at) - at) << "\n";
    }
    ASSERT_EQ(0, driven) << ReadAll(driverLog) << *log;
    ASSERT_EQ(expectedExit, exited) << *log;
  }

  // The features at their sites: the account number a header comment, the
  // panel's own Two-Sided block in the setup.
  static void ExpectFeaturesInPlace(const std::string& job) {
    const size_t endComments = job.find("%%EndComments");
    ASSERT_NE(std::string::npos, endComments) << job.substr(0, 2000);
    EXPECT_LT(job.find("47110815"), endComments) << job.substr(0, 4000);
    const size_t duplex = job.find("%%BeginFeature: *Duplex DuplexTumble");
    EXPECT_NE(std::string::npos, duplex) << job.substr(0, 4000);
    EXPECT_GT(duplex, job.find("%%BeginSetup"));
  }

  // Every job the scheduler knows of, oldest first: id and title.
  static std::vector<std::pair<int, std::string>> Jobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<std::pair<int, std::string>> list;
    for (int i = 0; i < count; ++i) list.emplace_back(jobs[i].id, jobs[i].title);
    cupsFreeJobs(count, jobs);
    std::sort(list.begin(), list.end());
    return list;
  }

  PrivateCupsd cupsd_;
};

TEST_F(DialogEndToEndTest, APersonPrintsAFileWithTheTavroFeatures) {
  std::string log;
  ASSERT_NO_FATAL_FAILURE(PrintAsAPerson({TAVRO_PRINT_DIALOG, Document()}, "tavro-print-dialog",
                                         std::getenv("TAVRO_DIALOG_SCREENSHOT"), &log));
  EXPECT_NE(std::string::npos, log.find("submitted to C750")) << log;
  const std::string job = DeviceOutput();
  EXPECT_NE(std::string::npos, job.find("(From the dialog) show")) << job.substr(0, 2000);
  ExpectFeaturesInPlace(job);
}

// Any application: one attach call, and GTK's own CUPS back end carries the
// ticket option to the queue, whose ticket filter puts the ticket in.
TEST_F(DialogEndToEndTest, AnApplicationsDialogGetsTheTabThroughTheAttachCall) {
  if (access("/usr/lib/cups/filter/pdftops", X_OK) != 0) GTEST_SKIP() << "pdftops is missing";
  std::string log;
  ASSERT_NO_FATAL_FAILURE(
      PrintAsAPerson({TAVRO_ATTACH_EXAMPLE}, "tavro-attach-example", nullptr, &log));
  ExpectFeaturesInPlace(DeviceOutput());
}

// Without the panel library the tab says so and the application's page
// still prints, plainly.
TEST_F(DialogEndToEndTest, WithoutThePanelLibraryTheDialogStillPrints) {
  if (access("/usr/lib/cups/filter/pdftops", X_OK) != 0) GTEST_SKIP() << "pdftops is missing";
  setenv("TAVRO_PANEL_DIR", "/nonexistent", 1);
  std::string log;
  ASSERT_NO_FATAL_FAILURE(PrintAsAPerson(
      {TAVRO_ATTACH_EXAMPLE}, "tavro-attach-example", nullptr, &log,
      {"-", "The Tavro features cannot be shown: the panel library is missing.", "-"}));
  const std::string job = DeviceOutput();
  EXPECT_EQ(0u, job.rfind("%!", 0)) << job.substr(0, 200);
  EXPECT_EQ(std::string::npos, job.find("DuplexTumble"));
}

// With job tracking on, Print brings up the accounting window: what is typed
// there reaches the job (a note the PPD flags as enciphered never in clear);
// the next print shows the user's last values, and its Cancel stops the print
// before anything is sent.
TEST_F(DialogEndToEndTest, TheAccountingWindowAsksAfterPrintAndItsCancelStopsThePrint) {
  std::string ppd = ReadAll(cupsd_.Dir() + "/queue.ppd");
  const std::string off = "*DefaultQZDisplayJobTracking: False";
  const std::string costCenter = "*QZCostCenter/Cost Center: 12|Decimal|Negative|TwoCharField|";
  ASSERT_NE(std::string::npos, ppd.find(off));
  ASSERT_NE(std::string::npos, ppd.find(costCenter));
  ppd = Replace(ppd, off, "*DefaultQZDisplayJobTracking: True");
  ppd = Replace(ppd, costCenter, costCenter + "Encrypt|");
  const std::string tracking = cupsd_.Dir() + "/tracking.ppd";
  std::ofstream(tracking) << ppd;
  ASSERT_TRUE(cupsd_.AddQueue("C750", tracking)) << cupsd_.Error();

  std::string log;
  setenv("TAVRO_DRIVE_ACCOUNTING", "Project=Apollo11;Cost Center=90817;OK", 1);
  ASSERT_NO_FATAL_FAILURE(
      PrintAsAPerson({TAVRO_PRINT_DIALOG, Document()}, "tavro-print-dialog", nullptr, &log));
  EXPECT_NE(std::string::npos, log.find("submitted to C750")) << log;
  const std::string job = DeviceOutput();
  ExpectFeaturesInPlace(job);
  EXPECT_NE(std::string::npos, job.find("%%BeginFeature: *QZProject Apollo11\n"))
      << job.substr(0, 4000);
  const std::string cost = "%%BeginFeature: *QZCostCenter ";
  const size_t at = job.find(cost);
  ASSERT_NE(std::string::npos, at) << job.substr(0, 4000);
  const std::string enciphered =
      job.substr(at + cost.size(), job.find('\n', at) - at - cost.size());
  EXPECT_EQ(16u, enciphered.size()) << enciphered;
  EXPECT_EQ(std::string::npos, enciphered.find_first_not_of("0123456789ABCDEF")) << enciphered;
  // In clear means as text or as the hex string PostScript reads as text.
  EXPECT_EQ(std::string::npos, job.find("90817"));
  EXPECT_EQ(std::string::npos, job.find("3930383137"));

  // Again, and Cancel: the window shows the user's last project (the
  // enciphered note is not remembered: the record is readable by every user),
  // and the print stops with nothing sent after the panel's opening commands.
  const int before = Jobs().empty() ? 0 : Jobs().back().first;
  setenv("TAVRO_DRIVE_ACCOUNTING", "Project?Apollo11;Cost Center?;Cancel", 1);
  ASSERT_NO_FATAL_FAILURE(PrintAsAPerson({TAVRO_PRINT_DIALOG, Document()}, "tavro-print-dialog",
                                         nullptr, &log, {"Short Edge", "Account Number", "4712"},
                                         8));
  EXPECT_NE(std::string::npos, log.find("cancelled the print")) << log;
  // Neither the document, nor the ticket's commands, nor the last values.
  for (const auto& [id, title] : Jobs()) {
    if (id <= before) continue;
    for (const char* sent :
         {"doc.ps", "Command_PSTempFileName", "Command_WritePSTemp", "command_PopupJnData"})
      EXPECT_NE(0u, title.rfind(sent, 0)) << "job " << id << ": " << title;
  }
}

// The printer goes (lpadmin -x) after the tab has shown its features and
// before Print: one clear message and the documented exit code, and nothing
// half-submitted (no job of the document or of the ticket on any queue, no
// ticket file left behind).
TEST_F(DialogEndToEndTest, APrinterThatVanishesBeforePrintGetsNothingHalfSubmitted) {
  const std::string pause = cupsd_.Dir() + "/pause";
  ASSERT_EQ(0, mkdir(pause.c_str(), 0755));
  setenv("TAVRO_DRIVE_PAUSE", pause.c_str(), 1);
  const std::string programLog = cupsd_.Dir() + "/program.log";
  const std::string driverLog = cupsd_.Dir() + "/driver.log";
  pid_t dialog = Spawn({TAVRO_PRINT_DIALOG, Document()}, programLog);
  setenv("TAVRO_DRIVE_APP", "tavro-print-dialog", 1);
  pid_t driver =
      Spawn({"/usr/bin/python3", TAVRO_DRIVER, "C750", "Short Edge", "Account Number", "47110815"},
            driverLog);
  bool ready = false;
  for (int i = 0; i < 900 && !ready; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ready = access((pause + "/ready").c_str(), F_OK) == 0;
  }
  unsetenv("TAVRO_DRIVE_PAUSE");
  if (!ready) {
    Finish(driver, 1);
    Finish(dialog, 1);
    FAIL() << ReadAll(driverLog) << ReadAll(programLog);
  }
  const std::string remove = std::string(PrivateCupsd::kLpadmin) + " -x C750";
  ASSERT_EQ(0, std::system(remove.c_str()));
  std::ofstream(pause + "/go").close();
  const int driven = Finish(driver, 60);
  const int exited = Finish(dialog, 60);
  const std::string log = ReadAll(programLog);
  ASSERT_EQ(0, driven) << ReadAll(driverLog) << log;
  // The exit code of a queue that does not exist, with one line that says so.
  EXPECT_EQ(3, exited) << log;
  const size_t error = log.find("tavro-print-dialog: error: ");
  ASSERT_NE(std::string::npos, error) << log;
  const std::string said = log.substr(error, log.find('\n', error) - error);
  std::cout << said << "\n";
  EXPECT_NE(std::string::npos, said.find("queue C750 is gone")) << log;
  EXPECT_NE(std::string::npos, said.find("nothing was submitted")) << log;
  EXPECT_EQ(std::string::npos, log.find("submitted to C750")) << log;

  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs(&jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) {
    const std::string title = jobs[i].title ? jobs[i].title : "";
    EXPECT_NE("doc.ps", title) << "job " << jobs[i].id << " on " << jobs[i].dest;
    EXPECT_EQ(std::string::npos, title.find("PSTemp")) << "job " << jobs[i].id;
  }
  cupsFreeJobs(count, jobs);
  for (const auto& entry :
       std::filesystem::directory_iterator(cupsd_.Root() + "/Library/Caches/QZV")) {
    EXPECT_NE(0u, entry.path().filename().string().rfind("Tavro.temp", 0)) << entry.path();
  }
}

}  // namespace
