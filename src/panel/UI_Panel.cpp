/*
 * Implements the panel view model over the PPD controls and the panel data. The constructor
 * refreshes the system orientation, rebuilds the process-wide Tree and reads the system paper; the
 * outcome (customPaperFromOS and customSizeText) later decides the page-size rows of
 * GetDefaultSettings. GetDefaultSettings walks the controls into a key/value list in a fixed
 * order, and its C-heap overload copies that list for the job properties component.
 * SetUpdatedSettings indexes the controls once and routes each returned pair through ApplyPair to
 * the watermarks, the mixed-media, cover and slip-sheet lists, the paper catalog, a job note or a
 * control. The globals gQZUTF8Version, gIsDocServerKey and gPopupJobNotesDoneInitializing are set
 * here for other code to read.
 */
#include "panel/UI_Panel.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControlFlags.h"
#include "PPDX/PPDObjects/Controls/PPDXSpecialOption.h"
#include "PPDX/PPDObjects/PPDXGroup.h"
#include "PPDX/PPDObjects/PPDXGroups.h"
#include "PPDX/PPDObjects/PPDXShortcuts.h"
#include "PPDX/QZVPPD.h"
#include "foundation/EncodingSwitches.h"
#include "foundation/PDEBundle.h"
#include "panel/AddressController.h"
#include "panel/FeatureChoice.h"
#include "panel/PDEData.h"
#include "panel/PanelKeywords.h"
#include "panel/QZVWatermark.h"
#include "panel/QuickAccessPane.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSettings.h"
#include "platform/PropertyList.h"
#include "serverlink/SharedMemoryList.h"
#include "serverlink/WideText.h"

// Shared by every panel of the process. PopulatePPDTreeStructure clears and refills it, so the
// panel built last decides its contents.
PPDTree UI_Panel::Tree;

