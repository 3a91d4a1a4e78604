// The queue's record of the users' last accounting values: whatever a user
// sends, only his own entry changes; the others' entries stay as their
// owners wrote them.
#include "queue/PopupRecord.h"

#include <gtest/gtest.h>

#include "QueueTestSupport.h"
#include "queue/QueueCommands.h"

namespace {

TEST(PopupRecordEntryTest, FindsTheKeysStringOrNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> entry;
  };
  const Case cases[] = {
      {"plain", "<dict><key>bob</key><string>b</string><key>alice</key><string>a</string></dict>",
       "a"},
      {"spaces between", "<dict>\n\t<key>alice</key>\n\t<string>x y</string>\n</dict>", "x y"},
      {"empty forms", "<dict><key>alice</key><string/></dict>", ""},
      {"entities", "<key>alice</key><string>&lt;a&amp;b&gt;&#65;&#x42;</string>", "<a&b>AB"},
      {"escaped key", "<key>al&#105;ce</key><string>k</string>", "k"},
      {"not a string", "<key>alice</key><integer>3</integer>", std::nullopt},
      {"missing", "<dict><key>bob</key><string>b</string></dict>", std::nullopt},
      {"unterminated", "<key>alice</key><string>abc", std::nullopt},
      {"unknown entity", "<key>alice</key><string>&nbsp;</string>", std::nullopt},
      {"non-ASCII reference", "<key>alice</key><string>&#233;</string>", std::nullopt},
      {"markup inside", "<key>alice</key><string>a<b/></string>", std::nullopt},
      {"empty text", "", std::nullopt},
      {"key without end", "<key>alice", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry, PopupRecordEntry(c.text, "alice")) << c.name;
}

class PopupRecordCommand : public ::testing::Test {
 protected:
  void SetUp() override { CFileHdlr::SetEchoToStderr(false); }
  void TearDown() override { CFileHdlr::SetEchoToStderr(true); }

  // Sends the dictionary as `user` and answers the stored record's entries.
  std::map<std::string, std::string> Send(const std::string& user,
                                          const std::map<std::string, std::string>& dictionary,
                                          const std::string& queue = "Office_C750") {
    QueueCommandOutcome out =
        RunQueueCommand({root.path().string(), "/nonexistent/q.ppd", queue, user, 0},
                        "command_PopupJnData", PopupRecordText(dictionary));
    EXPECT_TRUE(out.accepted) << out.message;
    std::string payload;
    EXPECT_TRUE(ReadMessage(out, "QZPopupJnData", payload));
    std::map<std::string, std::string> entries;
    for (const char* who : {"alice", "bob", "mallory"}) {
      std::optional<std::string> entry = PopupRecordEntry(payload, who);
      if (entry) entries[who] = *entry;
    }
    return entries;
  }

  TempRoot root;
};

TEST_F(PopupRecordCommand, EachUserWritesOnlyHisOwnEntry) {
  using Entries = std::map<std::string, std::string>;
  EXPECT_EQ((Entries{{"alice", "110a"}}), Send("alice", {{"alice", "110a"}}));
  EXPECT_EQ((Entries{{"alice", "110a"}, {"bob", "120b"}}), Send("bob", {{"bob", "120b"}}));
  // Mallory's text names the others: only her own entry is taken.
  EXPECT_EQ((Entries{{"alice", "110a"}, {"bob", "120b"}, {"mallory", "m"}}),
            Send("mallory", {{"alice", "stolen"}, {"bob", ""}, {"mallory", "m"}}));
  // A text without the sender's entry removes his, and only his.
  EXPECT_EQ((Entries{{"alice", "110a"}, {"bob", "120b"}}), Send("mallory", {}));
  // Another queue keeps a record of its own, even when its name extends this one's.
  EXPECT_EQ((Entries{{"bob", "other"}}), Send("bob", {{"bob", "other"}}, "Office_C750_2"));
  EXPECT_EQ((Entries{{"alice", "110a"}, {"bob", "120b"}}), Send("alice", {{"alice", "110a"}}));
}

TEST_F(PopupRecordCommand, OversizedOrBrokenTextsChangeNothing) {
  Send("alice", {{"alice", "kept"}});
  QueueCommandOutcome big =
      RunQueueCommand({root.path().string(), "", "Office_C750", "alice", 0}, "command_PopupJnData",
                      PopupRecordText({{"alice", std::string(9000, 'x')}}));
  EXPECT_FALSE(big.accepted);
  EXPECT_TRUE(big.ppdUpdates.empty());
  EXPECT_EQ((std::map<std::string, std::string>{{"alice", "kept"}, {"bob", "b"}}),
            Send("bob", {{"bob", "b"}}));
}

}  // namespace
