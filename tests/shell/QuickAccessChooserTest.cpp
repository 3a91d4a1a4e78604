// The Quick Access chooser's arrays and buttons, without a screen.
#include "shell/QuickAccessChooser.h"

#include <gtest/gtest.h>

namespace {

// Five features over three keywords spaces: the first three form the current list, kTray is only
// available, and kSecret's keyword is listed in hiddenKeys below.
const QuickAccessFeature kDuplex{"*Duplex", "Two-Sided"};
const QuickAccessFeature kStaple{"*QZStaple", "Staple"};
const QuickAccessFeature kPunch{"*QZPunch", "Punch"};
const QuickAccessFeature kTray{"*InputSlot", "Paper Source"};
const QuickAccessFeature kSecret{"*QZSecret", "Secret"};

// Builds fresh choices on each call, so every dialog starts from the same groups. Only the current
// list varies; it defaults to Duplex, Staple, Punch in that order.
QuickAccessChoices Choices(std::vector<QuickAccessFeature> current = {kDuplex, kStaple, kPunch}) {
  QuickAccessChoices c;
  c.groups = {
      {"Finishing", {kDuplex, kStaple, kPunch}}, {"Paper", {kTray}}, {"Hidden only", {kSecret}}};
  c.hiddenKeys = {"*QZSecret"};
  c.current = std::move(current);
  // The template hides one of the PPD's own shortcuts: never a default.
  c.ppdDefaults = {kTray, kSecret, kDuplex};
  return c;
}

// Reads the chosen keywords in list order, which is the order the tests compare.
std::vector<std::string> Keys(const CustomizeQuickAccessDialogController& dialog) {
  return dialog.Chosen().keys;
}

TEST(QuickAccessChooserTest, AvailableFeaturesAreGroupedWithoutHiddenKeysOrEmptyGroups) {
  // The "Hidden only" group holds just the hidden kSecret, so it is dropped whole and only two
  // group names remain.
  CustomizeQuickAccessDialogController dialog(Choices());
  EXPECT_EQ((std::vector<std::string>{"Finishing", "Paper"}), dialog.orderOfKeys);
  // Four is the three Finishing features plus the one Paper feature; kSecret is not counted.
  EXPECT_EQ(4u, dialog.numberOfAvailableShortcuts);
  EXPECT_EQ((std::vector<QuickAccessFeature>{kTray}), dialog.availableShortcutsDict.at("Paper"));
  // The keyword table still knows every feature.
  EXPECT_EQ("Secret", dialog.QZVKeywordsinPPD.at("*QZSecret"));
  // AddedItems holds the display names of the current list, in the same order as its keywords.
  EXPECT_EQ((std::vector<std::string>{"Two-Sided", "Staple", "Punch"}), dialog.Chosen().AddedItems);
}

TEST(QuickAccessChooserTest, AddAppendsOnlyWhatIsNotChosenYet) {
  struct Case {
    const char* name;
    std::vector<QuickAccessFeature> current;
    std::vector<std::string> picks;
    std::vector<std::string> keys;
  };
  // Each case starts a dialog from its own current list and then adds its picks. Duplicates and
  // already-chosen keywords are skipped, and a keyword found in no group adds nothing.
  const Case cases[] = {
      {"already chosen", {kDuplex}, {"*Duplex"}, {"*Duplex"}},
      {"new, in pick order",
       {kDuplex},
       {"*QZPunch", "*InputSlot"},
       {"*Duplex", "*QZPunch", "*InputSlot"}},
      {"mixed, picked twice",
       {kDuplex},
       {"*InputSlot", "*Duplex", "*InputSlot"},
       {"*Duplex", "*InputSlot"}},
      {"unknown keyword", {}, {"*Nothing"}, {}},
      {"nothing picked", {kStaple}, {}, {"*QZStaple"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomizeQuickAccessDialogController dialog(Choices(c.current));
    dialog.Pick(c.picks);
    // A row is selected before Add so the checks below can show that Add clears the row selection
    // too, not only the picks.
    dialog.SelectRows({0});
    dialog.Add();
    EXPECT_EQ(c.keys, Keys(dialog));
    // Keywords and display names must stay the same length after every Add.
    EXPECT_EQ(dialog.Chosen().keys.size(), dialog.Chosen().AddedItems.size());
    // Picks and row selection are gone, and with them Add and the moves.
    EXPECT_TRUE(dialog.SelectedItems.empty());
    EXPECT_FALSE(dialog.Buttons().add);
    EXPECT_FALSE(dialog.Buttons().moveDown);
  }
}

TEST(QuickAccessChooserTest, ButtonStatesFollowTheSelection) {
  struct Case {
    std::vector<size_t> rows;
    bool remove, moveUp, moveDown;
  };
  // Rows index the three-item default list. Row 0 cannot move up and row 2 cannot move down. Two
  // rows allow Remove but no move, and row 7 is past the end, so it enables nothing.
  const Case cases[] = {
      {{}, false, false, false},    {{0}, true, false, true},
      {{1}, true, true, true},      {{2}, true, true, false},
      {{0, 2}, true, false, false}, {{7}, false, false, false},  // out of range
  };
  for (const Case& c : cases) {
    CustomizeQuickAccessDialogController dialog(Choices());
    dialog.SelectRows(c.rows);
    const QuickAccessButtons b = dialog.Buttons();
    EXPECT_EQ(c.remove, b.remove) << ::testing::PrintToString(c.rows);
    EXPECT_EQ(c.moveUp, b.moveUp) << ::testing::PrintToString(c.rows);
    EXPECT_EQ(c.moveDown, b.moveDown) << ::testing::PrintToString(c.rows);
  }
  CustomizeQuickAccessDialogController dialog(Choices());
  // Add depends only on picks, and a new dialog has none.
  EXPECT_FALSE(dialog.Buttons().add);
  dialog.Pick({"*InputSlot"});
  EXPECT_TRUE(dialog.Buttons().add);
}

TEST(QuickAccessChooserTest, RemoveAndMovesKeepBothArraysInStep) {
  struct Case {
    const char* name;
    std::vector<size_t> rows;
    // A pointer to a member function, so one loop can drive Remove, MoveUp and MoveDown alike.
    void (CustomizeQuickAccessDialogController::*action)();
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"remove two", {0, 2}, &CustomizeQuickAccessDialogController::Remove, {"Staple"}},
      {"remove all", {0, 1, 2}, &CustomizeQuickAccessDialogController::Remove, {}},
      {"up from the middle",
       {1},
       &CustomizeQuickAccessDialogController::MoveUp,
       {"Staple", "Two-Sided", "Punch"}},
      {"up from the top does nothing",
       {0},
       &CustomizeQuickAccessDialogController::MoveUp,
       {"Two-Sided", "Staple", "Punch"}},
      {"down from the middle",
       {1},
       &CustomizeQuickAccessDialogController::MoveDown,
       {"Two-Sided", "Punch", "Staple"}},
      {"down from the bottom does nothing",
       {2},
       &CustomizeQuickAccessDialogController::MoveDown,
       {"Two-Sided", "Staple", "Punch"}},
      {"moves need exactly one row",
       {0, 1},
       &CustomizeQuickAccessDialogController::MoveDown,
       {"Two-Sided", "Staple", "Punch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomizeQuickAccessDialogController dialog(Choices());
    dialog.SelectRows(c.rows);
    (dialog.*c.action)();
    EXPECT_EQ(c.names, dialog.Chosen().AddedItems);
    // Looking each chosen key up in the keyword table must give the name at the same index, which
    // proves both arrays were reordered together.
    for (size_t i = 0; i < c.names.size(); ++i)
      EXPECT_EQ(c.names[i], dialog.QZVKeywordsinPPD.at(dialog.Chosen().keys[i]));
  }
  // A moved row stays selected, so that repeated moves carry it on.
  CustomizeQuickAccessDialogController dialog(Choices());
  dialog.SelectRows({0});
  // Duplex goes from row 0 to row 1, then to row 2. The second move works only because the
  // selection followed it to row 1.
  dialog.MoveDown();
  dialog.MoveDown();
  EXPECT_EQ((std::vector<std::string>{"*QZStaple", "*QZPunch", "*Duplex"}), Keys(dialog));
  // The selection now sits on the last row, so a further move down is off.
  EXPECT_FALSE(dialog.Buttons().moveDown);
}

TEST(QuickAccessChooserTest, DefaultsOkAndCancel) {
  CustomizeQuickAccessDialogController dialog(Choices());
  dialog.Defaults();
  // The PPD defaults are Tray, Secret and Duplex; Secret is hidden, which leaves the two keys
  // shown.
  EXPECT_EQ((std::vector<std::string>{"*InputSlot", "*Duplex"}), Keys(dialog));
  EXPECT_EQ((std::vector<QuickAccessFeature>{kTray, kDuplex}), dialog.Ok());

  // Cancel puts back the list the dialog opened with, undoing Defaults.
  dialog.Cancel();
  EXPECT_EQ((std::vector<std::string>{"*Duplex", "*QZStaple", "*QZPunch"}), Keys(dialog));

  // An emptied list falls back to the PPD's shortcuts rather than an empty pane.
  dialog.SelectRows({0, 1, 2});
  dialog.Remove();
  EXPECT_TRUE(Keys(dialog).empty());
  // Ok on an empty list returns the same filtered PPD defaults as Defaults does.
  EXPECT_EQ((std::vector<QuickAccessFeature>{kTray, kDuplex}), dialog.Ok());

  // Clearing the rows keeps the earlier selection from carrying into the Add below.
  dialog.SelectRows({});
  dialog.Pick({"*QZPunch"});
  dialog.Add();
  // Once the list is non-empty again, Ok returns exactly what was chosen, with no fallback.
  EXPECT_EQ((std::vector<QuickAccessFeature>{kPunch}), dialog.Ok());
}

}  // namespace
