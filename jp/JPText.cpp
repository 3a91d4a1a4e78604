/*
 * Converts text between wide strings and UTF-8, and cuts wide C strings from the panel to a length
 * limit.
 */
#include "JPText.h"

#include <cstdint>

#include "foundation/Utf8.h"

namespace jp {

std::string ToUtf8(std::wstring_view text) {
  return utf8::Encode(text);
}

std::wstring FromUtf8(std::string_view text) {
  std::wstring out;
  bool ok;
  for (size_t i = 0; i < text.size();)
    out.push_back(static_cast<wchar_t>(utf8::DecodeUtf8At(text, &i, &ok)));
  return out;
}

std::wstring_view Bounded(const wchar_t* text, size_t limit) {
  if (text == nullptr) return {};
  size_t n = 0;
  while (n < limit && text[n] != L'\0') ++n;
  return std::wstring_view(text, n);
}

}  // namespace jp
