// The Quick Access pane without a screen: the icon table and its limits, the
// widgets drawn for the shortcut list, the user's actions and what they write
// into the feature model, the constraint checks over menus and check boxes,
// the administrator's locks, and the typing rules of job-note fields.
#include "shell/CustomizePaneController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PPDX/PPDObjects/Controls/PPDXBooleanControl.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "panel/PDEData.h"
#include "panel/PanelTestSupport.h"
#include "panel/UI_Panel.h"
#include "platform/SystemSettings.h"
#include "serverlink/CFileHdlr.h"

namespace {

// The sample's features, where Transparency also forbids collating off, and
// without the sample's template.
std::string PPDText(const std::string& extra) {
  // Builds a CustomizePaneController over a PPD made from the sample plus extra lines, with a
  // scratch resource folder of icons and lookup lines and a shortcut list in UI_Panel::Tree. It
  // then checks the drawn widgets and the model values behind them. Make rebuilds the PPD,
  // PDEData, shortcut tree and pane in that order and draws the controls, so each call starts from
  // a fresh model. Widget and Icon look up drawn widgets by tag. Free tests cover the icon lookup
  // parser, caption cutting and the job-note typing rules.
  std::ifstream in(SamplePPD(), std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) {
    // Lines opening with *DMT_, and any carrying *DMT_Injection:, are dropped, so a lock template
    // passed in extra is the only one the parsed PPD holds.
    if (line.rfind("*DMT_", 0) == 0 || line.find("*DMT_Injection:") != std::string::npos) continue;
    text += line + "\n";
  }
  // The constraint is written both ways, so either feature's choice restricts the other.
  const std::string added =
      "*UIConstraints: *MediaType Transparency *QZCollate False\n"
      "*UIConstraints: *QZCollate False *MediaType Transparency\n" +
      extra;
  // Before the end-of-file line, after which nothing is read.
  const size_t end = text.rfind("*% End of PPD");
  // Without the end line the additions simply go last.
  return end == std::string::npos ? text + added : text.insert(end, added);
}

// The "*DMT_Injection" lines of a template that locks `keyword`.
std::string LockTemplate(const std::string& keyword) {
  const std::string xml =
      "<DMT version=\"1.0\"><Category name=\"UI-Modification\"><Lock><QZVPPD key=\"" + keyword +
      "\" value=\"True\"/></Lock></Category></DMT>";
  // Each byte widens to one char32_t, which keeps the text only because the XML and keywords here
  // are ASCII.
  const std::u32string wide(xml.begin(), xml.end());
  std::string text;
  // fileWriteData encodes the wide text as lines of the *DMT_Injection section; a failure is
  // reported, but the helper still returns.
  EXPECT_TRUE(CFileHdlr::fileWriteData("*DMT_Injection", wide.data(),
                                       wide.size() * sizeof(char32_t), text));
  return "*%QZVSpecialOption *DMT_Injection: False\n" + text;
}

class PaneControllerTest : public ::testing::Test {
 protected:
  // The root and the panel environment both point into the scratch folder; icon files get
  // placeholder contents.
  void SetUp() override {
    root_.emplace(dir_.path().string() + "/root");
    env_.emplace(dir_.path());
    CFileHdlr::SetEchoToStderr(false);
    std::filesystem::create_directories(dir_.path() / "res" / "icons");
    for (const char* icon :
         {"duplex-none", "duplex-long", "duplex-short", "collate-on", "collate-off", "media"}) {
      dir_.Write(std::string("res/icons/") + icon + ".png", "png");
    }
    // Entry 6 has no option and entry 7 names a file never written;
    // MissingIconFilesAndValuesWithoutEntryShowNone uses both.
    dir_.Write("res/icons/lookup.csv",
               "index,keyword,option,path\n"
               "1,Duplex,None,icons/duplex-none.png\n"
               "2,Duplex,DuplexNoTumble,icons/duplex-long.png\n"
               "3,Duplex,DuplexTumble,icons/duplex-short.png\n"
               "4,QZCollate,True,icons/collate-on.png\n"
               "5,QZCollate,False,icons/collate-off.png\n"
               "6,MediaType,icons/media.png\n"
               "7,MediaType,Plain,icons/missing.png\n");
  }
  // Pane, data and PPD go in that order because each was built over a pointer to the next; the
  // shared UI_Panel::Tree is cleared so shortcuts do not carry into the next test.
  void TearDown() override {
    pane_.reset();
    data_.reset();
    ppd_.reset();
    UI_Panel::Tree.Clear();
    CFileHdlr::SetEchoToStderr(true);
    env_.reset();
    root_.reset();
  }

