/*
 * Tests PropertyListFile and PrinterListFile against the FakeQueue, scratch home folder and log
 * capture that PreferencesEnvironment sets up. On the newest system version, the preferences list
 * is read from the queue's message and saved as a command sent through the preferences channel.
 * With the minor version forced to 6 or 5, it is read from and written to a file in the home
 * folder instead. A folder list reads its named file directly. The tests check which lists load,
 * what gets logged, when a save is refused, and that unreadable data ends up in a ".corrupt-" file
 * beside the home list rather than being overwritten.
 */
#include "foundation/PropertyListFile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "PreferencesTestSupport.h"
#include "foundation/CFBundle.h"
#include "foundation/PrinterListFile.h"

namespace {

// The leading slash still resolves under the home folder, as HomeFileBeforeTenSeven checks by
// comparing FileURL with HomePrefs.
constexpr const char* kPrefsName = "/Library/Preferences/QZV.UnisorPrinterV2.plist";

// Mixes strings and a bool, so a round trip must keep each item's type; PlistValue compares by
// value, so each fresh copy can be checked against what was read back.
PlistValue SampleList() {
  return PlistValue::MakeArray({PlistValue::String("Office"), PlistValue::String("10.0.0.7"),
                                PlistValue::Bool(true), PlistValue::String("2"),
                                PlistValue::String("----- Data End -----")});
}

// Each test builds a new PreferencesEnvironment, so the queue's message, sent commands, the HOME
// override and the log lines never carry over between tests.
class PropertyListFileTest : public ::testing::Test {
 protected:
  PreferencesEnvironment env;
};

TEST_F(PropertyListFileTest, FolderListsReadWhateverTheFileHolds) {
  env.scratch_.Write("lists/good.plist", SampleList().ToXml());
  env.scratch_.Write("lists/bad.plist", "<plist><array><string>cut");
  struct Case {
    const char* name;
    bool hasList;
    bool logged;
  };
  // A folder list is valid and counts as loaded in every case: a corrupt file gives no list plus a
  // log line naming it, and a missing file gives no list and no log line.
  const Case cases[] = {
      {"good.plist", true, false}, {"bad.plist", false, true}, {"missing.plist", false, false}};
  for (const Case& c : cases) {
    PropertyListFile file(env.scratch_.Path() / "lists", c.name, false, kCFPropertyListImmutable);
    EXPECT_TRUE(file.IsValid()) << c.name;
    EXPECT_TRUE(file.IsLoaded()) << c.name;
    // No cache file is reported for a folder list, whatever the environment holds.
    EXPECT_FALSE(file.CachePresent()) << c.name;
    EXPECT_EQ(!file.PropertyList().IsNone(), c.hasList) << c.name;
    // Logged matches any captured line containing the text, so only the corrupt file's name may
    // appear in the log.
    EXPECT_EQ(env.Logged(c.name), c.logged) << c.name;
  }
  PropertyListFile good(env.scratch_.Path() / "lists", "good.plist", false, 0);
  EXPECT_EQ(good.PropertyList(), SampleList());
  std::string error;
  // Reading a folder as if it were a plist fails and fills the error text with exactly the phrase
  // below.
  EXPECT_FALSE(
      PropertyListFile::CreatePropertyListFromFile(env.scratch_.Path() / "lists", 0, &error));
  EXPECT_EQ(error, "not a regular file");
}

TEST_F(PropertyListFileTest, QueueMessageIsTheListFromTenSeven) {
  // The queue hands back UTF-32 text, so the XML is widened the same way the channel's sender
  // stores it.
  env.queue.message = FakeQueue::Wide(SampleList().ToXml());
  PropertyListFile prefs(kPrefsName, true, kCFPropertyListMutableContainersAndLeaves);
  EXPECT_TRUE(prefs.IsValid());
  EXPECT_TRUE(prefs.IsLoaded());
  EXPECT_EQ(prefs.PropertyList(), SampleList());

  // No printer, or a queue without the message: valid, nothing loaded.
  for (std::optional<std::u32string> message :
       {std::optional<std::u32string>(), std::optional<std::u32string>(U"")}) {
    // Both nullopt (no printer) and an empty message leave the file valid but not loaded, with no
    // list.
    env.queue.message = message;
    PropertyListFile none(kPrefsName, true, 0);
    EXPECT_TRUE(none.IsValid());
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_TRUE(none.PropertyList().IsNone());
  }
}

// When the message is a dictionary keyed by user name, only the entry under the current login name
// from getpwuid is returned; a dictionary without that key gives an empty PlistValue, yet the file
// still counts as loaded.
TEST_F(PropertyListFileTest, SharedQueueMessageGivesOurOwnUsersListOnly) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  PlistValue others = PlistValue::MakeArray(
      {PlistValue::String("Office"), PlistValue::String("6.6.6.6"), PlistValue::Bool(false)});
  struct Case {
    PlistValue::Dict users;
    PlistValue want;
  } cases[] = {
      {{{pw->pw_name, SampleList()}, {"zz-other", others}}, SampleList()},
      // Another user's list is never ours, even when it is the only one.
      {{{"zz-other", others}}, PlistValue()},
  };
  for (const Case& c : cases) {
    env.queue.message = FakeQueue::Wide(PlistValue::MakeDict(c.users).ToXml());
    PropertyListFile prefs(kPrefsName, true, 0);
    EXPECT_TRUE(prefs.IsLoaded());
    EXPECT_EQ(prefs.PropertyList(), c.want);
  }
}

