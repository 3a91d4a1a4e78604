/*
 * Drives RunQueueCommand, which handles one command job for a queue, against a throwaway root
 * folder and checks both the outcome and the files it leaves. Each call takes a context (root
 * folder, PPD path, queue name, user, clock time), a title and a body. It returns whether the
 * command was accepted, a message, and the PPD attribute updates that carry answers back to the
 * panel. A ticket is written in two commands by the same user: Command_PSTempFileName names it,
 * then Command_WritePSTemp gives its text. The fixture's `now` goes into every context, so tests
 * move time by changing it instead of sleeping.
 */
#include "queue/QueueCommands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include "QueueTestSupport.h"
#include "platform/PropertyList.h"
#include "queue/PPDMessage.h"
#include "queue/PreferencesList.h"
#include "queue/ticket/TicketOption.h"
#include "queue/ticket/TicketOwner.h"

namespace {

class QueueCommands : public ::testing::Test {
 protected:
  // The echo setting is set through the class, not an instance, so it is turned back on in
  // TearDown to keep it from carrying into other test suites.
  void SetUp() override { CFileHdlr::SetEchoToStderr(false); }
  void TearDown() override { CFileHdlr::SetEchoToStderr(true); }

  // The default PPD path does not exist, so commands here never change a real PPD. `now` is read
  // at each call, so a change to it takes effect on the next command.
  QueueCommandContext Ctx(const std::string& user = "alice") const {
    return {root.path().string(), ppdPath, "Office_C750", user, now};
  }
  QueueCommandOutcome Run(std::string_view title, std::string_view body,
                          const std::string& user = "alice") {
    return RunQueueCommand(Ctx(user), title, body);
  }
  // A ticket written the way the panel writes one: its name, then its text.
  bool WriteTicket(const std::string& name, std::string_view text,
                   const std::string& user = "alice") {
    // The text is only sent when the name was accepted, and both go as the same user because
    // pending ticket names are kept per user.
    return Run("Command_PSTempFileName", name, user).accepted &&
           Run("Command_WritePSTemp", text, user).accepted;
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(root.Cache() / name); }

  // Tests that apply updates to a real file point this at one first (see the shorter-message
  // test).
  std::string ppdPath = "/nonexistent/q.ppd";
  int64_t now = static_cast<int64_t>(time(nullptr));

  TempRoot root;
};

// Reinterprets UTF-32 code units as raw bytes, four per character in host byte order, which is how
// ReadMessage hands back the wide messages; U"ab" becomes 8 bytes.
std::string Wide(std::u32string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4);
}

TEST_F(QueueCommands, MessagesComeBackAsPiecesThePanelReads) {
  std::string big;  // incompressible, several pieces
  std::mt19937 rng(5);
  // Characters from '!' (33) up to 'z' (122), drawn at random so the text cannot be squeezed into
  // one piece and must span several.
  for (int i = 0; i < 3000; ++i) big.push_back(static_cast<char>('!' + rng() % 90));
  struct Case {
    std::string title, message, body, payload;
  } cases[] = {
      // The preferences message holds every user's list under his name.
      {"Command_QZVPrefs0F3C1A52-1111-4E0A-9D55-2A1B3C4D5E6F", "QZDriverPreference",
       "<plist><array><string>\xc3\xa9</string></array></plist>",
       Wide(U"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            U"\t<key>alice</key>\n\t<array>\n\t\t<string>\u00e9</string>\n\t</array>\n"
            U"</dict>\n</plist>\n")},
      {"Command_WritePresetData81726354", "QZlocalPreset", "EFBBBFpresets", Wide(U"EFBBBFpresets")},
      {"Command_PRINTERLOCALPRESETS", "QZLocalJPPresets", big, big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The preferences case sends UTF-8 "\xc3\xa9" and expects U+00E9 back in a dictionary under
    // the sender's name "alice". The local-preset text comes back widened, and the presets text
    // comes back byte for byte.
    QueueCommandOutcome out = Run(c.title, c.body);
    ASSERT_TRUE(out.accepted) << out.message;
    std::string payload;
    ASSERT_TRUE(ReadMessage(out, c.message, payload));
    EXPECT_EQ(payload, c.payload);
    // Every piece fits a PPD line ("*Name: value" within 255 characters) and
    // the message ends with an empty attribute after the last piece.
    for (const auto& [name, value] : out.ppdUpdates) {
      // rfind at position 0 is a prefix test: every piece's attribute name starts with the message
      // name.
      EXPECT_EQ(name.rfind(c.message, 0), 0u);
      // The 3 covers '*', ':' and the space around name and value, so a 20-character name leaves
      // at most 232 characters of value.
      EXPECT_LE(name.size() + value.size() + 3, 255u);
    }
    EXPECT_TRUE(out.ppdUpdates.back().second.empty());
  }
  // Only the preferences list leaves files: the queue's copy of the message
  // and the sender's own list.
  std::set<std::string> names;
  // Snapshot lists the cache folder's files, so this shows that the two presets commands left
  // nothing on disk.
  for (const auto& [name, text] : root.Snapshot()) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"QZV.UnisorPrinterV2.plist",
                                          "Preferences_Office_C750_alice.plist"}));
}

