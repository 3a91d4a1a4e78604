// The ticket a job gets on the queue's side when it arrives without one: the
// queue's PPD read into the feature model as the panel reads it, the job's
// options applied as the user's choices in their order (with the panel's own
// checks), and the ticket written by the panel's own output code. No argv, no
// printing-system globals: a filter and a printer application call it alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct JobOption {
  std::string name;
  std::string value;
  bool operator==(const JobOption&) const = default;
};

// The options text a filter is handed ("name=value name2='a b' ..."), in its
// order. Values may be quoted with ' or " (a backslash takes the next
// character as it is) or braced; a name without '=' stands for "name=true".
// False, with what was read so far in `out`, when the text ends inside a
// quote or holds more than `maxOptions` options.
bool ParseJobOptions(std::string_view text, std::vector<JobOption>& out, size_t maxOptions = 512);

// The option that picks a watermark by its number (0 the first) from the
// queue's stored list, or the panel's defaults when it stores none.
inline constexpr std::string_view kWatermarkOption = "Watermark";
// IPP's own attributes that the scheduler hands a filter among the options,
// and the job notes they fill where the PPD has them: the account, the
// accounting user and the secure-print PIN.
struct AttributeNote {
  std::string_view attribute;
  const char* keyword;
};
inline constexpr AttributeNote kAttributeNotes[] = {
    {"job-account-id", "*Notes1"},
    {"job-accounting-user-id", "*QZUserAuthName"},
    {"job-password", "*Resume"},
};
// Longest option value taken; longer ones are refused whole.
inline constexpr size_t kMaxOptionValueBytes = 1024;

struct JobOptionsRequest {
  std::string ppdPath;             // the queue's PPD
  std::string queue;               // the queue's name (its stored preferences' key)
  std::vector<JobOption> options;  // in the user's order
  std::string user;                // the job's user
  std::string title;               // the job's title
  std::string root;                // the folder the panel's folders lie below
  // The ticket option's name: the job's link to a panel ticket, never a
  // choice.
  std::string ticketOption;
};

struct JobOptionsLine {
  std::string level;  // "DEBUG", "WARNING", "ERROR"
  std::string text;
};

enum class JobOptionsStatus {
  kMade,       // ticketXml holds the ticket
  kNotServed,  // the panel does not serve this PPD: the job passes unchanged
  kNoPPD,      // the PPD is missing or unreadable
};

struct JobOptionsResult {
  JobOptionsStatus status = JobOptionsStatus::kNoPPD;
  std::string ticketXml;
  // One line per option not applied, and why the ticket was not made.
  std::vector<JobOptionsLine> log;
  int applied = 0;
};

JobOptionsResult MakeTicketFromOptions(const JobOptionsRequest& request);

// Why a value cannot be a choice at all (empty when it can): control
// characters, broken UTF-8, characters that reorder text, or too long.
std::string UnusableValueReason(std::string_view value);
