// The Quick Access pane's logic, free of any toolkit: the icon table, the
// widgets the pane draws (as descriptions a toolkit's view turns into
// widgets), the user's actions on them, the constraint checks that enable
// and disable menu items, check boxes and icons, and the typing rules of
// job-note fields. Every change goes into the feature model at once.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

class PDEData;
class PPDXControl;
class PPDXJobNote;
class QZVPPD;

// Icon table limits: the entries consulted, the bytes of one line of the
// lookup file, and each field's characters.
constexpr size_t kMaxIconEntries = 999;
constexpr size_t kIconLookupLineBytes = 1024;
constexpr size_t kIconKeywordChars = 63;
constexpr size_t kIconOptionChars = 63;
constexpr size_t kIconPathChars = 127;
// The tag of an entry's icon is the entry's tag plus this.
constexpr int kIconTagOffset = 2000;

struct IconLookupEntry {
  std::string keyword;  // without the leading '*'
  std::string option;   // may be empty
  std::string path;     // relative to the resources folder
};

class IconTable {
 public:
  // Reads "icons/lookup.csv" of the resources folder; false (an empty table)
  // when there is none.
  bool ParseIconLookupFile(const std::string& resourcesFolder);
  // The same rules over any text: each line "x,KEYWORD,OPTION,PATH" or
  // "x,KEYWORD,PATH" (PATH containing "icons"); only PATHs naming a png.
  void ParseIconLookupText(std::istream& in);
  // The path of the first entry matching both exactly, or the empty text.
  std::string GetIconPath(std::string_view keyword, std::string_view option) const;
  const std::vector<IconLookupEntry>& Entries() const { return entries_; }

 private:
  std::vector<IconLookupEntry> entries_;
};

enum class PaneWidgetKind { kPopup, kCheckBox, kTextField, kSecureField };

struct PaneMenuItem {
  std::string title;    // the item's user name
  std::string keyword;  // the option keyword
  bool enabled = true;
};

// One drawn entry: what a view shows for it.
struct PaneWidget {
  int tag = 0;          // the entry's position in its list
  std::string keyword;  // as the list has it (with '*')
  PaneWidgetKind kind = PaneWidgetKind::kPopup;
  int column = 0;              // 0 or 1
  int row = 0;                 // drawn order, two per row
  int x = 10;                  // 10 or 260 points
  std::string caption;         // the label beside a pop-up or field ("Name:", perhaps cut)
  std::string title;           // a check box's title (perhaps cut)
  std::string toolTip;         // the whole text when it was cut, else empty
  std::string accessibleName;  // the whole user name
  std::vector<PaneMenuItem> items;
  int selected = -1;  // pop-up: 0-based, -1 none
  bool checked = false;
  std::string text;      // a field's text
  long maxLength = 0;    // a field's limit in characters (0: none)
  std::string iconPath;  // absolute; empty when there is no icon file
  bool enabled = true;
  bool iconEnabled = true;
};

struct PaneLayout {
  int count = 0;  // entries in the list, drawn or not
  int documentWidth = 500;
  int documentHeight = 150;
  bool scroller = false;
  int lineScroll = 75;
  double scrollPosition = 0;
  std::vector<PaneWidget> widgets;  // in drawn order
};

// The widget's label as the pane shows it: "Name:" whole, or cut with "..."
// at 28/24 characters for ISO Latin PPDs and 15/11 for the others.
struct CutText {
  std::string shown;
  std::string toolTip;  // empty when shown whole
};
CutText PaneCaption(std::string_view userName, bool isoLatin);
// A check box's title: more than 21 characters are cut to 21 and "...".
CutText CheckBoxTitle(std::string_view userName);
// The note's text for its field, by the PPD's language and UTF-8 level.
std::string JobNoteFieldText(const PPDXJobNote& note, const char* languageVersion, int utf8Level,
                             bool popupNotesJapanese);
// Empties the server-preset job notes ("*PresetType", "*PresetName",
// "*PresetTimestampModified") where the document has them: a user's change
// leaves the preset.
void ResetServerPresetKeys(QZVPPD* ppd);

class CustomizePaneController {
 public:
  // The panel's data (not owned; null draws nothing) and the plug-in
  // bundle's resources folder, where "icons/lookup.csv" is read once.
  CustomizePaneController(PDEData* data, std::string resourcesFolder);

  // The shortcut entries of the view model's tree.
  const PaneLayout& drawControlsInTree();
  // Every displayable control of the document.
  const PaneLayout& initialCustomizePane();
  const PaneLayout& Layout() const { return layout_; }
  // The scroll position kept across redraws.
  void SetScrollPosition(double position) { layout_.scrollPosition = position; }
  // True when the widgets describe the shortcut list (tags index it).
  bool DrawsShortcuts() const { return fromTree_; }

  // The user's actions (catchActionsHere:). False when refused: no such
  // widget, wrong kind, a disabled item or widget. The constraints of every
  // widget are checked again after an applied action.
  bool SelectPopupItem(int tag, int index);
  bool SetCheckBox(int tag, bool on);
  // A job-note field's text changed (controlTextDidChange:): answers the
  // text the field holds afterwards, which was also written to the note.
  std::string TextDidChange(int tag, const std::string& text);

  // Per-item enabling of pop-ups and enabling of check boxes and their icons.
  void checkPopupConstraints();
  void checkCheckBoxConstraints();

  // The typing rules of a note (IsValidKey:withChar:, isNumericText:).
  static bool IsValidKey(const PPDXJobNote& note, char32_t c);
  static long isNumericText(const PPDXJobNote& note, std::string_view text);
  // The last accepted text of the field being edited.
  const std::string& JobNoteString() const { return jobNoteString_; }

  const IconTable& Icons() const { return icons_; }
  PaneWidget* WidgetForTag(int tag);

 private:
  struct Source {
    std::string name;  // user name
    std::string keyword;
  };
  void Draw(const std::vector<Source>& entries);
  bool DrawOne(const Source& entry, int tag, PaneWidget* out);
  PPDXControl* ControlFor(const PaneWidget& widget) const;
  std::string IconFor(const std::string& keyword, const std::string& option) const;
  bool Locked(const std::string& keyword) const;
  bool IsoLatin() const;

  PDEData* data_;
  std::string resources_;
  IconTable icons_;
  bool iconsRead_ = false;
  bool fromTree_ = true;
  PaneLayout layout_;
  int currentJobNoteControlTag_ = -1;
  std::string jobNoteString_;
};
