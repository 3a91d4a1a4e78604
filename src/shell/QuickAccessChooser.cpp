/*
 * Runs the Quick Access customisation without a toolkit. QuickAccessChoicesFromPanel collects the
 * starting point from the PPD, the administrator's hidden keys and the tree. The controller turns
 * that into a grouped available side and a chosen table; the user's picks and button presses edit
 * the table, and Ok or Cancel settle it. ApplyQuickAccessChoice then rebuilds the tree's shortcuts
 * from the answer, stores them and redraws the pane. The table's name and keyword lists always
 * change together, index for index.
 */
#include "shell/QuickAccessChooser.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "PPDX/PPDObjects/Controls/PPDXBooleanControl.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/PPDXGroup.h"
#include "PPDX/PPDObjects/PPDXGroups.h"
#include "PPDX/PPDObjects/PPDXShortcuts.h"
#include "PPDX/QZVPPD.h"
#include "panel/PDEData.h"
#include "panel/PPDTree.h"
#include "panel/PanelKeywords.h"
#include "panel/UI_Panel.h"

namespace {

// The pane draws pop-ups, check boxes and job notes only.
bool PaneShows(PPDXControl* control) {
  return control && control->Keyword() && IsValidBasicPanelControl(control) &&
         (dynamic_cast<PPDXPopupControl*>(control) || dynamic_cast<PPDXBooleanControl*>(control) ||
          dynamic_cast<PPDXJobNote*>(control));
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

CustomizeQuickAccessDialogController::CustomizeQuickAccessDialogController(
    QuickAccessChoices choices)
    : choices_(std::move(choices)) {
  // What the administrator's template hides is neither offered nor a default.
  std::erase_if(choices_.ppdDefaults, [this](const QuickAccessFeature& feature) {
    return Contains(choices_.hiddenKeys, feature.keyword);
  });
  for (const QuickAccessGroup& group : choices_.groups) {
    std::vector<QuickAccessFeature> shown;
    for (const QuickAccessFeature& feature : group.features) {
      // Every keyword enters the name map, hidden or not; when a keyword repeats across groups,
      // emplace keeps its first name.
      QZVKeywordsinPPD.emplace(feature.keyword, feature.name);
      if (!Contains(choices_.hiddenKeys, feature.keyword)) shown.push_back(feature);
    }
    // A group can appear twice in a tree; its features are listed once.
    if (shown.empty() || availableShortcutsDict.count(group.name)) continue;
    // Only listed groups are counted: groups A (2 shown), B (none shown) and A again give a total
    // of 2.
    numberOfAvailableShortcuts += shown.size();
    orderOfKeys.push_back(group.name);
    availableShortcutsDict.emplace(group.name, std::move(shown));
  }
  for (const QuickAccessFeature& entry : choices_.current) {
    table_.AddedItems.push_back(entry.name);
    table_.keys.push_back(entry.keyword);
  }
  // The snapshot is taken after the current entries are loaded, so Cancel returns to the opening
  // list, not to an empty one.
  selectedShortcutsOnCancel = table_.AddedItems;
  selectedKeysOnCancel = table_.keys;
}

QuickAccessButtons CustomizeQuickAccessDialogController::Buttons() const {
  QuickAccessButtons buttons;
  buttons.add = !SelectedItems.empty();
  buttons.remove = !table_.selectedRows.empty();
  // Moving needs exactly one selected row. With three keys and row 2 selected, moveUp is true and
  // moveDown is false, since 3 < 3 fails.
  if (table_.selectedRows.size() == 1) {
    const size_t row = table_.selectedRows.front();
    buttons.moveUp = row > 0;
    buttons.moveDown = row + 1 < table_.keys.size();
  }
  return buttons;
}

void CustomizeQuickAccessDialogController::Pick(std::vector<std::string> keywords) {
  SelectedItems.clear();
  for (std::string& keyword : keywords)
    if (QZVKeywordsinPPD.count(keyword) && !Contains(SelectedItems, keyword))
      SelectedItems.push_back(std::move(keyword));
}

void CustomizeQuickAccessDialogController::SelectRows(std::vector<size_t> rows) {
  // The set drops duplicates and sorts, which gives the ascending order Remove and MoveUp rely on:
  // {4, 1, 1, 9} with 5 keys becomes {1, 4}.
  std::set<size_t> valid;
  for (size_t row : rows)
    if (row < table_.keys.size()) valid.insert(row);
  table_.selectedRows.assign(valid.begin(), valid.end());
}

void CustomizeQuickAccessDialogController::Deselect() {
  table_.selectedRows.clear();
}

void CustomizeQuickAccessDialogController::Add() {
  for (const std::string& keyword : SelectedItems) {
    const std::string& name = QZVKeywordsinPPD.at(keyword);
    // A feature is skipped when its name or its keyword is already listed, so two features that
    // share a user name cannot both be added. The at() above needs keywords that came through
    // Pick, which admits only mapped ones.
    if (Contains(table_.AddedItems, name) || Contains(table_.keys, keyword)) continue;
    table_.AddedItems.push_back(name);
    table_.keys.push_back(keyword);
  }
  SelectedItems.clear();
  Deselect();
}

void CustomizeQuickAccessDialogController::Remove() {
  // From the last selected row back, so that earlier rows keep their place.
  for (auto row = table_.selectedRows.rbegin(); row != table_.selectedRows.rend(); ++row) {
    // Rows {1, 3} of five entries erase index 3 first, then index 1, leaving the former entries 0,
    // 2 and 4.
    table_.AddedItems.erase(table_.AddedItems.begin() + static_cast<std::ptrdiff_t>(*row));
    table_.keys.erase(table_.keys.begin() + static_cast<std::ptrdiff_t>(*row));
  }
  Deselect();
}

void CustomizeQuickAccessDialogController::MoveUp() {
  // The button rule guarantees one selected row above zero, so row - 1 cannot wrap.
  if (!Buttons().moveUp) return;
  size_t& row = table_.selectedRows.front();
  std::swap(table_.AddedItems[row], table_.AddedItems[row - 1]);
  std::swap(table_.keys[row], table_.keys[row - 1]);
  --row;  // the moved entry stays selected
}

void CustomizeQuickAccessDialogController::MoveDown() {
  if (!Buttons().moveDown) return;
  size_t& row = table_.selectedRows.front();
  std::swap(table_.AddedItems[row], table_.AddedItems[row + 1]);
  std::swap(table_.keys[row], table_.keys[row + 1]);
  ++row;
}

void CustomizeQuickAccessDialogController::Defaults() {
  table_.AddedItems.clear();
  table_.keys.clear();
  // These are the defaults less the hidden keys the constructor removed. The cancel snapshot is
  // untouched, so Cancel still undoes this.
  for (const QuickAccessFeature& entry : choices_.ppdDefaults) {
    table_.AddedItems.push_back(entry.name);
    table_.keys.push_back(entry.keyword);
  }
  Deselect();
}

std::vector<QuickAccessFeature> CustomizeQuickAccessDialogController::Ok() const {
  if (table_.keys.empty()) return choices_.ppdDefaults;
  std::vector<QuickAccessFeature> entries;
  for (size_t i = 0; i < table_.keys.size(); ++i)
    entries.push_back({table_.keys[i], table_.AddedItems[i]});
  return entries;
}

void CustomizeQuickAccessDialogController::Cancel() {
  table_.AddedItems = selectedShortcutsOnCancel;
  table_.keys = selectedKeysOnCancel;
  SelectedItems.clear();
  Deselect();
}

// ------------------------------------------------------------ the panel's side

QuickAccessChoices QuickAccessChoicesFromPanel(PDEData& data) {
  QuickAccessChoices choices;
  QZVPPD* ppd = data.ppd;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (!controls) return choices;

  std::vector<CFString> hidden;
  data.fetchHiddenKeysFromDMTXML(hidden);
  for (const CFString& key : hidden) choices.hiddenKeys.push_back(key.UTF8());

  // The PPD's own shortcuts become the defaults, filtered so that a default the pane cannot draw
  // is never offered.
  if (PPDXShortcuts* shortcuts = ppd->GetShortcuts()) {
    for (PPDXControl* control = shortcuts->First(); control; control = shortcuts->Next()) {
      if (!PaneShows(control)) continue;
      choices.ppdDefaults.push_back({control->Keyword(), control->CFStringUserName().UTF8()});
    }
  }

  // Each control under the group it belongs to, for the groups the tree shows.
  std::vector<PPDXControl*> all;
  CNTL_TYPE type;
  // The controls are gathered once and scanned per group. A control goes under the group whose
  // keyword equals its parent's keyword; a control without a parent goes under none.
  for (PPDXControl* control = controls->First(type); control; control = controls->Next(type))
    if (PaneShows(control)) all.push_back(control);
  const PPDTree& tree = UI_Panel::Tree;
  // The loop is bounded by both the count and kMaxTreeGroups, and empty slots are skipped. A group
  // with no drawable control is still passed on, and the constructor drops it.
  for (int g = 0; g < tree.groupCount && g < kMaxTreeGroups; ++g) {
    const TreeGroupEntry* entry = tree.groups[static_cast<size_t>(g)].get();
    if (!entry) continue;
    QuickAccessGroup group{entry->name.UTF8(), {}};
    for (PPDXControl* control : all) {
      const char* parent = control->GetParent() ? control->GetParent()->Keyword() : nullptr;
      if (parent && std::strcmp(parent, entry->keyword) == 0)
        group.features.push_back({control->Keyword(), control->CFStringUserName().UTF8()});
    }
    choices.groups.push_back(std::move(group));
  }

  for (int i = 0; i < tree.shortcutCount && i < kMaxShortcuts; ++i) {
    const ShortcutEntry* entry = tree.shortcuts[static_cast<size_t>(i)].get();
    if (entry) choices.current.push_back({entry->keyword, entry->name.UTF8()});
  }
  return choices;
}

bool ApplyQuickAccessChoice(PDEData& data, UI_Panel* panel,
                            const std::vector<QuickAccessFeature>& entries) {
  PPDTree& tree = UI_Panel::Tree;
  // The shortcut list is rebuilt in the dialog's order, and the first AddShortcut that fails ends
  // the loop, keeping the entries before it. The result says whether the data stored the list; the
  // pane is redrawn either way.
  tree.ClearShortcuts();
  for (const QuickAccessFeature& entry : entries)
    if (!tree.AddShortcut(CFString::FromUTF8(entry.name), entry.keyword.c_str())) break;
  const bool stored = data.SetPPDShortcuts(tree);
  if (panel) panel->DrawUserPane();
  return stored;
}
