/*
 * Builds and drives a pane of PPD features. drawControlsInTree or initialCustomizePane gathers
 * name and keyword sources, Draw turns each into a popup, check box, text or secure field placed
 * in two columns, and two constraint passes then decide what is enabled. User actions write to the
 * PPD control and clear the server preset notes, and the popup and check-box actions also rerun
 * the constraint passes. Icons come from a CSV in the resources folder, read on the first Draw,
 * mapping a keyword and option to a PNG path.
 */
#include "shell/CustomizePaneController.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "PPDX/PPDObjects/Controls/PPDXBooleanControl.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNoteFlags.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PPDXSpecialOption.h"
#include "PPDX/PPDObjects/Controls/PopupItem.h"
#include "PPDX/QZVPPD.h"
#include "foundation/EncodingSwitches.h"
#include "panel/PDEData.h"
#include "panel/UI_Panel.h"
#include "platform/CFString.h"
#include "platform/TextEncoding.h"

namespace {

constexpr int kColumnX[2] = {10, 260};
// The document height grows by 150 for each group of four entries. For example, 9 entries make 3
// groups, so the height is 450, and zero entries still get one group.
constexpr int kHeightPerGroup = 150;
constexpr int kEntriesPerGroup = 4;
constexpr int kScrollerFrom = 5;
constexpr size_t kCheckBoxTitleChars = 21;
// These keys are drawn as text fields even when their control is not a job note.
constexpr const char* kDocServerKeys[] = {"*QZDSFileName", "*QZDSUserName", "*QZDSPassword"};
// Each of these notes that the PPD has is set to empty text after every user change.
constexpr const char* kPresetKeys[] = {"*PresetType", "*PresetName", "*PresetTimestampModified"};

std::string Bare(std::string_view keyword) {
  if (!keyword.empty() && keyword.front() == '*') keyword.remove_prefix(1);
  return std::string(keyword);
}

std::string Starred(std::string_view keyword) {
  return !keyword.empty() && keyword.front() == '*' ? std::string(keyword)
                                                    : "*" + std::string(keyword);
}

// Characters (code points) of valid UTF-8.
size_t CodePoints(std::string_view text) {
  size_t count = 0;
  // Counts every byte that is not a 10xxxxxx continuation byte, which is one per character.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// The first `chars` characters of valid UTF-8.
std::string FirstChars(std::string_view text, size_t chars) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    // Stops at the lead byte of character number `chars`. For "héllo" with chars 2, the loop
    // breaks at byte 3 and returns "hé".
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == chars) break;
  }
  return std::string(text.substr(0, at));
}

// Any bytes as valid UTF-8 (undecodable bytes become U+FFFD).
std::string ValidUtf8(std::string_view text) {
  return CFString::FromUTF8(text).UTF8();
}