  // The pane over the test PPD with the given shortcut keywords.
  CustomizePaneController& Make(const std::vector<std::string>& shortcuts,
                                const std::string& extra = "") {
    // The old PDEData goes before the PPD it points at is replaced.
    data_.reset();
    const std::filesystem::path file = dir_.Write("pane.ppd", PPDText(extra));
    ClearEndOfPPDLatch();
    ppd_ = std::make_unique<QZVPPD>(file, kParseOrphansAndHidden);
    ClearEndOfPPDLatch();
    data_ = std::make_unique<PDEData>(ppd_.get(), CFSTR("TestQ"), nullptr);
    UI_Panel::Tree.Clear();
    // An entry without a control still enters the tree under the name Gone, so the pane itself
    // must skip it.
    for (const std::string& keyword : shortcuts) {
      PPDXControl* control = Control(keyword.c_str());
      UI_Panel::Tree.AddShortcut(control ? control->CFStringUserName() : CFSTR("Gone"),
                                 keyword.c_str());
    }
    // The pane reads icons from the res folder written in SetUp and draws at once, so tests start
    // from a drawn layout.
    pane_.emplace(data_.get(), (dir_.path() / "res").string());
    pane_->drawControlsInTree();
    return *pane_;
  }
  PPDXControl* Control(const char* keyword) const {
    CNTL_TYPE type;
    return ppd_->GetControls()->Find(keyword, type, true);
  }
  std::string Value(const char* keyword) const {
    return Control(keyword)->CopyCurrentControlValueString().UTF8();
  }
  // For a missing tag the failure is reported and a static empty widget returned, so the caller's
  // field reads stay valid.
  PaneWidget& Widget(int tag) {
    PaneWidget* widget = pane_->WidgetForTag(tag);
    EXPECT_NE(widget, nullptr) << tag;
    static PaneWidget none;
    return widget ? *widget : none;
  }
  std::string Icon(int tag) {
    const std::string& path = Widget(tag).iconPath;
    // Only the file name is compared, so results do not depend on the scratch folder's path.
    return path.empty() ? "" : std::filesystem::path(path).filename().string();
  }

  ScratchDir dir_;
  std::optional<ScopedTavroRoot> root_;
  std::optional<PanelTestEnvironment> env_;
  std::unique_ptr<QZVPPD> ppd_;
  std::unique_ptr<PDEData> data_;
  // Optional, so each Make can construct the pane anew in place.
  std::optional<CustomizePaneController> pane_;
};

}  // namespace

// ------------------------------------------------------------- icon table

TEST(IconTable, LookupLinesBecomeEntriesByTheirFields) {
  // Rules shown by the cases: a leading * on the keyword is dropped, CRLF ends a line and an empty
  // option is allowed. The path must be a png under icons/ with no .. part. A 64-character keyword
  // or option and a 120-character file name are refused.
  struct Case {
    std::string line;
    bool entry;
    std::string keyword = {};
    std::string option = {};
    std::string path = {};
  } cases[] = {
      // Third field naming the icons folder: no option.
      {"x,Duplex,icons/duplex.png\n", true, "Duplex", "", "icons/duplex.png"},
      {"x,Duplex,DuplexTumble,icons/short.png\n", true, "Duplex", "DuplexTumble",
       "icons/short.png"},
      {"x,*Duplex,None,icons/off.png\r\n", true, "Duplex", "None", "icons/off.png"},
      {"x,Duplex,,icons/blank.png\n", true, "Duplex", "", "icons/blank.png"},
      {"x,Duplex,None,icons/duplex.svg\n", false},  // no png
      {"x,Duplex,None\n", false},                   // no path
      {"x,Duplex\n", false},
      {"\n", false},
      {"x,Duplex,None,/etc/icons/x.png\n", false},  // outside the resources
      {"x,Duplex,None,icons/../../x.png\n", false},
      {"x," + std::string(64, 'K') + ",None,icons/a.png\n", false},
      {"x,Duplex," + std::string(64, 'o') + ",icons/a.png\n", false},
      {"x,Duplex,None,icons/" + std::string(120, 'p') + ".png\n", false},
      // The last line of a file without a line end keeps its last letter.
      {"x,Staple,Dual,icons/dual.png", true, "Staple", "Dual", "icons/dual.png"},
  };
  // A fresh table per case, so each line is judged alone.
  for (const Case& c : cases) {
    IconTable table;
    std::istringstream in(c.line);
    table.ParseIconLookupText(in);
    ASSERT_EQ(c.entry ? 1u : 0u, table.Entries().size()) << c.line;
    if (!c.entry) continue;
    EXPECT_EQ(c.keyword, table.Entries()[0].keyword) << c.line;
    EXPECT_EQ(c.option, table.Entries()[0].option) << c.line;
    EXPECT_EQ(c.path, table.Entries()[0].path) << c.line;
  }
}

