// The user's local presets as the component keeps them in the queue's
// presets message: named sets of key/value pairs in a small XML text of
// our own. Reading never fails on bad text (what can't be read is left
// out); names are unique, at most 64 presets of at most 3000 pairs.
// Also the printer's own (server) presets, which are only applied, and
// applying either kind to the sheet.
#pragma once

#include <ctime>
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
  std::string modified;  // when saved, "YYYY-MM-DDThh:mm:ss" (UTC); may be empty
};

// A preset the printer offers: its job values and its own notes (type,
// time of change), as the two-way data lists them.
struct ServerPreset {
  std::string name;
  TextPairs values;
  TextPairs notes;
};

struct SkippedValue {
  std::string key;
  std::string value;
  std::string why;  // "unknown feature", "no such choice", the constraint...
};

struct PresetOutcome {
  size_t applied = 0;
  std::vector<SkippedValue> skipped;
  // One line for the person: what was applied and what was skipped.
  std::string Describe(const std::string& name) const;
};

// Applies values to the sheet: every one it takes; a value refused for a
// constraint is tried again once the others are in (the preset may lift the
// conflict itself). The preset notes are not values and are left out.
PresetOutcome ApplyValues(const TextPairs& values, FeatureSheet& sheet);

// Applies a preset and sets the preset notes: type "Local" or the server's
// (else "Server"), the preset's name and its time of change.
PresetOutcome ApplyLocalPreset(const LocalPreset& preset, FeatureSheet& sheet);
PresetOutcome ApplyServerPreset(const ServerPreset& preset, FeatureSheet& sheet);

// A time as presets note it: "YYYY-MM-DDThh:mm:ss" in UTC.
std::string PresetStamp(std::time_t when);

class LocalPresets {
 public:
  static LocalPresets Parse(const std::string& text);
  std::string Serialize() const;

  const std::vector<LocalPreset>& All() const { return presets_; }
  // Saves (or replaces) a preset; false for an empty, overlong or control-
  // character name, or when the list is full.
  bool Save(const std::string& name, const TextPairs& values, const std::string& modified = {});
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
