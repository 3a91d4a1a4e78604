#include "queue/QueueCommands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>

#include "queue/CacheFolder.h"
#include "queue/PPDMessage.h"
#include "queue/PopupRecord.h"
#include "queue/PreferencesList.h"
#include "queue/WideText.h"
#include "queue/ticket/TicketOption.h"
#include "queue/ticket/TicketOwner.h"

namespace {

enum class Kind {
  kLocaleCode,
  kTicketName,
  kWriteTicket,
  kDestination,
  kMessage,
  kUpdate,
  kDelete
};

struct CommandRule {
  std::string_view title;
  bool prefix;  // the title carries an identifier after the name
  Kind kind;
  size_t maxBody;
  const char* message = nullptr;   // PPD message name
  bool wide = false;               // the message holds 32-bit characters
  const char* copyFile = nullptr;  // a copy of the text kept in the cache folder
  bool popupRecord = false;        // one entry per user; each writes only his own
  bool preferences = false;        // the queue's part and each user's own list
};

constexpr size_t kKiB = 1024;
// Preferences of 200 printers are about 16 KiB; every message lives in the
// queue's PPD, which every job and dialog reads.
constexpr size_t kMaxMessage = 64 * kKiB;
// Ticket names are the prefix and a UUID; room to spare, and room for the
// owner record's prefix within a file name.
constexpr size_t kMaxTicketName = 200;

constexpr CommandRule kRules[] = {
    {"Command_LocaleCode", false, Kind::kLocaleCode, 63},
    {"Command_PSTempFileName", false, Kind::kTicketName, 1023},
    // The ticket filter reads no more than this; a larger ticket is of no use.
    {"Command_WritePSTemp", false, Kind::kWriteTicket, kTicketMaxBytes},
    {"Command_PSQZDestination", false, Kind::kDestination, 1024},
    {"Command_QZVPrefs", true, Kind::kMessage, kMaxMessage, "QZDriverPreference", true,
     "QZV.UnisorPrinterV2.plist", false, true},
    {"Command_WritePresetData", true, Kind::kMessage, kMaxMessage, "QZlocalPreset", true},
    {"Command_PRINTERLOCALPRESETS", false, Kind::kMessage, kMaxMessage, "QZLocalJPPresets", false},
    {"command_PopupJnData", false, Kind::kMessage, kMaxMessage, "QZPopupJnData", false, nullptr,
     true},
    {"Command_UpdateCommands", false, Kind::kUpdate, 64 * kKiB},
    {"Command_DeleteUpdateFiles", false, Kind::kDelete, 64 * kKiB},
};

constexpr size_t kMaxTitle = 255;
constexpr std::string_view kTicketPrefix = "Tavro.temp";
constexpr std::string_view kDelimiter = "::DELIMIT::";

const CommandRule* FindRule(std::string_view title) {
  for (const CommandRule& rule : kRules) {
    if (rule.prefix ? title.rfind(rule.title, 0) == 0 : title == rule.title) return &rule;
  }
  return nullptr;
}

bool IsPrintable(std::string_view text, bool allowSpace) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || (!allowSpace && c == ' ')) return false;
  }
  return true;
}

// Any byte outside [A-Za-z0-9._-] as %XX, so that a user name is always one
// plain file-name part.
std::string FileNamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      out.push_back(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  // A long name keeps its start and a digest (FNV-1a) of the whole, so that
  // the file name stays within bounds and still tells users apart.
  if (out.size() > 96) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char digest[20];
    std::snprintf(digest, sizeof digest, "~%016llx", static_cast<unsigned long long>(hash));
    out = out.substr(0, 64) + digest;
  }
  return out;
}

// A body without its line end: command texts often arrive with one.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

QueueCommandOutcome Refuse(std::string message) {
  QueueCommandOutcome out;
  out.message = std::move(message);
  return out;
}