TEST(IconTable, FirstExactMatchWinsAndLimitsHold) {
  // The duplicate Duplex,None line checks that the first wins; the over-long line is skipped
  // whole, yet parsing goes on to After.
  std::ostringstream text;
  text << "x,Duplex,None,icons/first.png\nx,Duplex,None,icons/second.png\n"
       << "x,Long," << std::string(1100, 'a') << ",icons/long.png\n"  // over 1024 bytes
       << "x,After,icons/after.png\n";
  // Three entries come before the K lines (first, second, After), so with a 999-entry limit K0 to
  // K995 fit: 3 + 996 = 999.
  for (int i = 0; i < 1200; ++i) text << "x,K" << i << ",icons/k.png\n";
  IconTable table;
  std::istringstream in(text.str());
  table.ParseIconLookupText(in);
  EXPECT_EQ(kMaxIconEntries, table.Entries().size());
  EXPECT_EQ("icons/first.png", table.GetIconPath("Duplex", "None"));
  EXPECT_EQ("", table.GetIconPath("Duplex", "none"));  // exact only
  EXPECT_EQ("", table.GetIconPath("Long", std::string(1100, 'a')));
  EXPECT_EQ("icons/after.png", table.GetIconPath("After", ""));
  EXPECT_EQ("icons/k.png", table.GetIconPath("K995", ""));
  EXPECT_EQ("", table.GetIconPath("K996", ""));  // past the 999th entry

  // A failed file read leaves the table empty.
  EXPECT_FALSE(table.ParseIconLookupFile("/nonexistent/resources"));
  EXPECT_TRUE(table.Entries().empty());
}

// ------------------------------------------------------------------ texts

