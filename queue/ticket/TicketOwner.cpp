/*
 * Writes and reads the owner record kept beside each ticket: four newline-terminated lines holding
 * user, queue, write time and size. Formatting and parsing apply the same name rule, so a record
 * that formats also parses back.
 */
#include "queue/ticket/TicketOwner.h"

#include <charconv>
#include <vector>

namespace {

// Accepts 1 to 255 bytes with no control character, so a name cannot add a line to the record.
bool IsOneLine(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  // Signs are refused, so "-5" cannot become a negative write time.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string TicketOwnerFileName(std::string_view ticketName) {
  return std::string(kTicketOwnerPrefix) + std::string(ticketName);
}

std::optional<std::string> FormatTicketOwner(const TicketOwner& owner) {
  // A negative write time is refused.
  if (!IsOneLine(owner.user) || !IsOneLine(owner.queue) || owner.written < 0) return std::nullopt;
  return owner.user + "\n" + owner.queue + "\n" + std::to_string(owner.written) + "\n" +
         std::to_string(owner.bytes) + "\n";
}

std::optional<TicketOwner> ParseTicketOwner(std::string_view text) {
  std::vector<std::string_view> lines;
  // Stops after a fifth line so a long text is not split in full; only exactly four lines with
  // nothing after them are accepted.
  while (!text.empty() && lines.size() <= 4) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 4 || !text.empty()) return std::nullopt;
  TicketOwner owner;
  owner.user = lines[0];
  owner.queue = lines[1];
  if (!IsOneLine(owner.user) || !IsOneLine(owner.queue) || !ParseNumber(lines[2], owner.written) ||
      !ParseNumber(lines[3], owner.bytes))
    return std::nullopt;
  return owner;
}
