/*
 * Tests the per-user printer list that lives in a queue's message: finding records by name
 * regardless of case, adding or upgrading them to version 2, writing and reading numbered data
 * blocks, and saving the list back. Each test first calls the fixture's Store, which puts an
 * array's XML into the fake queue's message. It then builds a fresh QZVUnisorPrinterPList over
 * that message. As the cases show, a record is a name, an address string, a boolean and a version
 * string; a version 2 record then holds blocks, each an "n:count" header followed by count lines,
 * and is closed by the end marker. Show flattens the list's elements into strings so a whole list
 * compares in one expectation.
 */
#include "serverlink/QZVUnisorPrinterPList.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "../foundation/PreferencesTestSupport.h"

namespace {

using Items = std::vector<PlistValue>;

// S and B keep the long stored arrays readable; each wraps one value as a plist string or boolean.
PlistValue S(const char* text) {
  return PlistValue::String(text);
}
PlistValue B(bool value) {
  return PlistValue::Bool(value);
}
// This marker closes every version 2 record below, and Show returns it as it is, so it sits
// directly in the expected string lists.
const char* kEnd = "----- Data End -----";

// Elements as short text for readable comparisons: strings as they are,
// booleans as <T>/<F>.
std::vector<std::string> Show(const PlistValue::Array& items) {
  std::vector<std::string> out;
  for (const auto& v : items) {
    out.push_back(v.Kind() == PlistKind::Bool ? (v.GetBool() ? "<T>" : "<F>") : v.GetString("<?>"));
  }
  return out;
}

class UnisorTest : public ::testing::Test {
 protected:
  // The stored list the queue answers with.
  void Store(const Items& items) {
    // Every test calls this before it builds a QZVUnisorPrinterPList, since the list's contents
    // come from the message at that point. The array is turned into XML and passed through
    // FakeQueue::Wide.
    env.queue.message = FakeQueue::Wide(PlistValue::MakeArray(items).ToXml());
  }
  // This supplies the fake queue the stored list goes into, plus the log and home-preferences
  // checks used by the last test.
  PreferencesEnvironment env;
};

TEST_F(UnisorTest, FindsRecordsIgnoringCaseAndNeverAnAddress) {
  // The second record's address equals the first record's name.
  Store({S("Office"), S("10.0.0.7"), B(true), S("2"), S(kEnd), S("Lab \u00c9"), S("office"),
         B(false), S("2"), S(kEnd)});
  QZVUnisorPrinterPList list;
  bool found = false;
  // Exists answers the index of the record's name within the flat array and sets found; "OFFICE"
  // matches "Office" at index 0.
  EXPECT_EQ(list.Exists(CFSTR("OFFICE"), found), 0);
  EXPECT_TRUE(found);
  // The second record starts at index 5, after the first record's four fields and its end marker.
  // The lowercase accented name matches the stored capital.
  EXPECT_EQ(list.Exists(CFSTR("lab \u00e9"), found), 5);
  EXPECT_TRUE(list.Find(CFSTR("LAB \u00c9")));
  EXPECT_EQ(list.Exists(CFSTR("10.0.0.7"), found), -1);  // followed by a boolean
  EXPECT_FALSE(found);
  EXPECT_FALSE(list.Find(CFSTR("Nowhere")));
  // A default-built, empty CFString matches no record.
  EXPECT_FALSE(list.Find(CFString()));
  // "office" matches the first record's name, so the address comes from index 1. It does not come
  // from the second record, whose address field has the same text.
  EXPECT_EQ(list.CopyAddress(CFSTR("office")).UTF8(), "10.0.0.7");
  EXPECT_TRUE(list.CopyAddress(CFSTR("Nowhere")).IsNull());
  // getIPEnabled reads the record's boolean, and a name with no record reads as false.
  EXPECT_TRUE(list.getIPEnabled(CFSTR("Office")));
  EXPECT_FALSE(list.getIPEnabled(CFSTR("Lab \u00c9")));
  EXPECT_FALSE(list.getIPEnabled(CFSTR("Nowhere")));
  // setIPEnabled fails for an unknown name. For a known name it succeeds, and the next read sees
  // the new value.
  EXPECT_FALSE(list.setIPEnabled(CFSTR("Nowhere"), true));
  EXPECT_TRUE(list.setIPEnabled(CFSTR("lab \u00c9"), true));
  EXPECT_TRUE(list.getIPEnabled(CFSTR("Lab \u00c9")));
}

TEST_F(UnisorTest, AddBringsEveryRecordVersionToTwo) {
  struct Case {
    const char* what;
    Items stored;
    std::vector<std::string> after;
  };
  const std::vector<std::string> upgraded = {"P",    "new", "<T>", "2", kEnd,
                                             "Next", "n",   "<F>", "2", kEnd};
  // As the expected lists show, a version 0 record ends right after its version, and a version 1
  // record ends after a line count and that many lines. A version 2 record ends at its end marker.
  // Add rewrites the name's record as the address, true and version 2, keeping any version 2
  // blocks, and leaves the following record "Next" untouched.
  const Case cases[] = {
      {"unknown printer", {}, {"P", "new", "<T>", "2", kEnd}},
      {"version 2",
       {S("p"), S("old"), B(false), S("2"), S("3:1"), S("line"), S(kEnd)},
       {"p", "new", "<T>", "2", "3:1", "line", kEnd}},
      {"version 0",
       {S("P"), S("old"), B(false), S("0"), S("Next"), S("n"), B(false), S("2"), S(kEnd)},
       upgraded},
      {"version 1",
       {S("P"), S("old"), B(false), S("1"), S("2"), S("a"), S("b"), S("Next"), S("n"), B(false),
        S("2"), S(kEnd)},
       upgraded},
      {"version 1 without lines",
       {S("P"), S("old"), B(false), S("1"), S("0"), S("Next"), S("n"), B(false), S("2"), S(kEnd)},
       upgraded},
      {"version 1 cut short",
       {S("P"), S("old"), B(false), S("1"), S("9"), S("a")},
       {"P", "new", "<T>", "2", kEnd}},
      {"no version", {S("P"), S("old"), B(false)}, {"P", "new", "<T>", "2", kEnd}},
      // Neither a lone name nor a data line equal to the name is a record.
      {"lone name", {S("P")}, {"P", "P", "new", "<T>", "2", kEnd}},
      {"name as a data line",
       {S("Q"), S("q"), B(true), S("2"), S("0:2"), S("P"), S("x"), S(kEnd)},
       {"Q", "q", "<T>", "2", "0:2", "P", "x", kEnd, "P", "new", "<T>", "2", kEnd}},
  };
  for (const Case& c : cases) {
    Store(c.stored);
    QZVUnisorPrinterPList list;
    ASSERT_TRUE(list.Add(CFSTR("P"), CFSTR("new"), true)) << c.what;
    // When no record is found, including a truncated one or one without a version, the new record
    // is appended as name, address, boolean, "2" and the end marker.
    EXPECT_EQ(Show(list.Elements()), c.after) << c.what;
    // The record is found again and takes blocks.
    EXPECT_EQ(list.CopyAddress(CFSTR("P")).UTF8(), "new") << c.what;
    // AddDataBlob only succeeds on version 2 records (see the last case of the broken-records
    // test), so this proves every case ends as version 2.
    EXPECT_TRUE(list.AddDataBlob(CFSTR("P"), 7, {"b"})) << c.what;
  }
  Store({});
  QZVUnisorPrinterPList list;
  // An empty name or address is refused, and so is either text with an embedded NUL. None of the
  // four calls leaves anything in the list.
  EXPECT_FALSE(list.Add(CFString(), CFSTR("a"), true));
  EXPECT_FALSE(list.Add(CFSTR("a"), CFString(), true));
  // The explicit length keeps the NUL inside the u16string instead of ending it there.
  EXPECT_FALSE(list.Add(CFString(std::u16string(u"a\0b", 3)), CFSTR("x"), true));
  EXPECT_FALSE(list.Add(CFSTR("a"), CFString(std::u16string(u"x\0", 2)), true));
  EXPECT_TRUE(list.Elements().empty());
}

TEST_F(UnisorTest, DataBlocksAreReplacedRightAfterTheVersion) {
  Store({S("P"), S("a"), B(true), S("2"), S("1:1"), S("one"), S("11:2"), S("x1:y"), S("eleven"),
         S(kEnd)});
  QZVUnisorPrinterPList list;
  // Block 3 twice: one block 3, first in the record.
  ASSERT_TRUE(list.AddDataBlob(CFSTR("p"), 3, {"first"}));
  // This second call removes the block 3 the first call inserted and puts its own block right
  // after the version. The record ends with one block 3 of two lines, ahead of the blocks that
  // were already there.
  ASSERT_TRUE(list.AddDataBlob(CFSTR("p"), 3, {"second", "third"}));
  EXPECT_EQ(Show(list.Elements()),
            (std::vector<std::string>{"P", "a", "<T>", "2", "3:2", "second", "third", "1:1", "one",
                                      "11:2", "x1:y", "eleven", kEnd}));
  // Replacing block 1 leaves block 11 alone, and a line that looks like a
  // header is not one.
  ASSERT_TRUE(list.AddDataBlob(CFSTR("P"), 1, {}));
  std::vector<std::string> lines;
  // Block 11 is reached by skipping other blocks by their counts, and exactly its two lines are
  // read.
  ASSERT_TRUE(list.GetDataBlob(CFSTR("P"), 11, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"x1:y", "eleven"}));
  lines.clear();
  ASSERT_TRUE(list.GetDataBlob(CFSTR("P"), 1, lines));
  // An empty block still counts as found: the call answers true and appends no lines.
  EXPECT_TRUE(lines.empty());
  // Lines are appended to what the caller has.
  lines = {"kept"};
  ASSERT_TRUE(list.GetDataBlob(CFSTR("P"), 3, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"kept", "second", "third"}));
}

