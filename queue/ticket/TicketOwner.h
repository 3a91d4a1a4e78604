// Who a ticket belongs to. The command filter writes this record next to each
// ticket from the job's user (as the scheduler gives it), never from the
// ticket's text; the ticket filter uses a ticket only for a job of the same
// user on the same queue, within the ticket's lifetime, and then removes both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The record's name: this prefix and the ticket's name. It never starts like a
// ticket name, so that no client can name a record as a ticket.
inline constexpr std::string_view kTicketOwnerPrefix = "TicketOwner_";
// A ticket not used within this many seconds is removed.
inline constexpr int64_t kTicketLifetimeSeconds = 600;
// Unused tickets kept per user and queue: the oldest go first beyond these.
inline constexpr size_t kTicketsPerUserAndQueue = 16;
inline constexpr uint64_t kTicketBytesPerUserAndQueue = 16u << 20;

struct TicketOwner {
  std::string user;
  std::string queue;
  int64_t written = 0;  // seconds since the epoch
  uint64_t bytes = 0;   // the ticket's size

  bool operator==(const TicketOwner&) const = default;
};

std::string TicketOwnerFileName(std::string_view ticketName);
// "user\nqueue\nwritten\nbytes\n"; nothing when a name holds a control
// character or is empty (it could not be read back as written).
std::optional<std::string> FormatTicketOwner(const TicketOwner& owner);
std::optional<TicketOwner> ParseTicketOwner(std::string_view text);