TEST_F(PropertyListFileTest, SaveSendsThePrefsCommandAndWaits) {
  PropertyListFile prefs(kPrefsName, true, 0);
  ASSERT_TRUE(prefs.Save(SampleList()));
  ASSERT_EQ(env.queue.sent.size(), 1u);
  const std::string command = env.queue.sent[0].command;
  ASSERT_TRUE(command.starts_with("Command_QZVPrefs"));
  // The command prefix is 16 characters long, so what follows is the identifier, whose 36
  // characters match a hyphenated UUID string.
  std::string uuid = command.substr(16);
  EXPECT_EQ(uuid.size(), 36u) << command;
  EXPECT_EQ(PlistValue::FromXml(env.queue.sent[0].text), SampleList());
  // A second save is a new command job with its own identifier.
  ASSERT_TRUE(prefs.Save(SampleList()));
  EXPECT_NE(env.queue.sent[1].command, command);
  // What was stored is what a new reader gets back.
  PropertyListFile again(kPrefsName, true, 0);
  EXPECT_EQ(again.PropertyList(), SampleList());
}

TEST_F(PropertyListFileTest, SaveCountsOnlyWhenTheCommandCompleted) {
  using enum PreferencesSendResult;
  // Only kCompleted counts as saved; kNoPrinter, kRefused and kNotCompleted all make Save return
  // false, and int(answer) in the message shows which value failed.
  for (auto answer : {kCompleted, kNoPrinter, kRefused, kNotCompleted}) {
    env.queue.answer = answer;
    PropertyListFile prefs(kPrefsName, true, 0);
    EXPECT_EQ(prefs.Save(SampleList()), answer == kCompleted) << int(answer);
  }
}

// A list that was never loaded, with the cache file present, makes Save return false with
// GetLastError still 0 and nothing sent to the queue.
TEST_F(PropertyListFileTest, NeverLoadedListIsNotSavedWhileTheCacheFileExists) {
  env.MakeCacheFile();
  PropertyListFile prefs(kPrefsName, true, 0);
  EXPECT_TRUE(prefs.CachePresent());
  EXPECT_FALSE(prefs.IsLoaded());
  EXPECT_FALSE(prefs.Save(SampleList()));
  EXPECT_EQ(prefs.GetLastError(), 0);
  EXPECT_TRUE(env.queue.sent.empty());
  // Once the queue answers with the list, saving goes through.
  env.queue.message = FakeQueue::Wide(SampleList().ToXml());
  // Once the queue answers with a message, a new reader loads it, and its Save goes through even
  // though the cache file is still there.
  PropertyListFile loaded(kPrefsName, true, 0);
  EXPECT_TRUE(loaded.Save(SampleList()));
}

// An empty PlistValue has no XML form, so Save stops before sending and reports
// kPropertyListMemFullErr.
TEST_F(PropertyListFileTest, ListWithoutXmlFormIsNotSaved) {
  PropertyListFile prefs(kPrefsName, true, 0);
  EXPECT_FALSE(prefs.Save(PlistValue()));
  EXPECT_EQ(prefs.GetLastError(), kPropertyListMemFullErr);
  EXPECT_TRUE(env.queue.sent.empty());
}

// A message that does not parse is logged and read as no list; only the next successful Save
// writes the broken text, byte for byte, into exactly one ".corrupt-" file beside the home list
// path.
TEST_F(PropertyListFileTest, CorruptQueueListIsKeptAsideBeforeItIsReplaced) {
  const std::string broken = "<plist><array><string>half a list";
  env.queue.message = FakeQueue::Wide(broken);
  PropertyListFile prefs(kPrefsName, true, 0);
  EXPECT_TRUE(prefs.IsValid());
  EXPECT_TRUE(prefs.PropertyList().IsNone());
  EXPECT_TRUE(env.Logged("DriverPreference"));
  EXPECT_TRUE(env.Aside(env.HomePrefs()).empty()) << "nothing moves before a save";
  ASSERT_TRUE(prefs.Save(SampleList()));
  auto aside = env.Aside(env.HomePrefs());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(aside[0]), broken);
}

