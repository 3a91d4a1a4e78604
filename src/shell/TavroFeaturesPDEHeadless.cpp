// The panel as a host without a screen drives it: the Quick Access features
// it would draw, one choice applied as the user would make it (with the
// constraints and the administrator's template checked), a watermark chosen
// as in the full properties, and the ticket it would hand over.
#include <strings.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PPDX/PPDObjects/Controls/PPDXBooleanControl.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXFloatRangeControl.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PPDXRangeControl.h"
#include "PPDX/PPDObjects/Controls/PopupItem.h"
#include "PPDX/QZVPPD.h"
#include "panel/PDEData.h"
#include "panel/QZVJobTicket.h"
#include "panel/QZVWatermark.h"
#include "panel/TicketDescribe.h"
#include "panel/UI_Panel.h"
#include "serverlink/QZVUnisorPrinterPList.h"
#include "serverlink/SharedMemoryList.h"
#include "shell/TavroFeaturesPDE.h"

namespace {

// Adds the leading '*' that the document's keywords carry, unless it is already there. For
// example, "Duplex" becomes "*Duplex", "*Duplex" stays as it is, and an empty keyword becomes "*".
std::string Starred(const std::string& keyword) {
  return !keyword.empty() && keyword[0] == '*' ? keyword : "*" + keyword;
}

// Strips one leading '*' so the keyword reads as the user and the messages name it. For example,
// "*Duplex" becomes "Duplex", and a null keyword gives an empty string.
std::string Bare(const char* keyword) {
  return keyword && *keyword == '*' ? keyword + 1 : (keyword ? keyword : "");
}

// Prefers the control's user name and falls back to its bare keyword when that name is null or
// empty.
std::string Label(PPDXControl* control) {
  const CFString& name = control->CFStringUserName();
  return name.IsNull() || name.Empty() ? Bare(control->Keyword()) : name.UTF8();
}

// The current value as a keyword or text, and as the user reads it.
void CurrentValue(PPDXControl* control, std::string* value, std::string* label) {
  *value = control->CopyCurrentControlValueString().UTF8();
  *label = *value;
  // A popup's label is the local name of the selected keyword, and a switch's label is its true or
  // false display text. Either one replaces the raw value only when it is non-empty.
  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    CFString local = popup->GetKeywordCFLocalName(value->c_str());
    if (!local.IsNull() && !local.Empty()) *label = local.UTF8();
  } else if (auto* boolean = dynamic_cast<PPDXBooleanControl*>(control)) {
    const char* text = boolean->IsTrue() ? boolean->TrueDisplayText() : boolean->FalseDisplayText();
    if (text && *text) *label = text;
  }
}

// The popup item the user means: its keyword, else its visible name.
const _PopupItem* FindItem(PPDXPopupControl* popup, const std::string& value) {
  // Items without a keyword are skipped. A keyword match returns at once, even when an earlier
  // item's visible name already matched. Otherwise the first item whose visible name matches is
  // returned, and null means neither kind of match was found.
  const _PopupItem* byName = nullptr;
  for (const _PopupItem* item = popup->FirstItem(); item; item = popup->NextItem()) {
    if (!item->Keyword()) continue;
    if (value == item->Keyword()) return item;
    CFString local = popup->GetKeywordCFLocalName(item->Keyword());
    if (!byName && !local.IsNull() && local.UTF8() == value) byName = item;
  }
  return byName;
}

// Lists at most 12 keywords, joined by ", ". When a 13th keyword exists, ", ..." is appended and
// the scan stops, so a 20-item popup shows 12 keywords and then ", ...".
std::string Choices(PPDXPopupControl* popup) {
  std::string list;
  int shown = 0;
  for (const _PopupItem* item = popup->FirstItem(); item; item = popup->NextItem()) {
    if (!item->Keyword()) continue;
    if (++shown > 12) {
      list += ", ...";
      break;
    }
    list += (list.empty() ? "" : ", ") + std::string(item->Keyword());
  }
  return list;
}

}  // namespace

