/*
 * Reads, writes and edits the user's named presets kept as a small XML-like text, and applies
 * preset values to a FeatureSheet. Parse builds a LocalPresets from that text, Save and Remove
 * edit it in memory, and Serialize writes it back in the same form Parse reads. ApplyValues does
 * the work shared by Apply, ApplyLocalPreset and ApplyServerPreset: it sets each value the sheet
 * takes, then retries those refused for a constraint. Its PresetOutcome can then be turned into
 * one line by Describe.
 */
#include "LocalPresets.h"

#include <algorithm>

namespace jp {

namespace {

// Replaces the characters that would end an attribute or tag, plus newline, return and tab, with
// entities, so that a value survives the round trip through Parse; "a<b" becomes "a&lt;b".
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Undoes Escape; an '&' that starts none of the listed entities, such as "&foo;", is copied one
// character at a time as plain text.
std::string Unescape(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'},  {"&lt;", '<'},   {"&gt;", '>'}, {"&quot;", '"'},
      {"&#10;", '\n'}, {"&#13;", '\r'}, {"&#9;", '\t'}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool done = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : kEntities) {
        if (text.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
          out += c;
          i += std::char_traits<char>::length(entity);
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i++];
  }
  return out;
}

// The value of attribute `name` inside the tag text; false when absent.
bool Attribute(const std::string& tag, const char* name, std::string& out) {
  const std::string marker = std::string(" ") + name + "=\"";
  const size_t at = tag.find(marker);
  if (at == std::string::npos) return false;
  const size_t start = at + marker.size();
  const size_t end = tag.find('"', start);
  if (end == std::string::npos) return false;
  out = Unescape(tag.substr(start, end - start));
  return true;
}

// Shared rule for preset names and for the stored "modified" stamp: non-empty, at most
// kMaxPresetName bytes, and free of C0 control characters and DEL.
bool UsableName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxPresetName &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

LocalPresets LocalPresets::Parse(const std::string& text) {
  LocalPresets presets;
  LocalPreset* current = nullptr;
  // Walks the text tag by tag; text between tags is ignored, and a '<' with no later '>' ends the
  // reading, so a cut-off text keeps the presets read before it.
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = text.substr(at, end - at);
    std::string name, key, value;
    if (tag.rfind("<preset ", 0) == 0 && Attribute(tag, "name", name)) {
      // Cleared first so that a rejected preset (bad name, a duplicate or the list already full)
      // drops its own <v> tags instead of adding them to the previous preset; with duplicates, the
      // first preset wins.
      current = nullptr;
      if (UsableName(name) && !presets.Find(name) && presets.presets_.size() < kMaxLocalPresets) {
        std::string modified;
        // A missing or unusable stamp is stored as empty, not as the bad text.
        if (!Attribute(tag, "modified", modified) || !UsableName(modified)) modified.clear();
        presets.presets_.push_back({name, {}, modified});
        current = &presets.presets_.back();
      }
    } else if (tag.rfind("<v ", 0) == 0 && current && Attribute(tag, "k", key) &&
               Attribute(tag, "v", value) && current->values.size() < kMaxPresetPairs) {
      current->values.emplace_back(key, value);
    } else if (tag.rfind("</preset", 0) == 0) {
      current = nullptr;
    }
  }
  return presets;
}

std::string LocalPresets::Serialize() const {
  std::string out = "<presets>\n";
  for (const LocalPreset& p : presets_) {
    out += " <preset name=\"" + Escape(p.name) + "\"";
    if (!p.modified.empty()) out += " modified=\"" + Escape(p.modified) + "\"";
    out += ">\n";
    for (const auto& [key, value] : p.values)
      out += "  <v k=\"" + Escape(key) + "\" v=\"" + Escape(value) + "\"/>\n";
    out += " </preset>\n";
  }
  return out + "</presets>\n";
}

const LocalPreset* LocalPresets::Find(const std::string& name) const {
  for (const LocalPreset& p : presets_)
    if (p.name == name) return &p;
  return nullptr;
}

// Keeps only the first kMaxPresetPairs values. Replacing an existing name succeeds even when the
// list is full; only a new name needs a free place.
bool LocalPresets::Save(const std::string& name, const TextPairs& values,
                        const std::string& modified) {
  if (!UsableName(name)) return false;
  TextPairs kept(values.begin(),
                 values.begin() + static_cast<long>(std::min(values.size(), kMaxPresetPairs)));
  for (LocalPreset& p : presets_) {
    if (p.name == name) {
      p.values = std::move(kept);
      p.modified = modified;
      return true;
    }
  }
  if (presets_.size() >= kMaxLocalPresets) return false;
  presets_.push_back({name, std::move(kept), modified});
  return true;
}

