/*
 * Builds the dialog's editable model of the job settings from the session's key/value pairs. When
 * the queue's PPD is readable, each key is looked up in it to gain a kind, limits, choices and a
 * group. Preset notes are kept apart, veiled keys get no feature but pass through Values
 * unchanged, read-only keys are locked, and shown_ maps each original pair to its feature so that
 * Values writes edits back in the original order. Set checks each edit against kind, limits and
 * PPD constraints, keeps the PPD's current controls in step so later tests judge against the
 * edited state, and ties the custom size to the print size choice.
 */
#include "FeatureSheet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXCustomPageSizeControl.h"
#include "PPDX/PPDObjects/Controls/PPDXFloatRangeControl.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDObjects/Controls/PPDXRangeControl.h"
#include "PPDX/PPDObjects/Controls/PopupItem.h"
#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"
#include "constraints/UIConstraints.h"
#include "platform/PMPaper.h"

namespace jp {

namespace {

// Every feature goes in this group when there is no PPD; with one, keys without a control, or
// whose parent gives no label, go in kOtherGroup.
constexpr const char* kAllGroup = "Features";
constexpr const char* kOtherGroup = "Other";
constexpr const char* kPrintSizeKey = "QZPrintSize";
constexpr const char* kCustomChoice = "CustomPrintSize";
// The size feature's value while the print size is not Custom; a real size waits in sizeAside_
// meanwhile.
constexpr const char* kSizeAside = "False";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Shortest text that reads back the same, whatever the locale.
std::string Number(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  // If conversion fails, the text is "0".
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

bool IsPresetNote(const std::string& key) {
  return key == kPresetTypeKey || key == kPresetNameKey || key == kPresetModifiedKey;
}

std::string Bare(const char* keyword) {
  std::string text = keyword ? keyword : "";
  // PPD keywords carry a leading '*', and keys are compared without it, so "*Duplex" and "Duplex"
  // name the same feature.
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
  // An absent or empty user name falls back to the given text, such as the key itself.
  return OneLine(text.empty() ? fallback : text);
}

Feature FromControl(PPDXControl* control, CNTL_TYPE type, const std::string& key) {
  Feature f;
  f.key = key;
  f.label = LabelOf(control->CFStringUserName(), key);
  PPDXElement* parent = control->GetParent();
  // The group is the parent's user name, else its bare keyword, else kOtherGroup.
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
    case kCustomPageSizeControl: {
      auto* size = static_cast<PPDXCustomPageSizeControl*>(control);
      f.kind = FeatureKind::kSize;
      f.min = size->MinWidth();
      f.max = size->MaxWidth();
      f.minHeight = size->MinHeight();
      f.maxHeight = size->MaxHeight();
      break;
    }
    case kJobNoteControl: {
      auto* note = static_cast<PPDXJobNote*>(control);
      f.kind = FeatureKind::kNote;
      // A negative maximum length is taken as 0, which Set reads as no limit when the note has no
      // control of its own.
      f.maxLength = std::max(0L, note->MaxLength());
      f.secret = note->IsPassword();
      break;
    }
    default:
      break;
  }
  // Limits as the PPD wrote them may be anything ("nan" reads as a number):
  // a spin button takes only finite ones.
  constexpr double kFar = 1e9;
  for (double* limit : {&f.min, &f.max, &f.minHeight, &f.maxHeight})
    *limit = std::isnan(*limit) ? 0 : std::clamp(*limit, -kFar, kFar);
  if (f.kind == FeatureKind::kSize) {
    // Keeps the size ranges non-empty, so the std::clamp calls in StartingSize get a low bound not
    // above the high one.
    f.max = std::max(f.max, f.min);
    f.maxHeight = std::max(f.maxHeight, f.minHeight);
  }
  return f;
}

bool ParseNumber(const std::string& text, bool integer, double& out) {
  // Leading blanks are refused here because strtol and strtod would skip them; trailing text fails
  // through *end.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
  errno = 0;
  char* end = nullptr;
  // Integers go through strtol, so "2.5" stops at the dot and is refused; out-of-range input sets
  // errno.
  const double value = integer ? static_cast<double>(std::strtol(text.c_str(), &end, 10))
                               : std::strtod(text.c_str(), &end);
  // value != value catches NaN, which strtod reads from "nan".
  if (errno != 0 || end == text.c_str() || *end != 0 || value != value) return false;
  out = value;
  return true;
}

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "é" is two bytes but
  // counts as one.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

FeatureSheet::FeatureSheet(const TextPairs& values, const TextPairs& readOnly,
                           const TextPairs& veiled, const std::string& ppdPath)
    : order_(values) {
  std::error_code ec;
  // With no path, or a path that is not a regular file, there is no PPD and each key gets only its
  // key, label, value and kAllGroup.
  if (!ppdPath.empty() && std::filesystem::is_regular_file(ppdPath, ec)) {
    ClearEndOfPPDLatch();
    ppd_ = std::make_unique<QZVPPD>(ppdPath, kParseOrphansAndHidden);
  }
  QZVPPD* ppd = ppd_.get();
  std::set<std::string> locked, hidden;
  // Read-only and veiled keys are compared bare, so either form of a key matches.
  for (const auto& [key, value] : readOnly) locked.insert(Bare(key.c_str()));
  for (const auto& [key, value] : veiled) hidden.insert(Bare(key.c_str()));

  std::map<std::string, size_t> groupIndex;
  std::set<std::string> seen;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  // -1 marks pairs with no feature (empty, veiled, repeated or preset notes), and Values leaves
  // those as they came.
  shown_.assign(order_.size(), -1);
  for (size_t i = 0; i < order_.size(); ++i) {
    const std::string key = Bare(order_[i].first.c_str());
    // A key listed twice shows once; the first pair is the one edited.
    if (key.empty() || hidden.count(key) || !seen.insert(key).second) continue;
    // Preset notes go to notes_ rather than becoming features, so no field edits them.
    if (IsPresetNote(key)) {
      std::string& note = key == kPresetTypeKey   ? notes_.type
                          : key == kPresetNameKey ? notes_.name
                                                  : notes_.modified;
      note = order_[i].second;
      continue;
    }
    Feature f;
    CNTL_TYPE type = kNoControl;
    // Controls are found by the starred keyword.
    PPDXControl* control = controls ? controls->Find(("*" + key).c_str(), type, true) : nullptr;
    if (control) {
      f = FromControl(control, type, key);
      // The document follows the session's values, so that its constraints
      // judge against them.
      control->SetCurrentControlWithCFString(CFString::FromUTF8(order_[i].second));
    } else {
      f.key = key;
      f.label = OneLine(key);
      f.group = ppd ? kOtherGroup : kAllGroup;
    }
    f.value = order_[i].second;
    f.readOnly = locked.count(key) > 0;
    // Groups are made in order of first use, and groupIndex maps each label to its place in
    // groups_.
    auto [at, added] = groupIndex.try_emplace(f.group, groups_.size());
    if (added) groups_.push_back({f.group, {}});
    groups_[at->second].features.push_back(features_.size());
    shown_[i] = static_cast<long>(features_.size());
    features_.push_back(std::move(f));
  }
  // Features the PPD knows come first, in the PPD's group order of use.
  std::stable_partition(groups_.begin(), groups_.end(),
                        [](const FeatureGroup& g) { return g.label != kOtherGroup; });

  // Only the last size feature found is kept in size_.
  for (size_t i = 0; i < features_.size(); ++i)
    if (features_[i].kind == FeatureKind::kSize) size_ = static_cast<long>(i);
  // -1 when no QZPrintSize key is shown.
  printSize_ = Find(kPrintSizeKey);
  if (size_ >= 0 && ppd_) {
    // Paper sizes are keyed by PPD name; try_emplace keeps the first entry for a name.
    for (const PMPaper& paper : PMPaperListFromPPD(ppdPath))
      paperSizes_.try_emplace(paper.ppdName, paper.width, paper.height);
  }
  // Custom chosen with no usable size (one never set reads 0 0) would print
  // a page of nothing: it starts as a choice of Custom here would.
  if (size_ >= 0 && SizeInUse() && !features_[static_cast<size_t>(size_)].readOnly &&
      !SizeFits(features_[static_cast<size_t>(size_)], features_[static_cast<size_t>(size_)].value))
    features_[static_cast<size_t>(size_)].value = StartingSize();
}

bool FeatureSheet::SizeInUse() const {
  if (printSize_ < 0) return false;
  // Compares without case, so "customprintsize" counts as Custom.
  return Lower(features_[static_cast<size_t>(printSize_)].value) == Lower(kCustomChoice);
}

bool FeatureSheet::ParseSize(const std::string& text, double* width, double* height) {
  // The text is width, one blank, then height, as in "612 792"; text with no blank is no size.
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return false;
  // Locale-free, as the panel writes it; no blanks, no sign but a minus.
  auto read = [](const char* first, const char* last, double* out) {
    const auto [end, ec] = std::from_chars(first, last, *out);
    // end == last refuses trailing text, so "612 792 " fails, and *out == *out refuses NaN.
    return first != last && ec == std::errc() && end == last && *out == *out;
  };
  const char* begin = text.data();
  return read(begin, begin + blank, width) && read(begin + blank + 1, begin + text.size(), height);
}

std::string FeatureSheet::FormatSize(double width, double height) {
  // The inverse of ParseSize: 612 and 792 give "612 792".
  return Number(width) + " " + Number(height);
}

bool FeatureSheet::SizeFits(const Feature& size, const std::string& value) const {
  double width = 0, height = 0;
  // Both bounds are inclusive for width and for height.
  return ParseSize(value, &width, &height) && width >= size.min && width <= size.max &&
         height >= size.minHeight && height <= size.maxHeight;
}

// Prefers the size set aside earlier if it still fits, else the chosen PageSize's paper clamped
// into the limits, else the minimum width and height; Letter 612 x 792 with widths 200 to 1000
// gives "612 792".
std::string FeatureSheet::StartingSize() const {
  // Empty when there is no size feature.
  if (size_ < 0) return {};
  const Feature& size = features_[static_cast<size_t>(size_)];
  if (SizeFits(size, sizeAside_)) return sizeAside_;
  double width = size.min, height = size.minHeight;
  const long page = Find("PageSize");
  if (page >= 0) {
    auto found = paperSizes_.find(features_[static_cast<size_t>(page)].value);
    if (found != paperSizes_.end()) {
      width = std::clamp(found->second.first, size.min, size.max);
      height = std::clamp(found->second.second, size.minHeight, size.maxHeight);
    }
  }
  return FormatSize(width, height);
}

void FeatureSheet::FollowPrintSize() {
  // Runs after the print size changes: switching to Custom restores a fitting size, and switching
  // away puts a fitting size aside and sets kSizeAside.
  if (size_ < 0) return;
  Feature& size = features_[static_cast<size_t>(size_)];
  if (size.readOnly) return;
  if (SizeInUse()) {
    if (!SizeFits(size, size.value)) size.value = StartingSize();
  } else if (size.value != kSizeAside) {
    if (SizeFits(size, size.value)) sizeAside_ = size.value;
    size.value = kSizeAside;
  }
}

FeatureSheet::~FeatureSheet() = default;

bool FeatureSheet::Constrained(size_t index, const std::string& value, std::string* reason) const {
  // Only choices and toggles are tested, and only when there is a PPD; anything else is never
  // constrained.
  if (!ppd_ || index >= features_.size()) return false;
  const Feature& f = features_[index];
  if (f.kind != FeatureKind::kChoice && f.kind != FeatureKind::kToggle) return false;
  const std::string key = "*" + f.key;
  if (!ppd_->IsKVConstrained(key.c_str(), value.c_str())) return false;
  // With no reason wanted, the engine is not asked which pair conflicts.
  if (!reason) return true;
  *reason = "conflicts with the current choices";
  UIConstraints* constraints = ppd_->GetUIConstraints();
  const long k = constraints ? constraints->FindId(key.c_str()) : -1;
  const long o = constraints ? constraints->FindId(value.c_str()) : -1;
  // When the key or option has no id, the generic reason stands.
  if (k < 0 || o < 0) return true;
  KVCache delta;
  delta.Insert(k, o);
  // Tests this one change against the state the controls hold; the first conflict naming another
  // key gives the reason, as "not with <label> <choice>".
  const KVCache conflicts = constraints->Engine()->Test(&delta).first;
  CStringSoup* names = constraints->GetConstraintStrings();
  for (size_t i = 0; i < conflicts.size(); ++i) {
    const KVPair pair = conflicts.GetKV(static_cast<long>(i));
    // Skips conflicts on the feature's own key.
    if (pair.first == k) continue;
    const char* otherKey = names->Find(pair.first);
    const char* otherOption = names->Find(pair.second);
    if (!otherKey || !otherOption) continue;
    const long other = Find(Bare(otherKey));
    std::string label = other >= 0 ? features_[static_cast<size_t>(other)].label : Bare(otherKey);
    std::string choice = otherOption;
    if (other >= 0) {
      for (const FeatureChoice& c : features_[static_cast<size_t>(other)].choices)
        if (c.keyword == otherOption) choice = c.label;
    }
    *reason = "not with " + label + " " + choice;
    break;
  }
  return true;
}

std::vector<BlockedChoice> FeatureSheet::Blocked(size_t index, bool reasons) const {
  std::vector<BlockedChoice> blocked;
  if (!ppd_ || index >= features_.size()) return blocked;
  const Feature& f = features_[index];
  std::vector<std::string> values;
  if (f.kind == FeatureKind::kChoice) {
    for (const FeatureChoice& c : f.choices) values.push_back(c.keyword);
  } else if (f.kind == FeatureKind::kToggle) {
    // Toggles are tested as the strings True and False.
    values = {"True", "False"};
  }
  for (const std::string& value : values) {
    std::string why;
    // The current value is never reported as blocked.
    if (value != f.value && Constrained(index, value, reasons ? &why : nullptr))
      blocked.push_back({value, why});
  }
  return blocked;
}

void FeatureSheet::SetNotes(PresetNotes notes) {
  // Setting equal notes leaves notesChanged_ alone, so Values returns the notes as they came.
  if (notes == notes_) return;
  notes_ = std::move(notes);
  notesChanged_ = true;
}

long FeatureSheet::Find(const std::string& key) const {
  // A linear search that gives the first match, or -1 when there is none.
  for (size_t i = 0; i < features_.size(); ++i)
    if (features_[i].key == key) return static_cast<long>(i);
  return -1;
}

bool FeatureSheet::Matches(const Feature& feature, const std::string& query) {
  // An empty query matches everything; otherwise a case-blind substring of label or key matches,
  // so "dup" finds Duplex.
  if (query.empty()) return true;
  const std::string q = Lower(query);
  return Lower(feature.label).find(q) != std::string::npos ||
         Lower(feature.key).find(q) != std::string::npos;
}

bool FeatureSheet::Set(size_t index, const std::string& value, std::string* reason) {
  std::string ignored;
  // The reason is optional, and when it is given it is always cleared first.
  std::string& why = reason ? *reason : ignored;
  why.clear();
  if (index >= features_.size()) return false;
  Feature& f = features_[index];
  if (f.readOnly) {
    why = "locked";
    return false;
  }
  switch (f.kind) {
    case FeatureKind::kChoice:
      if (std::none_of(f.choices.begin(), f.choices.end(),
                       [&](const FeatureChoice& c) { return c.keyword == value; })) {
        why = "no such choice";
        return false;
      }
      // Choosing the current value again skips the constraint test.
      if (value != f.value && Constrained(index, value, &why)) return false;
      break;
    case FeatureKind::kToggle:
      // Anything but True or False is refused with an empty reason.
      if (value != "True" && value != "False") return false;
      if (value != f.value && Constrained(index, value, &why)) return false;
      break;
    case FeatureKind::kInteger:
    case FeatureKind::kReal: {
      double number = 0;
      // Bounds are inclusive: with limits 1 to 10, "3" passes and "11" fails, and "3.0" fails for
      // an integer.
      if (!ParseNumber(value, f.kind == FeatureKind::kInteger, number) || number < f.min ||
          number > f.max)
        return false;
      break;
    }
    case FeatureKind::kNote: {
      // The note's own rule, as the panel's fields and tavro-print apply it:
      // its length, the characters its flags allow, a number where it wants
      // one, and every text on its line.
      PPDXJobNote* note =
          ppd_ ? ppd_->GetControls()->FindJobNote(("*" + f.key).c_str(), true) : nullptr;
      // A note with a PPD control is judged by its own check; without one, only maxLength limits
      // the code point count, and 0 means no limit.
      if (note) {
        const JobNoteTextCheck check = note->CheckText(CFString::FromUTF8(value));
        if (check.fault != JobNoteTextFault::kNone) {
          why = JobNoteTextFaultMessage(check.fault);
          return false;
        }
      } else if (f.maxLength > 0 && Utf8Length(value) > static_cast<size_t>(f.maxLength)) {
        why = "the text is longer than the field allows";
        return false;
      }
      break;
    }
    case FeatureKind::kText:
      break;
    case FeatureKind::kSize:
      // kSizeAside is taken only while the print size is not Custom.
      if (value == kSizeAside) {
        if (SizeInUse()) {
          why = "needs a width and a height while the print size is Custom";
          return false;
        }
        break;
      }
      if (!SizeFits(f, value)) {
        why = "needs a width of " + Number(f.min) + " to " + Number(f.max) + " and a height of " +
              Number(f.minHeight) + " to " + Number(f.maxHeight) + " points";
        return false;
      }
      // While the print size is not Custom, a fitting size is only set aside: the value stays
      // kSizeAside and the notes stay as they are.
      if (!SizeInUse()) {
        // Kept for when Custom is chosen.
        sizeAside_ = value;
        return true;
      }
      break;
  }
  // Any other setting than the preset's voids it, as the panel's own
  // controls do.
  if (value != f.value) SetNotes({});
  // Stored before FollowPrintSize, which reads the print size through SizeInUse.
  f.value = value;
  if (static_cast<long>(index) == printSize_) FollowPrintSize();
  // Moves the PPD's control to the new value so that later constraint tests see it.
  if (ppd_ && (f.kind == FeatureKind::kChoice || f.kind == FeatureKind::kToggle)) {
    CNTL_TYPE type = kNoControl;
    if (PPDXControl* control = ppd_->GetControls()->Find(("*" + f.key).c_str(), type, true))
      control->SetCurrentControlWithCFString(CFString::FromUTF8(value));
  }
  return true;
}

TextPairs FeatureSheet::Values() const {
  // Starts from the original pairs in order; each pair with a feature takes its edited value, and
  // the others keep theirs.
  TextPairs out = order_;
  for (size_t i = 0; i < out.size(); ++i)
    if (shown_[i] >= 0) out[i].second = features_[static_cast<size_t>(shown_[i])].value;
  // Notes are written only after SetNotes changed them: each one overwrites every pair with its
  // bare key, or is appended when there is none.
  if (!notesChanged_) return out;
  const std::pair<const char*, const std::string*> notes[] = {
      {kPresetTypeKey, &notes_.type},
      {kPresetNameKey, &notes_.name},
      {kPresetModifiedKey, &notes_.modified}};
  for (const auto& [key, value] : notes) {
    bool found = false;
    for (auto& pair : out) {
      if (Bare(pair.first.c_str()) == key) {
        pair.second = *value;
        found = true;
      }
    }
    if (!found) out.emplace_back(key, *value);
  }
  return out;
}

}  // namespace jp