QueueCommandOutcome Accept(std::string message) {
  QueueCommandOutcome out;
  out.accepted = true;
  out.message = std::move(message);
  return out;
}

class Runner {
 public:
  explicit Runner(const QueueCommandContext& ctx) : ctx_(ctx) {}

  QueueCommandOutcome Run(const CommandRule& rule, std::string_view title, std::string_view body) {
    switch (rule.kind) {
      case Kind::kLocaleCode:
        return LocaleCode(body);
      case Kind::kTicketName:
        return TicketName(body);
      case Kind::kWriteTicket:
        return WriteTicket(body);
      case Kind::kDestination:
        return Destination(body);
      case Kind::kMessage:
        if (rule.preferences) return Preferences(rule, body);
        return rule.popupRecord ? PopupRecord(rule, body) : Message(rule, body);
      case Kind::kUpdate:
        return Update(body);
      case Kind::kDelete:
        return Delete(body);
    }
    return Refuse("unknown command");
  }

 private:
  std::string PendingTicketFile() const {
    return "QueuePendingTicket_" + ctx_.queueName + "_" + FileNamePart(ctx_.user) + ".txt";
  }
  int64_t Now() const { return ctx_.now ? ctx_.now : static_cast<int64_t>(std::time(nullptr)); }

 public:
  // Removes what has outlived a ticket's lifetime: tickets by their record's
  // time (their file's age when the record is missing or unreadable), records
  // without a ticket, and pending names. Only an existing folder is swept.
  void SweepExpired() {
    std::string error;
    std::optional<CacheFolder> folder = CacheFolder::OpenExisting(ctx_.root, &error);
    if (!folder) return;
    const int64_t now = Now();
    auto old = [&](int64_t written) {
      return now - written > kTicketLifetimeSeconds || now < written - kTicketLifetimeSeconds;
    };
    for (const std::string& entry : folder->List()) {
      if (entry.rfind(kTicketOwnerPrefix, 0) == 0) {
        const std::string ticket = entry.substr(kTicketOwnerPrefix.size());
        std::optional<std::string> text = folder->ReadSmall(entry, 1024);
        std::optional<TicketOwner> owner = text ? ParseTicketOwner(*text) : std::nullopt;
        const int64_t written = owner ? owner->written : folder->ModifiedAt(entry).value_or(0);
        if (old(written)) {
          folder->Remove(ticket, nullptr);
          folder->Remove(entry, nullptr);
        }
      } else if ((entry.rfind(kTicketPrefix, 0) == 0 &&
                  !folder->Exists(TicketOwnerFileName(entry))) ||
                 entry.rfind("QueuePendingTicket_", 0) == 0) {
        std::optional<int64_t> modified = folder->ModifiedAt(entry);
        if (modified && old(*modified)) folder->Remove(entry, nullptr);
      }
    }
  }

 private:
  std::string ConnectionErrorFile() const {
    return "ConnectionErrorInfoFile" + ctx_.queueName + ".txt";
  }
  // Where the controller's answer to an update request for a two-way
  // section is left for the panel.
  std::string UpdateFile(std::string_view section) const {
    return "Updated" + std::string(section) + "File" + ctx_.queueName + ".txt";
  }

  QueueCommandOutcome Store(const std::string& name, std::string_view text, unsigned mode,
                            std::string what) {
    std::string error;
    const CacheFolder* folder = Folder(&error);
    if (!folder || !folder->WriteWhole(name, text, mode, false, &error)) return Refuse(error);
    return Accept(what);
  }

  QueueCommandOutcome LocaleCode(std::string_view body) {
    std::string_view code = Trimmed(body);
    if (code.size() < 2 || !IsPrintable(code, false))
      return Refuse("the language code must be 2 to 63 printable characters");
    return Store("QueueLocale_" + ctx_.queueName + ".txt", std::string(code) + "\n", 0644,
                 "language " + std::string(code) + " recorded");
  }

