// The dialog in which the user chooses and orders the Quick Access features:
// the available features by group on one side, the chosen list on the other,
// and the seven buttons. Toolkit-free; a screen only shows these arrays and
// forwards the user's picks and button presses.
#pragma once

#include <map>
#include <string>
#include <vector>

class PDEData;
class UI_Panel;

struct QuickAccessFeature {
  std::string keyword;
  std::string name;  // the user name shown
  bool operator==(const QuickAccessFeature&) const = default;
};

struct QuickAccessGroup {
  std::string name;
  std::vector<QuickAccessFeature> features;
};

// What the dialog starts from.
struct QuickAccessChoices {
  std::vector<QuickAccessGroup> groups;         // tree order
  std::vector<std::string> hiddenKeys;          // hidden by the administrator's template
  std::vector<QuickAccessFeature> current;      // the pane's entries now
  std::vector<QuickAccessFeature> ppdDefaults;  // the PPD's shortcuts the pane accepts
};

struct QuickAccessButtons {
  bool add = false;
  bool remove = false;
  bool moveUp = false;
  bool moveDown = false;
};

// The chosen list (the table's side).
class TableViewControllerDB {
 public:
  std::vector<std::string> AddedItems;  // user names, shown
  std::vector<std::string> keys;        // keywords, parallel to AddedItems
  std::vector<size_t> selectedRows;     // ascending, in range
};

class CustomizeQuickAccessDialogController {
 public:
  explicit CustomizeQuickAccessDialogController(QuickAccessChoices choices);

  // The available side.
  std::map<std::string, std::vector<QuickAccessFeature>> availableShortcutsDict;
  std::vector<std::string> orderOfKeys;  // group names in tree order
  size_t numberOfAvailableShortcuts = 0;
  std::map<std::string, std::string> QZVKeywordsinPPD;  // keyword -> user name
  std::vector<std::string> SelectedItems;               // picked keywords

  const TableViewControllerDB& Chosen() const { return table_; }
  QuickAccessButtons Buttons() const;

  // The user's selections (unknown keywords and rows out of range are dropped).
  void Pick(std::vector<std::string> keywords);
  void SelectRows(std::vector<size_t> rows);

  void Add();
  void Remove();
  void MoveUp();
  void MoveDown();
  void Defaults();
  // The entries the pane shows from now on: the chosen list in table order,
  // or the PPD's defaults when the list is empty.
  std::vector<QuickAccessFeature> Ok() const;
  // Back to the list the dialog opened with.
  void Cancel();

 private:
  void Deselect();
  QuickAccessChoices choices_;
  TableViewControllerDB table_;
  std::vector<std::string> selectedShortcutsOnCancel;
  std::vector<std::string> selectedKeysOnCancel;
};

// The panel's side: what the dialog starts from, and storing its answer
// (the queue's shortcut list, then the pane redrawn).
QuickAccessChoices QuickAccessChoicesFromPanel(PDEData& data);
bool ApplyQuickAccessChoice(PDEData& data, UI_Panel* panel,
                            const std::vector<QuickAccessFeature>& entries);
