// The full-properties dialog's model over the sample PPD: kinds, groups and
// labels from the PPD, locked and hidden keys, the search, the values it
// refuses, and a list that comes back whole and in order.
#include "FeatureSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "support/TempDir.h"
#include "support/TextFiles.h"

using jp::FeatureKind;
using jp::FeatureSheet;
using jp::TextPairs;

namespace {

const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

const TextPairs kValues = {{"Duplex", "None"},  {"QZCollate", "True"},     {"QZCopiesPerSet", "1"},
                           {"Notes2", ""},      {"QZScale", "1.0"},        {"Notes1", "0000"},
                           {"Resume", ""},      {"QZFinisher", "Booklet"}, {"QZSecret", "hidden"},
                           {"NotInPPD", "x\ny"}};

const jp::Feature& At(const FeatureSheet& sheet, const char* key) {
  const long at = sheet.Find(key);
  EXPECT_GE(at, 0) << key;
  return sheet.Features()[static_cast<size_t>(at < 0 ? 0 : at)];
}

}  // namespace

TEST(FeatureSheet, TakesKindsLabelsAndGroupsFromThePPD) {
  FeatureSheet sheet(kValues, {{"QZFinisher", ""}}, {{"QZSecret", ""}}, kSamplePPD);
  struct Case {
    const char* key;
    FeatureKind kind;
    const char* label;
  } cases[] = {
      {"Duplex", FeatureKind::kChoice, "Two-Sided"},
      {"QZCollate", FeatureKind::kToggle, "Collate"},
      {"QZCopiesPerSet", FeatureKind::kInteger, "Sheets per Set"},
      {"QZScale", FeatureKind::kReal, "Scale"},
      {"Notes1", FeatureKind::kNote, "Account Number"},
      {"NotInPPD", FeatureKind::kText, "NotInPPD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.kind, At(sheet, c.key).kind) << c.key;
    EXPECT_EQ(c.label, At(sheet, c.key).label) << c.key;
  }
  EXPECT_EQ(1.0, At(sheet, "QZCopiesPerSet").min);
  EXPECT_EQ(50.0, At(sheet, "QZCopiesPerSet").max);
  EXPECT_TRUE(At(sheet, "Resume").secret);
  EXPECT_TRUE(At(sheet, "QZFinisher").readOnly);
  EXPECT_EQ(-1, sheet.Find("QZSecret"));
  EXPECT_EQ("Installed Options", At(sheet, "QZFinisher").group);
  // Keys the PPD lacks close the list of groups.
  ASSERT_FALSE(sheet.Groups().empty());
  EXPECT_EQ("Other", sheet.Groups().back().label);
  EXPECT_GT(sheet.Groups().size(), 2u);
}

TEST(FeatureSheet, WithoutAReadablePPDEveryKeyIsTextInOneGroup) {
  for (const std::string& path : {std::string(), std::string("/nonexistent.ppd")}) {
    FeatureSheet sheet(kValues, {}, {}, path);
    ASSERT_EQ(1u, sheet.Groups().size()) << path;
    EXPECT_EQ(kValues.size(), sheet.Features().size());
    for (const jp::Feature& f : sheet.Features()) EXPECT_EQ(FeatureKind::kText, f.kind);
  }
}

TEST(FeatureSheet, RefusesValuesTheFeatureCannotHold) {
  FeatureSheet sheet(kValues, {{"QZFinisher", ""}}, {}, kSamplePPD);
  struct Case {
    const char* key;
    std::string value;
    bool ok;
  } cases[] = {
      {"Duplex", "DuplexTumble", true},
      {"Duplex", "Sideways", false},
      {"QZCollate", "False", true},
      {"QZCollate", "maybe", false},
      {"QZCopiesPerSet", "50", true},
      {"QZCopiesPerSet", "51", false},
      {"QZCopiesPerSet", "2x", false},
      {"QZCopiesPerSet", "", false},
      {"QZScale", "0.25", true},
      {"QZScale", "nan", false},
      {"QZScale", "4.5", false},
      {"Notes1", std::string(16, '1'), true},
      {"Notes1", std::string(17, '1'), false},
      // The note's own flags: Account Number is Numeric, Instructions take
      // letters, digits, blanks and hyphens but no comma; no text leaves its line.
      {"Notes1", "12a4", false},
      {"Notes1", "12\n34", false},
      {"Notes1", "1234", true},
      {"Notes2", "Deliver to room 4-B", true},
      {"Notes2", "room 4, please", false},
      {"QZFinisher", "None", false},  // locked
  };
  for (const Case& c : cases) {
    const long at = sheet.Find(c.key);
    ASSERT_GE(at, 0);
    const std::string before = sheet.Features()[static_cast<size_t>(at)].value;
    EXPECT_EQ(c.ok, sheet.Set(static_cast<size_t>(at), c.value)) << c.key << "=" << c.value;
    if (!c.ok) {
      EXPECT_EQ(before, sheet.Features()[static_cast<size_t>(at)].value) << c.key;
    }
  }
  EXPECT_FALSE(sheet.Set(sheet.Features().size(), "x"));
}

TEST(FeatureSheet, ValuesComeBackWholeInTheirOrderWithHiddenOnesUntouched) {
  TextPairs values = kValues;
  values.emplace_back("Duplex", "Second");  // listed twice: the first is edited
  FeatureSheet sheet(values, {}, {{"*QZSecret", ""}}, kSamplePPD);
  ASSERT_TRUE(sheet.Set(static_cast<size_t>(sheet.Find("Duplex")), "DuplexTumble"));
  TextPairs expected = values;
  expected[0].second = "DuplexTumble";
  EXPECT_EQ(expected, sheet.Values());
}

TEST(FeatureSheet, SearchMatchesLabelOrKeywordIgnoringCase) {
  FeatureSheet sheet(kValues, {}, {}, kSamplePPD);
  const jp::Feature& duplex = At(sheet, "Duplex");
  struct Case {
    const char* query;
    bool match;
  } cases[] = {{"", true}, {"two-s", true}, {"DUPLEX", true}, {"staple", false}};
  for (const Case& c : cases) EXPECT_EQ(c.match, FeatureSheet::Matches(duplex, c.query)) << c.query;
}

TEST(FeatureSheet, AConstrainedChoiceIsRefusedWithTheChoiceThatForbidsIt) {
  FeatureSheet sheet({{"*Duplex", "None"}, {"*MediaType", "Transparency"}, {"*QZStaple", "Off"}},
                     {}, {}, kSamplePPD);
  const size_t duplex = static_cast<size_t>(sheet.Find("Duplex"));
  const size_t media = static_cast<size_t>(sheet.Find("MediaType"));
  std::string why;
  EXPECT_TRUE(sheet.Constrained(duplex, "DuplexTumble", &why));
  EXPECT_FALSE(sheet.Set(duplex, "DuplexTumble", &why));
  EXPECT_EQ("None", sheet.Features()[duplex].value);
  EXPECT_NE(std::string::npos, why.find("Media Type")) << why;
  EXPECT_FALSE(sheet.Constrained(static_cast<size_t>(sheet.Find("QZStaple")), "Dual"));
  // Lifting the conflict frees the choice: the constraints follow each change.
  ASSERT_TRUE(sheet.Set(media, "Plain"));
  EXPECT_TRUE(sheet.Set(duplex, "DuplexTumble", &why)) << why;
  EXPECT_TRUE(sheet.Constrained(media, "Transparency"));
}

TEST(FeatureSheet, BlockedListsTheForbiddenChoicesWithWhatForbidsThem) {
  struct Case {
    TextPairs values;
    const char* key;
    std::vector<std::string> blocked;
    const char* reason;  // in every blocked choice's reason
  } cases[] = {
      {{{"Duplex", "None"}, {"MediaType", "Transparency"}},
       "Duplex",
       {"DuplexNoTumble", "DuplexTumble"},
       "Media Type Transparency"},
      {{{"Duplex", "None"}, {"MediaType", "Plain"}}, "Duplex", {}, ""},
      // The current value is shown as it is, even when it conflicts.
      {{{"Duplex", "DuplexTumble"}, {"MediaType", "Transparency"}},
       "Duplex",
       {"DuplexNoTumble"},
       "Media Type"},
      {{{"QZStaple", "Off"}, {"QZFinisher", "None"}}, "QZStaple", {"TopLeft"}, "Finisher"},
      // A switch: its other state.
      {{{"QZServiceMode", "False"}, {"QZCollate", "True"}}, "QZServiceMode", {"True"}, "Collate"},
      // Kinds without choices never block.
      {{{"QZCopiesPerSet", "1"}, {"MediaType", "Transparency"}}, "QZCopiesPerSet", {}, ""},
  };
  for (const Case& c : cases) {
    FeatureSheet sheet(c.values, {}, {}, kSamplePPD);
    std::vector<std::string> blocked;
    for (const jp::BlockedChoice& b : sheet.Blocked(static_cast<size_t>(sheet.Find(c.key)))) {
      blocked.push_back(b.value);
      EXPECT_NE(std::string::npos, b.reason.find(c.reason)) << c.key << " " << b.reason;
    }
    EXPECT_EQ(c.blocked, blocked) << c.key;
  }
}

TEST(FeatureSheet, BlockedChoicesComeBackWhenTheForbiddingValueIsUndone) {
  FeatureSheet sheet({{"Duplex", "None"}, {"MediaType", "Plain"}}, {}, {}, kSamplePPD);
  const size_t duplex = static_cast<size_t>(sheet.Find("Duplex"));
  const size_t media = static_cast<size_t>(sheet.Find("MediaType"));
  ASSERT_TRUE(sheet.Blocked(duplex).empty());
  ASSERT_TRUE(sheet.Set(media, "Transparency"));
  EXPECT_EQ(2u, sheet.Blocked(duplex).size());
  ASSERT_TRUE(sheet.Set(media, "Plain"));
  EXPECT_TRUE(sheet.Blocked(duplex).empty());
}

TEST(FeatureSheet, PresetNotesAreKeptOutOfTheFeaturesAndVoidedByAChange) {
  const TextPairs values = {{"Duplex", "None"},
                            {"PresetName", "Office"},
                            {"PresetType", "Server"},
                            {"MediaType", "Plain"}};
  struct Case {
    const char* change;  // a feature changed, or none
    const char* value;
    TextPairs expected;
  } cases[] = {
      // Untouched: the list comes back as it came.
      {nullptr, nullptr, values},
      // Setting the value it has already voids nothing.
      {"Duplex", "None", values},
      // Any other setting voids the preset; the missing note is added.
      {"Duplex",
       "DuplexTumble",
       {{"Duplex", "DuplexTumble"},
        {"PresetName", ""},
        {"PresetType", ""},
        {"MediaType", "Plain"},
        {"PresetTimestampModified", ""}}},
  };
  for (const Case& c : cases) {
    FeatureSheet sheet(values, {}, {}, kSamplePPD);
    EXPECT_LT(sheet.Find("PresetName"), 0);
    EXPECT_EQ("Office", sheet.Notes().name);
    if (c.change) {
      ASSERT_TRUE(sheet.Set(static_cast<size_t>(sheet.Find(c.change)), c.value));
    }
    EXPECT_EQ(c.expected, sheet.Values()) << (c.change ? c.value : "untouched");
  }
}

// The custom print size follows the print size: Custom starts it at the page
// size (or the size last typed), another choice puts it aside as "False",
// and a size outside the PPD's limits (72-1224 x 72-1728 points) or not two
// numbers is refused.
TEST(FeatureSheet, TheCustomPrintSizeFollowsThePrintSize) {
  const TextPairs values = {
      {"PageSize", "A4"}, {"QZPrintSize", "SameAsPageSize"}, {"CustomPrintSize", "False"}};
  FeatureSheet sheet(values, {}, {}, kSamplePPD);
  const long size = sheet.Find("CustomPrintSize");
  const long printSize = sheet.Find("QZPrintSize");
  ASSERT_GE(size, 0);
  ASSERT_GE(printSize, 0);
  const jp::Feature& f = sheet.Features()[static_cast<size_t>(size)];
  EXPECT_EQ(FeatureKind::kSize, f.kind);
  EXPECT_EQ(72, f.min);
  EXPECT_EQ(1224, f.max);
  EXPECT_EQ(1728, f.maxHeight);
  EXPECT_FALSE(sheet.SizeInUse());

  // Typed while Custom is not chosen: kept for it.
  EXPECT_TRUE(sheet.Set(static_cast<size_t>(size), "500 600"));
  EXPECT_EQ("False", f.value);
  ASSERT_TRUE(sheet.Set(static_cast<size_t>(printSize), "CustomPrintSize"));
  EXPECT_TRUE(sheet.SizeInUse());
  EXPECT_EQ("500 600", f.value);

  std::string why;
  for (const char* bad : {"False", "612", "612 5000", "10 792", "612  792", " 612 792", "a b",
                          "612 792 ", "nan 792", "inf 792"}) {
    EXPECT_FALSE(sheet.Set(static_cast<size_t>(size), bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  EXPECT_EQ("500 600", f.value);
  ASSERT_TRUE(sheet.Set(static_cast<size_t>(size), "595.5 842"));
  EXPECT_EQ("595.5 842", f.value);

  ASSERT_TRUE(sheet.Set(static_cast<size_t>(printSize), "A3"));
  EXPECT_EQ("False", f.value);
  ASSERT_TRUE(sheet.Set(static_cast<size_t>(printSize), "CustomPrintSize"));
  EXPECT_EQ("595.5 842", f.value);
}

// Custom chosen with a size never set (the panel lists 0 x 0) or none at all
// starts at the page size, so that OK never hands back a page of nothing.
TEST(FeatureSheet, CustomWithoutAUsableSizeStartsAtThePageSize) {
  for (const char* given : {"0.000000 0.000000", "False", "junk"}) {
    SCOPED_TRACE(given);
    FeatureSheet sheet(
        {{"PageSize", "A4"}, {"QZPrintSize", "CustomPrintSize"}, {"CustomPrintSize", given}}, {},
        {}, kSamplePPD);
    EXPECT_EQ("595 842", At(sheet, "CustomPrintSize").value);
  }
  // The page size as it stands when Custom is chosen.
  FeatureSheet sheet(
      {{"PageSize", "A3"}, {"QZPrintSize", "SameAsPageSize"}, {"CustomPrintSize", "False"}}, {}, {},
      kSamplePPD);
  ASSERT_TRUE(sheet.Set(static_cast<size_t>(sheet.Find("QZPrintSize")), "CustomPrintSize"));
  EXPECT_EQ("842 1191", At(sheet, "CustomPrintSize").value);
}

// Limits a PPD writes as "nan" or "inf" read as numbers; the sheet keeps
// them finite and in order, so that a spin button can be made for them.
TEST(FeatureSheet, LimitsThatAreNoNumbersBecomeFiniteOnes) {
  TempDir dir;
  ASSERT_TRUE(dir.Ok());
  std::string ppd = testsupport::ReadAll(std::string(TAVRO_SOURCE_DIR) +
                                         "/tests/data/PPDX/parser/declaration-forms.ppd");
  ppd = testsupport::Replace(ppd, "Width: 1 points 72 1224", "Width: 1 points nan inf");
  ppd = testsupport::Replace(ppd, "(0.5;2.0;0.25;1.25)", "(nan;inf;0.25;1.25)");
  const std::string path = dir.Path() + "/limits.ppd";
  std::ofstream(path) << ppd;
  FeatureSheet sheet({{"CustomPrintSize", "False"}, {"QZReal", "1.25"}}, {}, {}, path);
  for (const char* key : {"CustomPrintSize", "QZReal"}) {
    const jp::Feature& f = At(sheet, key);
    for (double limit : {f.min, f.max, f.minHeight, f.maxHeight})
      EXPECT_TRUE(std::isfinite(limit)) << key;
    EXPECT_LE(f.min, f.max) << key;
  }
}
