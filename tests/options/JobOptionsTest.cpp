// The ticket made on the queue's side from a job's plain options: the options
// text read in its order, hostile values refused one by one, the choices
// applied with the panel's checks, protected notes enciphered and never
// logged, IPP's accounting attributes mapped, and a PPD the panel does not
// serve left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "PPDX/QZVPPD.h"
#include "foundation/PropertyListFile.h"
#include "panel/PDEData.h"
#include "panel/QZVWatermark.h"
#include "platform/CFString.h"
#include "queue/PPDMessage.h"
#include "queue/QueueCommands.h"
#include "queue/options/JobOptions.h"
#include "queue/ticket/TicketFilter.h"
#include "queue/ticket/TicketPlan.h"
#include "serverlink/CPPDMsgHdlr.h"
#include "serverlink/QZVUnisorPrinterPList.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Join(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += part;
  return all;
}

TEST(ParseJobOptions, ReadsTheSchedulersTextInItsOrder) {
  struct Case {
    const char* text;
    std::vector<JobOption> options;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"", {}, true},
      {"  QZStaple=TopLeft  Duplex=None ", {{"QZStaple", "TopLeft"}, {"Duplex", "None"}}, true},
      {"Notes2='Deliver to room 4' b=\"x y\"",
       {{"Notes2", "Deliver to room 4"}, {"b", "x y"}},
       true},
      {"Notes2=Deliver\\ to\\ room", {{"Notes2", "Deliver to room"}}, true},
      {"a='it\\'s' b=", {{"a", "it's"}, {"b", ""}}, true},
      {"col={a=1 b={c=2}} z=1", {{"col", "{a=1 b={c=2}}"}, {"z", "1"}}, true},
      {"landscape z=2 z=1", {{"landscape", "true"}, {"z", "2"}, {"z", "1"}}, true},
      {"QZCollate noQZEdgeEnhance NOx no",
       {{"QZCollate", "true"}, {"QZEdgeEnhance", "false"}, {"x", "false"}, {"no", "true"}},
       true},
      {"a=1 b='open", {{"a", "1"}, {"b", "open"}}, false},
      {"a={never closed", {{"a", "{never closed"}}, false},
  };
  for (const Case& c : cases) {
    std::vector<JobOption> got;
    EXPECT_EQ(c.whole, ParseJobOptions(c.text, got)) << c.text;
    EXPECT_EQ(c.options, got) << c.text;
  }
  std::string many;
  for (int i = 0; i < 600; ++i) many += "o" + std::to_string(i) + "=1 ";
  std::vector<JobOption> got;
  EXPECT_FALSE(ParseJobOptions(many, got, 512));
  EXPECT_EQ(512u, got.size());
}

TEST(UnusableValueReason, RefusesWhatCouldLeaveItsLineOrReorderText) {
  struct Case {
    std::string value;
    const char* reason;  // a word of the reason; null: usable
  };
  const std::vector<Case> cases = {
      {"Deliver to room 4", nullptr},
      {"Zürich %s %n %%EOF", nullptr},
      {"\xE6\x97\xA5\xE6\x9C\xAC", nullptr},
      {std::string(kMaxOptionValueBytes, 'x'), nullptr},
      {std::string(kMaxOptionValueBytes + 1, 'x'), "longer"},
      {std::string(100 * 1024, 'x'), "longer"},
      {"line\n%%EndComments", "control"},
      {"cr\rhere", "control"},
      {std::string("nul\0x", 5), "control"},
      {"esc\x1b[2J", "control"},
      {"del\x7f", "control"},
      {"next line \xC2\x85", "control"},
      {"cut \xC3", "UTF-8"},
      {"overlong \xC0\xAF", "UTF-8"},
      {"surrogate \xED\xA0\x80", "UTF-8"},
      {"beyond \xF4\x90\x80\x80", "UTF-8"},
      {"abc\xE2\x80\xAE"
       "cba",
       "reorder"},
      {"isolate \xE2\x81\xA6x", "reorder"},
      {"\xEF\xBB\xBF"
       "mark",
       "reorder"},
  };
  for (const Case& c : cases) {
    const std::string reason = UnusableValueReason(c.value);
    if (!c.reason) {
      EXPECT_EQ("", reason) << c.value.substr(0, 40);
    } else {
      EXPECT_NE(std::string::npos, reason.find(c.reason))
          << c.value.substr(0, 40) << ": " << reason;
    }
  }
}

class TicketFromOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    const char* tmp = std::getenv("TMPDIR");
    if (tmp) savedTmp_ = tmp;
    ::setenv("TMPDIR", (dir_.Path() + "/").c_str(), 1);
    fs::create_directories(dir_.Path() + "/root");
    ppd_ = dir_.Path() + "/C750.ppd";
    fs::copy_file(kSamplePPD, ppd_);
  }
  void TearDown() override {
    if (savedTmp_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", savedTmp_.c_str(), 1);
    }
  }

  struct Made {
    JobOptionsResult result;
    TicketPlan plan;
    std::string header, setup, log;
    size_t warnings = 0;
  };

  Made Make(const std::vector<JobOption>& options, const std::string& ppd = {}) {
    JobOptionsRequest request;
    request.ppdPath = ppd.empty() ? ppd_ : ppd;
    request.queue = "C750";
    request.options = options;
    request.user = "alice";
    request.title = "Quarterly report";
    request.root = dir_.Path() + "/root";
    request.ticketOption = "QZV.PSData.link";
    Made made;
    made.result = MakeTicketFromOptions(request);
    std::string error;
    if (made.result.status == JobOptionsStatus::kMade) {
      EXPECT_TRUE(ReadTicketPlan(made.result.ticketXml, made.plan, error)) << error;
    }
    made.header = Join(made.plan.header);
    made.setup = Join(made.plan.setup);
    for (const JobOptionsLine& line : made.result.log) {
      made.log += line.level + ": " + line.text + "\n";
      made.warnings += line.level == "WARNING";
    }
    return made;
  }

  TempDir dir_{"tavro-jobopts"};
  std::string ppd_;
  std::string savedTmp_;
};

