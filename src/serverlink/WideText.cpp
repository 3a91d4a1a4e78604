/*
 * Converts between UTF-8 and 32-bit wide text, and writes and reads fixed-width, NUL-padded byte
 * fields without splitting a UTF-8 character.
 */
#include "serverlink/WideText.h"

#include <cstring>

#include "foundation/Utf8.h"

static_assert(sizeof(wchar_t) == 4, "wide texts are 32-bit");

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  bool ok;
  // Each decode call moves i past one sequence; ok is never read, so every value the decoder
  // answers is appended.
  for (size_t i = 0; i < text.size();)
    out.push_back(static_cast<wchar_t>(utf8::DecodeUtf8At(text, &i, &ok)));
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  return utf8::Encode(text);
}

size_t WriteUtf8Field(char* field, size_t width, std::string_view utf8) {
  if (field == nullptr || width == 0) return 0;
  // When the text does not fit, one byte stays free for the NUL: a 10-byte text in a width of 8
  // starts at n = 7 before stepping back over continuation bytes.
  size_t n = utf8.size() < width ? utf8.size() : width - 1;
  // Step back over continuation bytes so that no character is split.
  if (n < utf8.size()) {
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, utf8.data(), n);
  // The field is zero-filled after the text, and since n never passes width - 1 it always holds at
  // least one NUL.
  std::memset(field + n, 0, width - n);
  return n;
}

std::string_view FieldText(const char* field, size_t width) {
  if (field == nullptr) return {};
  const void* nul = std::memchr(field, 0, width);
  // A field with no NUL in its first width bytes is taken whole as the text.
  return std::string_view(field, nul ? static_cast<const char*>(nul) - field : width);
}

std::wstring ToWide(std::u32string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

size_t BoundedWcslen(const wchar_t* text, size_t limit) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (n < limit && text[n] != L'\0') ++n;
  return n;
}
