// The ticket filter's work, without a process around it: find the job's
// ticket, then stream the job from a file descriptor into a sink with the
// ticket's fragments in place. A job whose ticket cannot be used is passed on
// unchanged, with one line in the job log that says why.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "queue/ticket/ByteSink.h"
#include "queue/ticket/PostScriptInserter.h"
#include "queue/ticket/TicketPlan.h"

struct TicketFilterJob {
  // The value of the job option that names the ticket; empty when the job
  // names none.
  std::string ticketName;
  // The folder the cache folder lies below.
  std::string root;
  // The job's user and queue as the scheduler gives them: a ticket is used
  // only for a job of the user who wrote it, on the same queue.
  std::string user;
  std::string queue;
  // Seconds since the epoch; 0 reads the clock.
  int64_t now = 0;
};

// What the job's ticket can do for it.
enum class TicketLookup {
  kNoTicket,   // the job names none
  kNotUsable,  // named, but missing, another user's, expired or unreadable
  kUsable,     // `plan` holds it
};

// Finds the job's ticket and reads it into `plan`; `why` says what happened
// in one line. A ticket of this job's user is removed here whether it can be
// used or not: it serves one job. Another user's ticket is left alone. The
// two outcomes without a ticket are where a job prints from its plain
// options instead.
TicketLookup LookUpJobTicket(const TicketFilterJob& job, TicketPlan& plan, std::string& why);

enum class TicketFilterResult {
  kApplied,      // the job went out with the ticket's fragments
  kPassedOn,     // the job went out unchanged (no ticket, or one that cannot be used)
  kReadFailed,   // the job could not be read whole; what was read went out
  kWriteFailed,  // the output refused the job
};

TicketFilterResult RunTicketFilter(const TicketFilterJob& job, int inFd, ByteSink& out,
                                   const TicketLogFn& log);

// One job-log line in CUPS's form, "LEVEL: text\n", with control characters
// shown as '?' so that no text from a ticket can start a line of its own (a
// "PPD:" line would change the queue).
std::string FormatLogLine(std::string_view level, std::string_view text);