TEST_F(QueueCommands, PPDLinesStayWithinTheSchedulersLimits) {
  // Random bytes including NULs, quotes and '=' test the encoding on arbitrary input, not only
  // printable text.
  std::string big(20000, '\0');
  std::mt19937 rng(9);
  for (char& c : big) c = static_cast<char>(rng());
  PPDUpdates updates;
  ASSERT_TRUE(EncodePPDMessage("QZLocalJPPresets", big, updates));
  std::vector<std::string> lines = FormatPPDLines(updates);
  ASSERT_GT(lines.size(), 1u);
  size_t pairs = 0;
  // Each formatted line starts with "PPD: " and stays within 1000 characters. A line may hold
  // several name=value pairs, and values may hold '=' too, so the count is only a lower bound of
  // one per update.
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 1000u);
    EXPECT_EQ(line.rfind("PPD: ", 0), 0u);
    pairs += static_cast<size_t>(std::count(line.begin(), line.end(), '='));
  }
  EXPECT_GE(pairs, updates.size());
  // The last line carries the closing empty attribute written as name="".
  EXPECT_NE(lines.back().find(updates.back().first + "=\"\""), std::string::npos);
}

TEST_F(QueueCommands, TicketIsWrittenToTheNameGivenBefore) {
  const std::string mapped = (root.Cache() / "Tavro.tempB").string();
  // The same cache folder is reached three ways: a bare name, an absolute path inside the root's
  // cache, and the panel's /Library/Caches/QZV/ path with a trailing newline that is dropped.
  for (const std::string& given :
       {std::string("Tavro.tempA"), mapped, std::string("/Library/Caches/QZV/Tavro.tempC\n")}) {
    SCOPED_TRACE(given);
    ASSERT_TRUE(Run("Command_PSTempFileName", given).accepted);
    QueueCommandOutcome out = Run("Command_WritePSTemp", "<plist>" + given + "</plist>");
    ASSERT_TRUE(out.accepted) << out.message;
  }
  // Only the absolute-path ticket is read back, because its text holds that path.
  EXPECT_EQ(TempRoot::Read(root.Cache() / "Tavro.tempB"), "<plist>" + mapped + "</plist>");
  struct stat st {};
  ASSERT_EQ(stat((root.Cache() / "Tavro.tempA").c_str(), &st), 0);
  // Tickets are written readable and writable by their owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The name is used once: a second ticket text has nowhere to go.
  QueueCommandOutcome again = Run("Command_WritePSTemp", "<plist/>");
  EXPECT_FALSE(again.accepted);
  EXPECT_NE(again.message.find("no ticket file name"), std::string::npos);
  // Each WritePSTemp used up its pending name, so nothing else is left.
  EXPECT_EQ(root.Snapshot().size(), 6u);  // three tickets and their owner records
}

