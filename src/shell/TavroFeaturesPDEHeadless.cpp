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
#include "panel/FeatureChoice.h"
#include "panel/PDEData.h"
#include "panel/QZVJobTicket.h"
#include "panel/QZVWatermark.h"
#include "panel/TicketDescribe.h"
#include "panel/UI_Panel.h"
#include "serverlink/QZVUnisorPrinterPList.h"
#include "serverlink/SharedMemoryList.h"
#include "shell/TavroFeaturesPDE.h"

namespace {

std::string Bare(const char* keyword) {
  return BareKeyword(keyword);
}

std::string Label(PPDXControl* control) {
  return FeatureLabel(control);
}

// The current value as a keyword or text, and as the user reads it.
void CurrentValue(PPDXControl* control, std::string* value, std::string* label) {
  *value = control->CopyCurrentControlValueString().UTF8();
  *label = *value;
  if (auto* popup = dynamic_cast<PPDXPopupControl*>(control)) {
    CFString local = popup->GetKeywordCFLocalName(value->c_str());
    if (!local.IsNull() && !local.Empty()) *label = local.UTF8();
  } else if (auto* boolean = dynamic_cast<PPDXBooleanControl*>(control)) {
    const char* text = boolean->IsTrue() ? boolean->TrueDisplayText() : boolean->FalseDisplayText();
    if (text && *text) *label = text;
  }
}

}  // namespace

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
    feature.label =
        entry->name.IsNull() || entry->name.Empty() ? Label(control) : entry->name.UTF8();
    CurrentValue(control, &feature.value, &feature.valueLabel);
    features.push_back(std::move(feature));
  }
  return features;
}

// The host's results are the panel's, value for value.
static_assert(static_cast<int>(TavroPDEChoiceResult::kApplied) ==
                  static_cast<int>(FeatureChoiceResult::kApplied) &&
              static_cast<int>(TavroPDEChoiceResult::kUnknownKeyword) ==
                  static_cast<int>(FeatureChoiceResult::kUnknownKeyword) &&
              static_cast<int>(TavroPDEChoiceResult::kUnknownValue) ==
                  static_cast<int>(FeatureChoiceResult::kUnknownValue) &&
              static_cast<int>(TavroPDEChoiceResult::kConstrained) ==
                  static_cast<int>(FeatureChoiceResult::kConstrained) &&
              static_cast<int>(TavroPDEChoiceResult::kLocked) ==
                  static_cast<int>(FeatureChoiceResult::kLocked));

TavroPDEChoiceResult TavroFeaturesPDE::ChooseFeature(const std::string& keyword,
                                                     const std::string& value,
                                                     std::string* message) {
  return static_cast<TavroPDEChoiceResult>(
      ChooseFeatureValue(myppd.get(), myPDEData.get(), keyword, value, message));
}

TavroPDEChoiceResult TavroFeaturesPDE::SelectWatermark(int index, std::string* message) {
  std::string ignored;
  std::string& why = message ? *message : ignored;
  // As the full properties offer them: the queue's stored watermarks, or the
  // defaults when it stores none.
  myUi_Panel->GetWatermarks(nullptr);
  const FeatureChoiceResult chosen = SelectLoadedWatermark(*myPDEData, index, &why);
  if (chosen != FeatureChoiceResult::kApplied) return static_cast<TavroPDEChoiceResult>(chosen);
  // Stored for the queue at once: without an address dialog nothing else
  // would write the printer list before the dialog ends.
  if (!myPDEData->SaveWatermarksToPreferences() || !myPDEData->printerList ||
      !myPDEData->printerList->Save()) {
    why = "the queue's watermarks could not be stored";
  }
  return TavroPDEChoiceResult::kApplied;
}

std::string TavroFeaturesPDE::DescribeTicket() {
  RefreshFromCallback(pdePluginCallbackObject);
  std::unique_ptr<QZVJobTicket> ticket = MakeTicket();
  return ::DescribeTicket(ticket->Entries());
}
