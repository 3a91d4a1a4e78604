/*
 * Drives one filter run over a job stream. LookUpJobTicket turns the job's ticket option into a
 * TicketPlan after checking its name, owner record, age and contents, and it removes any ticket
 * that belongs to this job. RunTicketFilter then either streams the job through unchanged with
 * PassOn or feeds it through a PostScriptInserter; both paths read through ReadJob. The log
 * callback may be empty, so every call to it is guarded.
 */
#include "queue/ticket/TicketFilter.h"

#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstring>
#include <vector>

#include "queue/ticket/TicketFile.h"
#include "queue/ticket/TicketOwner.h"
#include "queue/ticket/TicketPlan.h"

namespace {

// Each read asks for up to 128 KiB.
constexpr size_t kReadBytes = 128 * 1024;
// CUPS cuts a log line at 2047 characters.
constexpr size_t kMaxLogText = 1900;

// Feeds the job to `feed` chunk by chunk; false when reading failed.
template <typename FeedFn>
bool ReadJob(int fd, FeedFn&& feed, const TicketLogFn& log) {
  std::vector<char> buffer(kReadBytes);
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (log) log("ERROR", "Unable to read the print file: " + std::string(std::strerror(errno)));
      return false;
    }
    if (n == 0) return true;
    // A feed that returns false stops reading but still counts as a successful read; the caller
    // learns of the write failure from its own state.
    if (!feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) return true;
  }
}

TicketFilterResult PassOn(int inFd, ByteSink& out, const TicketLogFn& log) {
  bool wrote = true;
  // wrote keeps the last Write result, so a refused write stops the read and is reported as
  // kWriteFailed ahead of any read failure.
  bool read = ReadJob(
      inFd, [&](std::string_view chunk) { return wrote = out.Write(chunk); }, log);
  // Flushes only when every write succeeded.
  if (wrote) wrote = out.Flush();
  if (!wrote) return TicketFilterResult::kWriteFailed;
  return read ? TicketFilterResult::kPassedOn : TicketFilterResult::kReadFailed;
}

}  // namespace

std::string FormatLogLine(std::string_view level, std::string_view text) {
  std::string line(level);
  line += ": ";
  // Text is cut to kMaxLogText bytes, then control characters become '?', so "a\nPPD: x" comes out
  // as "a?PPD: x" on one line.
  for (unsigned char c : text.substr(0, kMaxLogText)) line += (c < 0x20 || c == 0x7F) ? '?' : c;
  line += '\n';
  return line;
}

TicketLookup LookUpJobTicket(const TicketFilterJob& job, TicketPlan& plan, std::string& why) {
  // The plan is cleared first, so every return leaves it empty unless the ticket is usable.
  plan = TicketPlan{};
  if (job.ticketName.empty()) {
    why = "The job names no job ticket";
    return TicketLookup::kNoTicket;
  }
  // Reduced to a bare name inside the cache folder; empty when the given value points anywhere
  // else.
  const std::string name = TicketNameInCacheFolder(job.ticketName, job.root);
  auto refuse = [&](const std::string& reason) {
    why = "Job ticket \"" + job.ticketName + "\" not used (" + reason + ")";
    return TicketLookup::kNotUsable;
  };
  if (name.empty()) return refuse("the ticket must be a Tavro.temp file in the cache folder");
  const std::optional<TicketOwner> owner = ReadTicketOwner(name, job.root);
  if (!owner) return refuse("it has no owner record");
  // A ticket is taken only when the record's user and queue match the job's. Another user's ticket
  // returns here, before the removal below, and so stays in place.
  if (owner->user != job.user || owner->queue != job.queue)
    return refuse("it belongs to another user or queue");
  // From here on the ticket is this job's: it goes, used or not.
  const int64_t now = job.now ? job.now : static_cast<int64_t>(::time(nullptr));
  std::string xml;
  std::string error;
  TicketLookup result = TicketLookup::kUsable;
  // Tickets older than the lifetime are refused: written at 1000 and read at 1700 is 700 seconds,
  // above 600. A write time in the future is refused too.
  if (now - owner->written > kTicketLifetimeSeconds || now < owner->written) {
    result = refuse("it is older than " + std::to_string(kTicketLifetimeSeconds) + " seconds");
  } else if (!ReadTicketFile(name, job.root, xml, error) || !ReadTicketPlan(xml, plan, error)) {
    result = refuse(error);
  } else {
    why = "Job ticket \"" + name + "\" read";
  }
  // Removal runs on every path past the owner check, whatever result was chosen.
  if (!RemoveTicket(name, job.root)) why += "; it could not be removed";
  return result;
}

TicketFilterResult RunTicketFilter(const TicketFilterJob& job, int inFd, ByteSink& out,
                                   const TicketLogFn& log) {
  auto say = [&](std::string_view level, const std::string& text) {
    if (log) log(level, text);
  };
  TicketPlan plan;
  std::string why;
  switch (LookUpJobTicket(job, plan, why)) {
    case TicketLookup::kNoTicket:
      say("DEBUG", why + "; it prints unchanged");
      return PassOn(inFd, out, log);
    case TicketLookup::kNotUsable:
      say("ERROR", why + "; the job prints without it");
      return PassOn(inFd, out, log);
    case TicketLookup::kUsable:
      say("DEBUG", why);
      break;
  }
  // A usable but empty plan has nothing to insert, so the job goes through unchanged.
  if (plan.Empty()) {
    say("DEBUG", "The job ticket is empty; the job prints unchanged");
    return PassOn(inFd, out, log);
  }
  for (const auto& path : plan.mailboxPaths) say("INFO", "Mailbox path: " + path);

  PostScriptInserter inserter(plan, out, log);
  bool read = ReadJob(
      inFd, [&](std::string_view chunk) { return inserter.Feed(chunk); }, log);
  // Finish runs before the read result is checked, so what was read still reaches the output.
  if (!inserter.Finish()) return TicketFilterResult::kWriteFailed;
  if (!read) return TicketFilterResult::kReadFailed;
  const auto& report = inserter.Result();
  // When the report's dsc flag is unset, the job counts as passed on and no summary is logged.
  if (!report.dsc) return TicketFilterResult::kPassedOn;
  say("DEBUG", "Job ticket applied: " + std::to_string(plan.header.size()) + " header comments, " +
                   std::to_string(plan.setup.size()) + " setup fragments" +
                   (report.setupMade ? " in a setup section of its own" : "") + ", " +
                   std::to_string(report.removedBlocks) + " suppressed blocks removed");
  return TicketFilterResult::kApplied;
}