TEST_F(QueueCommands, PendingTicketNamesAreKeptPerUser) {
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempAlice", "alice").accepted);
  // A user name with a slash and "..", as in "bob/../x", still gets its own pending name and
  // writes into the cache folder only.
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempBob", "bob/../x").accepted);
  ASSERT_TRUE(Run("Command_WritePSTemp", "alice's", "alice").accepted);
  ASSERT_TRUE(Run("Command_WritePSTemp", "bob's", "bob/../x").accepted);
  EXPECT_EQ(TempRoot::Read(root.Cache() / "Tavro.tempAlice"), "alice's");
  EXPECT_EQ(TempRoot::Read(root.Cache() / "Tavro.tempBob"), "bob's");
  // Names too long for a file name still keep users apart.
  const std::string longA(200, '\xe9'), longB = std::string(199, '\xe9') + "x";
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempLongA", longA).accepted);
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempLongB", longB).accepted);
  ASSERT_TRUE(Run("Command_WritePSTemp", "A", longA).accepted);
  ASSERT_TRUE(Run("Command_WritePSTemp", "B", longB).accepted);
  EXPECT_EQ(TempRoot::Read(root.Cache() / "Tavro.tempLongA"), "A");
  EXPECT_EQ(TempRoot::Read(root.Cache() / "Tavro.tempLongB"), "B");
}

TEST_F(QueueCommands, TicketNamesOutsideTheCacheFolderAreRefusedAndChangeNothing) {
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempOK").accepted);
  const auto before = root.Snapshot();
  // Parent references, absolute paths outside the cache, a leading dot, an existing state-file
  // name, a path under the root but outside the cache, an empty name, a control character and a
  // 300-character name are each refused.
  for (const std::string& name :
       {std::string("../Tavro.tempX"), std::string("/etc/Tavro.tempX"),
        std::string("/Library/Caches/QZV/../Tavro.tempX"), std::string("Tavro.temp/../../x"),
        std::string(".Tavro.tempX"), std::string("QueueLocale_Office_C750.txt"),
        (root.path() / "Library/Tavro.tempX").string(), std::string(""),
        std::string("Tavro.temp\x01"), std::string(300, 'T')}) {
    SCOPED_TRACE(name);
    QueueCommandOutcome out = Run("Command_PSTempFileName", name);
    EXPECT_FALSE(out.accepted);
    // Comparing with the snapshot taken before shows a refused name writes nothing and leaves the
    // earlier pending name untouched.
    EXPECT_EQ(root.Snapshot(), before);
  }
  // The earlier name still stands.
  ASSERT_TRUE(Run("Command_WritePSTemp", "x").accepted);
  EXPECT_EQ(TempRoot::Read(root.Cache() / "Tavro.tempOK"), "x");
}

TEST_F(QueueCommands, LinksAreNeverFollowed) {
  TempRoot outside;
  const auto victim = outside.path() / "victim";
  { std::ofstream(victim) << "keep"; }
  // The cache folder must exist before a link can be put into it; a locale command is a cheap way
  // to make it.
  ASSERT_TRUE(Run("Command_LocaleCode", "en").accepted);  // makes the cache folder
  std::filesystem::create_symlink(victim, root.Cache() / "Tavro.tempLink");

  // A ticket name taken by a link: refused up front, and refused again when
  // the link appears between the two commands.
  EXPECT_FALSE(Run("Command_PSTempFileName", "Tavro.tempLink").accepted);
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempLater").accepted);
  // The link appears after the name was accepted, so WritePSTemp must check again itself and not
  // rely on the name check.
  std::filesystem::create_symlink(victim, root.Cache() / "Tavro.tempLater");
  EXPECT_FALSE(Run("Command_WritePSTemp", "evil").accepted);
  // A state file replaced by a link is replaced, not written through.
  std::filesystem::remove(root.Cache() / "QueueLocale_Office_C750.txt");
  std::filesystem::create_symlink(victim, root.Cache() / "QueueLocale_Office_C750.txt");
  EXPECT_TRUE(Run("Command_LocaleCode", "ja").accepted);
  EXPECT_FALSE(std::filesystem::is_symlink(root.Cache() / "QueueLocale_Office_C750.txt"));
  // The victim outside the root keeps its text, so the new state file replaced the link instead of
  // writing through it.
  EXPECT_EQ(TempRoot::Read(victim), "keep");

  // A cache folder that is a link is refused.
  TempRoot other;
  std::filesystem::create_directories(other.path() / "Library/Caches");
  std::filesystem::create_symlink(outside.path(), other.path() / "Library/Caches/QZV");
  // The context names no PPD, and the cache folder under this second root is a link to `outside`.
  QueueCommandContext ctx{other.path().string(), "", "q", "alice"};
  QueueCommandOutcome out = RunQueueCommand(ctx, "Command_LocaleCode", "en");
  EXPECT_FALSE(out.accepted);
  EXPECT_NE(out.message.find("cache folder"), std::string::npos);
  // `outside` still holds only the victim, so nothing was created through the linked folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), {}), 1);
}