TEST(PaneTexts, CaptionsAndTitlesAreCutWithTheWholeTextAsToolTip) {
  // A caption with its colon fits 27 characters in the iso-latin case and 14 otherwise. A longer
  // one keeps the limit minus 3 characters plus "...", for example 24 + 3 = 27. Only a cut caption
  // gets the whole name with colon as tool tip.
  struct Case {
    std::string name;
    bool isoLatin;
    std::string shown;
    bool cut;
  } cases[] = {
      {std::string(26, 'a'), true, std::string(26, 'a') + ":", false},    // 27 with the colon
      {std::string(27, 'a'), true, std::string(24, 'a') + "...", true},   // 28
      {std::string(13, 'b'), false, std::string(13, 'b') + ":", false},   // 14
      {std::string(14, 'b'), false, std::string(11, 'b') + "...", true},  // 15
      {"", true, ":", false},
      {"\xFF\xFE", true, "\xEF\xBF\xBD\xEF\xBF\xBD:", false},  // undecodable still draws
  };
  for (const Case& c : cases) {
    const CutText text = PaneCaption(c.name, c.isoLatin);
    EXPECT_EQ(c.shown, text.shown) << c.name;
    // The expected tool tip goes through the same UTF-8 decoding as the shown text.
    EXPECT_EQ(c.cut ? CFString::FromUTF8(c.name).UTF8() + ":" : "", text.toolTip) << c.name;
  }
  // Characters, not bytes: 26 two-byte letters stay whole.
  std::string accents;
  // 26 two-byte letters are 52 bytes but only 27 characters with the colon, so nothing is cut.
  for (int i = 0; i < 26; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(accents + ":", PaneCaption(accents, true).shown);

  // A check box title has no colon and a 21-character limit, and a cut one keeps all 21 characters
  // before the "...", unlike a caption.
  EXPECT_EQ(std::string(21, 'c'), CheckBoxTitle(std::string(21, 'c')).shown);
  const CutText longTitle = CheckBoxTitle(std::string(22, 'c'));
  EXPECT_EQ(std::string(21, 'c') + "...", longTitle.shown);
  EXPECT_EQ(std::string(22, 'c'), longTitle.toolTip);
}

// ---------------------------------------------------------------- drawing

TEST_F(PaneControllerTest, ShortcutsDrawInTwoColumnsSkippingEntriesWithoutControl) {
  CustomizePaneController& pane =
      Make({"*Duplex", "*NoSuchFeature", "*QZCollate", "*Notes1", "*Resume"});
  const PaneLayout& layout = pane.Layout();
  // count keeps all five entries while only four widgets draw; tags keep each entry's position, so
  // tag 1 is missing.
  EXPECT_EQ(5, layout.count);
  // Height is 150 per started group of four: five entries make two groups, so 300.
  EXPECT_EQ(300, layout.documentHeight);  // two started groups of four
  EXPECT_TRUE(layout.scroller);
  ASSERT_EQ(4u, layout.widgets.size());

  // Columns alternate by drawn widget, not by tag: tags 0 and 3 at x 10, tags 2 and 4 at x 260.
  struct Expect {
    int tag;
    PaneWidgetKind kind;
    int column;
    int x;
    const char* label;
  } expected[] = {
      {0, PaneWidgetKind::kPopup, 0, 10, "Two-Sided:"},
      {2, PaneWidgetKind::kCheckBox, 1, 260, "Collate"},
      {3, PaneWidgetKind::kTextField, 0, 10, "Account Number:"},
      {4, PaneWidgetKind::kSecureField, 1, 260, "Secure Print PIN:"},
  };
  for (size_t i = 0; i < 4; ++i) {
    const PaneWidget& w = layout.widgets[i];
    EXPECT_EQ(expected[i].tag, w.tag);
    EXPECT_EQ(expected[i].kind, w.kind) << w.keyword;
    EXPECT_EQ(expected[i].column, w.column) << w.keyword;
    EXPECT_EQ(expected[i].x, w.x) << w.keyword;
    EXPECT_EQ(expected[i].label, w.kind == PaneWidgetKind::kCheckBox ? w.title : w.caption);
  }
  const PaneWidget& duplex = layout.widgets[0];
  ASSERT_EQ(3u, duplex.items.size());
  EXPECT_EQ("Long Edge", duplex.items[1].title);
  // Duplex starts at item 0, so its icon is the None entry; collate starts checked, with the True
  // icon.
  EXPECT_EQ(0, duplex.selected);
  EXPECT_EQ("duplex-none.png", Icon(0));
  EXPECT_TRUE(layout.widgets[1].checked);
  EXPECT_EQ("collate-on.png", Icon(2));

  // Four or fewer entries: one group, no scroller; none at all: still 150.
  EXPECT_EQ(150, Make({"*Duplex", "*QZCollate", "*Notes1", "*Resume"}).Layout().documentHeight);
  EXPECT_FALSE(pane_->Layout().scroller);
  EXPECT_EQ(150, Make({}).Layout().documentHeight);
  EXPECT_TRUE(pane_->Layout().widgets.empty());
}

TEST_F(PaneControllerTest, MissingIconFilesAndValuesWithoutEntryShowNone) {
  Make({"*MediaType"});
  // "Plain" has an entry whose file is missing: no icon, not a broken one.
  EXPECT_EQ("", Icon(0));
  // The entry without option matches only an empty value.
  EXPECT_EQ("", pane_->Icons().GetIconPath("MediaType", "Transparency"));
  EXPECT_EQ("icons/media.png", pane_->Icons().GetIconPath("MediaType", ""));
}

TEST_F(PaneControllerTest, AllDisplayableControlsDrawForTheCustomizeList) {
  Make({"*Duplex"});
  // initialCustomizePane draws every displayable control, not just the shortcuts, and leaves the
  // pane out of shortcut mode.
  const PaneLayout& all = pane_->initialCustomizePane();
  EXPECT_FALSE(pane_->DrawsShortcuts());
  std::vector<std::string> keywords;
  for (const PaneWidget& w : all.widgets) keywords.push_back(w.keyword);
  for (const char* keyword : {"*Duplex", "*MediaType", "*QZCollate", "*Notes1", "*Resume"}) {
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), keyword), keywords.end()) << keyword;
  }
}

