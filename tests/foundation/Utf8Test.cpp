/*
 * Tests utf8's decoder and encoders: well-formed text decodes to its scalars, malformed input is
 * replaced with U+FFFD one byte at a time, and 32-bit or wide strings encode to UTF-8, with values
 * that UTF-8 cannot carry replaced.
 */
#include "foundation/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Decodes the whole string and counts each character DecodeUtf8At marks as bad; the EXPECT_GT
// catches a decoder that stops advancing, which would otherwise loop forever here.
std::vector<char32_t> DecodeAll(std::string_view text, int* bad) {
  std::vector<char32_t> out;
  *bad = 0;
  for (size_t i = 0; i < text.size();) {
    bool ok;
    const size_t before = i;
    out.push_back(utf8::DecodeUtf8At(text, &i, &ok));
    EXPECT_GT(i, before) << "decoding must always move on";
    if (!ok) ++*bad;
  }
  return out;
}

TEST(Utf8, DecodesWellFormedAndReplacesEachBadByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> chars;
    int bad;
  };
  // Every rejected byte yields its own U+FFFD and counts once, so a bad lead byte never consumes
  // the bytes after it.
  const Case cases[] = {
      {"ascii", "Ab", {'A', 'b'}, 0},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}, 0},
      {"highest scalar", "\xF4\x8F\xBF\xBF", {0x10FFFF}, 0},
      {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}, 2},
      {"overlong three-byte", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}, 3},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, 4},
      {"lead F5 and up", "\xF7\xBF\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, 4},
      // A lead byte whose continuation is ASCII must not swallow that ASCII.
      {"broken continuation", "\xC3(x", {0xFFFD, '(', 'x'}, 1},
      {"truncated at end", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}, 2},
      {"stray continuation", "\x80", {0xFFFD}, 1},
  };
  for (const Case& c : cases) {
    int bad;
    EXPECT_EQ(DecodeAll(c.bytes, &bad), c.chars) << c.name;
    EXPECT_EQ(bad, c.bad) << c.name;
  }
}

TEST(Utf8, EncodesScalarsAndReplacesTheRest) {
  // Boundary scalars of the two-, three- and four-byte forms plus one single-byte character;
  // decoding the output back shows the encoding is reversible.
  const std::u32string scalars = {0x24, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
  const std::string encoded = utf8::Encode(std::u32string_view(scalars));
  EXPECT_EQ(encoded, "$\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
  int bad;
  const std::vector<char32_t> back = DecodeAll(encoded, &bad);
  EXPECT_EQ(std::u32string(back.begin(), back.end()), scalars);

  // Wide values no UTF-8 can carry become U+FFFD, never a malformed sequence.
  const std::wstring invalid = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000),
                                static_cast<wchar_t>(-1)};
  EXPECT_EQ(utf8::Encode(std::wstring_view(invalid)), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
