/*
 * Keeps the dialog's watermarks as identifier/description pairs and converts between a
 * WatermarkLook and the comma-separated description. Reading goes through the panel's
 * QZVWatermark, so the look matches what prints. Add and Edit store only looks that Check accepts,
 * and leave the list unchanged otherwise.
 */
#include "WatermarkList.h"

#include <algorithm>
#include <set>

#include "panel/QZVWatermark.h"

namespace jp {

WatermarkLook WatermarkList::Read(const std::string& description) {
  QZVWatermark mark(description.c_str());
  WatermarkLook look;
  look.text = mark.Text();
  look.font = mark.FontName();
  look.size = mark.FontSize();
  // Integer division: 455 tenths reads as 45 degrees. The colour is averaged to one gray, so (200,
  // 200, 200) gives 200.
  look.angle = mark.AngleTenths() / 10;
  look.gray = (mark.Red() + mark.Green() + mark.Blue()) / 3;
  return look;
}

std::string WatermarkList::Describe(const WatermarkLook& look) {
  // The gray is clamped, so 300 writes 255, and it is written as equal red, green and blue. The
  // angle goes back to tenths, so 45 degrees writes 450.
  const std::string gray = std::to_string(std::clamp(look.gray, 0, 255));
  return "0,0,0," + gray + "," + gray + "," + gray + ",0,0,0," + std::to_string(look.angle * 10) +
         ",0,0," + std::to_string(look.size) + "," + look.font + "," + look.text;
}

bool WatermarkList::Check(const WatermarkLook& look, std::string* why) const {
  std::string ignored;
  std::string& reason = why ? *why : ignored;
  if (look.text.empty()) {
    reason = "the text is empty";
    return false;
  }
  if (std::any_of(look.text.begin(), look.text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    reason = "the text holds control characters";
    return false;
  }
  if (!QZVWatermark::IsPlainFontName(look.font.c_str())) {
    reason = "the font name is not usable";
    return false;
  }
  if (look.size < 6 || look.size > 500 || look.angle < -360 || look.angle > 360) {
    reason = "size or angle out of range";
    return false;
  }
  // Checked last, on the full description: a text that pushes it past 255 bytes is refused even
  // when each field alone is valid.
  if (Describe(look).size() > kWatermarkDescriptionMax) {
    reason = "the text is too long";
    return false;
  }
  return true;
}

bool WatermarkList::Add(const WatermarkLook& look, std::string* why) {
  if (marks_.size() >= kWatermarkCapacity) {
    if (why) *why = "the list is full";
    return false;
  }
  if (!Check(look, why)) return false;
  // The lowest identifier not in use.
  std::set<std::string> used;
  for (const auto& [id, description] : marks_) used.insert(id);
  // With identifiers "1" and "3" in use, the new one is "2", so a removed mark's identifier is
  // reused.
  int id = 1;
  while (used.count(std::to_string(id))) ++id;
  marks_.emplace_back(std::to_string(id), Describe(look));
  return true;
}

bool WatermarkList::Edit(size_t index, const WatermarkLook& look, std::string* why) {
  if (index >= marks_.size() || !Check(look, why)) return false;
  marks_[index].second = Describe(look);
  return true;
}

bool WatermarkList::Remove(size_t index) {
  if (index >= marks_.size()) return false;
  marks_.erase(marks_.begin() + static_cast<long>(index));
  return true;
}

}  // namespace jp
