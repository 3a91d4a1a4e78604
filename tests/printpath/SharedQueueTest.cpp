// One queue, two local users, the policy the README gives for a shared queue:
// what one user can do to the other's print through the real scheduler, the
// queue filter and the ticket filter. The users are made here (system users
// without a home); without root, the scheduler or pstops the tests skip.
#include <gtest/gtest.h>
#include <pwd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/PropertyList.h"
#include "queue/PreferencesList.h"
#include "queue/ticket/TicketOption.h"
#include "queue/ticket/TicketOwner.h"
#include "serverlink/CPPDMsgHdlr.h"
#include "support/PrivateCupsd.h"

namespace fs = std::filesystem;

namespace {

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";
constexpr const char* kAlice = "tavro-alice";
constexpr const char* kBob = "tavro-bob";
constexpr const char* kPstops = "/usr/lib/cups/filter/pstops";

const char* kDocument =
    "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n%%EndProlog\n"
    "%%Page: 1 1\n72 720 moveto (shared) show\nshowpage\n%%EOF\n";

std::string Base64(std::string_view bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// A ticket with one job-info comment and one setup fragment.
std::string Ticket(const std::string& jobInfo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
         "<integer>30</integer><data>" +
         Base64(jobInfo) + "</data>\n<integer>81</integer><data>" + Base64("/TicketCode 1 def\n") +
         "</data>\n</array>\n</plist>\n";
}

bool EnsureUser(const char* name) {
  if (getpwnam(name)) return true;
  PrivateCupsd none;
  return none.Run({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell",
                   "/usr/sbin/nologin", name}) == 0 &&
         getpwnam(name);
}

class SharedQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PrivateCupsd::SkipReason().empty() && access(kPstops, X_OK) != 0)
      GTEST_SKIP() << "pstops is not installed (cups-core-drivers)";
    if (PrivateCupsd::SkipReason().empty() && !(EnsureUser(kAlice) && EnsureUser(kBob)))
      GTEST_SKIP() << "cannot make the two test users (useradd)";
    cupsd_.SetPolicy(PrivateCupsd::SharedQueuePolicy(TicketOptionName()));
    TAVRO_START_CUPSD(cupsd_);
    const std::string commands = cupsd_.InstallFilter("tavro-queue-filter", TAVRO_QUEUE_FILTER);
    const std::string tickets = cupsd_.InstallFilter("tavro-ticket-filter", TAVRO_TICKET_FILTER);
    ASSERT_FALSE(commands.empty() || tickets.empty()) << cupsd_.Error();
    std::string text = PrivateCupsd::ReadFile(kSamplePPD);
    for (const auto& [name, path] : {std::pair{std::string("0 tavro-queue-filter\""), commands},
                                     std::pair{std::string("0 tavro-ticket-filter\""), tickets}}) {
      const size_t at = text.find(name);
      ASSERT_NE(at, std::string::npos) << name;
      text.replace(at, name.size(), "0 " + path + "\"");
    }
    ppd_ = cupsd_.Dir() + "/queue.ppd";
    std::ofstream(ppd_) << text;
    ASSERT_TRUE(cupsd_.AddQueue("Office", ppd_)) << cupsd_.Error();
    std::ofstream(cupsd_.DeviceFile("Office")) << "";
    chmod(cupsd_.DeviceFile("Office").c_str(), 0666);
  }

  // Submits a file as `user`; the job id, 0 when the scheduler refused it.
  int Submit(const std::string& user, const std::string& bytes, std::vector<std::string> options) {
    const std::string file = cupsd_.Dir() + "/doc" + std::to_string(++docs_);
    std::ofstream(file, std::ios::binary) << bytes;
    chmod(file.c_str(), 0644);
    std::vector<std::string> argv = {"/usr/bin/lp", "-d", "Office"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file);
    std::string out;
    if (cupsd_.RunAs(user, argv, &out) != 0) {
      lastRefusal_ = out;
      return 0;
    }
    const size_t at = out.find("Office-");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 7);
  }

  // Waits for the job to end; true when it completed.
  bool Wait(int id) {
    for (int round = 0; round < 600; ++round) {
      cups_job_t* jobs = nullptr;
      const int count = cupsGetJobs(&jobs, "Office", 0, CUPS_WHICHJOBS_ALL);
      ipp_jstate_t state = IPP_JSTATE_PENDING;
      for (int i = 0; i < count; ++i)
        if (jobs[i].id == id) state = jobs[i].state;
      cupsFreeJobs(count, jobs);
      if (state >= IPP_JSTATE_STOPPED) return state == IPP_JSTATE_COMPLETED;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool Command(const std::string& user, const std::string& title, const std::string& body) {
    const int id =
        Submit(user, body, {"-t", title, "-o", "document-format=application/vnd.cups-command"});
    return id > 0 && Wait(id);
  }
  bool WriteTicket(const std::string& user, const std::string& name, const std::string& text) {
    return Command(user, "Command_PSTempFileName", "/Library/Caches/QZV/" + name) &&
           Command(user, "Command_WritePSTemp", text);
  }
  // Prints the document as `user` naming a ticket; what reached the device.
  std::string Print(const std::string& user, const std::string& ticket) {
    const int id = Submit(user, kDocument, {"-o", TicketOptionName() + "=" + ticket});
    EXPECT_GT(id, 0) << lastRefusal_;
    EXPECT_TRUE(id > 0 && Wait(id)) << cupsd_.ErrorLog().substr(0, 4000);
    return PrivateCupsd::ReadFile(cupsd_.DeviceFile("Office"));
  }
  fs::path Cache() const { return fs::path(cupsd_.Root()) / "Library/Caches/QZV"; }

  PrivateCupsd cupsd_;
  std::string ppd_;
  std::string lastRefusal_;
  int docs_ = 0;
};

TEST_F(SharedQueue, AnotherUsersTicketIsRefusedAndATicketServesOneJob) {
  ASSERT_TRUE(WriteTicket(kAlice, "Tavro.tempAlice1", Ticket("%%QZJobNote: alice's note\n")))
      << cupsd_.ErrorLog().substr(0, 4000);
  ASSERT_TRUE(fs::exists(Cache() / "Tavro.tempAlice1"));
  // Bob cannot list the folder to find her ticket, nor read it.
  EXPECT_NE(cupsd_.RunAs(kBob, {"/bin/ls", Cache().string()}), 0);
  EXPECT_NE(cupsd_.RunAs(kBob, {"/bin/cat", (Cache() / "Tavro.tempAlice1").string()}), 0);
  // Naming it in his own job gets him nothing of hers, and leaves it to her.
  std::string bobs = Print(kBob, "/Library/Caches/QZV/Tavro.tempAlice1");
  EXPECT_EQ(bobs.find("alice's note"), std::string::npos);
  EXPECT_EQ(bobs.find("/TicketCode"), std::string::npos);
  EXPECT_NE(bobs.find("(shared) show"), std::string::npos);
  EXPECT_TRUE(fs::exists(Cache() / "Tavro.tempAlice1"));
  // Submitting as her is refused by the scheduler: it knows who he is.
  EXPECT_EQ(
      Submit(kBob, kDocument,
             {"-U", kAlice, "-o", TicketOptionName() + "=/Library/Caches/QZV/Tavro.tempAlice1"}),
      0);
  // Her own job uses it, then it is gone.
  std::string hers = Print(kAlice, "/Library/Caches/QZV/Tavro.tempAlice1");
  EXPECT_NE(hers.find("%%QZJobNote: alice's note"), std::string::npos) << hers.substr(0, 600);
  EXPECT_FALSE(fs::exists(Cache() / "Tavro.tempAlice1"));
  EXPECT_FALSE(fs::exists(Cache() / TicketOwnerFileName("Tavro.tempAlice1")));
}

// What `user` is told of a job's ticket option over the domain socket, asking
// as `claimed` (the requesting-user-name): "shown", "hidden", or why the
// request failed. Asked from a child process running as that user.
std::string TicketOptionSeenBy(PrivateCupsd& cupsd, const std::string& user,
                               const std::string& claimed, int id) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const passwd* pw = getpwnam(user.c_str());
    std::string answer = "no such user";
    if (pw && initgroups(pw->pw_name, pw->pw_gid) == 0 && setgid(pw->pw_gid) == 0 &&
        setuid(pw->pw_uid) == 0) {
      cupsSetUser(claimed.c_str());
      http_t* http = httpConnect2(cupsd.Socket().c_str(), 0, nullptr, AF_LOCAL,
                                  HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
      ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                   "ipp://localhost/printers/Office");
      ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                   claimed.c_str());
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "all");
      ipp_t* response = http ? cupsDoRequest(http, request, "/") : nullptr;
      if (!response) {
        answer = std::string("request failed: ") + cupsLastErrorString();
      } else {
        ipp_attribute_t* value =
            ippFindAttribute(response, TicketOptionName().c_str(), IPP_TAG_ZERO);
        answer =
            value && ippGetValueTag(value) != IPP_TAG_NOVALUE &&
                    std::string(ippGetString(value, 0, nullptr) ? ippGetString(value, 0, nullptr)
                                                                : "") != "none"
                ? "shown"
                : "hidden";
        ippDelete(response);
      }
      if (http) httpClose(http);
    }
    (void)!write(fds[1], answer.data(), answer.size());
    _exit(0);
  }
  close(fds[1]);
  std::string answer;
  char chunk[256];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
    answer.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return answer;
}

