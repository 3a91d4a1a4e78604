#include "platform/Uuid.h"

#include <sys/random.h>
#include <uuid/uuid.h>

#include <cerrno>

namespace {

// Version 4: 122 bits straight from the kernel's random source. Ticket names
// are built from these, and another user must not be able to guess one.
void RandomUUID(uuid_t id) {
  size_t got = 0;
  while (got < sizeof(uuid_t)) {
    ssize_t n = getrandom(id + got, sizeof(uuid_t) - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      uuid_generate_random(id);  // the library's own random reading
      return;
    }
    got += static_cast<size_t>(n);
  }
  id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);
  id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);
}

}  // namespace

std::string CreateUUIDString() {
  uuid_t id;
  RandomUUID(id);
  char text[37];
  uuid_unparse_upper(id, text);
  return text;
}

std::array<uint8_t, 16> CreateUUIDBytes() {
  uuid_t id;
  RandomUUID(id);
  std::array<uint8_t, 16> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = id[i];
  return out;
}