// ---------------------------------------------------------------- actions

TEST_F(PaneControllerTest, ChoicesWriteTheModelRefreshIconsAndEmptyThePreset) {
  // The extra text adds a PresetName job note, which each user choice is expected to empty.
  Make({"*Duplex", "*QZCollate"},
       "*%QZVFlags *PresetName: \"\"\n*%QZVGroup *PresetName FPQZNotes:\n"
       "*%QZVJobNote *PresetName/Preset: 32|Alpha\n");
  auto* preset = static_cast<PPDXJobNote*>(Control("*PresetName"));
  // Notes are set before each action so that their emptying can be seen.
  preset->SetCurrentControlWithCFString(CFSTR("Office"));

  // Item 2 maps to DuplexTumble, and the icon follows the new value.
  ASSERT_TRUE(pane_->SelectPopupItem(0, 2));
  EXPECT_EQ("DuplexTumble", Value("*Duplex"));
  EXPECT_EQ("duplex-short.png", Icon(0));
  EXPECT_EQ("", preset->CopyNotes().UTF8());

  preset->SetCurrentControlWithCFString(CFSTR("Office"));
  // With two shortcuts, the check box has tag 1.
  ASSERT_TRUE(pane_->SetCheckBox(1, false));
  EXPECT_EQ("False", Value("*QZCollate"));
  EXPECT_EQ("collate-off.png", Icon(1));
  EXPECT_EQ("", preset->CopyNotes().UTF8());

  // Refused: no such item or widget, or the wrong kind.
  EXPECT_FALSE(pane_->SelectPopupItem(0, 3));
  EXPECT_FALSE(pane_->SelectPopupItem(0, -1));
  EXPECT_FALSE(pane_->SelectPopupItem(7, 0));
  EXPECT_FALSE(pane_->SetCheckBox(0, true));
  EXPECT_EQ("DuplexTumble", Value("*Duplex"));
}

TEST_F(PaneControllerTest, ConstraintsDisableItemsAndTheOppositeOfACheckBox) {
  Make({"*Duplex", "*MediaType", "*QZCollate"});
  // Plain paper: everything free.
  for (const PaneMenuItem& item : Widget(0).items) EXPECT_TRUE(item.enabled) << item.keyword;
  EXPECT_TRUE(Widget(2).enabled);

  // Choosing media item 2 reruns the constraint checks over every drawn widget.
  ASSERT_TRUE(pane_->SelectPopupItem(1, 2));  // Transparency
  // Two-sided printing either way is forbidden; the current "Off" stays.
  EXPECT_TRUE(Widget(0).items[0].enabled);
  EXPECT_FALSE(Widget(0).items[1].enabled);
  EXPECT_FALSE(Widget(0).items[2].enabled);
  EXPECT_FALSE(pane_->SelectPopupItem(0, 2));  // a disabled item cannot be chosen
  EXPECT_EQ("None", Value("*Duplex"));
  // Collate is on and "off" is forbidden: the box and its icon go off.
  EXPECT_FALSE(Widget(2).enabled);
  EXPECT_FALSE(Widget(2).iconEnabled);
  EXPECT_FALSE(pane_->SetCheckBox(2, false));
  EXPECT_EQ("True", Value("*QZCollate"));

  // Going back to item 0 re-enables the duplex items and the check box.
  ASSERT_TRUE(pane_->SelectPopupItem(1, 0));  // back to plain paper
  EXPECT_TRUE(Widget(0).items[2].enabled);
  EXPECT_TRUE(Widget(2).enabled);
  EXPECT_TRUE(Widget(2).iconEnabled);
}

