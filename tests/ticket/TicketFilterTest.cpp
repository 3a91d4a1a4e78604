// The whole filter step over a job file: a usable ticket is applied; any
// ticket that cannot be used leaves the job byte for byte as it was, with one
// job-log line that says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "queue/ticket/TicketFilter.h"
#include "queue/ticket/TicketOwner.h"

namespace fs = std::filesystem;

namespace {

// A minimal PostScript job whose setup holds one bracketed Duplex feature; every test that expects
// a ticket to go unused compares the output with it byte for byte.
const std::string kJob =
    "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n[{\n%%BeginFeature: *Duplex None\n%%EndFeature\n"
    "} stopped cleartomark\n%%EndSetup\n%%Page: 1 1\nshowpage\n%%EOF\n";

// Four site/data pairs in a plist array; as the expected output below shows, the header sites land
// after the first line, the mailbox path becomes a %%QZVMailboxPath comment, and the suppressed
// feature is replaced by the setup fragment.
const std::string kTicket =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
    "<integer>-9</integer><data>KkR1cGxleA==</data>\n"                   // *Duplex
    "<integer>501</integer><data>JSVRWlZEcml2ZXIK</data>\n"              // %%QZVDriver\n
    "<integer>81</integer><data>RkVBVFVSRQo=</data>\n"                   // FEATURE\n
    "<integer>900</integer><data>TGlicmFyeS9DYWNoZXMvUVpWL2I=</data>\n"  // Library/Caches/QZV/b
    "</array>\n</plist>\n";

class TicketFilterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so once the assertion passes tmpl names a fresh
    // directory and each test gets its own root.
    char tmpl[] = "/tmp/tavro-ticket-filter.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The ticket cache is made under the root, because the filter looks tickets up relative to
    // job.root.
    fs::create_directories(root_ / "Library/Caches/QZV");
    Put(root_ / "job.ps", kJob);
    // Every test starts with one usable ticket owned by the default user and written a minute
    // before kNow.
    PutTicket("Tavro.tempGood", kTicket);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A ticket as the command filter leaves it: the text and its owner record.
  void PutTicket(const std::string& name, const std::string& bytes,
                 const std::string& user = "alice", int64_t written = kNow - 60) {
    Put(Cache() / name, bytes);
    Own(name, user, written);
  }
  // The owner record goes beside the ticket under TicketOwnerFileName(name); the dereference
  // relies on FormatTicketOwner accepting these plain values.
  void Own(const std::string& name, const std::string& user, int64_t written = kNow - 60) {
    Put(Cache() / TicketOwnerFileName(name), *FormatTicketOwner({user, "Office", written, 1}));
  }
  fs::path Cache() const { return root_ / "Library/Caches/QZV"; }
  // A fixed clock passed as the job's time, so the lifetime checks never depend on the real time.
  static constexpr int64_t kNow = 1800000000;