bool LocalPresets::Remove(const std::string& name) {
  const auto it = std::find_if(presets_.begin(), presets_.end(),
                               [&](const LocalPreset& p) { return p.name == name; });
  if (it == presets_.end()) return false;
  presets_.erase(it);
  return true;
}

size_t LocalPresets::Apply(const LocalPreset& preset, FeatureSheet& sheet,
                           std::vector<std::string>* skipped) {
  // Keys of skipped values are appended to `skipped`, which is not cleared first; the return value
  // counts the values applied.
  const PresetOutcome outcome = ApplyValues(preset.values, sheet);
  if (skipped) {
    for (const SkippedValue& s : outcome.skipped) skipped->push_back(s.key);
  }
  return outcome.applied;
}

PresetOutcome ApplyValues(const TextPairs& values, FeatureSheet& sheet) {
  PresetOutcome outcome;
  std::vector<std::pair<size_t, SkippedValue>> skipped;  // by place in the preset
  std::vector<size_t> retry;                             // refused for a constraint
  // A leading '*' is removed from a key before lookup, so "*Duplex" and "Duplex" name the same
  // feature.
  auto bareKey = [&](size_t i) {
    std::string key = values[i].first;
    if (!key.empty() && key.front() == '*') key.erase(0, 1);
    return key;
  };
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string key = bareKey(i);
    const std::string& value = values[i].second;
    // These keys hold preset notes, not feature values, and are neither applied nor reported.
    if (key == kPresetTypeKey || key == kPresetNameKey || key == kPresetModifiedKey) continue;
    const long at = sheet.Find(key);
    std::string why;
    if (at < 0) {
      skipped.push_back({i, {key, value, "unknown feature"}});
    } else if (sheet.Features()[static_cast<size_t>(at)].value == value ||
               sheet.Set(static_cast<size_t>(at), value, &why)) {
      ++outcome.applied;
    } else if (sheet.Constrained(static_cast<size_t>(at), value)) {
      retry.push_back(i);
    } else {
      skipped.push_back({i, {key, value, why.empty() ? "value not allowed" : why}});
    }
  }
  // A later value of the preset may have lifted the conflict.
  for (bool progress = true; progress && !retry.empty();) {
    progress = false;
    for (auto it = retry.begin(); it != retry.end();) {
      const size_t at = static_cast<size_t>(sheet.Find(bareKey(*it)));
      if (sheet.Set(at, values[*it].second)) {
        ++outcome.applied;
        progress = true;
        it = retry.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Values still refused are set once more with `why`, so each skipped entry carries the sheet's
  // reason.
  for (size_t i : retry) {
    std::string why;
    const std::string key = bareKey(i);
    sheet.Set(static_cast<size_t>(sheet.Find(key)), values[i].second, &why);
    skipped.push_back({i, {key, values[i].second, why}});
  }
  // Retried failures are added last; sorting by place in the preset, stably, puts the skipped list
  // back in preset order.
  std::stable_sort(skipped.begin(), skipped.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [i, s] : skipped) outcome.skipped.push_back(std::move(s));
  return outcome;
}

PresetOutcome ApplyLocalPreset(const LocalPreset& preset, FeatureSheet& sheet) {
  PresetOutcome outcome = ApplyValues(preset.values, sheet);
  sheet.SetNotes({"Local", preset.name, preset.modified});
  return outcome;
}

PresetOutcome ApplyServerPreset(const ServerPreset& preset, FeatureSheet& sheet) {
  PresetOutcome outcome = ApplyValues(preset.values, sheet);
  PresetNotes notes{"Server", preset.name, ""};
  // Type stays "Server" unless a note gives a non-empty type; for either note, the last matching
  // one wins.
  for (const auto& [key, value] : preset.notes) {
    if (key == kPresetTypeKey && !value.empty()) notes.type = value;
    if (key == kPresetModifiedKey) notes.modified = value;
  }
  sheet.SetNotes(notes);
  return outcome;
}

std::string PresetOutcome::Describe(const std::string& name) const {
  std::string text = "Preset \"" + name + "\" applied";
  if (skipped.empty()) return text;
  text += "; skipped:";
  // At most six reasons are listed: with eight skipped, six are named and " and 2 more" follows.
  constexpr size_t kShown = 6;
  for (size_t i = 0; i < skipped.size() && i < kShown; ++i)
    text += std::string(i ? ", " : " ") + skipped[i].key + " (" + skipped[i].why + ")";
  if (skipped.size() > kShown) text += " and " + std::to_string(skipped.size() - kShown) + " more";
  return text;
}

std::string PresetStamp(std::time_t when) {
  std::tm parts{};
  char text[32] = "";
  // If the time cannot be split, the buffer stays empty and an empty stamp is returned; 32 bytes
  // hold the 19-character form.
  if (gmtime_r(&when, &parts)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

}  // namespace jp
