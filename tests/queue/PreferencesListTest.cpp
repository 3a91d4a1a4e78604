/*
 * Tests the preferences-list reader and writer and the queue-administrator helpers against fixed
 * inputs. ParsePreferencesList must accept only a plist holding one array of string and boolean
 * elements and refuse every other shape whole. PreferencesListText must write a list it reads back
 * unchanged. ApplyQueuePart and QueuePart split each printer record into the part the queue
 * controls (name, address, two-way flag) and the part that stays the user's.
 * SystemGroupsFromConfig and IsMemberOfAny decide who counts as a queue administrator.
 */
#include "queue/PreferencesList.h"

#include <gtest/gtest.h>

#include "queue/QueueAdmins.h"

namespace {

// Builds a text element: first field false marks it as no flag, so only the text is compared.
PreferencesElement S(std::string text) {
  return {false, false, std::move(text)};
}
// Builds a flag element: first field true, the value in the second, text left empty.
PreferencesElement F(bool flag) {
  return {true, flag, {}};
}

// Declaration and DOCTYPE lines put before the plist; the first case shows the reader skips them
// and reads the array after.
constexpr const char* kProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// The accepted cases show entity references decoded ("&#65;" to "A") and an empty `<string/>` read
// as an empty text. Any nested array, integer, unclosed or malformed string, unknown entity or
// content after the closing plist yields nullopt, not a partial list.
TEST(PreferencesList, ReadsTheListsThePanelWritesAndNothingElse) {
  struct Case {
    std::string xml;
    std::optional<PreferencesList> want;
  } cases[] = {
      {std::string(kProlog) + "<plist version=\"1.0\">\n<array>\n\t<string>Office</string>\n"
                              "\t<string>10.0.0.5</string>\n\t<true/>\n\t<string>2</string>\n"
                              "\t<string/>\n\t<string>a &amp; b &lt;c&gt; &#65;</string>\n"
                              "\t<false/>\n</array>\n</plist>\n",
       PreferencesList{S("Office"), S("10.0.0.5"), F(true), S("2"), S(""), S("a & b <c> A"),
                       F(false)}},
      {"<plist version=\"1.0\"><array/></plist>", PreferencesList{}},
      {"<plist><array></array></plist>\n", PreferencesList{}},
      // Shapes the panel never stores: each is refused whole.
      {"<plist><dict></dict></plist>", std::nullopt},
      {"<plist><array><array/></array></plist>", std::nullopt},
      {"<plist><array><integer>1</integer></array></plist>", std::nullopt},
      {"<plist><array><string>open</array></plist>", std::nullopt},
      {"<plist><array><string>a<b</string></array></plist>", std::nullopt},
      {"<plist><array><string>&bogus;</string></array></plist>", std::nullopt},
      {"<plist><array></array></plist><array/>", std::nullopt},
      {"<plist><array>", std::nullopt},
      {"", std::nullopt},
      {"<plist", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(ParsePreferencesList(c.xml), c.want);
  }
}

TEST(PreferencesList, TextsComeBackAsTheyWere) {
  // Texts with characters that need escaping (ampersand, angle brackets, a CDATA end marker, both
  // quote kinds and UTF-8 bytes) and an empty text, so the writer's escaping must undo exactly
  // under the reader.
  const PreferencesList list{S("Fl&or <2>"),
                             S(""),
                             F(false),
                             S("2"),
                             S("7:1"),
                             S("\xc3\xa9t\xc3\xa9 ]]> \"q\" 'a'"),
                             S("----- Data End -----")};
  EXPECT_EQ(ParsePreferencesList(PreferencesListText(list)), list);
}

// The queue names "office" while the first record says "OFFICE", so the name match ignores letter
// case; "Lab" is unknown to the queue and keeps its own address.
TEST(PreferencesList, QueuePartReplacesAddressesAndFlagsOnlyOfKnownPrinters) {
  const PreferencesList queue{S("office"), S("10.0.0.5"), F(true)};
  // Two records: one the queue knows (name in other letter case), one it
  // doesn't; the blocks after each flag are the user's.
  PreferencesList list{S("OFFICE"),
                       S("6.6.6.6"),
                       F(false),
                       S("2"),
                       S("3:1"),
                       S("mark"),
                       S("----- Data End -----"),
                       S("Lab"),
                       S("7.7.7.7"),
                       F(true),
                       S("2"),
                       S("----- Data End -----")};
  // Only index 1 (address) and index 2 (two-way flag) of the known record are expected to change;
  // its watermark blocks and the whole "Lab" record stay.
  PreferencesList want = list;
  want[1] = S("10.0.0.5");
  want[2] = F(true);
  ApplyQueuePart(list, queue);
  EXPECT_EQ(list, want);
  // QueuePart keeps the name, address and flag of every record, known or not, in list order, and
  // drops the blocks after each flag and the end marker.
  EXPECT_EQ(QueuePart(want), (PreferencesList{S("OFFICE"), S("10.0.0.5"), F(true), S("Lab"),
                                              S("7.7.7.7"), F(true)}));
}

// The second case shows the directive name matched in any letter case, commented lines and
// SystemGroupAuthKey skipped, several groups on one line split on spaces or tabs, and a last line
// read without a newline. A directive with no group adds nothing.
TEST(QueueAdmins, SystemGroupsAreTakenFromEveryDirectiveLine) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"SystemGroup lpadmin\n", {"lpadmin"}},
      {"# SystemGroup wheel\n  systemgroup  sys root\t\nSystemGroupAuthKey x\nSystemGroup adm",
       {"sys", "root", "adm"}},
      {"LogLevel warn\nSystemGroup\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SystemGroupsFromConfig(c.text), c.want);
  }
}

// Root needs no group to count as an administrator; an unknown user is refused even when "root" is
// among the groups.
TEST(QueueAdmins, RootIsAnAdministratorAndUnknownUsersAreNot) {
  EXPECT_TRUE(IsMemberOfAny("root", {}));
  EXPECT_FALSE(IsMemberOfAny("no-such-user-tavro-x", {"root", "lpadmin"}));
  // "nobody" is in none of these groups on any usual system.
  EXPECT_FALSE(IsMemberOfAny("nobody", {"root", "no-such-group-tavro-x"}));
}

}  // namespace