TEST_F(QueueCommands, RecordsLocaleAndDestination) {
  // The locale is stored as sent, trailing newline included; the destination gets a newline added.
  ASSERT_TRUE(Run("Command_LocaleCode", "ja\n").accepted);
  ASSERT_TRUE(Run("Command_PSQZDestination", "/Library/Caches/QZV/Box 1").accepted);
  EXPECT_EQ(TempRoot::Read(root.Cache() / "QueueLocale_Office_C750.txt"), "ja\n");
  EXPECT_EQ(TempRoot::Read(root.Cache() / "QueueDestination_Office_C750.txt"),
            "/Library/Caches/QZV/Box 1\n");
  const auto before = root.Snapshot();
  // A one-letter locale, a locale with a space, a relative destination and a destination holding a
  // newline are each refused, and the snapshot shows no state file changed.
  for (auto [title, body] :
       {std::pair{"Command_LocaleCode", "e"}, std::pair{"Command_LocaleCode", "en us"},
        std::pair{"Command_PSQZDestination", "relative"},
        std::pair{"Command_PSQZDestination", "/a\nb"}}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(Run(title, body).accepted);
  }
  EXPECT_EQ(root.Snapshot(), before);
}

TEST_F(QueueCommands, UpdateRequestLeavesTheConnectionErrorFileWhichDeleteRemoves) {
  // The body's fields are split on "::DELIMIT::"; the request id shows up in this queue's
  // connection-error file.
  const std::string body = "REQ-1::DELIMIT::10.0.0.5::DELIMIT::/tmp/copy.ppdTrayInfo";
  QueueCommandOutcome out = Run("Command_UpdateCommands", body);
  ASSERT_TRUE(out.accepted) << out.message;
  const auto file = root.Cache() / "ConnectionErrorInfoFileOffice_C750.txt";
  EXPECT_NE(TempRoot::Read(file).find("REQ-1"), std::string::npos);

  EXPECT_FALSE(Run("Command_UpdateCommands", "no delimiters").accepted);
  // Only this queue's update files go: other names are left alone, and a name
  // outside the folder refuses the whole command.
  ASSERT_TRUE(Run("Command_LocaleCode", "en").accepted);
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempOther", "bob").accepted);
  ASSERT_TRUE(Run("Command_WritePSTemp", "bob's ticket", "bob").accepted);
  const auto before = root.Snapshot();
  // One entry leaving the folder refuses the whole list, so even the valid first entry is not
  // removed.
  EXPECT_FALSE(
      Run("Command_DeleteUpdateFiles",
          "ConnectionErrorInfoFileOffice_C750.txt\n../ConnectionErrorInfoFileOffice_C750.txt")
          .accepted);
  EXPECT_EQ(root.Snapshot(), before);
  // The locale state file, another user's ticket and another queue's error file are not this
  // queue's update files: the command is accepted and removes none of them.
  EXPECT_TRUE(Run("Command_DeleteUpdateFiles",
                  "QueueLocale_Office_C750.txt::DELIMIT::Tavro.tempOther::DELIMIT::"
                  "ConnectionErrorInfoFileOther.txt")
                  .accepted);
  EXPECT_EQ(root.Snapshot(), before);
  // The full panel path is accepted for the same file and removes it.
  ASSERT_TRUE(
      Run("Command_DeleteUpdateFiles", "/Library/Caches/QZV/ConnectionErrorInfoFileOffice_C750.txt")
          .accepted);
  EXPECT_FALSE(std::filesystem::exists(file));
  // Deleting a file that is already gone is still accepted.
  EXPECT_TRUE(Run("Command_DeleteUpdateFiles", "ConnectionErrorInfoFileOffice_C750.txt").accepted);
}

