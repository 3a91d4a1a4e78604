/*
 * Moves text between the UTF-16 code units a CFString holds and byte encodings. UTF-8 is decoded
 * by hand with U+FFFD replacement, UTF-16 bytes are paired in the chosen byte order, and Latin-1
 * or ASCII-only text is widened byte by byte. Any other encoding goes through ConvertText to
 * host-order UTF-16. Output goes through UTF-8 via ToUTF32, raw UTF-16 bytes, or ConvertText from
 * UTF-8, and a default-constructed CFString is what the creators return on failure.
 */
#include "platform/CFString.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/Utf8.h"

namespace {

bool HostIsLittleEndian() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  // The first byte in memory of a 16-bit 1 is 1 only on a little-endian host.
  return first == 1;
}

// For example, U+1F600 becomes 0xF600 after the subtraction, then D83D and DE00.
void AppendUTF16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// Decodes UTF-8; each invalid sequence becomes U+FFFD. Returns false when any
// replacement was needed.
bool DecodeUTF8(std::string_view text, std::u16string& out) {
  bool clean = true;
  for (size_t i = 0; i < text.size();) {
    bool ok;
    // DecodeUtf8At advances i past each sequence, so the loop always ends.
    AppendUTF16(out, utf8::DecodeUtf8At(text, &i, &ok));
    clean = clean && ok;
  }
  return clean;
}

// Surrogate pairs are joined and lone surrogates become U+FFFD, so the output holds only Unicode
// scalar values.
std::u32string ToUTF32(const std::u16string& units) {
  std::u32string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(0xFFFD);  // lone surrogate
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::string EncodeUTF8(const std::u16string& units) {
  const std::u32string scalars = ToUTF32(units);
  return utf8::Encode(std::u32string_view(scalars));
}

bool IsUTF16(TextEncoding e) {
  return e == kTextEncodingUnicodeDefault || e == kTextEncodingUTF16BE || e == kTextEncodingUTF16LE;
}

std::u16string UnitsFromBytes(const unsigned char* p, size_t length, bool bigEndian) {
  std::u16string units;
  units.reserve(length / 2);
  // A trailing odd byte is dropped by the i + 1 < length test.
  for (size_t i = 0; i + 1 < length; i += 2)
    units.push_back(bigEndian ? static_cast<char16_t>(p[i] << 8 | p[i + 1])
                              : static_cast<char16_t>(p[i + 1] << 8 | p[i]));
  return units;
}

}  // namespace

// Unlike CreateWithBytes with UTF-8, invalid sequences still produce a string here, with U+FFFD in
// their place.
CFString CFString::FromUTF8(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  DecodeUTF8(text, units);
  return CFString(std::move(units));
}

CFString CFString::CreateWithBytes(const void* bytes, size_t length, TextEncoding encoding) {
  if (bytes == nullptr && length > 0) return CFString();
  const char* p = static_cast<const char*>(bytes);
  // A zero length gives an empty string in every encoding, even with a null pointer.
  if (length == 0) return CFString(std::u16string());
  if (encoding == kTextEncodingUTF8) {
    std::u16string units;
    if (!DecodeUTF8(std::string_view(p, length), units)) return CFString();
    return CFString(std::move(units));
  }
  if (IsUTF16(encoding)) {
    if (length % 2 != 0) return CFString();
    bool big = encoding == kTextEncodingUTF16BE ||
               (encoding == kTextEncodingUnicodeDefault && !HostIsLittleEndian());
    return CFString(UnitsFromBytes(reinterpret_cast<const unsigned char*>(p), length, big));
  }
  // ISO Latin-1 is the first 256 code points, and ASCII text reads the same
  // in Mac Roman and Windows Latin-1: no converter needed for those.
  const auto* bytes8 = reinterpret_cast<const unsigned char*>(p);
  const bool direct =
      encoding == kTextEncodingISOLatin1 ||
      ((encoding == kTextEncodingMacRoman || encoding == kTextEncodingWindowsLatin1) &&
       std::all_of(bytes8, bytes8 + length, [](unsigned char b) { return b < 0x80; }));
  if (direct) return CFString(std::u16string(bytes8, bytes8 + length));
  std::string utf16;
  if (!ConvertText(std::string_view(p, length), encoding, kTextEncodingUnicodeDefault, utf16))
    return CFString();
  // ConvertText answers in host-order UTF-16 bytes, which are copied as units; an odd trailing
  // byte is dropped.
  std::u16string units(utf16.size() / 2, u'\0');
  std::memcpy(units.data(), utf16.data(), units.size() * 2);
  return CFString(std::move(units));
}