  QueueCommandOutcome TicketName(std::string_view body) {
    std::optional<std::string> name = NameInCacheFolder(Trimmed(body), ctx_.root);
    if (!name || name->rfind(kTicketPrefix, 0) != 0 || name->size() > kMaxTicketName)
      return Refuse("refused ticket file name \"" + std::string(Trimmed(body)) +
                    "\": it must name a Tavro.temp file in the cache folder");
    std::string error;
    const CacheFolder* folder = Folder(&error);
    if (!folder) return Refuse(error);
    if (folder->Exists(*name)) return Refuse("the ticket file " + *name + " exists already");
    return Store(PendingTicketFile(), *name + "\n", 0600,
                 "ticket file name " + *name + " recorded");
  }

  QueueCommandOutcome WriteTicket(std::string_view body) {
    std::string error;
    const CacheFolder* folder = Folder(&error);
    if (!folder) return Refuse(error);
    std::optional<std::string> pending = folder->ReadSmall(PendingTicketFile(), 1024);
    std::optional<std::string> name;
    if (pending) name = NameInCacheFolder(Trimmed(*pending), ctx_.root);
    if (!name) return Refuse("no ticket file name was given before Command_WritePSTemp");
    if (body.empty() || body.find('\0') != std::string_view::npos)
      return Refuse("the ticket text is empty or holds a NUL byte");
    const TicketOwner owner{ctx_.user, ctx_.queueName, Now(), body.size()};
    std::optional<std::string> record = FormatTicketOwner(owner);
    if (!record) return Refuse("the user or queue name cannot be recorded");
    MakeRoomForTicket(*folder, body.size());
    // The record first: a ticket never stands without its owner.
    const std::string recordName = TicketOwnerFileName(*name);
    if (!folder->WriteWhole(recordName, *record, 0600, true, &error)) return Refuse(error);
    if (!folder->WriteWhole(*name, body, 0600, true, &error)) {
      folder->Remove(recordName, nullptr);
      return Refuse(error);
    }
    folder->Remove(PendingTicketFile(), nullptr);
    return Accept("ticket written to " + *name + " (" + std::to_string(body.size()) + " bytes)");
  }

  // The unused tickets of this user and queue, oldest first, kept within the
  // bounds with room for one more of `bytes`.
  void MakeRoomForTicket(const CacheFolder& folder, uint64_t bytes) {
    std::vector<std::pair<TicketOwner, std::string>> mine;
    for (const std::string& entry : folder.List()) {
      if (entry.rfind(kTicketOwnerPrefix, 0) != 0) continue;
      std::optional<std::string> text = folder.ReadSmall(entry, 1024);
      std::optional<TicketOwner> owner = text ? ParseTicketOwner(*text) : std::nullopt;
      if (owner && owner->user == ctx_.user && owner->queue == ctx_.queueName)
        mine.emplace_back(*owner, entry.substr(kTicketOwnerPrefix.size()));
    }
    std::sort(mine.begin(), mine.end(),
              [](const auto& a, const auto& b) { return a.first.written < b.first.written; });
    uint64_t total = bytes;
    for (const auto& m : mine) total += m.first.bytes;
    size_t count = mine.size() + 1;
    for (const auto& [owner, ticket] : mine) {
      if (count <= kTicketsPerUserAndQueue && total <= kTicketBytesPerUserAndQueue) break;
      folder.Remove(ticket, nullptr);
      folder.Remove(TicketOwnerFileName(ticket), nullptr);
      --count;
      total -= owner.bytes;
    }
  }

  QueueCommandOutcome Destination(std::string_view body) {
    std::string_view path = Trimmed(body);
    if (path.size() < 2 || path[0] != '/' || !IsPrintable(path, true))
      return Refuse("the mailbox destination must be a path starting with \"/\"");
    return Store("QueueDestination_" + ctx_.queueName + ".txt", std::string(path) + "\n", 0644,
                 "mailbox destination " + std::string(path) + " recorded");
  }