TEST_F(QueueCommands, DeleteRemovesThisQueuesTrayAndTonerUpdateFilesOnly) {
  ASSERT_TRUE(Run("Command_LocaleCode", "en").accepted);  // the cache folder made
  const std::vector<std::string> mine = {"UpdatedTrayInfoFileOffice_C750.txt",
                                         "UpdatedTonerInfoFileOffice_C750.txt"};
  const std::vector<std::string> others = {"UpdatedTrayInfoFileOther.txt",
                                           "UpdatedPresetsListFileOffice_C750.txt"};
  for (const auto& names : {mine, others}) {
    // Each file gets content shaped like a tray line, so the test does not depend on the files
    // being empty.
    for (const std::string& name : names) std::ofstream(root.Cache() / name) << "TrayInfo0000: \n";
  }
  std::string body;
  for (const auto& names : {mine, others}) {
    // The body ends in a trailing delimiter, so an empty last entry must not refuse the list.
    for (const std::string& name : names) body += "/Library/Caches/QZV/" + name + "::DELIMIT::";
  }
  ASSERT_TRUE(Run("Command_DeleteUpdateFiles", body).accepted);
  for (const std::string& name : mine) EXPECT_FALSE(std::filesystem::exists(root.Cache() / name));
  for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(root.Cache() / name));
}

