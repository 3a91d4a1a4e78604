/*
 * Turns UTF-8 text into 32-bit characters, four bytes each in host order, and gives nothing when
 * the decoder rejects any character.
 */
#include "queue/WideText.h"

#include <cstdint>
#include <cstring>

#include "src/foundation/Utf8.h"

std::optional<std::string> Utf8ToWideBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (size_t i = 0; i < text.size();) {
    bool ok;
    const uint32_t c = utf8::DecodeUtf8At(text, &i, &ok);
    if (!ok) return std::nullopt;
    char unit[4];
    std::memcpy(unit, &c, 4);
    out.append(unit, 4);
  }
  return out;
}