  QueueCommandOutcome Message(const CommandRule& rule, std::string_view body) {
    std::string payload;
    if (rule.wide) {
      std::optional<std::string> wide = Utf8ToWideBytes(body);
      if (!wide) return Refuse("the text is not UTF-8");
      payload = std::move(*wide);
    } else {
      payload = std::string(body);
    }
    QueueCommandOutcome out = Accept("");
    if (!EncodePPDMessage(rule.message, payload, out.ppdUpdates))
      return Refuse("the text could not be compressed");
    // The pieces of a longer earlier message beyond this one's end would
    // otherwise stay in the PPD for good.
    const size_t stored = StoredPieces(rule.message);
    for (size_t piece = out.ppdUpdates.size(); piece < stored; ++piece) {
      char number[24];
      std::snprintf(number, sizeof number, "%04zx", piece);
      out.ppdUpdates.emplace_back(std::string(rule.message) + number, std::string());
    }
    // The panel's guard against replacing stored preferences it could not read.
    std::string error;
    const CacheFolder* folder = rule.copyFile ? Folder(&error) : nullptr;
    if (rule.copyFile && (!folder || !folder->WriteWhole(rule.copyFile, body, 0644, false, &error)))
      return Refuse(error);
    out.message = std::string("message ") + rule.message + " stored (" +
                  std::to_string(out.ppdUpdates.size() - 1) + " pieces)";
    return out;
  }

  // The preferences list: the sender's list is kept in a file of his own; the
  // printers' names, addresses and two-way flags are the queue's, set only by
  // its administrators, and every user's stored list shows the queue's values.
  // The message is the dictionary of every user's list of this queue.
  QueueCommandOutcome Preferences(const CommandRule& rule, std::string_view body) {
    constexpr size_t kAllUsersLimit = 16 * kMaxMessage;
    // The message holds wide text: a body that is not UTF-8 is refused as such.
    if (!Utf8ToWideBytes(body)) return Refuse("the text is not UTF-8");
    std::optional<PreferencesList> list = ParsePreferencesList(body);
    if (!list) return Refuse("the preferences text is not a list of printer records");
    std::string error;
    const CacheFolder* folder = Folder(&error);
    if (!folder) return Refuse(error);
    const std::string queueFile = "QueuePrinters_" + FileNamePart(ctx_.queueName) + ".plist";
    PreferencesList queuePart;
    if (ctx_.queueAdmin) {
      queuePart = QueuePart(*list);
    } else if (std::optional<std::string> stored = ReadOwned(*folder, queueFile, 1)) {
      queuePart = ParsePreferencesList(*stored).value_or(PreferencesList());
    }
    ApplyQueuePart(*list, queuePart);

    const std::string prefix = "Preferences_" + FileNamePart(ctx_.queueName) + "_";
    const std::string mine = prefix + FileNamePart(ctx_.user) + ".plist";
    std::map<std::string, PreferencesList> lists;
    for (const std::string& name : folder->List()) {
      if (name.rfind(prefix, 0) != 0 || name == mine) continue;
      std::optional<std::string> text = ReadOwned(*folder, name, 2);
      if (!text) continue;
      const size_t userEnd = text->find('\n');
      std::optional<PreferencesList> theirs = ParsePreferencesList(text->substr(userEnd + 1));
      if (!theirs) continue;
      ApplyQueuePart(*theirs, queuePart);
      lists[text->substr(0, userEnd)] = std::move(*theirs);
    }
    lists[ctx_.user] = *list;
    const std::string message = PreferencesDictionaryText(lists);
    if (message.size() > kAllUsersLimit)
      return Refuse("the preferences of all users are over " + std::to_string(kAllUsersLimit) +
                    " bytes");
    QueueCommandOutcome out = Message(rule, message);
    if (!out.accepted) return out;
    const std::string header = ctx_.queueName + "\n";
    if (!folder->WriteWhole(mine, header + ctx_.user + "\n" + PreferencesListText(*list), 0600,
                            false, &error) ||
        (ctx_.queueAdmin && !folder->WriteWhole(queueFile, header + PreferencesListText(queuePart),
                                                0600, false, &error)))
      return Refuse(error);
    return out;
  }

