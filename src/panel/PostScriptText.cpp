/*
 * Small text helpers, each standing alone with no shared state: marker-to-BOM substitution,
 * parenthesis escaping inside a malloc'd C string, wide feature lines, printf-style formatting
 * into std::string and UTF-8-safe prefixes.
 */
#include "panel/PostScriptText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "foundation/Utf8.h"

std::string ReplaceBOMMarker(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const size_t at = text.find(kBOMMarker);
    if (at == std::string_view::npos) break;
    out.append(text.substr(0, at));
    out.append(kUTF8BOM);
    text.remove_prefix(at + kBOMMarker.size());
  }
  out.append(text);
  return out;
}

// The text must come from malloc. Only the first match of `what` becomes a four-character octal
// escape: \050 for "(" and \051 for any other `what`. The old block is then freed and the new one
// returned. On every early return the caller keeps the original pointer.
char* replaceWithBackslashIfNeeded(const char* what, char* text) {
  if (!text || !what || !*what) return text;
  const char* found = std::strstr(text, what);
  if (!found) return text;
  const char* escape = std::strcmp(what, "(") == 0 ? "\\050" : "\\051";
  const size_t before = static_cast<size_t>(found - text);
  const size_t skipped = std::strlen(what);
  const size_t after = std::strlen(found + skipped);
  char* replaced = static_cast<char*>(std::malloc(before + 4 + after + 1));
  if (!replaced) return text;
  std::memcpy(replaced, text, before);
  std::memcpy(replaced + before, escape, 4);
  std::memcpy(replaced + before + 4, found + skipped, after + 1);
  std::free(text);
  return replaced;
}

std::string WideToUTF8(std::wstring_view text) {
  return utf8::Encode(text);
}

bool FormatWideFeatureLine(const wchar_t* format, std::wstring_view key, std::wstring_view value,
                           std::string& out) {
  out.clear();
  // The arguments must end where their views end, even with a NUL inside.
  const std::wstring k(key.substr(0, key.find(L'\0')));
  const std::wstring v(value.substr(0, value.find(L'\0')));
  wchar_t line[kWideFeatureLineSize];
  const int n = std::swprintf(line, kWideFeatureLineSize, format, k.c_str(), v.c_str());
  // A negative result, or one that fills the whole buffer, means the line did not fit, so out
  // stays empty and the call fails.
  if (n < 0 || static_cast<size_t>(n) >= kWideFeatureLineSize) return false;
  out = WideToUTF8(std::wstring_view(line, static_cast<size_t>(n)));
  return true;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes args, so the copy serves the second pass when the text needs more
  // than the 512-byte buffer.
  va_copy(again, args);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

std::string_view UTF8Prefix(std::string_view text, size_t room) {
  if (text.size() <= room) return text;
  // text[cut] is the first byte left out. While it is a continuation byte, the cut backs up to
  // that character's lead byte. For example, "abé" (é = C3 A9) with room 3 becomes "ab".
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}