TEST_F(SharedQueue, TheTicketOptionIsHiddenFromOtherUsers) {
  const int id =
      Submit(kAlice, kDocument,
             {"-H", "hold", "-o", TicketOptionName() + "=/Library/Caches/QZV/Tavro.tempX"});
  ASSERT_GT(id, 0) << lastRefusal_;
  EXPECT_EQ(TicketOptionSeenBy(cupsd_, kAlice, kAlice, id), "shown");
  EXPECT_EQ(TicketOptionSeenBy(cupsd_, kBob, kBob, id), "hidden");
  // Claiming her name gets him nothing: the socket tells who he is, and the
  // scheduler refuses the request or answers as to him.
  const std::string posing = TicketOptionSeenBy(cupsd_, kBob, kAlice, id);
  EXPECT_NE(posing, "shown");
  EXPECT_FALSE(posing.empty());
  cupsCancelJob("Office", id);
}

TEST_F(SharedQueue, ANoteThatLeavesItsLineIsNotPrinted) {
  ASSERT_TRUE(WriteTicket(kAlice, "Tavro.tempLF",
                          Ticket("%%QZJobNote: x\n%%EndComments\n(pwned) print flush\n")));
  std::string out = Print(kAlice, "Tavro.tempLF");
  EXPECT_EQ(out.find("(pwned)"), std::string::npos);
  EXPECT_NE(out.find("(shared) show"), std::string::npos);
  EXPECT_FALSE(fs::exists(Cache() / "Tavro.tempLF"));  // refused, and gone all the same
}