// Each kind of choice reaches the ticket, or is refused with one line that
// says why while the rest of the job's choices still apply.
TEST_F(TicketFromOptions, ChoicesReachTheTicketOrAreRefusedOneByOne) {
  struct Case {
    const char* name;
    std::vector<JobOption> options;
    const char* inTicket;  // a fragment's text the ticket must hold (null: none)
    const char* refusal;   // the words of the one refusal (null: none)
  };
  const std::vector<Case> cases = {
      {"pick-one", {{"Duplex", "DuplexNoTumble"}}, "*Duplex DuplexNoTumble", nullptr},
      {"keyword with star", {{"*MediaType", "Heavy"}}, "*MediaType Heavy", nullptr},
      {"visible name", {{"QZStaple", "Two on the Left"}}, "*QZStaple Dual", nullptr},
      {"boolean", {{"QZCollate", "False"}}, "*QZCollate False", nullptr},
      {"boolean, bad value", {{"QZCollate", "maybe"}}, nullptr, "a switch"},
      {"range", {{"QZMargin", "18"}}, "*QZMargin 18", nullptr},
      {"range, off its steps", {{"QZMargin", "5"}}, nullptr, "steps of 6"},
      {"range, not a number", {{"QZMargin", "12abc"}}, nullptr, "whole number"},
      {"job note", {{"Notes2", "Deliver to room 4"}}, "%%QZVCustom2: Deliver to room 4", nullptr},
      {"job note too long", {{"Notes2", std::string(65, 'a')}}, nullptr, "at most 64"},
      {"constrained pair",
       {{"QZFinisher", "Stapler"},
        {"QZStaple", "TopLeft"},
        {"PageSize", "A3"},
        {"QZStaple", "Dual"}},
       "*QZStaple TopLeft",
       "conflicts"},
      {"constrained by a default", {{"QZStaple", "TopLeft"}}, nullptr, "conflicts"},
      {"unknown option", {{"Bogus", "1"}}, nullptr, "no feature Bogus"},
      {"unknown value", {{"Duplex", "Sideways"}}, nullptr, "no value [value] (its values: "},
      {"value that reads as its own mask", {{"Duplex", "[value]"}}, nullptr, "no value [value]"},
      {"watermark by number", {{"Watermark", "0"}}, "%%QZV Begin Watermark resource", nullptr},
      {"watermark out of range", {{"Watermark", "5"}}, nullptr, "has 5 watermarks"},
      {"watermark not a number", {{"Watermark", "first"}}, nullptr, "by its number"},
      {"account attribute", {{"job-account-id", "5678"}}, "%%QZVCustom1: 5678", nullptr},
      {"control characters", {{"Notes2", "a\n%%EndComments"}}, nullptr, "control"},
      {"100 KB text", {{"Notes2", std::string(100 * 1024, 'x')}}, nullptr, "longer"},
      {"unusable name", {{"Bad Name", "1"}}, nullptr, "unusable name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case also carries one good choice, which must survive any refusal.
    std::vector<JobOption> options = c.options;
    options.push_back({"QZColorMode", "Gray"});
    Made m = Make(options);
    ASSERT_EQ(JobOptionsStatus::kMade, m.result.status) << m.log;
    EXPECT_NE(std::string::npos, m.setup.find("*QZColorMode Gray")) << m.setup;
    if (c.inTicket) {
      EXPECT_NE(std::string::npos, (m.header + m.setup).find(c.inTicket)) << m.header;
    }
    EXPECT_EQ(c.refusal ? 1u : 0u, m.warnings) << m.log;
    if (c.refusal) {
      EXPECT_NE(std::string::npos, m.log.find(c.refusal)) << m.log;
      // The line may become the printer's state message: no user's value
      // (a value that reads as the mask ends up shown as the mask).
      const std::string& refused = c.options.back().value;
      if (refused.size() >= 4 && std::string_view("[value]").find(refused) == std::string::npos) {
        EXPECT_EQ(std::string::npos, m.log.find(refused)) << m.log;
      }
    }
  }
}

// The ticket is the panel's: the standard code of the features it writes
// stays out, its closing markers are there, and the job's options never
// include the link to a panel ticket or the scheduler's own attributes as
// choices.
TEST_F(TicketFromOptions, TicketHasThePanelsShapeAndIgnoresTheSchedulersOptions) {
  Made m = Make({{"QZV.PSData.link", "/Library/Caches/QZV/Tavro.tempX"},
                 {"job-uuid", "urn:uuid:1"},
                 {"job-originating-host-name", "localhost"},
                 {"Duplex", "DuplexTumble"}});
  ASSERT_EQ(JobOptionsStatus::kMade, m.result.status);
  EXPECT_EQ(0u, m.warnings) << m.log;
  EXPECT_EQ(1, m.result.applied);
  EXPECT_EQ(1u, m.plan.suppressed.count("*Duplex"));
  EXPECT_NE(std::string::npos, m.header.find("%%QZVDriver"));
  EXPECT_NE(std::string::npos, m.setup.find("%%EndTavroPreparse1"));
  EXPECT_EQ(std::string::npos, m.log.find("QZV.PSData.link"));
}

// A protected note is enciphered in the ticket; no refusal or other line
// repeats a note's text.
TEST_F(TicketFromOptions, ProtectedNotesAreEncipheredAndNeverLogged) {
  const std::string pin = "8642";
  Made m = Make({{"Resume", pin}, {"Notes2", pin + "\x01"}, {"QZUserAuthPwd", "s3cr3tPw"}});
  Made fromAttribute = Make({{"job-password", pin}});
  ASSERT_EQ(JobOptionsStatus::kMade, m.result.status);
  EXPECT_NE(std::string::npos, m.header.find("%%PersPassword: ")) << m.header;
  // IPP's PIN attribute fills the same note.
  EXPECT_NE(std::string::npos, fromAttribute.header.find("%%PersPassword: "))
      << fromAttribute.header;
  for (const std::string& fragment : m.plan.header) {
    EXPECT_EQ(std::string::npos, fragment.find(": " + pin + "\n")) << fragment;
  }
  EXPECT_EQ(std::string::npos, (m.header + m.setup).find("(" + pin + ")"));
  EXPECT_EQ(std::string::npos, (m.header + m.setup).find("s3cr3tPw"));
  EXPECT_EQ(1u, m.warnings) << m.log;
  EXPECT_EQ(std::string::npos, m.log.find(pin)) << m.log;
  EXPECT_EQ(std::string::npos, m.log.find("s3cr3tPw")) << m.log;
}

// IPP's accounting attributes fill the account and user notes; the later of
// an attribute and the note's own option wins, as for any two choices.
TEST_F(TicketFromOptions, AccountingAttributesFillTheAccountAndUserNotes) {
  Made m = Make({{"Notes1", "1111"}, {"job-account-id", "2222"}});
  EXPECT_NE(std::string::npos, m.header.find("%%QZVCustom1: 2222\n")) << m.header;
  m = Make({{"job-account-id", "2222"}, {"Notes1", "1111"}});
  EXPECT_NE(std::string::npos, m.header.find("%%QZVCustom1: 1111\n")) << m.header;
  // On a controller that signs users in, the user note's code carries the
  // user: the attribute's, in place of the note's default.
  std::string text = ReadAll(ppd_);
  text.replace(text.find("*CopierUserAuth: False"), 22, "*CopierUserAuth: True");
  const std::string noteLine = "*%QZVJobNote *QZUserAuthName";
  text.replace(text.find(noteLine), 0,
               "*%QZUserAuthName: \"userdict /QZUser (<*QZUserAuthName>) put\"\n");
  std::ofstream(ppd_, std::ios::trunc) << text;
  m = Make({{"job-accounting-user-id", "carol"}});
  EXPECT_EQ(0u, m.warnings) << m.log;
  EXPECT_NE(std::string::npos, m.setup.find("*QZUserAuthName carol")) << m.setup;

  // A PPD without the notes: the attributes are left out quietly.
  for (const char* keyword : {"*Notes1", "*QZUserAuthName"}) {
    for (size_t at; (at = text.find(keyword)) != std::string::npos;)
      text.replace(at, std::strlen(keyword), "*Gone");
  }
  std::ofstream(ppd_, std::ios::trunc) << text;
  m = Make({{"job-account-id", "2222"}, {"job-accounting-user-id", "carol"}});
  ASSERT_EQ(JobOptionsStatus::kMade, m.result.status) << m.log;
  EXPECT_EQ(0u, m.warnings) << m.log;
  EXPECT_EQ(std::string::npos, m.header.find("2222"));
}

// The watermark number counts in the queue's stored list when it has one.
TEST_F(TicketFromOptions, WatermarkComesFromTheQueuesStoredList) {
  {
    // Stored the way the panel stores it: into the queue's PPD message.
    const std::string ppd = ppd_;
    PreferencesChannel channel;
    channel.readMessage = [ppd]() -> std::optional<std::u32string> {
      return CPPDMsgHdlr(ppd.c_str(), kPreferencesMessage).GetStringData();
    };
    channel.send = [ppd](const std::string&, const std::string& text) {
      const std::u32string wide = CFString::FromUTF8(text).UTF32();
      PPDUpdates updates;
      std::string error;
      const bool stored =
          EncodePPDMessage(std::string("QZ") + kPreferencesMessage,
                           std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 4),
                           updates) &&
          ApplyPPDUpdates(ppd, updates, &error);
      return stored ? PreferencesSendResult::kCompleted : PreferencesSendResult::kRefused;
    };
    PreferencesChannel saved = SetPreferencesChannel(channel);
    {
      QZVPPD document(ppd_, kParseOrphansAndHidden, nullptr);
      PDEData data(&document, CFSTR("C750"), nullptr);
      data.watermarks->Clear();
      data.watermarks->Append(
          std::make_unique<QZVWatermark>("0,0,0,0,0,0,0,1,0,0,0,0,12,Times-Roman,STORED"));
      ASSERT_TRUE(data.SaveWatermarksToPreferences());
      ASSERT_TRUE(data.printerList->Save());
    }
    SetPreferencesChannel(saved);
  }
  Made m = Make({{"Watermark", "0"}});
  EXPECT_NE(std::string::npos, m.setup.find("<53544F524544>")) << m.setup;  // "STORED"
  m = Make({{"Watermark", "1"}});
  EXPECT_NE(std::string::npos, m.log.find("has 1 watermark")) << m.log;
}