CFString CFString::CreateWithCString(const char* text, TextEncoding encoding) {
  if (text == nullptr) return CFString();
  return CreateWithBytes(text, std::strlen(text), encoding);
}

CFString CFString::CreateFromExternalRepresentation(const void* bytes, size_t length) {
  if (bytes == nullptr || length % 2 != 0) return CFString();
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  bool big = !HostIsLittleEndian();
  // FE FF marks big-endian and FF FE little-endian; the mark is removed, and without one host
  // order is used, leaving the length even.
  if (length >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    big = true;
    p += 2;
    length -= 2;
  } else if (length >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    big = false;
    p += 2;
    length -= 2;
  }
  return CFString(UnitsFromBytes(p, length, big));
}

std::optional<std::string> CFString::GetBytes(TextEncoding encoding, char lossByte) const {
  if (null_) return std::nullopt;
  // Never fails for a non-null string: lone surrogates come out as the encoding of U+FFFD.
  if (encoding == kTextEncodingUTF8) return EncodeUTF8(units_);
  if (IsUTF16(encoding)) {
    bool big = encoding == kTextEncodingUTF16BE ||
               (encoding == kTextEncodingUnicodeDefault && !HostIsLittleEndian());
    std::string out;
    out.reserve(units_.size() * 2);
    for (char16_t u : units_) {
      // Unlike the UTF-8 path, units are written as they are, lone surrogates included.
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out.push_back(big ? hi : lo);
      out.push_back(big ? lo : hi);
    }
    return out;
  }
  // Through UTF-8, so lone surrogates are already replaced.
  std::string out;
  if (!ConvertText(EncodeUTF8(units_), kTextEncodingUTF8, encoding, out, lossByte))
    return std::nullopt;
  return out;
}

bool CFString::GetCString(char* buffer, size_t size, TextEncoding encoding) const {
  if (buffer == nullptr || size == 0) return false;
  // Emptied first, so every failure after this point leaves an empty C string; "abc" needs a size
  // of at least 4.
  buffer[0] = '\0';
  auto bytes = GetBytes(encoding);
  if (!bytes || bytes->size() + 1 > size) return false;
  std::memcpy(buffer, bytes->data(), bytes->size());
  buffer[bytes->size()] = '\0';
  return true;
}

std::string CFString::UTF8() const {
  return EncodeUTF8(units_);
}

std::u32string CFString::UTF32() const {
  return ToUTF32(units_);
}

// Writes the mark FEFF and the units in host byte order, which CreateFromExternalRepresentation
// reads back by the mark.
std::vector<uint8_t> CFString::CreateExternalRepresentation() const {
  std::vector<uint8_t> out;
  out.reserve(2 + units_.size() * 2);
  auto put = [&](char16_t u) {
    uint8_t two[2];
    std::memcpy(two, &u, 2);
    out.push_back(two[0]);
    out.push_back(two[1]);
  };
  put(0xFEFF);
  for (char16_t u : units_) put(u);
  return out;
}

// Skips leading spaces, tabs and line breaks, takes an optional sign, and reads digits up to the
// first non-digit. Values are clamped, so "99999999999" gives INT_MAX, "-2147483648" gives INT_MIN
// and "abc" gives 0.
int32_t CFString::IntValue() const {
  size_t i = 0;
  while (i < units_.size() &&
         (units_[i] == u' ' || units_[i] == u'\t' || units_[i] == u'\n' || units_[i] == u'\r'))
    ++i;
  bool negative = false;
  if (i < units_.size() && (units_[i] == u'+' || units_[i] == u'-')) negative = units_[i++] == u'-';
  int64_t value = 0;
  bool any = false;
  while (i < units_.size() && units_[i] >= u'0' && units_[i] <= u'9') {
    any = true;
    // Once past INT_MAX + 1 the value stops growing, so the int64_t cannot overflow however many
    // digits follow.
    if (value <= static_cast<int64_t>(INT_MAX) + 1) value = value * 10 + (units_[i] - u'0');
    ++i;
  }
  if (!any) return 0;
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}

double CFString::DoubleValue() const {
  std::string ascii;
  for (char16_t u : units_) {
    // Only the ASCII prefix is parsed; strtod follows the C locale's decimal point, and 0 is
    // returned when no number is read.
    if (u >= 0x80) break;
    ascii.push_back(static_cast<char>(u));
  }
  char* end = nullptr;
  double v = std::strtod(ascii.c_str(), &end);
  return end == ascii.c_str() ? 0.0 : v;
}
