// links: tavrojp_sheet
// The full-properties dialog's model from arbitrary key/value lists over the
// sample PPD: lines "KEY=VALUE" (a leading "!" locks the key, "~" hides it;
// "?KEY=VALUE" sets a value as the dialog would, "@KEY=VALUE" is a value of a
// printer preset applied at the end). Whatever comes, the list goes back
// whole, in order (only the preset notes may close it), with hidden and
// locked values untouched; a refused value changes nothing; a forbidden
// choice is one of the feature's own and never the current one; every value
// of the preset is either applied or named as skipped; while Custom is the
// print size, an unlocked custom print size is a size within its limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FeatureSheet.h"
#include "LocalPresets.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

const std::string kPPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  jp::TextPairs values, locked, hidden, sets, preset;
  size_t start = 0;
  while (start <= text.size() && values.size() + sets.size() < 2000) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    // The component's pairs are C strings: a NUL never stands inside one.
    if (line.empty() || eq == std::string::npos || line.find('\0') != std::string::npos) continue;
    const char mark = line[0];
    const size_t from = mark == '!' || mark == '~' || mark == '?' || mark == '@' ? 1 : 0;
    std::pair<std::string, std::string> pair(line.substr(from, eq < from ? 0 : eq - from),
                                             line.substr(eq + 1));
    if (mark == '?' || mark == '@') {
      (mark == '?' ? sets : preset).push_back(pair);
      continue;
    }
    values.push_back(pair);
    if (mark == '!') locked.push_back(pair);
    if (mark == '~') hidden.push_back(pair);
  }
  jp::FeatureSheet sheet(values, locked, hidden, size % 2 ? kPPD : std::string());
  for (const auto& [key, value] : sets) {
    const long at = sheet.Find(key);
    if (at < 0) continue;
    const std::string before = sheet.Features()[static_cast<size_t>(at)].value;
    if (!sheet.Set(static_cast<size_t>(at), value))
      Check(sheet.Features()[static_cast<size_t>(at)].value == before);
  }
  for (size_t i = 0; i < sheet.Features().size(); ++i) {
    const jp::Feature& f = sheet.Features()[i];
    for (const jp::BlockedChoice& b : sheet.Blocked(i)) {
      Check(b.value != f.value);
      bool own = f.kind == jp::FeatureKind::kToggle && (b.value == "True" || b.value == "False");
      for (const jp::FeatureChoice& c : f.choices) own = own || c.keyword == b.value;
      Check(own);
    }
  }
  if (!preset.empty()) {
    size_t notes = 0;
    for (const auto& [key, value] : preset) {
      const std::string bare = !key.empty() && key[0] == '*' ? key.substr(1) : key;
      notes += bare == jp::kPresetTypeKey || bare == jp::kPresetNameKey ||
               bare == jp::kPresetModifiedKey;
    }
    const jp::PresetOutcome outcome = jp::ApplyServerPreset({"Fuzz", preset, {}}, sheet);
    Check(outcome.applied + outcome.skipped.size() + notes == preset.size());
    Check(sheet.Notes().name == "Fuzz");
  }
  for (const jp::Feature& f : sheet.Features()) {
    if (f.kind != jp::FeatureKind::kSize || f.readOnly || !sheet.SizeInUse()) continue;
    double width = 0, height = 0;
    Check(jp::FeatureSheet::ParseSize(f.value, &width, &height));
    Check(width >= f.min && width <= f.max && height >= f.minHeight && height <= f.maxHeight);
  }
  const jp::TextPairs out = sheet.Values();
  Check(out.size() >= values.size() && out.size() <= values.size() + 3);
  for (size_t i = 0; i < values.size(); ++i) Check(out[i].first == values[i].first);
  for (size_t i = values.size(); i < out.size(); ++i)
    Check(out[i].first == jp::kPresetTypeKey || out[i].first == jp::kPresetNameKey ||
          out[i].first == jp::kPresetModifiedKey);
  for (const jp::Feature& f : sheet.Features()) {
    if (f.readOnly) {
      bool same = false;
      for (const auto& [key, value] : values)
        if ((key == f.key || key == "*" + f.key) && value == f.value) same = true;
      Check(same);
    }
  }
  return 0;
}