TEST_F(QueueCommands, RefusedCommandsSayWhyAndChangeNothing) {
  struct Case {
    std::string title, body, why;
  } cases[] = {
      {"Command_Reboot", "", "unknown command"},
      {"command_LocaleCode", "en", "unknown command"},
      {"Command_QZVPrefs", std::string(1024 * 1024 + 1, 'a'), "over the limit"},
      {"Command_PRINTERLOCALPRESETS", std::string(64 * 1024 + 1, 'a'), "over the limit"},
      // The ticket filter would never read a larger ticket.
      {"Command_WritePSTemp", std::string(kTicketMaxBytes + 1, 'a'), "over the limit"},
      {"Command_QZVPrefs1", "\xff\xfe", "not UTF-8"},
      {"Command_WritePresetData1", "\xc0\xaf", "not UTF-8"},  // overlong "/"
      {"Command_QZVPrefs1", "\xed\xa0\x80", "not UTF-8"},     // a surrogate
      {std::string(300, 'C'), "", "refused command title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.substr(0, 40));
    QueueCommandOutcome out = Run(c.title, c.body);
    EXPECT_FALSE(out.accepted);
    EXPECT_TRUE(out.ppdUpdates.empty());
    EXPECT_NE(out.message.find(c.why), std::string::npos) << out.message;
  }
  // Queue names that are empty, start with "." or contain "/" would make state-file names or paths
  // unsafe to build, so each is refused.
  for (const char* queue : {"", "../q", ".q", "a/b"}) {
    QueueCommandContext ctx{root.path().string(), "", queue, "alice"};
    EXPECT_FALSE(RunQueueCommand(ctx, "Command_LocaleCode", "en").accepted) << queue;
  }
  // No Library folder under the root shows that every refusal above happened before anything
  // touched the disk.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "Library"));
}

TEST_F(QueueCommands, EveryTicketHasAnOwnerRecordNoOtherUserCanRead) {
  ASSERT_TRUE(WriteTicket("Tavro.tempA", "<plist/>", "alice"));
  const std::string record = TempRoot::Read(root.Cache() / "TicketOwner_Tavro.tempA");
  // The record holds the owner, the queue, the time of writing and the ticket's size: 8, the
  // length of "<plist/>".
  EXPECT_EQ(ParseTicketOwner(record), (TicketOwner{"alice", "Office_C750", now, 8}));
  // A ticket's text cannot name or write a record: records are no ticket names.
  EXPECT_FALSE(Run("Command_PSTempFileName", "TicketOwner_Tavro.tempB").accepted);
  // Nobody else lists the folder or reads a ticket, a record or a pending name.
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempPending").accepted);
  struct stat st {};
  ASSERT_EQ(stat(root.Cache().c_str(), &st), 0);
  // 0711 lets other users pass through the folder to reach a path they already know, but not list
  // it.
  EXPECT_EQ(st.st_mode & 0777, 0711u);
  for (const auto& [name, content] : root.Snapshot()) {
    ASSERT_EQ(stat((root.Cache() / name).c_str(), &st), 0);
    // No file, whether ticket, owner record or pending name, has any group or other permission
    // bit.
    EXPECT_EQ(st.st_mode & 0077, 0u) << name;
  }
  // A folder left listable by an earlier version is closed on the next command.
  chmod(root.Cache().c_str(), 0755);
  ASSERT_TRUE(Run("Command_LocaleCode", "en").accepted);
  ASSERT_EQ(stat(root.Cache().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0711u);
}

TEST_F(QueueCommands, TicketsNotUsedInTimeGoWithTheNextCommand) {
  ASSERT_TRUE(WriteTicket("Tavro.tempOld", "old"));
  ASSERT_TRUE(Run("Command_PSTempFileName", "Tavro.tempPending").accepted);
  // Exactly one lifetime later the ticket must still count as unused-but-valid; the limit is
  // inclusive.
  now += kTicketLifetimeSeconds;
  ASSERT_TRUE(WriteTicket("Tavro.tempNew", "new", "bob"));
  EXPECT_TRUE(Has("Tavro.tempOld"));  // exactly at its lifetime: still usable
  now += 1;
  // A command from any user, bob here, clears alice's expired ticket together with its owner
  // record.
  ASSERT_TRUE(Run("Command_LocaleCode", "en", "bob").accepted);
  EXPECT_FALSE(Has("Tavro.tempOld") || Has("TicketOwner_Tavro.tempOld"));
  EXPECT_TRUE(Has("Tavro.tempNew") && Has("TicketOwner_Tavro.tempNew"));
  // Left-overs without a record, and pending names, go by their file's age.
  const auto stale = root.Cache() / "Tavro.tempOrphan";
  { std::ofstream(stale) << "x"; }
  // `now` goes back to the real clock because age without a record is read from the files' own
  // times, which utimensat sets to five seconds past the lifetime for both access and change time.
  now = static_cast<int64_t>(time(nullptr));
  const timespec old[2] = {{now - kTicketLifetimeSeconds - 5, 0},
                           {now - kTicketLifetimeSeconds - 5, 0}};
  utimensat(AT_FDCWD, stale.c_str(), old, 0);
  utimensat(AT_FDCWD, (root.Cache() / "QueuePendingTicket_Office_C750_alice.txt").c_str(), old, 0);
  ASSERT_TRUE(Run("Command_LocaleCode", "en", "bob").accepted);
  EXPECT_FALSE(Has("Tavro.tempOrphan"));
  EXPECT_FALSE(Has("QueuePendingTicket_Office_C750_alice.txt"));
}

TEST_F(QueueCommands, UnusedTicketsAreBoundedPerUserAndQueueOldestFirst) {
  ASSERT_TRUE(WriteTicket("Tavro.tempBob", "bob's", "bob"));
  for (size_t i = 0; i <= kTicketsPerUserAndQueue; ++i) {
    // Each ticket gets its own second, so "oldest" is well defined and temp0 goes first.
    ++now;
    ASSERT_TRUE(WriteTicket("Tavro.temp" + std::to_string(i), "t"));
  }
  EXPECT_FALSE(Has("Tavro.temp0") || Has("TicketOwner_Tavro.temp0"));
  for (size_t i = 1; i <= kTicketsPerUserAndQueue; ++i)
    EXPECT_TRUE(Has("Tavro.temp" + std::to_string(i))) << i;
  EXPECT_TRUE(Has("Tavro.tempBob"));  // another user's tickets are not counted
  // Bytes count too: two large tickets and a third leave room by the oldest.
  const std::string large(kTicketBytesPerUserAndQueue / 2 - 1000, 'x');
  ASSERT_TRUE(WriteTicket("Tavro.tempLarge1", large, "carol"));
  ++now;
  ASSERT_TRUE(WriteTicket("Tavro.tempLarge2", large, "carol"));
  ++now;
  ASSERT_TRUE(WriteTicket("Tavro.tempLarge3", large, "carol"));
  EXPECT_FALSE(Has("Tavro.tempLarge1"));
  EXPECT_TRUE(Has("Tavro.tempLarge2") && Has("Tavro.tempLarge3"));
}

TEST_F(QueueCommands, AShorterMessageBlanksTheLongerOnesSurplusPieces) {
  // A real PPD file here, so the updates are applied and file sizes can be compared.
  ppdPath = (root.path() / "q.ppd").string();
  const std::string base = "*PPD-Adobe: \"4.3\"\n*ModelName: \"C750\"\n";
  { std::ofstream(ppdPath, std::ios::binary) << base; }
  std::string longText;
  std::mt19937 rng(3);
  for (int i = 0; i < 6000; ++i) longText.push_back(static_cast<char>('!' + rng() % 90));
  std::string error;
  QueueCommandOutcome first = Run("Command_PRINTERLOCALPRESETS", longText);
  ASSERT_TRUE(first.accepted && ApplyPPDUpdates(ppdPath, first.ppdUpdates, &error)) << error;
  const size_t longSize = std::filesystem::file_size(ppdPath);
  QueueCommandOutcome second = Run("Command_PRINTERLOCALPRESETS", "short");
  ASSERT_TRUE(second.accepted);
  // The short message sends as many updates as the long one, blanking the pieces past its own.
  EXPECT_EQ(second.ppdUpdates.size(), first.ppdUpdates.size());
  std::string payload;
  ASSERT_TRUE(ReadMessage(second, "QZLocalJPPresets", payload));
  EXPECT_EQ(payload, "short");
  ASSERT_TRUE(ApplyPPDUpdates(ppdPath, second.ppdUpdates, &error)) << error;
  // Back to the base and a few blank attributes, far below the long message.
  const size_t shortSize = std::filesystem::file_size(ppdPath);
  // The bound allows the base text, 300 bytes of slack and 24 bytes for each blank attribute line.
  EXPECT_LT(shortSize, base.size() + 300 + 24 * first.ppdUpdates.size());
  // With 6000 characters of data the long file is more than four times the short one, which shows
  // the data pieces are gone and not just shortened.
  EXPECT_LT(shortSize * 4, longSize);
}

}  // namespace

namespace {

// A printer's record as the panel writes it: name, address, two-way flag,
// version, one watermark block, end marker.
PreferencesList Record(const std::string& name, const std::string& address, bool twoWay,
                       const std::string& watermark) {
  // The flag is the third element, so indices 1 and 2 are what the queue's administrator controls.
  return {{false, false, name},
          {false, false, address},
          {true, twoWay, {}},
          {false, false, "2"},
          {false, false, "5:1"},
          {false, false, watermark},
          {false, false, "----- Data End -----"}};
}

class SharedPreferences : public QueueCommands {
 protected:
  // Every send uses the same preferences title; only the user and the administrator flag change.
  QueueCommandOutcome Send(const std::string& user, const PreferencesList& list, bool admin) {
    QueueCommandContext ctx = Ctx(user);
    ctx.queueAdmin = admin;
    return RunQueueCommand(ctx, "Command_QZVPrefs0000AAAA-0000-4000-8000-000000000001",
                           PreferencesListText(list));
  }
  // Every user's list from the message, as the panel reads it.
  std::map<std::string, PreferencesList> Lists(const QueueCommandOutcome& out) {
    // Each 4-byte unit is narrowed to one char; the texts are ASCII, so this gives back UTF-8.
    // Entries that do not parse as a list are left out of the map, not reported.
    std::map<std::string, PreferencesList> lists;
    std::string wide;
    if (!ReadMessage(out, "QZDriverPreference", wide)) return lists;
    std::string utf8;
    for (size_t i = 0; i + 4 <= wide.size(); i += 4) {
      char32_t c;
      std::memcpy(&c, wide.data() + i, 4);
      EXPECT_LT(c, 0x80u);  // the test's texts are ASCII
      utf8.push_back(static_cast<char>(c));
    }
    std::string error;
    std::optional<PlistValue> dict = PlistValue::FromXml(utf8, &error);
    if (!dict || !dict->AsDict()) {
      ADD_FAILURE() << "not a dictionary: " << error;
      return lists;
    }
    for (const auto& [user, value] : *dict->AsDict()) {
      std::optional<PreferencesList> list = ParsePreferencesList(value.ToXml());
      if (list) lists[user] = *list;
    }
    return lists;
  }
};

TEST_F(SharedPreferences, OneUsersListLeavesAnothersWatermarkAlone) {
  // Alice's list goes first so bob's send must merge into the stored dictionary, not replace it.
  ASSERT_TRUE(Send("alice", Record("Office", "10.0.0.5", true, "CONFIDENTIAL"), false).accepted);
  QueueCommandOutcome out = Send("bob", Record("Office", "10.0.0.5", true, "DRAFT"), false);
  ASSERT_TRUE(out.accepted) << out.message;
  std::map<std::string, PreferencesList> lists = Lists(out);
  EXPECT_EQ(lists["alice"], Record("Office", "10.0.0.5", true, "CONFIDENTIAL"));
  EXPECT_EQ(lists["bob"], Record("Office", "10.0.0.5", true, "DRAFT"));
  // A list naming another user's printer record still changes only the
  // sender's own list.
  out = Send("bob", {}, false);
  ASSERT_TRUE(out.accepted) << out.message;
  lists = Lists(out);
  EXPECT_EQ(lists["alice"], Record("Office", "10.0.0.5", true, "CONFIDENTIAL"));
  EXPECT_EQ(lists["bob"], PreferencesList{});
}

TEST_F(SharedPreferences, OnlyAnAdministratorChangesTheControllersAddressAndTwoWayFlag) {
  // The administrator's list sets the queue's address and two-way flag for "Office".
  ASSERT_TRUE(Send("root", Record("Office", "10.0.0.5", true, ""), true).accepted);
  // Bob's address and flag give way to the queue's; his watermark stays his.
  QueueCommandOutcome out = Send("bob", Record("office", "6.6.6.6", false, "DRAFT"), false);
  ASSERT_TRUE(out.accepted) << out.message;
  std::map<std::string, PreferencesList> lists = Lists(out);
  // Bob's "office" matches despite letter case, so his address and flag are taken from the queue
  // while his "DRAFT" watermark stays.
  EXPECT_EQ(lists["bob"], Record("office", "10.0.0.5", true, "DRAFT"));
  EXPECT_EQ(lists["root"], Record("Office", "10.0.0.5", true, ""));
  // The administrator's change reaches every user's list.
  out = Send("root", Record("Office", "10.0.0.9", false, ""), true);
  ASSERT_TRUE(out.accepted) << out.message;
  lists = Lists(out);
  EXPECT_EQ(lists["bob"], Record("office", "10.0.0.9", false, "DRAFT"));
}

TEST_F(SharedPreferences, AnythingButAListIsRefusedAndKeepsTheStoredOne) {
  ASSERT_TRUE(Send("alice", Record("Office", "10.0.0.5", true, "MINE"), false).accepted);
  // A dictionary and an unclosed string are refused, with no PPD updates.
  for (const char* body : {"<plist><dict/></plist>", "<plist><array><string>x</array></plist>"}) {
    SCOPED_TRACE(body);
    QueueCommandOutcome refused = RunQueueCommand(Ctx("alice"), "Command_QZVPrefs1", body);
    EXPECT_FALSE(refused.accepted);
    EXPECT_TRUE(refused.ppdUpdates.empty());
  }
  // Bob's later send returns the whole dictionary, which shows alice's stored list survived the
  // refused texts.
  QueueCommandOutcome out = Send("bob", {}, false);
  EXPECT_EQ(Lists(out)["alice"], Record("Office", "10.0.0.5", true, "MINE"));
}

}  // namespace