// Before 10.7 the list is the file of that name in the home folder, and it is
// saved there too (10.6 and older alike, so a save is always read back).
TEST_F(PropertyListFileTest, HomeFileBeforeTenSeven) {
  // Each pass removes the Library folder, so the read starts with no file, which still counts as
  // loaded; the save must then create the missing folders.
  for (int minor : {6, 5}) {
    ScopedSystemMinorVersion version(minor);
    std::filesystem::remove_all(env.Home() / "Library");
    PropertyListFile fresh(kPrefsName, true, 0);
    EXPECT_TRUE(fresh.IsLoaded()) << minor;
    EXPECT_EQ(fresh.FileURL(), env.HomePrefs());
    ASSERT_TRUE(fresh.Save(SampleList())) << minor;
    // On these versions nothing goes to the queue, because the file is written directly.
    EXPECT_TRUE(env.queue.sent.empty()) << minor;
    PropertyListFile again(kPrefsName, true, 0);
    EXPECT_EQ(again.PropertyList(), SampleList()) << minor;
    // Only the list itself is left in the folder: no temporary files.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(env.HomePrefs().parent_path())) {
      files += e.is_regular_file();
    }
    EXPECT_EQ(files, 1u) << minor;
  }
}

// The unreadable file is logged as read as no data; Save then keeps the old bytes in one aside
// file and writes the new list, which a fresh reader gets back.
TEST_F(PropertyListFileTest, UnreadableHomeFileIsMovedAsideNotOverwritten) {
  ScopedSystemMinorVersion version(6);
  env.scratch_.Write("home/Library/Preferences/QZV.UnisorPrinterV2.plist", "not a plist");
  PropertyListFile prefs(kPrefsName, true, 0);
  EXPECT_TRUE(prefs.PropertyList().IsNone());
  EXPECT_TRUE(env.Logged("read as no data"));
  ASSERT_TRUE(prefs.Save(SampleList()));
  auto aside = env.Aside(env.HomePrefs());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(aside[0]), "not a plist");
  PropertyListFile again(kPrefsName, true, 0);
  EXPECT_EQ(again.PropertyList(), SampleList());
}

TEST_F(PropertyListFileTest, FailedWriteKeepsTheErrorAndTheOldFile) {
  ScopedSystemMinorVersion version(6);
  // The home "folder" is a file: nothing can be made under it.
  env.scratch_.Write("plainfile", "x");
  // With HOME pointing at a plain file, the Preferences folder cannot be created under it, so Save
  // fails, keeps a nonzero error and leaves that file's content as it was.
  ScopedEnv home("HOME", (env.scratch_.Path() / "plainfile").c_str());
  PropertyListFile prefs(kPrefsName, true, 0);
  EXPECT_FALSE(prefs.Save(SampleList()));
  EXPECT_NE(prefs.GetLastError(), 0);
  EXPECT_EQ(ReadWholeFile(env.scratch_.Path() / "plainfile"), "x");
}

// A printer list is valid only when its top level is a dictionary holding PCFILENAME; an array
// value keeps its strings in order and skips the integer, while a lone string gives one name.
TEST_F(PropertyListFileTest, PrinterListNeedsPCFileName) {
  auto list = [](const char* body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") + body +
           "</plist>";
  };
  struct Case {
    const char* folder;
    std::string text;
    bool valid;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"array",
       list("<dict><key>PCFILENAME</key><array><string>A.PPD</string><integer>3</integer>"
            "<string>B.PPD</string></array></dict>"),
       true,
       {"A.PPD", "B.PPD"}},
      {"string",
       list("<dict><key>PCFILENAME</key><string>ONE.PPD</string></dict>"),
       true,
       {"ONE.PPD"}},
      {"nokey", list("<dict><key>Other</key><string>A.PPD</string></dict>"), false, {}},
      {"notdict", list("<array><string>PCFILENAME</string></array>"), false, {}},
      {"corrupt", "<plist><dict><key>PCFILENAME", false, {}},
      {"missing", "", false, {}},
  };
  for (const Case& c : cases) {
    // The missing case writes nothing, so its folder never exists.
    if (c.text.size()) env.scratch_.Write(std::string(c.folder) + "/PrinterList.plist", c.text);
    PrinterListFile file(env.scratch_.Path() / c.folder, 0);
    EXPECT_EQ(file.IsValid(), c.valid) << c.folder;
    std::vector<std::string> names;
    for (const CFString& n : file.PCFileNames()) names.push_back(n.UTF8());
    EXPECT_EQ(names, c.names) << c.folder;
  }
}

// The shipped list serves the sample PPD.
TEST_F(PropertyListFileTest, ShippedPrinterListNamesTheSamplePPD) {
  // With the bundle override variable unset, LocateBundleFolder finds the shipped bundle on its
  // own.
  ScopedEnv unset("TAVRO_BUNDLE", nullptr);
  PrinterListFile file(LocateBundleFolder() / "Contents", 0);
  ASSERT_TRUE(file.IsValid());
  std::string ppd =
      ReadWholeFile(std::filesystem::path(TAVRO_SOURCE_DIR) / "samples/TavroC750.ppd");
  bool served = false;
  for (const CFString& name : file.PCFileNames()) {
    // Passes if any listed name appears as a quoted PCFileName entry in the sample PPD.
    served |= ppd.find("*PCFileName: \"" + name.UTF8() + "\"") != std::string::npos;
  }
  EXPECT_TRUE(served);
}

}  // namespace
