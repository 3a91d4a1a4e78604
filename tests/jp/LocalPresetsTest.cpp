// Local presets: the text round trip with awkward names and values, hostile
// text read without harm, the limits, and applying a preset that names
// features the sheet lacks or values it refuses; the preset notes applying
// sets, for local and server presets alike.
#include "LocalPresets.h"

#include <gtest/gtest.h>

#include <functional>

using jp::LocalPresets;

namespace {
// Path to the sample PPD whose features, limits and constraints the sheets in the apply tests are
// built from.
const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";
}

// One name mixes escaped bytes, quotes, angle brackets and an ampersand, and one value adds a
// newline, so whatever escaping Serialize applies must be undone exactly by Parse; the second
// preset checks that a preset with no values survives and that order is kept.
TEST(LocalPresets, TextRoundTripKeepsNamesAndValues) {
  LocalPresets presets;
  ASSERT_TRUE(presets.Save("Caf\xC3\xA9 <\"draft\"> & co",
                           {{"*Duplex", "DuplexTumble"}, {"*Notes2", "a\"b<c>&d\ne"}}));
  ASSERT_TRUE(presets.Save("Plain", {}));
  const LocalPresets back = LocalPresets::Parse(presets.Serialize());
  ASSERT_EQ(2u, back.All().size());
  EXPECT_EQ(presets.All()[0].name, back.All()[0].name);
  EXPECT_EQ(presets.All()[0].values, back.All()[0].values);
  EXPECT_TRUE(back.All()[1].values.empty());
}