// Walks the shortcuts of UI_Panel::Tree in their stored order. Null entries and keywords that the
// document has no control for are skipped. Without a document or its controls the list is empty.
std::vector<TavroPDEFeature> TavroFeaturesPDE::QuickAccessFeatures() {
  std::vector<TavroPDEFeature> features;
  if (!myppd || !myppd->GetControls()) return features;
  const PPDTree& tree = UI_Panel::Tree;
  for (int i = 0; i < tree.shortcutCount; ++i) {
    const ShortcutEntry* entry = tree.shortcuts[static_cast<size_t>(i)].get();
    if (!entry) continue;
    CNTL_TYPE type;
    PPDXControl* control = myppd->GetControls()->Find(entry->keyword, type, true);
    if (!control) continue;
    TavroPDEFeature feature;
    feature.keyword = Bare(entry->keyword);
    // The shortcut's own name wins over the control's label.
    feature.label =
        entry->name.IsNull() || entry->name.Empty() ? Label(control) : entry->name.UTF8();
    CurrentValue(control, &feature.value, &feature.valueLabel);
    features.push_back(std::move(feature));
  }
  return features;
}

// The checks run in a fixed order: the keyword must exist, then the administrator's template must
// neither hide nor lock it, then the value is checked by control type. Each refusal returns before
// the control is changed.
TavroPDEChoiceResult TavroFeaturesPDE::ChooseFeature(const std::string& keyword,
                                                     const std::string& value,
                                                     std::string* message) {
  std::string ignored;
  // Binds to the caller's message or a local string, so the assignments below need no null checks.
  std::string& why = message ? *message : ignored;
  const std::string key = Starred(keyword);
  CNTL_TYPE type;
  PPDXControl* control =
      myppd && myppd->GetControls() ? myppd->GetControls()->Find(key.c_str(), type, true) : nullptr;
  if (!control) {
    why = "the PPD has no feature " + Bare(key.c_str());
    return TavroPDEChoiceResult::kUnknownKeyword;
  }
  const std::string bare = Bare(key.c_str());
  // The template may name the feature with or without '*', so both forms are tested.
  if (myPDEData->dmtHides(bare.c_str()) || myPDEData->dmtHides(key.c_str())) {
    why = Label(control) + " is hidden by the administrator's template";
    return TavroPDEChoiceResult::kLocked;
  }
  if (myPDEData->dmtLocks(bare.c_str()) || myPDEData->dmtLocks(key.c_str())) {
    why = Label(control) + " is locked by the administrator's template";
    return TavroPDEChoiceResult::kLocked;
  }
  // Tests the keyword and option pair against the document's constraints and, on a conflict, fills
  // in the message naming the option.
  auto constrained = [&](const char* option) {
    if (!myppd->IsKVConstrained(key.c_str(), option)) return false;
    why = Label(control) + " " + option + " conflicts with the current choices";
    return true;
  };

  // The user may give a keyword or a visible name; whichever matched, the item's keyword is what
  // gets checked and selected.
  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    const _PopupItem* item = FindItem(popup, value);
    if (!item) {
      why = bare + " has no value " + value + " (its values: " + Choices(popup) + ")";
      return TavroPDEChoiceResult::kUnknownValue;
    }
    if (constrained(item->Keyword())) return TavroPDEChoiceResult::kConstrained;
    popup->SetKeywordSelect(item->Keyword(), true);
    return TavroPDEChoiceResult::kApplied;
  }
  if (auto* boolean = dynamic_cast<PPDXBooleanControl*>(control)) {
    bool state;
    // Case does not matter here, so "true" and "TRUE" both select true.
    if (strcasecmp(value.c_str(), "True") == 0) {
      state = true;
    } else if (strcasecmp(value.c_str(), "False") == 0) {
      state = false;
    } else {
      why = bare + " is a switch: its values are True and False";
      return TavroPDEChoiceResult::kUnknownValue;
    }
    if (constrained(state ? "True" : "False")) return TavroPDEChoiceResult::kConstrained;
    boolean->SetValue(state);
    return TavroPDEChoiceResult::kApplied;
  }
  if (auto* range = dynamic_cast<PPDXRangeControl*>(control)) {
    char* end = nullptr;
    errno = 0;
    // Base 10 only. A value that is empty, has trailing characters, overflows long, or falls
    // outside the range from MinVal to MaxVal is refused before the control is touched.
    const long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || number < range->MinVal() ||
        number > range->MaxVal()) {
      why = bare + " takes a whole number from " + std::to_string(range->MinVal()) + " to " +
            std::to_string(range->MaxVal());
      return TavroPDEChoiceResult::kUnknownValue;
    }
    range->SetValue(number);
    // Reading the value back reveals a number the control stored differently, which is reported as
    // lying between its steps.
    if (range->GetValue() != number) {
      why = bare + " takes steps of " + std::to_string(range->Increment()) + " from " +
            std::to_string(range->MinVal());
      return TavroPDEChoiceResult::kUnknownValue;
    }
    return TavroPDEChoiceResult::kApplied;
  }
  if (auto* real = dynamic_cast<PPDXFloatRangeControl*>(control)) {
    char* end = nullptr;
    errno = 0;
    // Any value that does not parse as a finite number, such as "inf" or "nan", is refused. An
    // accepted number is narrowed to float when stored.
    const double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number) ||
        number < real->MinVal() || number > real->MaxVal()) {
      why = bare + " takes a number from " + std::to_string(real->MinVal()) + " to " +
            std::to_string(real->MaxVal());
      return TavroPDEChoiceResult::kUnknownValue;
    }
    real->SetValue(static_cast<float>(number));
    return TavroPDEChoiceResult::kApplied;
  }
  // Special options have a fixed value, so they are refused before the job note test.
  if (control->Type() == kSpecialOptionControl) {
    why = bare + " has a fixed value";
    return TavroPDEChoiceResult::kUnknownValue;
  }
  if (auto* note = dynamic_cast<PPDXJobNote*>(control)) {
    const CFString text = CFString::FromUTF8(value);
    const JobNoteTextCheck check = note->CheckText(text);
    if (check.fault != JobNoteTextFault::kNone) {
      // The check's position counts from zero, so a fault at position 4 is reported as "character
      // 5".
      why = bare + ": " + JobNoteTextFaultMessage(check.fault) + " (character " +
            std::to_string(check.position + 1) + ")";
      if (check.fault == JobNoteTextFault::kTooLong)
        why += "; it holds at most " + std::to_string(note->MaxLength()) + " characters";
      return TavroPDEChoiceResult::kUnknownValue;
    }
    note->SetCurrentControlWithCFString(text);
    return TavroPDEChoiceResult::kApplied;
  }
  // The custom page size takes "WIDTH HEIGHT".
  control->SetCurrentControlWithCFString(CFString::FromUTF8(value));
  // Any other control takes the text as given, so this path always reports kApplied.
  return TavroPDEChoiceResult::kApplied;
}