TEST_F(UnisorTest, DataBlocksFromSlots) {
  Store({S("P"), S("a"), B(true), S("2"), S(kEnd)});
  QZVUnisorPrinterPList list;
  std::vector<char> slots(3 * kUnisorLineSlot, 'z');  // the last slot has no NUL
  std::snprintf(slots.data(), kUnisorLineSlot, "caf\xC3\xA9");
  std::snprintf(slots.data() + kUnisorLineSlot, kUnisorLineSlot, "%s", "");
  // The slot form takes a line count (3), a block number (5) and a buffer of that many fixed-width
  // slots, each read up to its NUL.
  ASSERT_TRUE(list.AddDataBlob(CFSTR("P"), 3, 5, slots.data()));
  std::vector<std::string> lines;
  ASSERT_TRUE(list.GetDataBlob(CFSTR("P"), 5, lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "caf\u00e9");
  EXPECT_EQ(lines[1], "");
  // The unterminated third slot comes back as 1023 characters, so reading stops inside the slot
  // rather than running past the buffer.
  EXPECT_EQ(lines[2], std::string(1023, 'z'));
  // A negative count is refused, and so is a null buffer with lines to read; zero lines with a
  // null buffer is accepted.
  EXPECT_FALSE(list.AddDataBlob(CFSTR("P"), -1, 5, slots.data()));
  EXPECT_FALSE(list.AddDataBlob(CFSTR("P"), 1, 5, nullptr));
  EXPECT_TRUE(list.AddDataBlob(CFSTR("P"), 0, 6, nullptr));
}

TEST_F(UnisorTest, MissingBlocksAndBrokenRecordsAnswerNoData) {
  struct Case {
    const char* what;
    Items stored;
  };
  // Each case breaks a different step of the lookup: the name, the block number, a count that runs
  // into the end marker or past the array, a line that is not a string, the record's version, a
  // line after the version that is no header, and the count's sign.
  const Case cases[] = {
      {"unknown printer", {S("Other"), S("a"), B(true), S("2"), S("4:1"), S("x"), S(kEnd)}},
      {"no such block", {S("P"), S("a"), B(true), S("2"), S("3:1"), S("x"), S(kEnd)}},
      {"end marker inside the block", {S("P"), S("a"), B(true), S("2"), S("4:3"), S("x"), S(kEnd)}},
      {"list ends inside the block", {S("P"), S("a"), B(true), S("2"), S("4:3"), S("x")}},
      {"line that is not text", {S("P"), S("a"), B(true), S("2"), S("4:1"), B(true), S(kEnd)}},
      {"version 1 record", {S("P"), S("a"), B(true), S("1"), S("4:1"), S("x"), S(kEnd)}},
      {"garbage before the block",
       {S("P"), S("a"), B(true), S("2"), S("junk"), S("4:1"), S("x"), S(kEnd)}},
      {"negative count", {S("P"), S("a"), B(true), S("2"), S("4:-1"), S("x"), S(kEnd)}},
  };
  for (const Case& c : cases) {
    Store(c.stored);
    QZVUnisorPrinterPList list;
    std::vector<std::string> lines;
    EXPECT_FALSE(list.GetDataBlob(CFSTR("P"), 4, lines)) << c.what;
    // Even where one line ("x") was read before the failure, the caller's vector stays empty.
    EXPECT_TRUE(lines.empty()) << c.what;
  }
  // This is a version 1 record with zero lines, which the upgrade cases above show is complete.
  Store({S("P"), S("a"), B(true), S("1"), S("0")});
  QZVUnisorPrinterPList old;
  EXPECT_FALSE(old.AddDataBlob(CFSTR("P"), 4, {"x"})) << "blocks need a version 2 record";
}

TEST_F(UnisorTest, SavedListReadsBackTheSame) {
  QZVUnisorPrinterPList list;
  EXPECT_TRUE(list.Elements().empty());
  ASSERT_TRUE(list.Add(CFSTR("Office"), CFSTR("10.0.0.7"), true));
  // A block line with commas and spaces is stored as one string.
  ASSERT_TRUE(list.AddDataBlob(CFSTR("Office"), 1, {"0,0,0,255,0,0,0,1,0,450,0,0,48,Font,A, B"}));
  // Add and AddDataBlob mark the list changed, and a successful Save clears the mark.
  EXPECT_TRUE(list.Changed());
  ASSERT_TRUE(list.Save());
  EXPECT_FALSE(list.Changed());
  QZVUnisorPrinterPList again;
  // A second list built after Save reads the saved message and must hold exactly the same
  // elements.
  EXPECT_EQ(again.Elements(), list.Elements());
}

TEST_F(UnisorTest, StoredListThatIsNoArrayReadsAsEmptyAndIsKeptAside) {
  // A shared queue's message holds each user's list under his name; ours is
  // no array here.
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // The message is a dictionary keyed by the current login name, and this user's value is itself a
  // dictionary, so the list meets an entry of the wrong kind.
  const std::string dict =
      PlistValue::MakeDict({{pw->pw_name, PlistValue::MakeDict({{"k", S("v")}})}}).ToXml();
  env.queue.message = FakeQueue::Wide(dict);
  QZVUnisorPrinterPList list;
  EXPECT_TRUE(list.Elements().empty());
  EXPECT_TRUE(env.Logged("not an array"));
  // Adding and saving still work on top of the unreadable entry, which then reads as an empty
  // list.
  ASSERT_TRUE(list.Add(CFSTR("P"), CFSTR("a"), false));
  ASSERT_TRUE(list.Save());
  // Saving over it puts exactly one copy of the home preferences file aside, holding the old
  // dictionary byte for byte.
  auto aside = env.Aside(env.HomePrefs());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(aside[0]), dict);
}

}  // namespace