std::string Utf8Of(std::u32string_view chars) {
  std::u16string units;
  for (char32_t c : chars) {
    // Code points above the BMP become surrogate pairs. For example, U+1F600 becomes 0xD83D
    // 0xDE00.
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return CFString(std::move(units)).UTF8();
}

CutText Cut(std::string_view whole, size_t limit, size_t keep) {
  CutText out;
  // Text at or above `limit` characters is cut to `keep` characters plus "...", and the whole text
  // goes into the tooltip. Below the limit the tooltip stays empty.
  if (CodePoints(whole) >= limit) {
    out.shown = FirstChars(whole, keep) + "...";
    out.toolTip = std::string(whole);
  } else {
    out.shown = std::string(whole);
  }
  return out;
}

bool OneOf(const char* const* table, size_t size, std::string_view text) {
  for (size_t i = 0; i < size; ++i)
    if (text == table[i]) return true;
  return false;
}

// A relative path inside the resources folder, never above it.
bool SafeRelativePath(const std::string& path) {
  // Absolute paths and any ".." part are refused. "icons/a.png" passes, while "icons/../x.png"
  // does not.
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

// ----------------------------------------------------------------- icon table

bool IconTable::ParseIconLookupFile(const std::string& resourcesFolder) {
  // The table is emptied even when the file is missing, so a missing file means no icons, and the
  // function returns false.
  entries_.clear();
  std::ifstream in(std::filesystem::path(resourcesFolder) / "icons" / "lookup.csv",
                   std::ios::binary);
  if (!in) return false;
  ParseIconLookupText(in);
  return true;
}

void IconTable::ParseIconLookupText(std::istream& in) {
  entries_.clear();
  std::string line;
  // Once kMaxIconEntries entries are kept, the remaining lines are not read.
  while (entries_.size() < kMaxIconEntries && std::getline(in, line)) {
    // A longer line is dropped whole: its tail is no line of its own.
    if (line.size() + 1 > kIconLookupLineBytes) continue;
    // The line end goes, whichever system wrote the file; a last line
    // without one keeps its last character.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    // Takes at most four comma-separated fields, and anything after a fourth comma is dropped.
    // Field 0 is never used.
    while (fields.size() < 4) {
      const size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (fields.size() < 3) continue;
    IconLookupEntry entry;
    entry.keyword = Bare(fields[1]);
    // A third field containing "icons" is the path, as in "2,*Staple,icons/staple.png" (no
    // option). Otherwise the line needs an option and a path, as in
    // "1,*Duplex,DuplexNoTumble,icons/dup.png".
    if (fields[2].find("icons") == std::string::npos) {
      if (fields.size() < 4) continue;
      entry.option = fields[2];
      entry.path = fields[3];
    } else {
      entry.path = fields[2];
    }
    // Only lines whose path contains "png" somewhere are kept.
    if (entry.path.find("png") == std::string::npos) continue;
    // A cut field would name another feature or file: such lines are left out.
    if (entry.keyword.size() > kIconKeywordChars || entry.option.size() > kIconOptionChars ||
        entry.path.size() > kIconPathChars || !SafeRelativePath(entry.path)) {
      continue;
    }
    entries_.push_back(std::move(entry));
  }
}

std::string IconTable::GetIconPath(std::string_view keyword, std::string_view option) const {
  // Both the keyword and the option must match exactly, and the first matching entry wins. An
  // empty option matches only entries written without one.
  for (const IconLookupEntry& entry : entries_) {
    if (entry.keyword == keyword && entry.option == option) return entry.path;
  }
  return std::string();
}

// ------------------------------------------------------------------- texts

CutText PaneCaption(std::string_view userName, bool isoLatin) {
  const std::string whole = ValidUtf8(userName) + ":";
  // The colon counts toward the limit. With ISOLatin, a caption of 28 characters or more shows its
  // first 24 plus "...". Otherwise the limit is 15 and 11 characters are kept.
  return isoLatin ? Cut(whole, 28, 24) : Cut(whole, 15, 11);
}

CutText CheckBoxTitle(std::string_view userName) {
  const std::string whole = ValidUtf8(userName);
  // With a limit of 22, a title of 22 or more characters shows its first 21 plus "...".
  return Cut(whole, kCheckBoxTitleChars + 1, kCheckBoxTitleChars);
}

std::string JobNoteFieldText(const PPDXJobNote& note, const char* languageVersion, int utf8Level,
                             bool popupNotesJapanese) {
  const char* bytes = note.GetNotes();
  // For example, a Japanese PPD at UTF-8 level 3 or higher decodes as Shift JIS. An English PPD at
  // level 5 without the popup-notes flag stays UTF-8. Any other case at level below 5 uses the
  // application encoding.
  if (!bytes || !*bytes) return std::string();
  TextEncoding encoding = kTextEncodingUTF8;
  const bool japanese = languageVersion && std::strcmp(languageVersion, "Japanese") == 0;
  if (japanese && utf8Level >= 3) {
    encoding = kTextEncodingShiftJIS;
  } else if (utf8Level < 5 || popupNotesJapanese) {
    encoding = GetApplicationTextEncoding();
  }
  CFString text = CFString::CreateWithCString(bytes, encoding);
  // Bytes that do not decode still show, as the system's encoding reads them.
  if (text.IsNull()) text = CFString::CreateWithCString(bytes, GetApplicationTextEncoding());
  // If neither encoding decodes the bytes, they are forced into valid UTF-8.
  return text.IsNull() ? ValidUtf8(bytes) : text.UTF8();
}

void ResetServerPresetKeys(QZVPPD* ppd) {
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (!controls) return;
  for (const char* keyword : kPresetKeys) {
    if (PPDXJobNote* note = controls->FindJobNote(keyword, true)) {
      note->SetCurrentControlWithCFString(CFSTR(""));
    }
  }
}

// -------------------------------------------------------------- controller

CustomizePaneController::CustomizePaneController(PDEData* data, std::string resourcesFolder)
    : data_(data), resources_(std::move(resourcesFolder)) {}

bool CustomizePaneController::IsoLatin() const {
  const char* encoding = data_ && data_->ppd ? data_->ppd->LanguageEncoding() : nullptr;
  // Only the first eight bytes are compared, so any encoding name that starts with "ISOLatin"
  // counts.
  return encoding && std::strncmp(encoding, "ISOLatin", 8) == 0;
}

std::string CustomizePaneController::IconFor(const std::string& keyword,
                                             const std::string& option) const {
  // The lookup uses the keyword without its star. The error_code overload keeps a filesystem
  // failure from throwing, and the icon is simply dropped.
  const std::string relative = icons_.GetIconPath(Bare(keyword), option);
  if (relative.empty()) return std::string();
  const std::filesystem::path path = std::filesystem::path(resources_) / relative;
  std::error_code error;
  // A missing file shows no icon rather than a broken one.
  if (!std::filesystem::is_regular_file(path, error)) return std::string();
  return path.string();
}

bool CustomizePaneController::Locked(const std::string& keyword) const {
  // The lock is checked under both the bare and the as-given keyword, so a lock recorded in either
  // form applies.
  return data_ && (data_->dmtLocks(Bare(keyword).c_str()) || data_->dmtLocks(keyword.c_str()));
}

PPDXControl* CustomizePaneController::ControlFor(const PaneWidget& widget) const {
  PPDXControls* controls = data_ && data_->ppd ? data_->ppd->GetControls() : nullptr;
  if (!controls) return nullptr;
  CNTL_TYPE type;
  return controls->Find(widget.keyword.c_str(), type, true);
}

PaneWidget* CustomizePaneController::WidgetForTag(int tag) {
  // Tags are source indexes, so each is unique. A source that drew nothing has no widget, and the
  // result is null.
  for (PaneWidget& widget : layout_.widgets) {
    if (widget.tag == tag) return &widget;
  }
  return nullptr;
}

const PaneLayout& CustomizePaneController::drawControlsInTree() {
  fromTree_ = true;
  std::vector<Source> entries;
  const PPDTree& tree = UI_Panel::Tree;
  for (int i = 0; i < tree.shortcutCount && i < kMaxShortcuts; ++i) {
    // A null shortcut still adds an empty source, so tags stay equal to the shortcut index.
    // DrawOne then skips that entry.
    const ShortcutEntry* entry = tree.shortcuts[static_cast<size_t>(i)].get();
    entries.push_back(
        entry ? Source{entry->name.IsNull() ? std::string() : entry->name.UTF8(), entry->keyword}
              : Source{});
  }
  Draw(entries);
  return layout_;
}

const PaneLayout& CustomizePaneController::initialCustomizePane() {
  fromTree_ = false;
  std::vector<Source> entries;
  PPDXControls* controls = data_ && data_->ppd ? data_->ppd->GetControls() : nullptr;
  CNTL_TYPE type = kNoControl;
  // Every PPD control is offered, in the order First and Next give them.
  for (PPDXControl* control = controls ? controls->First(type) : nullptr; control;
       control = controls->Next(type)) {
    const CFString& name = control->CFStringUserName();
    entries.push_back({name.IsNull() ? std::string() : name.UTF8(),
                       control->Keyword() ? control->Keyword() : ""});
  }
  Draw(entries);
  return layout_;
}

void CustomizePaneController::Draw(const std::vector<Source>& entries) {
  if (!iconsRead_) {
    icons_.ParseIconLookupFile(resources_);
    iconsRead_ = true;
  }
  // Only the scroll position survives a redraw, and every widget is rebuilt.
  const double scroll = layout_.scrollPosition;
  layout_ = PaneLayout();
  layout_.scrollPosition = scroll;
  layout_.count = static_cast<int>(entries.size());
  const int groups = (layout_.count + kEntriesPerGroup - 1) / kEntriesPerGroup;
  layout_.documentHeight = kHeightPerGroup * (groups > 0 ? groups : 1);
  layout_.scroller = layout_.count >= kScrollerFrom;
  // Clears the job-note tracking, so the next TextDidChange takes its baseline from the new widget
  // text.
  currentJobNoteControlTag_ = -1;
  jobNoteString_.clear();

  if (data_ && data_->ppd && data_->ppd->GetControls()) {
    PPDXSpecialOption* utf8 = data_->ppd->GetControls()->FindSpecialOption("*QZUTF8_Version", true);
    // The UTF-8 level is read into a global that JobNoteFieldText depends on, and it is 0 when the
    // PPD lacks the option.
    gQZUTF8Version =
        utf8 && utf8->GetValue() ? std::atoi(static_cast<const char*>(*utf8->GetValue())) : 0;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    PaneWidget widget;
    if (!DrawOne(entries[i], static_cast<int>(i), &widget)) continue;
    const int drawn = static_cast<int>(layout_.widgets.size());
    // Placement follows the drawn order, not the tag, so skipped entries leave no gap. The third
    // drawn widget goes to column 0, row 1, at x 10.
    widget.column = drawn % 2;
    widget.row = drawn / 2;
    widget.x = kColumnX[widget.column];
    layout_.widgets.push_back(std::move(widget));
  }
  // Both constraint passes run after every widget exists, because each one walks the whole layout.
  checkPopupConstraints();
  checkCheckBoxConstraints();
}

bool CustomizePaneController::DrawOne(const Source& entry, int tag, PaneWidget* out) {
  if (entry.keyword.empty()) return false;
  PaneWidget& widget = *out;
  widget.tag = tag;
  widget.keyword = entry.keyword;
  PPDXControl* control = ControlFor(widget);
  if (!control) return false;
  std::string name = entry.name;
  // The name falls back from the source name, to the control's user name, and then to the bare
  // keyword.
  if (name.empty() && !control->CFStringUserName().IsNull()) {
    name = control->CFStringUserName().UTF8();
  }
  // A feature without any user name still shows, by its keyword.
  if (name.empty()) name = Bare(entry.keyword);
  widget.accessibleName = ValidUtf8(name);
  const CutText caption = PaneCaption(name, IsoLatin());
  widget.caption = caption.shown;
  widget.toolTip = caption.toolTip;

  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    widget.kind = PaneWidgetKind::kPopup;
    const long selected = popup->GetValue();
    long position = 0;
    for (_PopupItem* item = popup->FirstItem(); item; item = popup->NextItem(), ++position) {
      PaneMenuItem menuItem;
      menuItem.keyword = item->Keyword() ? item->Keyword() : "";
      menuItem.title = item->userName.IsNull() || item->userName.Empty()
                           ? ValidUtf8(menuItem.keyword)
                           : item->userName.UTF8();
      widget.items.push_back(std::move(menuItem));
    }
    // GetValue counts from 1, so a value of 3 selects item 2. A value of 0 gives -1, and the icon
    // is then looked up with an empty option.
    widget.selected = static_cast<int>(selected) - 1;
    const std::string current =
        widget.selected >= 0 ? widget.items[static_cast<size_t>(widget.selected)].keyword : "";
    widget.iconPath = IconFor(widget.keyword, current);
    return true;
  }
  if (auto* boolean = dynamic_cast<PPDXBooleanControl*>(control)) {
    widget.kind = PaneWidgetKind::kCheckBox;
    const CutText title = CheckBoxTitle(name);
    // A check box carries its name as its title, not as a caption.
    widget.caption.clear();
    widget.title = title.shown;
    widget.toolTip = title.toolTip;
    widget.checked = boolean->IsTrue();
    widget.iconPath = IconFor(widget.keyword, widget.checked ? "True" : "False");
    return true;
  }
  const bool docServer = OneOf(kDocServerKeys, 3, entry.keyword);
  auto* note = dynamic_cast<PPDXJobNote*>(control);
  if (!note && !docServer) return false;
  if (note) {
    widget.kind = note->IsPassword() ? PaneWidgetKind::kSecureField : PaneWidgetKind::kTextField;
    // A non-positive maximum length is stored as 0.
    widget.maxLength = note->MaxLength() > 0 ? note->MaxLength() : 0;
    widget.text = JobNoteFieldText(*note, data_->ppd->LanguageVersion(), gQZUTF8Version,
                                   gPopupJobNotesLangIsJapanese);
  } else {
    widget.kind = PaneWidgetKind::kTextField;
    widget.text = ValidUtf8(control->CopyCurrentControlValueString().UTF8());
  }
  // The document server's password is never shown in clear either.
  if (entry.keyword == "*QZDSPassword") widget.kind = PaneWidgetKind::kSecureField;
  return true;
}

// ------------------------------------------------------------------ actions

bool CustomizePaneController::SelectPopupItem(int tag, int index) {
  PaneWidget* widget = WidgetForTag(tag);
  // Disabled widgets, out-of-range indexes and disabled items are refused before the PPD is
  // touched.
  if (!widget || widget->kind != PaneWidgetKind::kPopup || !widget->enabled) return false;
  if (index < 0 || index >= static_cast<int>(widget->items.size())) return false;
  if (!widget->items[static_cast<size_t>(index)].enabled) return false;
  auto* popup = dynamic_cast<PPDXPopupControl*>(ControlFor(*widget));
  if (!popup) return false;
  // The PPD value counts from 1, the reverse of how DrawOne reads it.
  popup->SetValue(index + 1);
  ResetServerPresetKeys(data_->ppd);
  widget->selected = index;
  widget->iconPath = IconFor(widget->keyword, widget->items[static_cast<size_t>(index)].keyword);
  checkPopupConstraints();
  checkCheckBoxConstraints();
  return true;
}

bool CustomizePaneController::SetCheckBox(int tag, bool on) {
  PaneWidget* widget = WidgetForTag(tag);
  // Only an enabled check box whose control is still a boolean is written.
  if (!widget || widget->kind != PaneWidgetKind::kCheckBox || !widget->enabled) return false;
  auto* boolean = dynamic_cast<PPDXBooleanControl*>(ControlFor(*widget));
  if (!boolean) return false;
  boolean->SetValue(on);
  ResetServerPresetKeys(data_->ppd);
  widget->checked = on;
  widget->iconPath = IconFor(widget->keyword, on ? "True" : "False");
  checkPopupConstraints();
  checkCheckBoxConstraints();
  return true;
}

std::string CustomizePaneController::TextDidChange(int tag, const std::string& typed) {
  // Returns the text the field should show. A tag that is not a field gets the typed text back
  // unchanged, and a disabled or control-less field gets its current text back.
  PaneWidget* widget = WidgetForTag(tag);
  if (!widget || (widget->kind != PaneWidgetKind::kTextField &&
                  widget->kind != PaneWidgetKind::kSecureField)) {
    return typed;
  }
  if (!widget->enabled) return widget->text;
  PPDXControl* control = ControlFor(*widget);
  if (!control) return widget->text;
  // On the first edit of a field, the baseline is taken from the widget's text, so rejected input
  // can go back to it.
  if (tag != currentJobNoteControlTag_) {
    currentJobNoteControlTag_ = tag;
    jobNoteString_ = widget->text;
  }
  std::string text = ValidUtf8(typed);
  if (auto* note = dynamic_cast<PPDXJobNote*>(control)) {
    // The note's one text rule decides. Too long: the last accepted text
    // stays. A refused character goes, and so does every further one (a
    // paste brings many), so that the note never holds refused text.
    std::u32string chars = CFString::FromUTF8(text).UTF32();
    // Each pass either removes one character or returns, so the loop always ends. If CheckText
    // reports position 2 in "ab?d", that character goes and "abd" is checked again.
    for (;;) {
      const JobNoteTextCheck check = note->CheckText(CFString::FromUTF8(Utf8Of(chars)));
      if (check.fault == JobNoteTextFault::kNone) break;
      if (check.fault == JobNoteTextFault::kTooLong) return jobNoteString_;
      if (check.position < 0 || check.position >= static_cast<long>(chars.size())) {
        return jobNoteString_;
      }
      chars.erase(static_cast<size_t>(check.position), 1);
    }
    text = Utf8Of(chars);
  }
  // The accepted text becomes the new baseline and is written to both the widget and the PPD
  // control.
  jobNoteString_ = text;
  widget->text = text;
  control->SetCurrentControlWithCFString(CFString::FromUTF8(text));
  ResetServerPresetKeys(data_->ppd);
  return text;
}

// -------------------------------------------------------------- constraints

void CustomizePaneController::checkPopupConstraints() {
  QZVPPD* ppd = data_ ? data_->ppd : nullptr;
  if (!ppd) return;
  for (PaneWidget& widget : layout_.widgets) {
    if (widget.kind != PaneWidgetKind::kPopup) continue;
    if (!dynamic_cast<PPDXPopupControl*>(ControlFor(widget))) continue;
    const std::string key = Starred(widget.keyword);
    const bool locked = Locked(widget.keyword);
    for (size_t i = 0; i < widget.items.size(); ++i) {
      PaneMenuItem& item = widget.items[i];
      // The current choice always stays enabled, so the menu can still show it even when it is
      // constrained.
      if (static_cast<int>(i) == widget.selected) {
        item.enabled = true;
        continue;
      }
      // An item without a keyword is never enabled, and the others are enabled only when setting
      // them violates no constraint.
      const bool free =
          !item.keyword.empty() && !ppd->IsKVConstrained(key.c_str(), item.keyword.c_str());
      item.enabled = free && !locked;
    }
    // Locked: nothing else can be chosen, so the whole menu is off.
    widget.enabled = !locked;
    widget.iconEnabled = widget.enabled;
  }
}

void CustomizePaneController::checkCheckBoxConstraints() {
  QZVPPD* ppd = data_ ? data_->ppd : nullptr;
  if (!ppd) return;
  for (PaneWidget& widget : layout_.widgets) {
    const bool field =
        widget.kind == PaneWidgetKind::kTextField || widget.kind == PaneWidgetKind::kSecureField;
    // The administrator's lock holds for switches and notes as for menus.
    if (field) widget.enabled = !Locked(widget.keyword);
    if (widget.kind != PaneWidgetKind::kCheckBox) continue;
    auto* boolean = dynamic_cast<PPDXBooleanControl*>(ControlFor(widget));
    if (!boolean) continue;
    // The PPD value is brought back in line with what the box shows before the constraint is
    // tested.
    if (boolean->IsTrue() != widget.checked) boolean->SetValue(widget.checked);
    const std::string key = Starred(widget.keyword);
    // Tests the value the box would switch to. A checked box is disabled when "False" is
    // constrained for its key.
    const bool free = !ppd->IsKVConstrained(key.c_str(), widget.checked ? "False" : "True");
    widget.enabled = free && !Locked(widget.keyword);
    widget.iconEnabled = widget.enabled;
  }
}

// ----------------------------------------------------------- typing rules

bool CustomizePaneController::IsValidKey(const PPDXJobNote& note, char32_t c) {
  // Delegates to JobNoteAcceptsCharacter with the note's flags.
  return JobNoteAcceptsCharacter(note.Flags(), c);
}

long CustomizePaneController::isNumericText(const PPDXJobNote& note, std::string_view text) {
  // Returns JobNoteNumericTextInvalidAt's result for the note's flags and the text as a CFString.
  return JobNoteNumericTextInvalidAt(note.Flags(), CFString::FromUTF8(text));
}