TEST_F(PaneControllerTest, TemplateLocksDisableTheLockedWidgetsOnly) {
  struct Case {
    const char* locked;
    int tag;
  } cases[] = {{"Duplex", 0}, {"QZCollate", 1}, {"Notes1", 2}};
  // Each case rebuilds the pane, so only one keyword is locked at a time.
  for (const Case& c : cases) {
    Make({"*Duplex", "*QZCollate", "*Notes1"}, LockTemplate(c.locked));
    for (const PaneWidget& w : pane_->Layout().widgets) {
      EXPECT_EQ(w.tag != c.tag, w.enabled) << c.locked << " " << w.keyword;
    }
    // The call runs in every case; only a success on the locked widget fails the check.
    EXPECT_FALSE(pane_->SelectPopupItem(0, 1) && c.tag == 0) << c.locked;
    EXPECT_FALSE(pane_->SetCheckBox(1, false) && c.tag == 1) << c.locked;
    const std::string before = Value("*Notes1");
    // TextDidChange returns the kept text: the old value when the note is locked, otherwise what
    // was typed.
    EXPECT_EQ(c.tag == 2 ? before : "12", pane_->TextDidChange(2, "12")) << c.locked;
    EXPECT_EQ(c.tag == 2 ? before : "12", Value("*Notes1")) << c.locked;
  }
  Make({"*Duplex"}, LockTemplate("Duplex"));
  // Locking Duplex disables every item but the current one, item 0, and the value stays None.
  for (size_t i = 1; i < Widget(0).items.size(); ++i) EXPECT_FALSE(Widget(0).items[i].enabled);
  EXPECT_EQ("None", Value("*Duplex"));
}

// ------------------------------------------------------------ job notes

TEST_F(PaneControllerTest, TypingFollowsTheNoteRules) {
  // Notes1 takes digits only, up to 16 characters; Notes2 takes letters, digits, blanks and
  // hyphens, but no line breaks or other punctuation.
  Make({"*Notes1", "*Notes2"});
  struct Step {
    int tag;
    const char* typed;
    const char* kept;
  } steps[] = {
      {0, "1", "1"},
      {0, "12", "12"},
      {0, "12a", "12"},                 // a letter in a Numeric note goes
      {0, "1x2y3", "123"},              // every refused character of a paste goes
      {0, "12345678901234567", "123"},  // over 16 characters: the last accepted text stays
      {0, "1234567890123456", "1234567890123456"},
      {0, "1\xE4\xB8\x80", "1"},  // a numeric note holds digits whatever the script
      {1, "Room\n4", "Room4"},    // a line break would leave the note's comment line
      {1, "Room 4", "Room 4"},
      {1, "Room 4!", "Room 4"},
      {1, "Room 4-5", "Room 4-5"},
      {1, "", ""},
  };
  for (const Step& s : steps) {
    // The returned text, JobNoteString and the model value must agree after each step; a refused
    // step keeps the previous step's text, as the 17-character paste falls back to 123.
    EXPECT_EQ(s.kept, pane_->TextDidChange(s.tag, s.typed)) << s.typed;
    EXPECT_EQ(s.kept, pane_->JobNoteString()) << s.typed;
    EXPECT_EQ(s.kept, Value(s.tag == 0 ? "*Notes1" : "*Notes2")) << s.typed;
  }
}

TEST_F(PaneControllerTest, NumericTextAndKeysByFlags) {
  // The extra Range note is numeric with MultiComma and Hyphen flags, allowing commas and hyphens
  // among digits.
  Make({},
       "*%QZVFlags *Range: \"\"\n*%QZVGroup *Range FPQZNotes:\n"
       "*%QZVJobNote *Range/Range: 20|Numeric|MultiComma|Hyphen\n");
  auto* numeric = static_cast<PPDXJobNote*>(Control("*Notes1"));
  auto* range = static_cast<PPDXJobNote*>(Control("*Range"));
  struct Case {
    PPDXJobNote* note;
    const char* text;
    long invalidAt;
  } cases[] = {
      {numeric, "123", -1}, {numeric, "1,2", 1}, {numeric, "a1b2", 2},
      {range, "1-3,5", -1}, {range, "1-3;5", 3}, {range, "", -1},
  };
  for (const Case& c : cases) {
    // isNumericText gives the index of a refused character, or -1 when all pass: "1,2" fails at
    // the comma, index 1, and "1-3;5" at the semicolon, index 3.
    EXPECT_EQ(c.invalidAt, CustomizePaneController::isNumericText(*c.note, c.text)) << c.text;
  }
  // IsValidKey judges one typed character by the same flags, so a comma passes only for the
  // MultiComma note.
  EXPECT_TRUE(CustomizePaneController::IsValidKey(*numeric, U'7'));
  EXPECT_FALSE(CustomizePaneController::IsValidKey(*numeric, U','));
  EXPECT_TRUE(CustomizePaneController::IsValidKey(*range, U','));
}