namespace {

constexpr const char* kInstallableGroup = "QZPPInstallableOptions";
constexpr const char* kScrollPaneGroup = "QZScrollPane";
constexpr const char* kPaperTicketKey = "com.apple.print.subTicket.paper_info_ticket";
constexpr const char* kPaperNameKey = "com.apple.print.PaperInfo.ppd.PMPaperName";
constexpr const char* kPaperRectKey = "com.apple.print.PaperInfo.PMUnadjustedPaperRect";
constexpr const char* kTicketItems = "com.apple.print.ticket.itemArray";
// ApplyPair clamps watermark numbers above this to the last selectable index: 25 gives selected
// 19, 3 gives 2, and 0 or a non-number gives -1 (none).
constexpr int kWatermarkSelectable = 20;

// The colour controls whose choice also travels as a job note, then the
// control bar.
constexpr const char* kSpecialControls[] = {"*QZOutProfile", "*QZSimulation", "*QZRGBOverride",
                                            "*QZControlBar"};
// The colour controls without the control bar. With two-way on they leave the control rows and
// travel both ways as job notes.
constexpr const char* kSpecialTintvane[] = {"*QZOutProfile", "*QZSimulation", "*QZRGBOverride"};
// With two-way on, returned preset pairs are kept only as job notes.
constexpr const char* kPresetKeys[] = {"*PresetName", "*PresetType", "*PresetTimestampModified"};
// Setting one of these raises gIsDocServerKey for the length of that one set call.
constexpr const char* kDocServerKeys[] = {"*QZDSFileName", "*QZDSUserName", "*QZDSPassword"};
// Returned keys starting with any of these go to the mixed-media list, before the other list
// prefixes are tried.
constexpr const char* kMixedMediaPrefixes[] = {"*RangeProp", "*RangeNum", "*Chapters",
                                               "*SubsetFinishing", "*MM_A"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix compares unequal rather
  // than throwing.
  return text.substr(0, prefix.size()) == prefix;
}

template <size_t N>
bool OneOf(const char* const (&table)[N], std::string_view text) {
  for (const char* entry : table)
    if (text == entry) return true;
  return false;
}

// Cuts UTF-8 text to at most `bytes`, never inside a character.
void CutUtf8(std::string& text, size_t bytes) {
  if (text.size() <= bytes) return;
  // text[end] is the first byte dropped. While it is a continuation byte (10xxxxxx), end backs up
  // to that character's lead byte, so a character straddling the limit is dropped whole.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

std::wstring Wide(const CFString& text) {
  return Utf8ToWide(text.UTF8());
}

// 1-based position of the item with that keyword; 0 when none.
long ItemPosition(PPDXPopupControl* popup, const char* keyword) {
  long position = 1;
  // position advances with each NextItem, giving the 1-based numbering that SelectKeyword passes
  // to SetValue.
  for (_PopupItem* item = popup->FirstItem(); item; item = popup->NextItem(), ++position)
    if (item->Keyword() && std::strcmp(item->Keyword(), keyword) == 0) return position;
  return 0;
}

bool SelectKeyword(PPDXPopupControl* popup, const char* keyword) {
  const long position = popup ? ItemPosition(popup, keyword) : 0;
  // A null popup or an absent keyword leaves the current choice as it was.
  if (position == 0) return false;
  popup->SetValue(position);
  return true;
}

// Selects the item with the value as keyword, appending one (keyword and user
// name the value) when the menu has none.
void SelectOrAppend(PPDXPopupControl* popup, const std::string& value) {
  if (!popup || value.empty() || SelectKeyword(popup, value.c_str())) return;
  // The new item's keyword and user name are both the value, so the following SelectKeyword finds
  // it.
  popup->AppendPopupItem(new _PopupItem(value.c_str(), CFString::FromUTF8(value), nullptr, 0));
  SelectKeyword(popup, value.c_str());
}

// A print-settings ticket value: either stored directly under the key or,
// as the system's tickets keep it, in the first entry of the key's item array.
const PlistValue* TicketValue(const PlistValue* ticket, std::string_view key) {
  const PlistValue* value = ticket ? ticket->Find(key) : nullptr;
  // A missing or non-dictionary value is itself the answer; only a dictionary is opened to its
  // item array.
  if (!value || !value->IsDict()) return value;
  const PlistValue* items = value->Find(kTicketItems);
  const PlistValue::Array* array = items ? items->AsArray() : nullptr;
  // An item array that is missing or empty yields null, not the dictionary.
  if (!array || array->empty()) return nullptr;
  return (*array)[0].Find(key);
}

bool IsInstallableOption(const PPDXControl* control) {
  const PPDXElement* parent = control->GetParent();
  return parent && parent->Keyword() && std::strcmp(parent->Keyword(), kInstallableGroup) == 0;
}

std::string NoteText(PPDXJobNote* note) {
  return note ? note->CopyCurrentControlValueString().UTF8() : std::string();
}

QZVWatermark* SelectedWatermark(const PDEData* data) {
  return data && data->watermarks ? data->watermarks->Selected() : nullptr;
}

template <typename List>
void AddListRows(HeapSDMList& out, const List& list) {
  // Null entries and entries with an empty key add no row.
  for (int32_t i = 0; i < list.Count(); ++i) {
    const FeaturePair* pair = list.At(static_cast<size_t>(i));
    if (pair && !pair->key.empty()) out.Add(pair->key, pair->value);
  }
}

}  // namespace

UI_Panel::UI_Panel(PDEData* data, QuickAccessPane* pane, AddressController* address)
    : pdeData(data), customizePane(pane), bonjourController(address) {
  if (!pdeData) return;
  pdeData->osOrientation = pdeData->GetPageOrientationFromOS();
  PopulatePPDTreeStructure();
  // False means the system paper is not taken as custom: there is no ticket, the name matched a
  // PPD page size, or the size is unusable. customPaperFromOS is cleared so GetDefaultSettings
  // writes no custom page rows.
  if (!GetOSPageSize()) {
    pdeData->customPaperFromOS = 0;
    // The print size then follows the page size.
    PPDXControls* controls = pdeData->ppd ? pdeData->ppd->GetControls() : nullptr;
    // SetValue takes the 1-based positions ItemPosition counts, so this selects the first print
    // size item.
    if (PPDXPopupControl* printSize =
            controls ? controls->FindPopup("*QZPrintSize", true) : nullptr)
      printSize->SetValue(1);
  }
}

bool UI_Panel::TwoWayOn() const {
  return bonjourController && bonjourController->isBIDIEnabled();
}

void UI_Panel::PopulatePPDTreeStructure() {
  // Cleared first, so a panel without a PPD leaves the tree empty rather than holding another
  // panel's entries.
  Tree.Clear();
  QZVPPD* ppd = pdeData ? pdeData->ppd : nullptr;
  if (!ppd) return;
  if (PPDXShortcuts* shortcuts = ppd->GetShortcuts()) {
    for (PPDXControl* control = shortcuts->First(); control; control = shortcuts->Next()) {
      // Shortcuts the basic panel cannot show, or that dmtHides names, are left out. pdeData then
      // adds its own shortcuts after the PPD's.
      if (!IsValidBasicPanelControl(control) || pdeData->dmtHides(control->Keyword())) continue;
      Tree.AddShortcut(control->CFStringUserName(), control->Keyword());
    }
  }
  pdeData->GetPPDShortcuts(Tree);
  if (PPDXGroups* groups = ppd->GetGroups()) {
    for (PPDXGroup* group = groups->First(); group; group = groups->Next()) {
      const char* keyword = group->Keyword();
      // The installable-options and scroll-pane groups never become tree groups.
      if (!keyword || std::strcmp(keyword, kInstallableGroup) == 0 ||
          std::strcmp(keyword, kScrollPaneGroup) == 0)
        continue;
      Tree.AddGroup(group->CFStringUserName(), keyword);
    }
  }
}

ShortcutEntry* UI_Panel::GetShortcutFromKeyword(const char* keyword) {
  if (!keyword) return nullptr;
  // The scan stops at whichever is smaller: the stored count or kMaxShortcuts.
  for (int32_t i = 0; i < Tree.shortcutCount && i < kMaxShortcuts; ++i) {
    ShortcutEntry* entry = Tree.shortcuts[static_cast<size_t>(i)].get();
    if (entry && std::strcmp(entry->keyword, keyword) == 0) return entry;
  }
  return nullptr;
}

std::string UI_Panel::GetOSAccountName() {
  const passwd* entry = ::getpwuid(::getuid());
  // The name is copied into the string before any later getpwuid call can reuse the entry.
  return entry && entry->pw_name ? entry->pw_name : std::string();
}

void UI_Panel::Show() {
  DrawUserPane();
}

void UI_Panel::DrawUserPane() {
  if (customizePane) customizePane->drawControlsInTree();
}

bool UI_Panel::GetDefaultSettings(HeapSDMList& out, SharedMemoryList* shared) {
  // The list is emptied first, so a false return always leaves it empty.
  out = HeapSDMList();
  QZVPPD* ppd = pdeData ? pdeData->ppd : nullptr;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (!controls) return false;

  PPDXSpecialOption* utf8 = controls->FindSpecialOption("*QZUTF8_Version", true);
  // Set for other code to read. It is 0 when the PPD has no such option or the option has no
  // value.
  gQZUTF8Version =
      utf8 && utf8->GetValue() ? std::atoi(static_cast<const char*>(*utf8->GetValue())) : 0;

  const bool twoWay = TwoWayOn();
  const bool customRows = pdeData->customPaperFromOS && !customSizeText.IsNull();
  std::string installed;
  CNTL_TYPE type = kNoControl;
  // First and Next report each control's type through type, which the two-way check below reads.
  for (PPDXControl* control = controls->First(type); control; control = controls->Next(type)) {
    const char* keyword = control->Keyword();
    // Only '*' keywords make rows, and each row's key drops the '*'.
    if (!keyword || keyword[0] != '*') continue;
    // These come back as note rows after the walk.
    if (twoWay && isSpecialTintvaneControl(keyword)) continue;
    if (std::strcmp(keyword, "*QZControlBar") == 0 || std::strcmp(keyword, "*CustomPrintSize") == 0)
      continue;
    // With custom paper from the system, the PageSize and CustomPageSize rows added after the walk
    // stand for the page size.
    if (customRows && std::strcmp(keyword, "*PageSize") == 0) continue;
    if (IsInstallableOption(control)) {
      // The component reads installed options by their row in the list.
      const std::string index = std::to_string(out.Count()) + ",";
      if (installed.size() + index.size() < sizeof(SharedMemoryList::installedOptionIndexes))
        installed += index;
    } else if (twoWay && type == kPopupControl && control->IsDynamic()) {
      auto* popup = static_cast<PPDXPopupControl*>(control);
      // With two-way on, a dynamic pop-up still at its default adds no row.
      if (popup->GetValue() == popup->DefaultValue()) continue;
    }
    std::string value = control->CopyCurrentControlValueString().UTF8();
    CutUtf8(value, kDefaultValueBytes);
    out.Add(Utf8ToWide(keyword + 1), Utf8ToWide(value));
  }
  if (shared) SetSharedField(shared->installedOptionIndexes, installed);

  // CustomPrintSize gets its value only when the print size pop-up has that choice; otherwise its
  // row reads "False".
  if (PPDXControl* custom = controls->Find("*CustomPrintSize", type, true)) {
    PPDXPopupControl* printSize = controls->FindPopup("*QZPrintSize", true);
    const bool chosen =
        printSize && printSize->CopyCurrentControlValueString().UTF8() == "CustomPrintSize";
    out.Add(L"CustomPrintSize", chosen ? Wide(custom->CopyCurrentControlValueString()) : L"False");
  }
  if (customRows) {
    out.Add(L"PageSize", L"Custom");
    out.Add(L"CustomPageSize", Wide(customSizeText));
  }
  // Unlike the control rows, the control bar row and the colour note rows keep their '*'.
  if (twoWay) {
    PPDXPopupControl* bar = controls->FindPopup("*QZControlBar", true);
    // The control bar row appears only when changed from its default, and it prefers its job
    // note's text to the pop-up's.
    if (bar && bar->GetValue() != bar->DefaultValue()) {
      PPDXJobNote* note = controls->FindJobNote("*QZControlBar", true);
      out.Add(L"*QZControlBar", Wide(note ? note->CopyCurrentControlValueString()
                                          : bar->CopyCurrentControlValueString()));
    }
    for (const char* keyword : kSpecialTintvane)
      if (PPDXJobNote* note = controls->FindJobNote(keyword, true))
        out.Add(Utf8ToWide(keyword), Utf8ToWide(NoteText(note)));
  }

  const WatermarkList* marks = pdeData->watermarks.get();
  const int32_t selected = marks ? marks->selected : -1;
  // Rows number watermarks from 1 and use 0 for none, so selected 2 is sent as "3".
  out.Add(L"*QZ_WATERMARK", std::to_wstring(selected < 0 ? 0 : selected + 1));
  bool firstPageOnly = false;
  const PlistValue* stored =
      pdeData->printSettings ? pdeData->printSettings->GetValue("WatermarkFirstPageInfo") : nullptr;
  // A numeric print setting decides, counting as true only for 1. Without one, the selected
  // watermark's own flag decides; with neither, the row says False.
  if (stored && stored->IsNumber())
    firstPageOnly = stored->GetInteger(0) == 1;
  else if (const QZVWatermark* mark = SelectedWatermark(pdeData))
    firstPageOnly = mark->FirstPageOnly();
  out.Add(L"*QZ_WATERMARK_FIRSTPAGEONLY", firstPageOnly ? L"True" : L"False");

  for (const PaperCatalogPair& pair : pdeData->paperCatalog) out.Add(pair.key, pair.value);

  // The same count is sent under two keys, and ApplyPair ignores *QZ_COPIES on the way back.
  const std::wstring copies = std::to_wstring(pdeData->GetNumCopiesFromOS());
  out.Add(L"*QZ_COPIES", copies);
  out.Add(L"num copies", copies);

  const PMOrientation orientation = pdeData->GetPageOrientationFromOS();
  // Refreshed here as well as at construction. The orientation row is added only when the PPD has
  // no *QZOrientation control of its own.
  pdeData->osOrientation = orientation;
  if (!controls->Find("*QZOrientation", type, true)) {
    const bool portrait = orientation == kPMPortrait || orientation == kPMReversePortrait;
    out.Add(L"*QZOrientation", portrait ? L"Portrait" : L"Landscape");
  }

  AddListRows(out, pdeData->mixedMedia);
  AddListRows(out, pdeData->padCovers);
  AddListRows(out, pdeData->slipSheets);
  AddListRows(out, pdeData->coverPages);
  return true;
}

bool UI_Panel::GetDefaultSettings(SDMKeyValueList** out) {
  if (!out) return false;
  *out = nullptr;
  // *out is nulled first, so every false return leaves it null.
  HeapSDMList list;
  if (!GetDefaultSettings(list, GetSharedMemoryList())) return false;
  auto* result = static_cast<SDMKeyValueList*>(std::calloc(1, sizeof(SDMKeyValueList)));
  if (!result) return false;
  const SDMPairs& pairs = list.Pairs();
  // The array holds one more entry than there are pairs, zeroed by calloc, so an all-null entry
  // follows the last counted one.
  result->items = static_cast<SDMKeyValue*>(std::calloc(pairs.size() + 1, sizeof(SDMKeyValue)));
  if (!result->items) {
    std::free(result);
    return false;
  }
  auto copy = [](const std::wstring& text) {
    auto* block = static_cast<wchar_t*>(std::malloc((text.size() + 1) * sizeof(wchar_t)));
    if (block) std::wmemcpy(block, text.c_str(), text.size() + 1);
    return block;
  };
  for (const auto& [key, value] : pairs) {
    SDMKeyValue& item = result->items[result->count];
    item.key = copy(key);
    item.value = copy(value);
    // count grows before the check, so FreeSDMList also frees the half-made pair; freeing a null
    // pointer does nothing.
    ++result->count;
    if (!item.key || !item.value) {
      FreeSDMList(result);
      return false;
    }
  }
  *out = result;
  return true;
}

void UI_Panel::FreeSDMList(SDMKeyValueList* list) {
  // Accepts a null list or a null items array. It frees each pair, then the array, then the
  // record.
  if (!list) return;
  if (list->items) {
    for (uint64_t i = 0; i < list->count; ++i) {
      std::free(list->items[i].key);
      std::free(list->items[i].value);
    }
    std::free(list->items);
  }
  std::free(list);
}

PPDXJobNote* UI_Panel::SpecialNote(const char* keyword) {
  QZVPPD* ppd = pdeData ? pdeData->ppd : nullptr;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (!controls) return nullptr;
  // An existing note with that keyword is used as is, whatever its group.
  if (PPDXJobNote* note = controls->FindJobNote(keyword, true)) return note;
  PointerList flags;
  // A new note takes the keyword without its '*' as user name, the PPD's language encoding, an
  // empty text and kSpecialNoteMaxLength, and holds UTF-8.
  const CString language(ppd->LanguageEncoding());
  auto* note =
      new PPDXJobNote(keyword, CFString::FromUTF8(keyword + 1), flags, nullptr, 0, new CString(""),
                      &language, true, kSpecialNoteMaxLength, kJobNoteUTF8, 0);
  ppd->SetupControl(ppd->FindAndCreateParent(kSpecialNotesGroup), note, false);
  // Looked up again so the result is the note the controls list holds, or null if setup did not
  // register it.
  return controls->FindJobNote(keyword, true);
}

void UI_Panel::SetSpecialNoteText(const char* keyword, const std::string& value) {
  if (PPDXJobNote* note = SpecialNote(keyword)) note->SetUTF8Notes(CFString::FromUTF8(value));
}

void UI_Panel::makeJobNotesForSpecialControls() {
  QZVPPD* ppd = pdeData ? pdeData->ppd : nullptr;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (!controls || !TwoWayOn()) return;
  for (const char* keyword : kSpecialControls) {
    CNTL_TYPE type = kNoControl;
    PPDXControl* control = controls->Find(keyword, type, true);
    // A keyword missing from the PPD ends the loop, so the keywords after it in the table are not
    // visited.
    if (!control) break;
    if (type == kBooleanControl) continue;
    std::string value = control->CopyCurrentControlValueString().UTF8();
    // An empty value is replaced by the control's default, read back after the reset.
    if (value.empty()) {
      control->ResetToDefaultValue();
      value = control->CopyCurrentControlValueString().UTF8();
    }
    // A pop-up is made to show the value, gaining an item if it has none, before the note stores
    // it.
    if (type == kPopupControl) SelectOrAppend(static_cast<PPDXPopupControl*>(control), value);
    SetSpecialNoteText(keyword, value);
  }
}

// The checks run in a fixed order and the first match handles the pair: watermark keys, copies,
// list prefixes, paper catalog keys, then (with controls) colour notes, presets, the control bar
// and finally the control of that keyword.
void UI_Panel::ApplyPair(const std::string& key, const std::string& value, bool twoWay,
                         const ControlIndex& index) {
  QZVPPD* ppd = pdeData->ppd;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  const std::wstring wideValue = Utf8ToWide(value);

  if (key == "*QZ_WATERMARK") {
    if (!pdeData->watermarks) return;
    // strtol reads leading digits and gives 0 when there are none, so "abc" clears the selection.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    int32_t selected = -1;
    if (number > kWatermarkSelectable)
      selected = kWatermarkSelectable - 1;
    else if (number >= 1)
      selected = static_cast<int32_t>(number - 1);
    pdeData->watermarks->selected = selected;
    return;
  }
  if (key == "*QZ_WATERMARK_FIRSTPAGEONLY") {
    // Acts on the watermark selected at that moment, so an earlier *QZ_WATERMARK pair in the same
    // list decides which one.
    if (QZVWatermark* mark = SelectedWatermark(pdeData)) mark->SetFirstPageOnly(wideValue.c_str());
    return;
  }
  // The system's copies stay in force.
  if (key == "*QZ_COPIES") return;

  const std::wstring wideKey = Utf8ToWide(key);
  for (const char* prefix : kMixedMediaPrefixes) {
    if (StartsWith(key, prefix)) {
      pdeData->mixedMedia.Append(wideKey, wideValue);
      return;
    }
  }
  if (StartsWith(key, "*PadCover")) {
    pdeData->padCovers.Append(wideKey, wideValue);
    return;
  }
  if (StartsWith(key, "*CoverPage_")) {
    pdeData->coverPages.Append(wideKey, wideValue);
    return;
  }
  if (StartsWith(key, "*SlipSheet_")) {
    pdeData->slipSheets.Append(wideKey, wideValue);
    return;
  }
  for (int i = 0; i < kPaperCatalogPairs; ++i) {
    if (wideKey != kPaperCatalogKeys[i]) continue;
    // The key's slot in the catalog takes the value, which is mirrored into the print settings
    // under the UTF-8 key.
    pdeData->paperCatalog[static_cast<size_t>(i)].SetValue(wideValue);
    if (pdeData->printSettings) pdeData->printSettings->SetString(key, value);
    return;
  }
  if (!controls) return;
  if (twoWay && isSpecialTintvaneControl(key.c_str())) {
    // Notes are made for the colour keywords themselves only: any other key
    // the component sends must not add a note to every job.
    if (OneOf(kSpecialTintvane, key)) {
      SetSpecialNoteText(key.c_str(), value);
      SelectOrAppend(controls->FindPopup(key.c_str(), true), value);
    } else if (PPDXJobNote* note = controls->FindJobNote(key.c_str(), true)) {
      note->SetUTF8Notes(CFString::FromUTF8(value));
    }
    return;
  }
  // Without two-way, preset keys fall through to the control lookup.
  if (twoWay && OneOf(kPresetKeys, key)) {
    SetSpecialNoteText(key.c_str(), value);
    return;
  }
  // With two-way on, a returned control bar pair changes nothing.
  if (twoWay && key == "*QZControlBar") return;
  const auto found = index.find(key);
  if (found == index.end()) return;
  PPDXControl* control = found->second;
  const CFString text = CFString::FromUTF8(value);
  // Most values come back as they went: a value already held is not set (and
  // reported) again. A pick-many menu is always set, as setting one choice
  // clears the others.
  const bool pickMany = control->Type() == kPopupControl &&
                        static_cast<PPDXPopupControl*>(control)->CanSelectMultipleItems();
  if (!pickMany && control->CopyCurrentControlValueString() == text) return;
  // Raised only around this one set call and lowered right after it.
  gIsDocServerKey = OneOf(kDocServerKeys, key);
  control->SetCurrentControlWithCFString(text);
  gIsDocServerKey = false;
}

bool UI_Panel::SetUpdatedSettings(const SDMKeyValueList* in) {
  if (!in || !pdeData) return false;
  // The lists are emptied so the pairs in this return rebuild them from nothing.
  pdeData->mixedMedia.Clear();
  pdeData->padCovers.Clear();
  pdeData->coverPages.Clear();
  pdeData->slipSheets.Clear();
  const bool twoWay = TwoWayOn();
  // The displayable controls by keyword, the first of each as a search
  // would find it: a list names every control, so one walk serves it all.
  ControlIndex index;
  // The index's keys view the controls' own keyword text and are used only within this call.
  if (PPDXControls* controls = pdeData->ppd ? pdeData->ppd->GetControls() : nullptr) {
    CNTL_TYPE type = kNoControl;
    for (PPDXControl* control = controls->First(type); control; control = controls->Next(type))
      if (control->Keyword()) index.emplace(control->Keyword(), control);
  }
  for (const auto& [wideKey, wideValue] : ReadSDMPairs(in, kSharedMaxPairs, 1u << 16)) {
    std::string key = WideToUtf8(wideKey);
    if (key.empty()) continue;
    // Keys come back without their "*"; one that kept it is taken as is.
    if (key[0] != '*') key = "*" + key;
    // A key cut to fit could name another feature: it is no key of ours.
    if (key.size() >= kUpdatedKeySize) continue;
    std::string value = WideToUtf8(wideValue);
    // The value is cut to at most 1023 bytes on a character boundary.
    CutUtf8(value, kUpdatedValueSize - 1);
    ApplyPair(key, value, twoWay, index);
  }
  return true;
}

void UI_Panel::ResetControlsToDefault() {
  QZVPPD* ppd = pdeData ? pdeData->ppd : nullptr;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (controls) {
    CNTL_TYPE type = kNoControl;
    for (PPDXControl* control = controls->First(type); control; control = controls->Next(type)) {
      // A special option's value is the PPD's data, not a choice.
      if (type != kSpecialOptionControl) control->ResetToDefaultValue();
    }
  }
  if (pdeData) {
    pdeData->mixedMedia.Clear();
    pdeData->padCovers.Clear();
    pdeData->coverPages.Clear();
    pdeData->slipSheets.Clear();
    // Each catalog slot gets its fixed key back and the none value.
    for (int i = 0; i < kPaperCatalogPairs; ++i) {
      pdeData->paperCatalog[static_cast<size_t>(i)].SetKey(kPaperCatalogKeys[i]);
      pdeData->paperCatalog[static_cast<size_t>(i)].SetValue(kPaperCatalogNone);
    }
    pdeData->dmtSetNonPPDKeys();
  }
  DrawUserPane();
  // Set for other code once the reset has run.
  gPopupJobNotesDoneInitializing = true;
}

bool UI_Panel::GetOSPageSize() {
  if (!pdeData || !pdeData->printSettings) return false;
  // Without the system's paper ticket there is no paper to follow.
  const PlistValue* ticket = pdeData->printSettings->GetValue(kPaperTicketKey);
  if (!ticket || !ticket->IsDict()) return false;
  const PlistValue* nameValue = TicketValue(ticket, kPaperNameKey);
  std::string name;
  if (nameValue) name = nameValue->GetString();
  // A missing name falls back to the localized "DocumentSizeCustom" string, or to "Custom" when
  // that is null or empty.
  if (name.empty()) {
    const CFString custom = CopyLocalizedCFString(CFSTR("DocumentSizeCustom"));
    name = custom.IsNull() || custom.Empty() ? "Custom" : custom.UTF8();
  }

  PPDXControls* controls = pdeData->ppd ? pdeData->ppd->GetControls() : nullptr;
  PPDXPopupControl* pageSize = controls ? controls->FindPopup("*PageSize", true) : nullptr;
  // The pop-up is tried with the system's paper name. When its current value then equals that
  // name, the paper is a PPD size and not custom.
  SelectKeyword(pageSize, name.c_str());
  const std::string chosen = pageSize ? pageSize->CopyCurrentControlValueString().UTF8() : "";
  if (chosen == name) return false;
  // These two system names map to the PPD keywords Letter and Legal and are likewise not custom.
  if (name == "US Letter" || name == "US Legal") {
    SelectKeyword(pageSize, name == "US Letter" ? "Letter" : "Legal");
    return false;
  }

  const PlistValue* rectValue = TicketValue(ticket, kPaperRectKey);
  const PlistValue::Array* rect = rectValue ? rectValue->AsArray() : nullptr;
  // A custom paper without its size cannot be printed on.
  if (!rect || rect->size() < 4) return false;
  const double top = (*rect)[0].GetReal(), left = (*rect)[1].GetReal();
  const double bottom = (*rect)[2].GetReal(), right = (*rect)[3].GetReal();
  // Width and height add the magnitudes of opposite edges. Top -18, left -18, bottom 774 and right
  // 594 give 612 by 792, stored as "612.000000 792.000000".
  const double width = std::fabs(left) + std::fabs(right);
  const double height = std::fabs(top) + std::fabs(bottom);
  char size[96];
  std::snprintf(size, sizeof size, "%f %f", width, height);
  osPaperName = CFString::FromUTF8(name);
  customSizeText = CFString::FromUTF8(size);
  // customPaperFromOS and customSizeText together make GetDefaultSettings send the Custom
  // page-size rows.
  pdeData->customPaperFromOS = 1;
  return true;
}

bool UI_Panel::GetWatermarks(SharedMemoryList* shared) {
  if (!pdeData || !pdeData->watermarks) return false;
  WatermarkList& list = *pdeData->watermarks;
  // Loads the list, or its defaults, even with no record; a null shared only skips the copy.
  LoadWatermarksOrDefaults(*pdeData);
  if (!shared) return true;
  // At most kSharedMaxWatermarks entries go out. Each id is its decimal index, and a null
  // watermark gets an empty name.
  const uint32_t written = std::min<uint32_t>(list.count, kSharedMaxWatermarks);
  for (uint32_t i = 0; i < written; ++i) {
    SetSharedField(shared->watermarkIds[i], std::to_string(i));
    const QZVWatermark* mark = list.items[i].get();
    SetSharedField(shared->watermarkNames[i], mark ? mark->Description() : "");
  }
  SetSharedNumber(shared->watermarkCount, written);
  return true;
}

bool UI_Panel::UpdateWatermarks(SharedMemoryList* shared) {
  if (!pdeData || !pdeData->watermarks || !shared) return false;
  WatermarkList& list = *pdeData->watermarks;
  // The list is rebuilt from the record's names alone. A negative count gives an empty list, and a
  // count above kSharedMaxWatermarks is capped.
  list.Clear();
  long count = SharedNumber(shared->watermarkCount);
  if (count < 0) count = 0;
  if (count > static_cast<long>(kSharedMaxWatermarks)) count = kSharedMaxWatermarks;
  for (long i = 0; i < count; ++i) {
    const std::string description(
        FieldText(shared->watermarkNames[i], sizeof shared->watermarkNames[i]));
    list.Append(std::make_unique<QZVWatermark>(description.c_str()));
  }
  return true;
}
