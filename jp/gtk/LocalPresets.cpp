#include "LocalPresets.h"

#include <algorithm>

namespace jp {

namespace {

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

bool UsableName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxPresetName &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

LocalPresets LocalPresets::Parse(const std::string& text) {
  LocalPresets presets;
  LocalPreset* current = nullptr;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = text.substr(at, end - at);
    std::string name, key, value;
    if (tag.rfind("<preset ", 0) == 0 && Attribute(tag, "name", name)) {
      current = nullptr;
      if (UsableName(name) && !presets.Find(name) && presets.presets_.size() < kMaxLocalPresets) {
        presets.presets_.push_back({name, {}});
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
    out += " <preset name=\"" + Escape(p.name) + "\">\n";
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

bool LocalPresets::Save(const std::string& name, const TextPairs& values) {
  if (!UsableName(name)) return false;
  TextPairs kept(values.begin(),
                 values.begin() + static_cast<long>(std::min(values.size(), kMaxPresetPairs)));
  for (LocalPreset& p : presets_) {
    if (p.name == name) {
      p.values = std::move(kept);
      return true;
    }
  }
  if (presets_.size() >= kMaxLocalPresets) return false;
  presets_.push_back({name, std::move(kept)});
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
  size_t applied = 0;
  for (const auto& [key, value] : preset.values) {
    std::string bare = key;
    if (!bare.empty() && bare.front() == '*') bare.erase(0, 1);
    const long at = sheet.Find(bare);
    if (at >= 0 && (sheet.Features()[static_cast<size_t>(at)].value == value ||
                    sheet.Set(static_cast<size_t>(at), value))) {
      ++applied;
    } else if (skipped) {
      skipped->push_back(bare);
    }
  }
  return applied;
}

}  // namespace jp
