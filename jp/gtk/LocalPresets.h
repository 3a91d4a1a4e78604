// The user's local presets as the component keeps them in the queue's
// presets message: named sets of key/value pairs in a small XML text of
// our own. Reading never fails on bad text (what can't be read is left
// out); names are unique, at most 64 presets of at most 3000 pairs.
#pragma once

#include <string>
#include <vector>

#include "FeatureSheet.h"

namespace jp {

inline constexpr size_t kMaxLocalPresets = 64;
inline constexpr size_t kMaxPresetPairs = 3000;
inline constexpr size_t kMaxPresetName = 64;

struct LocalPreset {
  std::string name;
  TextPairs values;
};

class LocalPresets {
 public:
  static LocalPresets Parse(const std::string& text);
  std::string Serialize() const;

  const std::vector<LocalPreset>& All() const { return presets_; }
  // Saves (or replaces) a preset; false for an empty, overlong or control-
  // character name, or when the list is full.
  bool Save(const std::string& name, const TextPairs& values);
  bool Remove(const std::string& name);
  const LocalPreset* Find(const std::string& name) const;

  // Applies a preset to the sheet: every value the sheet takes; the keys it
  // refused or doesn't know are listed in `skipped`.
  static size_t Apply(const LocalPreset& preset, FeatureSheet& sheet,
                      std::vector<std::string>* skipped);

 private:
  std::vector<LocalPreset> presets_;
};

}  // namespace jp
