/*
 * Applies one feature choice to the loaded PPD model without a screen, and prepares the panel
 * data's watermark list. ChooseFeatureValue finds the control by keyword, asks the administrator's
 * template whether it is hidden or locked, then dispatches on the control's concrete type to parse
 * and check the value before setting it. Each refusal returns a FeatureChoiceResult and writes one
 * line of explanation. The watermark functions share the PDEData watermark list:
 * LoadWatermarksOrDefaults creates and fills it, and SelectLoadedWatermark only marks an entry of
 * an already loaded list.
 */
#include "panel/FeatureChoice.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "PPDX/PPDObjects/Controls/PPDXBooleanControl.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXFloatRangeControl.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PPDXRangeControl.h"
#include "PPDX/PPDObjects/Controls/PopupItem.h"
#include "PPDX/QZVPPD.h"
#include "foundation/PDEBundle.h"
#include "panel/PDEData.h"
#include "panel/QZVWatermark.h"
#include "platform/CFString.h"

namespace {

// Number of localized default watermarks appended when the stored list is empty, read as
// "Watermark0" to "Watermark4".
constexpr int kDefaultWatermarks = 5;

// Adds a leading '*' unless one is there, so "PageSize" and "*PageSize" both become "*PageSize";
// an empty keyword gives "*".
std::string Starred(const std::string& keyword) {
  return !keyword.empty() && keyword[0] == '*' ? keyword : "*" + keyword;
}

// The popup item the user means: its keyword, else its visible name.
const _PopupItem* FindItem(PPDXPopupControl* popup, const std::string& value) {
  // An exact keyword match returns at once, even when an earlier item only matched by visible
  // name; the first name match is kept as the fallback, and null means neither matched.
  const _PopupItem* byName = nullptr;
  for (const _PopupItem* item = popup->FirstItem(); item; item = popup->NextItem()) {
    // Items without a keyword can be neither matched nor set, so they are skipped here and in
    // Choices.
    if (!item->Keyword()) continue;
    if (value == item->Keyword()) return item;
    CFString local = popup->GetKeywordCFLocalName(item->Keyword());
    if (!byName && !local.IsNull() && local.UTF8() == value) byName = item;
  }
  return byName;
}

std::string Choices(PPDXPopupControl* popup) {
  std::string list;
  int shown = 0;
  for (const _PopupItem* item = popup->FirstItem(); item; item = popup->NextItem()) {
    if (!item->Keyword()) continue;
    // Lists at most 12 keywords: the 13th keyword item adds ", ..." and ends the list, while
    // exactly 12 items show no ellipsis.
    if (++shown > 12) {
      list += ", ...";
      break;
    }
    list += (list.empty() ? "" : ", ") + std::string(item->Keyword());
  }
  return list;
}

}  // namespace

std::string BareKeyword(const char* keyword) {
  // Strips one leading '*' only, so "**A" gives "*A"; a null keyword gives an empty string.
  return keyword && *keyword == '*' ? keyword + 1 : (keyword ? keyword : "");
}

std::string FeatureLabel(PPDXControl* control) {
  const CFString& name = control->CFStringUserName();
  // Falls back to the bare keyword when the control's user name is null or empty.
  return name.IsNull() || name.Empty() ? BareKeyword(control->Keyword()) : name.UTF8();
}

