// The one UTF-8 codec of the project: every wide, UTF-16 or 32-bit text
// becomes UTF-8 through AppendUtf8, and every UTF-8 text is read back through
// DecodeUtf8At. Header-only so that the job properties component and the
// queue's filters, which link none of the panel's archives, use the same code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool IsScalar(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Appends `c` as UTF-8; a value that is no Unicode scalar (a surrogate, past
// U+10FFFF) is written as U+FFFD.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Any sequence of code values (wchar_t, char32_t) as UTF-8.
template <typename Char>
std::string Encode(std::basic_string_view<Char> text) {
  std::string out;
  out.reserve(text.size());
  for (Char c : text) AppendUtf8(out, static_cast<char32_t>(c));
  return out;
}

// Reads the character at `*i` and steps past it. Answers it, or nothing
// (`ok` false) for a byte that starts no well-formed sequence: a stray or
// truncated sequence, an overlong form, a surrogate, a value past U+10FFFF;
// then `*i` moves one byte on, so that decoding resumes at the next byte.
inline char32_t DecodeUtf8At(std::string_view text, size_t* i, bool* ok) {
  const auto lead = static_cast<unsigned char>(text[*i]);
  *ok = true;
  if (lead < 0x80) {
    ++*i;
    return lead;
  }
  const size_t extra = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                       : (lead >= 0xE0 && lead <= 0xEF) ? 2
                       : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                        : 0;
  char32_t c = lead & (0x3F >> extra);
  bool good = extra > 0 && text.size() - *i > extra;
  for (size_t k = 1; good && k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[*i + k]);
    good = (b & 0xC0) == 0x80;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (!good || c < kMin[extra] || !IsScalar(c)) {
    *ok = false;
    ++*i;
    return kReplacement;
  }
  *i += extra + 1;
  return c;
}

}  // namespace utf8