TEST_F(TicketFromOptions, PPDsThePanelDoesNotServeAreLeftAlone) {
  std::string text = ReadAll(ppd_);
  const std::string other = dir_.Path() + "/other.ppd";
  std::ofstream(other) << std::string(text).replace(text.find("TAVC750.PPD"), 11, "OTHER.PPD");
  const std::string unversioned = dir_.Path() + "/unversioned.ppd";
  std::ofstream(unversioned) << std::string(text).replace(text.find("*%QZVersion"), 11,
                                                          "*%Nothing");
  struct Case {
    std::string ppd;
    JobOptionsStatus status;
  };
  for (const Case& c :
       {Case{other, JobOptionsStatus::kNotServed}, Case{unversioned, JobOptionsStatus::kNotServed},
        Case{dir_.Path() + "/missing.ppd", JobOptionsStatus::kNoPPD},
        Case{dir_.Path(), JobOptionsStatus::kNoPPD}}) {
    Made m = Make({{"Duplex", "DuplexNoTumble"}}, c.ppd);
    EXPECT_EQ(c.status, m.result.status) << c.ppd;
    EXPECT_TRUE(m.result.ticketXml.empty()) << c.ppd;
    EXPECT_EQ(1u, m.result.log.size()) << m.log;
  }
}

// Through the filter: the made ticket goes into the job around the job's own
// bytes, which stay whole and in order; no ticket leaves the job as it was.
TEST_F(TicketFromOptions, FilterKeepsTheJobsBytesAroundTheMadeTicket) {
  const std::string job = ReadAll(std::string(TAVRO_SOURCE_DIR) + "/samples/hello.ps");
  const std::string jobPath = dir_.Path() + "/job.ps";
  std::ofstream(jobPath, std::ios::binary) << job;
  std::string log;
  auto run = [&](std::function<std::string()> maker, TicketFilterResult* result,
                 const std::string& ticketName = {}) {
    TicketFilterJob filterJob;
    filterJob.ticketName = ticketName;
    filterJob.root = dir_.Path() + "/root";
    filterJob.user = "alice";
    filterJob.queue = "C750";
    filterJob.ticketFromOptions = std::move(maker);
    const int fd = ::open(jobPath.c_str(), O_RDONLY);
    StringSink sink;
    log.clear();
    *result =
        RunTicketFilter(filterJob, fd, sink, [&](std::string_view level, std::string_view text) {
          log += std::string(level) + ": " + std::string(text) + "\n";
        });
    ::close(fd);
    return sink.data;
  };
  TicketFilterResult result;
  const std::string made = run(
      [&] {
        return Make({{"Notes2", "Room 4"}, {"Duplex", "DuplexNoTumble"}}).result.ticketXml;
      },
      &result);
  EXPECT_EQ(TicketFilterResult::kApplied, result);
  EXPECT_NE(std::string::npos, made.find("%%QZVCustom2: Room 4"));
  // Every line of the job is there, in its order.
  std::istringstream lines(job);
  size_t at = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("%%BeginSetup", 0) == 0 || line.rfind("%%EndSetup", 0) == 0) continue;
    const size_t found = made.find(line + "\n", at);
    ASSERT_NE(std::string::npos, found) << "lost or reordered: " << line;
    at = found + line.size();
  }
  EXPECT_EQ(job, run([] { return std::string(); }, &result));
  EXPECT_EQ(TicketFilterResult::kPassedOn, result);
  EXPECT_EQ(job, run([] { return std::string("<plist>broken"); }, &result));

  // A named ticket the job cannot use: the options' ticket, and one line that
  // says both.
  const std::string instead = run(
      [&] {
        return Make({{"Notes2", "Room 5"}}).result.ticketXml;
      },
      &result, "Tavro.tempMissing");
  EXPECT_EQ(TicketFilterResult::kApplied, result);
  EXPECT_NE(std::string::npos, instead.find("%%QZVCustom2: Room 5"));
  EXPECT_NE(std::string::npos, log.find("Tavro.tempMissing\" not used")) << log;
  EXPECT_NE(std::string::npos, log.find("the job's options make its ticket")) << log;
}

}  // namespace