FeatureChoiceResult ChooseFeatureValue(QZVPPD* ppd, PDEData* data, const std::string& keyword,
                                       const std::string& value, std::string* message) {
  // Binding `why` to a local when no message is wanted lets every refusal below assign it
  // unconditionally.
  std::string ignored;
  std::string& why = message ? *message : ignored;
  const std::string key = Starred(keyword);
  CNTL_TYPE type;
  // A null ppd, or one without controls, is reported as an unknown keyword.
  PPDXControl* control =
      ppd && ppd->GetControls() ? ppd->GetControls()->Find(key.c_str(), type, true) : nullptr;
  if (!control) {
    why = "the PPD has no feature " + BareKeyword(key.c_str());
    return FeatureChoiceResult::kUnknownKeyword;
  }
  const std::string bare = BareKeyword(key.c_str());
  // The template may name the feature with or without its '*', so both forms are asked; a hidden
  // feature is reported as kLocked as well.
  if (data->dmtHides(bare.c_str()) || data->dmtHides(key.c_str())) {
    why = FeatureLabel(control) + " is hidden by the administrator's template";
    return FeatureChoiceResult::kLocked;
  }
  if (data->dmtLocks(bare.c_str()) || data->dmtLocks(key.c_str())) {
    why = FeatureLabel(control) + " is locked by the administrator's template";
    return FeatureChoiceResult::kLocked;
  }
  // Only fills `why` when the option is constrained, so an accepted value leaves the message
  // untouched.
  auto constrained = [&](const char* option) {
    if (!ppd->IsKVConstrained(key.c_str(), option)) return false;
    why = FeatureLabel(control) + " " + option + " conflicts with the current choices";
    return true;
  };

  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    const _PopupItem* item = FindItem(popup, value);
    if (!item) {
      why = bare + " has no value " + value + " (its values: " + Choices(popup) + ")";
      return FeatureChoiceResult::kUnknownValue;
    }
    // The constraint is checked with the item's keyword, not the user's text, since the value may
    // have matched by localized name.
    if (constrained(item->Keyword())) return FeatureChoiceResult::kConstrained;
    popup->SetKeywordSelect(item->Keyword(), true);
    return FeatureChoiceResult::kApplied;
  }
  if (auto* boolean = dynamic_cast<PPDXBooleanControl*>(control)) {
    bool state;
    // Case-insensitive, so "true" is accepted, but the constraint below is always asked with the
    // canonical "True" or "False".
    if (strcasecmp(value.c_str(), "True") == 0) {
      state = true;
    } else if (strcasecmp(value.c_str(), "False") == 0) {
      state = false;
    } else {
      why = bare + " is a switch: its values are True and False";
      return FeatureChoiceResult::kUnknownValue;
    }
    if (constrained(state ? "True" : "False")) return FeatureChoiceResult::kConstrained;
    boolean->SetValue(state);
    return FeatureChoiceResult::kApplied;
  }
  if (auto* range = dynamic_cast<PPDXRangeControl*>(control)) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // The whole string must parse as a base-10 number within the inclusive bounds; leading
    // whitespace is skipped by strtol, while trailing text such as "5x" leaves `end` off the
    // terminator and is refused.
    if (value.empty() || *end != '\0' || errno == ERANGE || number < range->MinVal() ||
        number > range->MaxVal()) {
      why = bare + " takes a whole number from " + std::to_string(range->MinVal()) + " to " +
            std::to_string(range->MaxVal());
      return FeatureChoiceResult::kUnknownValue;
    }
    range->SetValue(number);
    // Reading the value back detects a number the control did not keep as given, reported as a
    // step mismatch, e.g. 7 on a control stepping by 5 from 0.
    if (range->GetValue() != number) {
      why = bare + " takes steps of " + std::to_string(range->Increment()) + " from " +
            std::to_string(range->MinVal());
      return FeatureChoiceResult::kUnknownValue;
    }
    return FeatureChoiceResult::kApplied;
  }
  if (auto* real = dynamic_cast<PPDXFloatRangeControl*>(control)) {
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(value.c_str(), &end);
    // isfinite is needed because strtod accepts "inf" and "nan", which pass no bounds test
    // meaningfully.
    if (value.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number) ||
        number < real->MinVal() || number > real->MaxVal()) {
      why = bare + " takes a number from " + std::to_string(real->MinVal()) + " to " +
            std::to_string(real->MaxVal());
      return FeatureChoiceResult::kUnknownValue;
    }
    real->SetValue(static_cast<float>(number));
    return FeatureChoiceResult::kApplied;
  }
  // Special options carry a value fixed by the PPD, so any value is refused before the generic
  // setter at the end could touch it.
  if (control->Type() == kSpecialOptionControl) {
    why = bare + " has a fixed value";
    return FeatureChoiceResult::kUnknownValue;
  }
  if (auto* note = dynamic_cast<PPDXJobNote*>(control)) {
    const CFString text = CFString::FromUTF8(value);
    const JobNoteTextCheck check = note->CheckText(text);
    if (check.fault != JobNoteTextFault::kNone) {
      // Only the fault and its 1-based position go into the message (position is zero-based),
      // never the note's text itself.
      why = bare + ": " + JobNoteTextFaultMessage(check.fault) + " (character " +
            std::to_string(check.position + 1) + ")";
      if (check.fault == JobNoteTextFault::kTooLong)
        why += "; it holds at most " + std::to_string(note->MaxLength()) + " characters";
      return FeatureChoiceResult::kUnknownValue;
    }
    note->SetCurrentControlWithCFString(text);
    return FeatureChoiceResult::kApplied;
  }
  // The custom page size takes "WIDTH HEIGHT".
  control->SetCurrentControlWithCFString(CFString::FromUTF8(value));
  // Any other control kind takes the text as is, with no check.
  return FeatureChoiceResult::kApplied;
}

void LoadWatermarksOrDefaults(PDEData& data) {
  // Creates the list on first use, so the preference read and the defaults always have a target.
  if (!data.watermarks) data.watermarks = std::make_unique<WatermarkList>();
  WatermarkList& list = *data.watermarks;
  data.GetWatermarksFromPreferences();
  // Stored watermarks win; defaults are only added when the preferences gave none.
  if (list.count != 0) return;
  for (int i = 0; i < kDefaultWatermarks; ++i) {
    const CFString text = CopyLocalizedCFString(CFSTR("Watermark" + std::to_string(i)));
    // A missing localization yields an empty-text watermark rather than skipping it, so five
    // entries are always appended.
    list.Append(std::make_unique<QZVWatermark>(text.IsNull() ? "" : text.UTF8().c_str()));
  }
}

FeatureChoiceResult SelectLoadedWatermark(PDEData& data, int index, std::string* why) {
  WatermarkList* list = data.watermarks.get();
  // A missing list counts as zero watermarks, so every index is refused.
  const int count = list ? static_cast<int>(list->count) : 0;
  // A null entry inside the range is refused like an out-of-range index.
  if (index < 0 || index >= count || !list->items[static_cast<size_t>(index)]) {
    if (why)
      why->assign("the queue has " + std::to_string(count) + " watermark" +
                  (count == 1 ? "" : "s"));
    return FeatureChoiceResult::kUnknownValue;
  }
  list->selected = index;
  // Clearing first-page-only is what makes the selected watermark print on every page.
  list->items[static_cast<size_t>(index)]->SetFirstPageOnly(L"False");
  return FeatureChoiceResult::kApplied;
}