TavroPDEChoiceResult TavroFeaturesPDE::SelectWatermark(int index, std::string* message) {
  std::string ignored;
  std::string& why = message ? *message : ignored;
  // As the full properties offer them: the queue's stored watermarks, or the
  // defaults when it stores none.
  auto shared = std::make_unique<SharedMemoryList>();
  // The index is checked against the panel data's list as it stands after GetWatermarks has run.
  myUi_Panel->GetWatermarks(shared.get());
  WatermarkList* list = myPDEData->watermarks.get();
  // A null list gives a count of 0, so every index fails the range test and the list is never
  // dereferenced.
  const int count = list ? static_cast<int>(list->count) : 0;
  if (index < 0 || index >= count || !list->items[static_cast<size_t>(index)]) {
    // Reads "1 watermark" for a count of one and "3 watermarks" for three.
    why = "the queue has " + std::to_string(count) + " watermark" + (count == 1 ? "" : "s");
    return TavroPDEChoiceResult::kUnknownValue;
  }
  list->selected = index;
  // The chosen watermark is marked as printing on every page, not only the first.
  list->items[static_cast<size_t>(index)]->SetFirstPageOnly(L"False");
  // Stored for the queue at once: without an address dialog nothing else
  // would write the printer list before the dialog ends.
  if (!myPDEData->SaveWatermarksToPreferences() || !myPDEData->printerList ||
      !myPDEData->printerList->Save()) {
    // A failed store only fills in the message: the selection already made stays in place and is
    // still reported as applied.
    why = "the queue's watermarks could not be stored";
  }
  return TavroPDEChoiceResult::kApplied;
}

std::string TavroFeaturesPDE::DescribeTicket() {
  // Refreshes the session and settings from the host first, so the ticket reflects the host's
  // current state. The '::' prefix reaches the free function rather than this member.
  RefreshFromCallback(pdePluginCallbackObject);
  std::unique_ptr<QZVJobTicket> ticket = MakeTicket();
  return ::DescribeTicket(ticket->Entries());
}