  // A file of this queue (its first line the queue's name, so that another
  // queue whose name gives the same file name keeps its own), without that
  // line; `lines` counts the header lines that must be present (the queue's
  // name is the first).
  std::optional<std::string> ReadOwned(const CacheFolder& folder, const std::string& name,
                                       int lines) const {
    std::optional<std::string> text = folder.ReadSmall(name, 16 * kMaxMessage);
    if (!text) return std::nullopt;
    const size_t queueEnd = text->find('\n');
    if (queueEnd == std::string::npos || text->compare(0, queueEnd, ctx_.queueName) != 0)
      return std::nullopt;
    std::string rest = text->substr(queueEnd + 1);
    if (lines > 1 && rest.find('\n') == std::string::npos) return std::nullopt;
    return rest;
  }

  // The accounting record: the sender's entry of the dictionary he sends is
  // kept in a file of his own (the queue, his name, the text); the message is
  // rebuilt from every user's file of this queue. A text without his entry
  // removes it.
  QueueCommandOutcome PopupRecord(const CommandRule& rule, std::string_view body) {
    constexpr size_t kEntryLimit = 8 * kKiB;
    std::string error;
    const CacheFolder* folder = Folder(&error);
    if (!folder) return Refuse(error);
    const std::string prefix = "PopupJnData_" + FileNamePart(ctx_.queueName) + "_";
    const std::string mine = prefix + FileNamePart(ctx_.user) + ".txt";
    std::optional<std::string> entry = PopupRecordEntry(body, ctx_.user);
    if (entry && entry->size() > kEntryLimit)
      return Refuse("the entry of " + ctx_.user + " is over " + std::to_string(kEntryLimit) +
                    " bytes");
    if (entry) {
      if (!folder->WriteWhole(mine, ctx_.queueName + "\n" + ctx_.user + "\n" + *entry, 0600, false,
                              &error))
        return Refuse(error);
    } else if (folder->Exists(mine) && !folder->Remove(mine, &error)) {
      return Refuse(error);
    }
    std::map<std::string, std::string> entries;
    for (const std::string& name : folder->List()) {
      if (name.rfind(prefix, 0) != 0) continue;
      std::optional<std::string> text = folder->ReadSmall(name, kEntryLimit + 1024);
      if (!text) continue;
      const size_t queueEnd = text->find('\n');
      const size_t userEnd =
          queueEnd == std::string::npos ? queueEnd : text->find('\n', queueEnd + 1);
      // Another queue whose name shares the prefix keeps its own entries.
      if (userEnd == std::string::npos || text->compare(0, queueEnd, ctx_.queueName) != 0) continue;
      entries[text->substr(queueEnd + 1, userEnd - queueEnd - 1)] = text->substr(userEnd + 1);
    }
    return Message(rule, PopupRecordText(entries));
  }

  QueueCommandOutcome Update(std::string_view body) {
    size_t first = body.find(kDelimiter);
    size_t second = first == std::string_view::npos
                        ? std::string_view::npos
                        : body.find(kDelimiter, first + kDelimiter.size());
    if (first == 0 || second == std::string_view::npos)
      return Refuse("the update request must be \"id::DELIMIT::address::DELIMIT::path and info\"");
    std::string_view id = body.substr(0, first);
    std::string_view address =
        body.substr(first + kDelimiter.size(), second - first - kDelimiter.size());
    if (!IsPrintable(id, false) || !IsPrintable(address, false))
      return Refuse("the update request's identifier or address holds control characters");
    std::string text = "No controller connection from queue " + ctx_.queueName +
                       ": update request " + std::string(id) + " for address " +
                       std::string(address) + " was not carried out.\n";
    return Store(ConnectionErrorFile(), text, 0644,
                 "no controller connection: " + ConnectionErrorFile() + " written");
  }