  TicketFilterResult Filter(const std::string& ticketName, std::string& out,
                            const std::string& user = "alice", int64_t now = kNow) {
    // Lines are cleared per call, so Count and lines_.size() describe a single filter run.
    lines_.clear();
    int fd = ::open((root_ / "job.ps").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    StringSink sink;
    TicketFilterJob job{ticketName, root_.string(), user, "Office", now};
    // Output is collected in a StringSink, and each log line is stored as "LEVEL: text" so Count
    // can match on its prefix.
    TicketFilterResult result = RunTicketFilter(job, fd, sink, [&](auto level, auto text) {
      lines_.push_back(std::string(level) + ": " + std::string(text));
    });
    ::close(fd);
    out = sink.data;
    return result;
  }
  size_t Count(std::string_view level) const {
    size_t n = 0;
    for (const auto& line : lines_) n += line.starts_with(std::string(level) + ":");
    return n;
  }

  fs::path root_;
  std::vector<std::string> lines_;
};

TEST_F(TicketFilterRun, UsableTicketIsApplied) {
  std::string out;
  // The name is given as the cache path with a leading '/'; later tests use the bare file name,
  // and both resolve under root_.
  EXPECT_EQ(Filter("/Library/Caches/QZV/Tavro.tempGood", out), TicketFilterResult::kApplied);
  // The header fragments follow the first line in ticket order, and the whole bracketed Duplex
  // feature in the setup is replaced by the setup fragment.
  EXPECT_EQ(out,
            "%!PS-Adobe-3.0\n%%QZVDriver\n%%QZVMailboxPath: Library/Caches/QZV/b\n%%EndComments\n"
            "%%BeginSetup\nFEATURE\n%%EndSetup\n%%Page: 1 1\nshowpage\n%%EOF\n");
  EXPECT_EQ(Count("ERROR"), 0u);
  EXPECT_NE(std::find(lines_.begin(), lines_.end(), "INFO: Mailbox path: Library/Caches/QZV/b"),
            lines_.end());
}

TEST_F(TicketFilterRun, UnusableTicketLeavesTheJobUnchanged) {
  // Cut mid-XML, so the ticket is refused as a whole.
  PutTicket("Tavro.tempBroken", kTicket.substr(0, kTicket.size() / 2));
  std::string unknown = kTicket;
  // Replaces one site number with one the reader does not know.
  unknown.replace(unknown.find(">81<"), 4, ">82<");
  PutTicket("Tavro.tempUnknown", unknown);
  // The link sits in the cache and has a valid owner record, but its target lies outside the
  // cache; it must still be refused.
  Put(root_ / "Tavro.tempOutside", kTicket);
  fs::create_symlink(root_ / "Tavro.tempOutside", Cache() / "Tavro.tempLink");
  Own("Tavro.tempLink", "alice");
  // An owner record with no ticket beside it.
  Own("Tavro.tempMissing", "alice");
  // Each name fails for its own reason: broken text, an unknown site, a missing file, a symlink, a
  // path climbing out of the cache, and an absolute system path. Each must give exactly one ERROR
  // line and no other line.
  for (const char* name : {"Tavro.tempBroken", "Tavro.tempUnknown", "Tavro.tempMissing",
                           "Tavro.tempLink", "../../../Tavro.tempOutside", "/etc/passwd"}) {
    std::string out;
    EXPECT_EQ(Filter(name, out), TicketFilterResult::kPassedOn) << name;
    EXPECT_EQ(out, kJob) << name;
    EXPECT_EQ(Count("ERROR"), 1u) << name;
    EXPECT_EQ(lines_.size(), 1u) << name;
  }
  std::string out;
  // An empty name means the job has no ticket, so it is passed on without any error line.
  EXPECT_EQ(Filter("", out), TicketFilterResult::kPassedOn);
  EXPECT_EQ(out, kJob);
  EXPECT_EQ(Count("ERROR"), 0u);
}

TEST_F(TicketFilterRun, ATicketServesOneJobOfItsOwnUserOnly) {
  const fs::path good = Cache() / "Tavro.tempGood";
  const fs::path record = Cache() / TicketOwnerFileName("Tavro.tempGood");
  // Another user naming it in his job options gets nothing of it, and cannot
  // take it away from its owner either.
  std::string out;
  EXPECT_EQ(Filter("Tavro.tempGood", out, "mallory"), TicketFilterResult::kPassedOn);
  EXPECT_EQ(out, kJob);
  EXPECT_EQ(Count("ERROR"), 1u);
  EXPECT_NE(lines_[0].find("another user"), std::string::npos) << lines_[0];
  // A refused attempt by another user leaves both the ticket and its owner record in place.
  EXPECT_TRUE(fs::exists(good) && fs::exists(record));
  // Its owner's job uses it; then it is gone, so it serves no second job.
  EXPECT_EQ(Filter("Tavro.tempGood", out), TicketFilterResult::kApplied);
  // Applying a ticket deletes it together with its record.
  EXPECT_FALSE(fs::exists(good) || fs::exists(record));
  EXPECT_EQ(Filter("Tavro.tempGood", out), TicketFilterResult::kPassedOn);
  EXPECT_EQ(out, kJob);
}

TEST_F(TicketFilterRun, OwnTicketsThatCannotServeAreRemovedOthersAreKept) {
  // Each row puts a ticket in the cache with an optional owner record. Tickets of the job's own
  // user that are too old (one second past the lifetime), written exactly at the lifetime limit
  // with broken text, or dated in the future are deleted. A ticket with no record or with another
  // user's record is kept.
  struct Case {
    const char* name;
    std::string bytes;
    std::string owner;  // empty: no record
    int64_t written;
    bool removed;
  } cases[] = {
      {"Tavro.tempOld", kTicket, "alice", kNow - kTicketLifetimeSeconds - 1, true},
      {"Tavro.tempJustInTime", "<plist", "alice", kNow - kTicketLifetimeSeconds, true},
      {"Tavro.tempFuture", kTicket, "alice", kNow + 3600, true},
      {"Tavro.tempNoRecord", kTicket, "", 0, false},
      {"Tavro.tempBobs", kTicket, "bob", kNow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(Cache() / c.name, c.bytes);
    if (!c.owner.empty()) Own(c.name, c.owner, c.written);
    std::string out;
    EXPECT_EQ(Filter(c.name, out), TicketFilterResult::kPassedOn);
    EXPECT_EQ(out, kJob);
    EXPECT_EQ(Count("ERROR"), 1u);
    EXPECT_EQ(fs::exists(Cache() / c.name), !c.removed);
  }
  // An owner record that is not one is no owner.
  Put(Cache() / TicketOwnerFileName("Tavro.tempGood"), "alice\nOffice\n");
  std::string out;
  EXPECT_EQ(Filter("Tavro.tempGood", out), TicketFilterResult::kPassedOn);
}

TEST_F(TicketFilterRun, LookUpTellsTheThreeOutcomesApart) {
  TicketPlan plan;
  std::string why;
  TicketFilterJob job{"", root_.string(), "alice", "Office", kNow};
  // An empty name gives kNoTicket, which differs from kNotUsable, where the reason is filled in.
  EXPECT_EQ(LookUpJobTicket(job, plan, why), TicketLookup::kNoTicket);
  job.ticketName = "Tavro.tempMissing";
  EXPECT_EQ(LookUpJobTicket(job, plan, why), TicketLookup::kNotUsable);
  // A failed look-up leaves the plan empty.
  EXPECT_TRUE(plan.Empty());
  job.ticketName = "Tavro.tempGood";
  job.queue = "Other";
  // The record names queue "Office", so the same ticket is refused for any other queue.
  EXPECT_EQ(LookUpJobTicket(job, plan, why), TicketLookup::kNotUsable);
  job.queue = "Office";
  EXPECT_EQ(LookUpJobTicket(job, plan, why), TicketLookup::kUsable) << why;
  EXPECT_EQ(plan.setup, std::vector<std::string>{"FEATURE\n"});
}

TEST(TicketOwnerRecord, ReadsBackOnlyWhatWasWritten) {
  // Formatting and then parsing must give back an equal record.
  const TicketOwner owner{"alice", "Office C750", 1800000000, 4096};
  ASSERT_TRUE(FormatTicketOwner(owner));
  EXPECT_EQ(ParseTicketOwner(*FormatTicketOwner(owner)), owner);
  // Refused on write: a line end in the user, an empty user, a control character in the queue, and
  // a negative time.
  for (const TicketOwner& bad : {TicketOwner{"a\nb", "q", 1, 1}, TicketOwner{"", "q", 1, 1},
                                 TicketOwner{"a", "q\x7f", 1, 1}, TicketOwner{"a", "q", -1, 1}})
    EXPECT_FALSE(FormatTicketOwner(bad)) << bad.user;
  // Refused on read: empty text, a missing fourth line, a missing final line end, an extra line, a
  // negative number, trailing non-digits, an empty user, and a number too large for 64 bits.
  for (const char* bad :
       {"", "alice\nq\n1\n", "alice\nq\n1\n2", "alice\nq\n1\n2\nextra\n", "alice\nq\n-1\n2\n",
        "alice\nq\n1x\n2\n", "\nq\n1\n2\n", "alice\nq\n99999999999999999999\n2\n"})
    EXPECT_FALSE(ParseTicketOwner(bad)) << bad;
}

TEST(TicketFilterLog, LinesCannotBeSplitByTheirText) {
  // CR and LF inside the text become '?', so the text cannot start a second log line.
  EXPECT_EQ(FormatLogLine("ERROR", "Job ticket \"a\nPPD: QZX=1\rb\" not used"),
            "ERROR: Job ticket \"a?PPD: QZX=1?b\" not used\n");
  // A 5000-byte text is cut so the line stays under 2047 bytes and still ends with a line end.
  std::string line = FormatLogLine("INFO", std::string(5000, 'x'));
  EXPECT_LT(line.size(), 2047u);
  EXPECT_EQ(line.back(), '\n');
}

}  // namespace
