/*
 * Keeps text as code points and answers how many each call added; byte strings are read as UTF-8,
 * and the whole buffer comes back UTF-8 encoded.
 */
#include "serverlink/CBuffer.h"

#include <cstdio>
#include <cstring>

#include "foundation/Utf8.h"

int CBuffer::AddString(std::u32string_view text) {
  text_.append(text);
  return static_cast<int>(text.size());
}

int CBuffer::AddCString(const char* text) {
  if (text == nullptr) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t n = std::strlen(text);
  size_t before = text_.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    size_t extra = 0;
    char32_t c = b, min = 0;
    if (b >= 0xc2 && b < 0xe0) {
      extra = 1, c = b & 0x1f, min = 0x80;
    } else if (b >= 0xe0 && b < 0xf0) {
      extra = 2, c = b & 0x0f, min = 0x800;
    } else if (b >= 0xf0 && b < 0xf5) {
      extra = 3, c = b & 0x07, min = 0x10000;
    }
    // A lead byte needs all its continuation bytes before the terminator; bytes 0x80 to 0xC1 and
    // 0xF5 and above are never leads.
    bool ok = extra > 0 && i + extra < n;
    for (size_t k = 1; ok && k <= extra; ++k) {
      ok = (s[i + k] & 0xc0) == 0x80;
      c = (c << 6) | (s[i + k] & 0x3f);
    }
    // Overlong forms, values above U+10FFFF and surrogates are refused. A refused byte is stored
    // as its own value and decoding resumes at the next byte, so 0xC3 0xA9 gives U+00E9 but a lone
    // 0xC3 gives U+00C3.
    if (ok && c >= min && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff)) {
      text_.push_back(c);
      i += extra + 1;
    } else {
      text_.push_back(b);
      ++i;
    }
  }
  return static_cast<int>(text_.size() - before);
}

int CBuffer::AddInt(int value) {
  return AddCString(std::to_string(value).c_str());
}

int CBuffer::AddFloat(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return AddCString(text);
}

std::string CBuffer::GetCStrData() const {
  return utf8::Encode(std::u32string_view(text_));
}
