#include "FeatureSheet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXFloatRangeControl.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PPDXRangeControl.h"
#include "PPDX/PPDObjects/Controls/PopupItem.h"
#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"

namespace jp {

namespace {

constexpr const char* kAllGroup = "Features";
constexpr const char* kOtherGroup = "Other";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Bare(const char* keyword) {
  std::string text = keyword ? keyword : "";
  if (!text.empty() && text.front() == '*') text.erase(0, 1);
  return text;
}

// PPD text may hold anything; a label is one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string LabelOf(const CFString& name, const std::string& fallback) {
  const std::string text = name.IsNull() ? std::string() : name.UTF8();
  return OneLine(text.empty() ? fallback : text);
}

Feature FromControl(PPDXControl* control, CNTL_TYPE type, const std::string& key) {
  Feature f;
  f.key = key;
  f.label = LabelOf(control->CFStringUserName(), key);
  PPDXElement* parent = control->GetParent();
  f.group = parent ? LabelOf(parent->CFStringUserName(), Bare(parent->Keyword())) : kOtherGroup;
  if (f.group.empty()) f.group = kOtherGroup;
  switch (type) {
    case kPopupControl: {
      auto* popup = static_cast<PPDXPopupControl*>(control);
      f.kind = FeatureKind::kChoice;
      for (_PopupItem* item = popup->FirstItem(); item; item = popup->NextItem()) {
        if (!item->Keyword()) continue;
        f.choices.push_back({item->Keyword(), LabelOf(item->userName, item->Keyword())});
      }
      break;
    }
    case kBooleanControl:
      f.kind = FeatureKind::kToggle;
      break;
    case kRangeControl: {
      auto* range = static_cast<PPDXRangeControl*>(control);
      f.kind = FeatureKind::kInteger;
      f.min = static_cast<double>(range->MinVal());
      f.max = static_cast<double>(range->MaxVal());
      break;
    }
    case kFloatRangeControl: {
      auto* range = static_cast<PPDXFloatRangeControl*>(control);
      f.kind = FeatureKind::kReal;
      f.min = range->MinVal();
      f.max = range->MaxVal();
      break;
    }
    case kJobNoteControl: {
      auto* note = static_cast<PPDXJobNote*>(control);
      f.kind = FeatureKind::kNote;
      f.maxLength = std::max(0L, note->MaxLength());
      f.secret = note->IsPassword();
      break;
    }
    default:
      break;
  }
  return f;
}

bool ParseNumber(const std::string& text, bool integer, double& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
  errno = 0;
  char* end = nullptr;
  const double value = integer ? static_cast<double>(std::strtol(text.c_str(), &end, 10))
                               : std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != 0 || value != value) return false;
  out = value;
  return true;
}

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

FeatureSheet::FeatureSheet(const TextPairs& values, const TextPairs& readOnly,
                           const TextPairs& veiled, const std::string& ppdPath)
    : order_(values) {
  std::unique_ptr<QZVPPD> ppd;
  std::error_code ec;
  if (!ppdPath.empty() && std::filesystem::is_regular_file(ppdPath, ec)) {
    ClearEndOfPPDLatch();
    ppd = std::make_unique<QZVPPD>(ppdPath, kParseOrphansAndHidden);
  }
  std::set<std::string> locked, hidden;
  for (const auto& [key, value] : readOnly) locked.insert(Bare(key.c_str()));
  for (const auto& [key, value] : veiled) hidden.insert(Bare(key.c_str()));

  std::map<std::string, size_t> groupIndex;
  std::set<std::string> seen;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  shown_.assign(order_.size(), -1);
  for (size_t i = 0; i < order_.size(); ++i) {
    const std::string key = Bare(order_[i].first.c_str());
    // A key listed twice shows once; the first pair is the one edited.
    if (key.empty() || hidden.count(key) || !seen.insert(key).second) continue;
    Feature f;
    CNTL_TYPE type = kNoControl;
    PPDXControl* control = controls ? controls->Find(("*" + key).c_str(), type, true) : nullptr;
    if (control) {
      f = FromControl(control, type, key);
    } else {
      f.key = key;
      f.label = OneLine(key);
      f.group = ppd ? kOtherGroup : kAllGroup;
    }
    f.value = order_[i].second;
    f.readOnly = locked.count(key) > 0;
    auto [at, added] = groupIndex.try_emplace(f.group, groups_.size());
    if (added) groups_.push_back({f.group, {}});
    groups_[at->second].features.push_back(features_.size());
    shown_[i] = static_cast<long>(features_.size());
    features_.push_back(std::move(f));
  }
  // Features the PPD knows come first, in the PPD's group order of use.
  std::stable_partition(groups_.begin(), groups_.end(),
                        [](const FeatureGroup& g) { return g.label != kOtherGroup; });
}

long FeatureSheet::Find(const std::string& key) const {
  for (size_t i = 0; i < features_.size(); ++i)
    if (features_[i].key == key) return static_cast<long>(i);
  return -1;
}

bool FeatureSheet::Matches(const Feature& feature, const std::string& query) {
  if (query.empty()) return true;
  const std::string q = Lower(query);
  return Lower(feature.label).find(q) != std::string::npos ||
         Lower(feature.key).find(q) != std::string::npos;
}

bool FeatureSheet::Set(size_t index, const std::string& value) {
  if (index >= features_.size()) return false;
  Feature& f = features_[index];
  if (f.readOnly) return false;
  switch (f.kind) {
    case FeatureKind::kChoice:
      if (std::none_of(f.choices.begin(), f.choices.end(),
                       [&](const FeatureChoice& c) { return c.keyword == value; }))
        return false;
      break;
    case FeatureKind::kToggle:
      if (value != "True" && value != "False") return false;
      break;
    case FeatureKind::kInteger:
    case FeatureKind::kReal: {
      double number = 0;
      if (!ParseNumber(value, f.kind == FeatureKind::kInteger, number) || number < f.min ||
          number > f.max)
        return false;
      break;
    }
    case FeatureKind::kNote:
      if (f.maxLength > 0 && Utf8Length(value) > static_cast<size_t>(f.maxLength)) return false;
      break;
    case FeatureKind::kText:
      break;
  }
  f.value = value;
  return true;
}

TextPairs FeatureSheet::Values() const {
  TextPairs out = order_;
  for (size_t i = 0; i < out.size(); ++i)
    if (shown_[i] >= 0) out[i].second = features_[static_cast<size_t>(shown_[i])].value;
  return out;
}

}  // namespace jp
