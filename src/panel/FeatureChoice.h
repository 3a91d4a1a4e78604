// One choice applied to the feature model as a user makes it in the panel:
// the keyword found (with or without '*'), the administrator's template
// asked, the value checked against the control's kind and the constraints,
// then set. Every host that applies choices without a screen (tavro-print
// through the panel, the queue's side from job options) goes through here, so
// that both refuse the same choices with the same words.
#pragma once

#include <string>

class PDEData;
class PPDXControl;
class QZVPPD;

enum class FeatureChoiceResult {
  kApplied = 0,
  kUnknownKeyword,  // no control of that keyword
  kUnknownValue,    // the control has no such choice, or the value is out of range
  kConstrained,     // the current choices constrain it
  kLocked,          // the administrator's template locks or hides it
};

// Applies `value` to the control `keyword`. *why receives one line for
// anything but kApplied; it never holds a job note's text.
FeatureChoiceResult ChooseFeatureValue(QZVPPD* ppd, PDEData* data, const std::string& keyword,
                                       const std::string& value, std::string* why);

// A keyword without its leading '*'.
std::string BareKeyword(const char* keyword);
// The control's name as the user reads it (its keyword when it has none).
std::string FeatureLabel(PPDXControl* control);

// Fills the panel data's watermark list as the full properties offer it: the
// queue's stored watermarks, else the panel's default ones. Nothing is stored.
void LoadWatermarksOrDefaults(PDEData& data);

// Selects watermark number `index` (0 the first) of the loaded list, printed
// on every page; kUnknownValue (and *why) when the list has no such one.
FeatureChoiceResult SelectLoadedWatermark(PDEData& data, int index, std::string* why);