  QueueCommandOutcome Delete(std::string_view body) {
    std::vector<std::string> names;
    size_t leftAlone = 0;
    std::string text(body);
    for (size_t at; (at = text.find(kDelimiter)) != std::string::npos;)
      text.replace(at, kDelimiter.size(), "\n");
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      std::string_view given = std::string_view(text).substr(start, end - start);
      if (!given.empty()) {
        std::optional<std::string> name = NameInCacheFolder(given, ctx_.root);
        if (!name)
          return Refuse("refused to remove \"" + std::string(given) +
                        "\": not a file of the cache folder");
        // Other files of the folder (tickets, other queues' files) are left
        // alone: users must not remove each other's files.
        if (*name == ConnectionErrorFile() || *name == UpdateFile("TrayInfo") ||
            *name == UpdateFile("TonerInfo")) {
          names.push_back(*name);
        } else {
          ++leftAlone;
        }
      }
      start = end + 1;
    }
    std::string error;
    const CacheFolder* folder = names.empty() ? nullptr : Folder(&error);
    if (!names.empty() && !folder) return Refuse(error);
    for (const std::string& name : names) {
      if (!folder->Remove(name, &error)) return Refuse(error);
    }
    return Accept(std::to_string(names.size()) + " update file(s) removed, " +
                  std::to_string(leftAlone) + " other name(s) left alone");
  }

  // How many attributes (pieces and end) of the message the queue's PPD holds:
  // one more than the highest piece number found.
  size_t StoredPieces(std::string_view message) const {
    if (ctx_.ppdPath.empty()) return 0;
    std::ifstream in(ctx_.ppdPath, std::ios::binary);
    const std::string head = "*" + std::string(message);
    size_t pieces = 0;
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() < head.size() + 5 || line.compare(0, head.size(), head) != 0 ||
          line[head.size() + 4] != ':')
        continue;
      unsigned number = 0;
      if (std::sscanf(line.c_str() + head.size(), "%4x", &number) == 1)
        pieces = std::max(pieces, static_cast<size_t>(number) + 1);
    }
    return pieces;
  }

  const QueueCommandContext& ctx_;
  // The cache folder, opened (and made) only once a command has passed its
  // checks, so that a refused command leaves no folder behind.
  const CacheFolder* Folder(std::string* error) {
    if (!folder_) folder_ = CacheFolder::Open(ctx_.root, error);
    if (!folder_ && error) *error = "cache folder: " + *error;
    return folder_ ? &*folder_ : nullptr;
  }

  std::optional<CacheFolder> folder_;
};

}  // namespace

QueueCommandOutcome RunQueueCommand(const QueueCommandContext& ctx, std::string_view title,
                                    std::string_view body) {
  if (title.size() > kMaxTitle || !IsPrintable(title, true)) return Refuse("refused command title");
  const CommandRule* rule = FindRule(title);
  if (rule == nullptr) return Refuse("unknown command \"" + std::string(title) + "\"");
  if (body.size() > rule->maxBody)
    return Refuse(std::string(rule->title) + ": text of " + std::to_string(body.size()) +
                  " bytes is over the limit of " + std::to_string(rule->maxBody));
  if (ctx.queueName.size() > 127 || !IsPlainFileName(ctx.queueName) ||
      !IsPrintable(ctx.queueName, false))
    return Refuse("refused queue name \"" + ctx.queueName + "\"");
  if (ctx.user.empty() || ctx.user.size() > 255) return Refuse("refused user name");

  Runner runner(ctx);
  runner.SweepExpired();
  QueueCommandOutcome out = runner.Run(*rule, title, body);
  if (!out.accepted) out.ppdUpdates.clear();
  out.message = std::string(rule->title) + ": " + out.message;
  return out;
}
