// Local presets: the text round trip with awkward names and values, hostile
// text read without harm, the limits, and applying a preset that names
// features the sheet lacks or values it refuses.
#include "LocalPresets.h"

#include <gtest/gtest.h>

using jp::LocalPresets;

namespace {
const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";
}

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

TEST(LocalPresets, NamesAndCountAreBounded) {
  LocalPresets presets;
  EXPECT_FALSE(presets.Save("", {}));
  EXPECT_FALSE(presets.Save("a\nb", {}));
  EXPECT_FALSE(presets.Save(std::string(jp::kMaxPresetName + 1, 'n'), {}));
  for (size_t i = 0; i < jp::kMaxLocalPresets; ++i)
    ASSERT_TRUE(presets.Save(std::to_string(i), {}));
  EXPECT_FALSE(presets.Save("one more", {}));
  EXPECT_TRUE(presets.Save("0", {{"Duplex", "None"}}));  // replacing still works
  EXPECT_TRUE(presets.Remove("0"));
  EXPECT_FALSE(presets.Remove("0"));
}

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
  EXPECT_EQ(2u, LocalPresets::Apply(preset, sheet, &skipped));
  EXPECT_EQ((std::vector<std::string>{"NoSuchFeature", "QZCopiesPerSet"}), skipped);
  EXPECT_EQ("DuplexTumble", sheet.Features()[static_cast<size_t>(sheet.Find("Duplex"))].value);
  EXPECT_EQ("1", sheet.Features()[static_cast<size_t>(sheet.Find("QZCopiesPerSet"))].value);
}
