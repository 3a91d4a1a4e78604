// The session's watermarks as the full-properties dialog edits them, free of
// any toolkit: each an identifier and the description string the page
// resource is made from (read with the panel's own watermark reader, so the
// preview shows what prints). Adding stops at the list's capacity; a
// description that would not fit the panel's record, an unusable font name
// or text with control characters is refused.
#pragma once

#include <string>

#include "FeatureSheet.h"

namespace jp {

inline constexpr size_t kWatermarkCapacity = 20;
// The panel keeps at most this many bytes of a description.
inline constexpr size_t kWatermarkDescriptionMax = 255;

struct WatermarkLook {
  std::string text;
  std::string font = "Helvetica";
  int size = 72;               // points
  int angle = 45;              // degrees
  int gray = 200;              // 0 black .. 255 white
  bool firstPageOnly = false;  // kept by the job's own setting, not the description
};

class WatermarkList {
 public:
  explicit WatermarkList(TextPairs marks) : marks_(std::move(marks)) {}

  const TextPairs& Marks() const { return marks_; }
  size_t Size() const { return marks_.size(); }
  // The look read back from a description, as the page resource reads it.
  static WatermarkLook Read(const std::string& description);
  static std::string Describe(const WatermarkLook& look);

  // False (nothing changed) when full, or the look is refused.
  bool Add(const WatermarkLook& look, std::string* why = nullptr);
  bool Edit(size_t index, const WatermarkLook& look, std::string* why = nullptr);
  bool Remove(size_t index);

 private:
  bool Check(const WatermarkLook& look, std::string* why) const;
  TextPairs marks_;
};

}  // namespace jp
