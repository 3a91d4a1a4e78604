// What the full-properties dialog shows, free of any toolkit: every feature
// of the session's key/value list with its label, group and kind as the
// queue's PPD declares them (or plain text when the PPD is unknown), which
// keys are locked or hidden, the search filter, and the values the dialog
// answers with. The GTK dialog only binds widgets to it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QZVPPD;

namespace jp {

using TextPairs = std::vector<std::pair<std::string, std::string>>;

// kSize is the custom print size: "W H" in points while the print size
// chosen is Custom, "False" otherwise (as the panel lists it).
enum class FeatureKind { kText, kChoice, kToggle, kInteger, kReal, kNote, kSize };

struct FeatureChoice {
  std::string keyword;
  std::string label;
};

struct Feature {
  std::string key;  // as the session names it (no "*")
  std::string label;
  std::string group;
  FeatureKind kind = FeatureKind::kText;
  std::vector<FeatureChoice> choices;  // kChoice
  double min = 0;                      // kInteger, kReal; kSize: the width's
  double max = 0;
  double minHeight = 0;  // kSize
  double maxHeight = 0;
  long maxLength = 0;   // kNote, 0 for no limit
  bool secret = false;  // a note typed blind
  bool readOnly = false;
  std::string value;
};

// A choice (or switch state) the constraints forbid with the current values,
// and the choice that forbids it.
struct BlockedChoice {
  std::string value;
  std::string reason;
};

// The job notes that name the preset in force; the sheet keeps them out of
// the features and sets them only when a preset is applied or voided.
inline constexpr const char* kPresetTypeKey = "PresetType";
inline constexpr const char* kPresetNameKey = "PresetName";
inline constexpr const char* kPresetModifiedKey = "PresetTimestampModified";

struct PresetNotes {
  std::string type;
  std::string name;
  std::string modified;
  bool operator==(const PresetNotes&) const = default;
};

struct FeatureGroup {
  std::string label;
  std::vector<size_t> features;  // indexes into FeatureSheet::features
};

class FeatureSheet {
 public:
  // `ppdPath` may be empty or unreadable: every key is then a text field in
  // one group. Keys the PPD does not declare go to a last group.
  FeatureSheet(const TextPairs& values, const TextPairs& readOnly, const TextPairs& veiled,
               const std::string& ppdPath);
  ~FeatureSheet();
  FeatureSheet(const FeatureSheet&) = delete;
  FeatureSheet& operator=(const FeatureSheet&) = delete;

  const std::vector<Feature>& Features() const { return features_; }
  const std::vector<FeatureGroup>& Groups() const { return groups_; }
  // Index of the feature with that key, or -1.
  long Find(const std::string& key) const;

  // Whether the feature shows for the search text (case-insensitive, on
  // label or key; the empty text matches all).
  static bool Matches(const Feature& feature, const std::string& query);

  // Whether the PPD's constraints forbid that choice (or switch state) with
  // the current values; `reason` then names the choice that forbids it.
  bool Constrained(size_t index, const std::string& value, std::string* reason = nullptr) const;

  // Every value of a choice or switch, other than the current one, that the
  // constraints forbid now, with its reason unless `reasons` is false (the
  // reason costs a search of the constraints, the verdict does not); empty
  // for other kinds.
  std::vector<BlockedChoice> Blocked(size_t index, bool reasons = true) const;

  // Sets a value: false (and nothing changed) for a locked or unknown
  // feature, a choice the menu lacks or the constraints forbid, a number
  // outside the limits or not a number, a size outside the limits, or a note
  // longer than allowed. `reason` (when given) says why.
  // A change that is taken voids the preset in force (its notes go empty).
  // The custom print size follows the print size: choosing Custom gives it
  // the size last typed, else the page size's (within the limits); another
  // choice puts it aside ("False"). A size set while Custom is not chosen
  // waits for it.
  bool Set(size_t index, const std::string& value, std::string* reason = nullptr);

  // Whether the print size chosen is Custom, so that the custom print size
  // counts (and can be set).
  bool SizeInUse() const;
  // A custom print size's text ("W H", a blank between) as two numbers.
  static bool ParseSize(const std::string& text, double* width, double* height);
  static std::string FormatSize(double width, double height);
  // The size a choice of Custom would start with: the size last typed, else
  // the page size's within the limits ("" without a custom print size).
  std::string StartingSize() const;

  // The preset notes as they stand; replaced when a preset is applied.
  const PresetNotes& Notes() const { return notes_; }
  void SetNotes(PresetNotes notes);

  // Every pair of the session's list, the hidden ones unchanged, in the
  // order the list came; preset notes that changed and were not in the
  // list close it.
  TextPairs Values() const;

 private:
  std::unique_ptr<QZVPPD> ppd_;  // the constraints follow the values
  std::vector<Feature> features_;
  std::vector<FeatureGroup> groups_;
  TextPairs order_;          // the list as given, the veiled ones included
  std::vector<long> shown_;  // per pair of order_: its feature, or -1
  PresetNotes notes_;
  bool notesChanged_ = false;

  // The custom print size and the print size it follows (-1: none).
  long size_ = -1;
  long printSize_ = -1;
  std::string sizeAside_;  // its last size while another print size is chosen
  std::map<std::string, std::pair<double, double>> paperSizes_;  // page size keyword: points
  bool SizeFits(const Feature& size, const std::string& value) const;
  void FollowPrintSize();
};

}  // namespace jp