// Each case gives how many presets Parse still recovers: a cut-short document keeps its one
// preset, a repeated name keeps only one, an empty name is dropped while the unclosed "B" is kept,
// and an unterminated attribute or a value outside any preset gives none.
TEST(LocalPresets, BadTextReadsAsWhatCanBeRead) {
  struct Case {
    const char* text;
    size_t presets;
  } cases[] = {
      {"", 0},
      {"not xml at all", 0},
      {"<presets><preset name=\"A\"><v k=\"K\" v=\"V\"/>", 1},          // cut short
      {"<preset name=\"A\"></preset><preset name=\"A\"></preset>", 1},  // same name twice
      {"<preset name=\"\"></preset><preset name=\"B\">", 1},
      {"<preset name=\"unterminated><v k=\"K\" v=\"V\"/>", 0},
      {"<v k=\"orphan\" v=\"x\"/>", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.presets, LocalPresets::Parse(c.text).All().size()) << c.text;
}

// Save refuses an empty name, a name with a newline and a name one character past kMaxPresetName;
// Remove answers false once the name is gone.
TEST(LocalPresets, NamesAndCountAreBounded) {
  LocalPresets presets;
  EXPECT_FALSE(presets.Save("", {}));
  EXPECT_FALSE(presets.Save("a\nb", {}));
  EXPECT_FALSE(presets.Save(std::string(jp::kMaxPresetName + 1, 'n'), {}));
  // Filling the list with names "0" to kMaxLocalPresets-1 reaches the cap exactly, so the next new
  // name is refused, while saving again under "0" replaces it and is still allowed.
  for (size_t i = 0; i < jp::kMaxLocalPresets; ++i)
    ASSERT_TRUE(presets.Save(std::to_string(i), {}));
  EXPECT_FALSE(presets.Save("one more", {}));
  EXPECT_TRUE(presets.Save("0", {{"Duplex", "None"}}));  // replacing still works
  EXPECT_TRUE(presets.Remove("0"));
  EXPECT_FALSE(presets.Remove("0"));
}

// Keys carry a leading asterisk in the preset but are found without it in the sheet, and skipped
// names come back bare, in the preset's order.
TEST(LocalPresets, ApplyTakesWhatItCanAndNamesWhatItSkipped) {
  jp::FeatureSheet sheet({{"*Duplex", "None"}, {"*QZStaple", "Off"}, {"*QZCopiesPerSet", "1"}}, {},
                         {}, kSamplePPD);
  jp::LocalPreset preset{"Mixed",
                         {{"*Duplex", "DuplexTumble"},
                          {"*NoSuchFeature", "x"},
                          {"*QZCopiesPerSet", "999"},
                          {"*QZStaple", "Dual"}},
                         ""};
  std::vector<std::string> skipped;
  // Duplex and QZStaple are set, giving 2; 999 copies lies past the PPD's maximum of 50, so that
  // value is skipped and the sheet keeps "1".
  EXPECT_EQ(2u, LocalPresets::Apply(preset, sheet, &skipped));
  EXPECT_EQ((std::vector<std::string>{"NoSuchFeature", "QZCopiesPerSet"}), skipped);
  EXPECT_EQ("DuplexTumble", sheet.Features()[static_cast<size_t>(sheet.Find("Duplex"))].value);
  EXPECT_EQ("1", sheet.Features()[static_cast<size_t>(sheet.Find("QZCopiesPerSet"))].value);
}

// Each case starts a fresh sheet with the given media type, runs ApplyValues and checks the count
// applied, each skipped key with words from its reason, and whether Duplex kept "None" when its
// value was refused.
TEST(Presets, ApplyingTakesWhatItCanAndSaysWhatItSkippedAndWhy) {
  using jp::TextPairs;
  struct Skip {
    std::string key;
    std::string why;  // found in the reason given
  };
  struct Case {
    const char* name;
    const char* media;  // the sheet's media type before
    TextPairs preset;
    size_t applied;
    std::vector<Skip> skipped;
    const char* duplexAfter;
  } cases[] = {
      {"known", "Plain", {{"*Duplex", "DuplexTumble"}}, 1, {}, "DuplexTumble"},
      {"unknown feature",
       "Plain",
       {{"NoSuchFeature", "x"}, {"Duplex", "DuplexTumble"}},
       1,
       {{"NoSuchFeature", "unknown feature"}},
       "DuplexTumble"},
      {"unknown value",
       "Plain",
       {{"Duplex", "Sideways"}},
       0,
       {{"Duplex", "no such choice"}},
       "None"},
      {"constrained value",
       "Transparency",
       {{"Duplex", "DuplexTumble"}},
       0,
       {{"Duplex", "not with Media Type Transparency"}},
       "None"},
      // The preset itself lifts the conflict with a later value.
      {"conflict lifted later",
       "Transparency",
       {{"Duplex", "DuplexTumble"}, {"MediaType", "Plain"}},
       2,
       {},
       "DuplexTumble"},
      // Its notes are set by applying, never taken as values.
      {"notes inside", "Plain", {{"PresetName", "Old"}, {"PresetType", "Server"}}, 0, {}, "None"},
  };
  for (const Case& c : cases) {
    jp::FeatureSheet sheet({{"Duplex", "None"}, {"MediaType", c.media}, {"QZStaple", "Off"}}, {},
                           {}, kSamplePPD);
    // In the "conflict lifted later" case Duplex comes before the MediaType change that frees it,
    // yet both count as applied, so ApplyValues does not refuse a value for a conflict the same
    // preset removes.
    const jp::PresetOutcome outcome = jp::ApplyValues(c.preset, sheet);
    EXPECT_EQ(c.applied, outcome.applied) << c.name;
    ASSERT_EQ(c.skipped.size(), outcome.skipped.size()) << c.name;
    for (size_t i = 0; i < c.skipped.size(); ++i) {
      EXPECT_EQ(c.skipped[i].key, outcome.skipped[i].key) << c.name;
      EXPECT_NE(std::string::npos, outcome.skipped[i].why.find(c.skipped[i].why))
          << c.name << ": " << outcome.skipped[i].why;
      // The person is told too.
      EXPECT_NE(std::string::npos, outcome.Describe("P").find(c.skipped[i].key)) << c.name;
    }
    EXPECT_EQ(c.duplexAfter, sheet.Features()[static_cast<size_t>(sheet.Find("Duplex"))].value)
        << c.name;
    // ApplyValues alone never names a preset, even when the preset carries PresetName and
    // PresetType; those are neither applied nor counted.
    EXPECT_EQ("", sheet.Notes().name) << c.name;
  }
}

// Each apply names the preset in the notes: a local preset gives type Local and its own modified
// time, a server preset gives its own notes, and a server preset without notes still gets type
// Server, its name and an empty time.
TEST(Presets, ApplyingSetsTheNotesThatNameThePreset) {
  using jp::TextPairs;
  const jp::LocalPreset local{"Office", {{"Duplex", "DuplexTumble"}}, "2026-12-01T10:00:00"};
  const jp::ServerPreset server{
      "Office Duplex",
      {{"Duplex", "DuplexNoTumble"}},
      {{"PresetType", "Server"}, {"PresetTimestampModified", "2026-11-02T09:14:00"}}};
  const jp::ServerPreset bare{"Booklet", {{"Duplex", "DuplexNoTumble"}, {"NoSuch", "x"}}, {}};
  struct Case {
    std::function<void(jp::FeatureSheet&)> apply;
    TextPairs notes;  // type, name, time of change as the list carries them
  } cases[] = {
      {[&](jp::FeatureSheet& s) { jp::ApplyLocalPreset(local, s); },
       {{"PresetType", "Local"},
        {"PresetName", "Office"},
        {"PresetTimestampModified", "2026-12-01T10:00:00"}}},
      {[&](jp::FeatureSheet& s) { jp::ApplyServerPreset(server, s); },
       {{"PresetType", "Server"},
        {"PresetName", "Office Duplex"},
        {"PresetTimestampModified", "2026-11-02T09:14:00"}}},
      // Without notes of its own (and with a value skipped) it is still named.
      {[&](jp::FeatureSheet& s) { jp::ApplyServerPreset(bare, s); },
       {{"PresetType", "Server"}, {"PresetName", "Booklet"}, {"PresetTimestampModified", ""}}},
  };
  for (const Case& c : cases) {
    // The list carries an older preset's name, which is replaced.
    jp::FeatureSheet sheet({{"Duplex", "None"}, {"PresetName", "Earlier"}}, {}, {}, kSamplePPD);
    c.apply(sheet);
    // PresetName keeps its place in the list with the new name, while PresetType and then
    // PresetTimestampModified, which the starting list lacks, are added after it in that order.
    TextPairs expected = {{"Duplex", sheet.Features()[0].value}, {"PresetName", c.notes[1].second}};
    expected.push_back(c.notes[0]);
    expected.push_back(c.notes[2]);
    EXPECT_EQ(expected, sheet.Values()) << c.notes[1].second;
  }
}

// 97445 seconds is 86400 for one day plus 10800, 240 and 5 for three hours, four minutes and five
// seconds past the epoch, which is the text expected; the stamp survives Serialize and Parse, and
// a Save without one leaves modified empty.
TEST(Presets, ALocalPresetKeepsWhenItWasSaved) {
  EXPECT_EQ("1970-01-02T03:04:05", jp::PresetStamp(97445));
  LocalPresets presets;
  ASSERT_TRUE(presets.Save("Office", {{"Duplex", "None"}}, jp::PresetStamp(97445)));
  ASSERT_TRUE(presets.Save("Plain", {{"Duplex", "None"}}));
  const LocalPresets back = LocalPresets::Parse(presets.Serialize());
  ASSERT_EQ(2u, back.All().size());
  EXPECT_EQ("1970-01-02T03:04:05", back.All()[0].modified);
  EXPECT_EQ("", back.All()[1].modified);
}