TEST_F(SharedQueue, UnusedTicketsAreBoundedPerUser) {
  ASSERT_TRUE(WriteTicket(kBob, "Tavro.tempBob", "<plist/>"));
  for (size_t i = 0; i <= kTicketsPerUserAndQueue; ++i)
    ASSERT_TRUE(WriteTicket(kAlice, "Tavro.tempA" + std::to_string(i), "<plist/>")) << i;
  size_t alices = 0;
  for (const auto& entry : fs::directory_iterator(Cache())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Tavro.tempA", 0) == 0) ++alices;
  }
  EXPECT_EQ(alices, kTicketsPerUserAndQueue);
  EXPECT_TRUE(fs::exists(Cache() / "Tavro.tempBob"));
  // A ticket the ticket filter would never read is not written.
  ASSERT_TRUE(Command(kAlice, "Command_PSTempFileName", "Tavro.tempHuge"));
  EXPECT_FALSE(Command(kAlice, "Command_WritePSTemp", std::string(kTicketMaxBytes + 1, 'x')));
  EXPECT_FALSE(fs::exists(Cache() / "Tavro.tempHuge"));
}

TEST_F(SharedQueue, ThePPDComesBackToItsSizeAfterALongThenAShortMessage) {
  std::string queuePPD = cupsd_.ServerRoot() + "/ppd/Office.ppd";
  ASSERT_TRUE(Command(kAlice, "Command_PRINTERLOCALPRESETS", "<presets>one</presets>"));
  const auto before = fs::file_size(queuePPD);
  std::string longText;
  std::mt19937 rng(11);
  for (int i = 0; i < 60000; ++i) longText.push_back(static_cast<char>('!' + rng() % 90));
  ASSERT_TRUE(Command(kAlice, "Command_PRINTERLOCALPRESETS", longText));
  EXPECT_GT(fs::file_size(queuePPD), before + 50000);
  ASSERT_TRUE(Command(kAlice, "Command_PRINTERLOCALPRESETS", "<presets>one</presets>"));
  // The long message's surplus pieces are blank attributes now, not data.
  EXPECT_LT(fs::file_size(queuePPD), before + 16 * 1024);
}

// A printer record as the panel stores it, with one watermark block.
PreferencesList Record(const std::string& address, bool twoWay, const std::string& watermark) {
  return {{false, false, "Office"},
          {false, false, address},
          {true, twoWay, {}},
          {false, false, "2"},
          {false, false, "5:1"},
          {false, false, watermark},
          {false, false, "----- Data End -----"}};
}

TEST_F(SharedQueue, OneUsersPreferencesLeaveAnothersWatermarkAndTheQueuesAddressAlone) {
  const std::string prefs = "Command_QZVPrefs0000AAAA-0000-4000-8000-00000000000";
  ASSERT_TRUE(Command("root", prefs + "1", PreferencesListText(Record("10.0.0.5", true, ""))))
      << cupsd_.ErrorLog().substr(0, 4000);
  ASSERT_TRUE(Command(kAlice, prefs + "2", PreferencesListText(Record("10.0.0.5", true, "ALICE"))));
  // Bob sends his own watermark and another controller with two-way off.
  ASSERT_TRUE(Command(kBob, prefs + "3", PreferencesListText(Record("6.6.6.6", false, "BOB"))));

  std::string utf8;
  for (char32_t c :
       CPPDMsgHdlr((cupsd_.ServerRoot() + "/ppd/Office.ppd").c_str(), "DriverPreference")
           .GetStringData())
    utf8.push_back(static_cast<char>(c));  // ASCII here
  std::string error;
  std::optional<PlistValue> message = PlistValue::FromXml(utf8, &error);
  ASSERT_TRUE(message && message->IsDict()) << error << "\n" << utf8;
  auto listOf = [&](const char* user) {
    const PlistValue* list = message->Find(user);
    return list ? ParsePreferencesList(list->ToXml()) : std::nullopt;
  };
  EXPECT_EQ(listOf(kAlice), Record("10.0.0.5", true, "ALICE"));
  EXPECT_EQ(listOf(kBob), Record("10.0.0.5", true, "BOB"));
  EXPECT_EQ(listOf("root"), Record("10.0.0.5", true, ""));
}

}  // namespace
