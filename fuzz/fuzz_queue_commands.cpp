// links: tavro_serverlink
// Command jobs as the queue's filter gets them: a title (one of the commands,
// or free text) and a body, carried out against a private root. Whatever the
// input: nothing is created outside the cache folder, no link is followed, a
// refused command answers no PPD updates, an accepted message stores into a
// PPD and reads back as what was sent (pieces of an earlier longer one
// blanked), every ticket stands with its owner record, and no user keeps more
// unused tickets than the bound. Only the administrator (alice here) changes
// the queue's part of the preferences list, and a list that reads reads back
// as itself once written.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "queue/PreferencesList.h"
#include "queue/QueueCommands.h"
#include "queue/ticket/TicketOwner.h"
#include "serverlink/PPDXData.h"

namespace fs = std::filesystem;

namespace {

const char* const kTitles[] = {
    "Command_LocaleCode",          "Command_PSTempFileName", "Command_WritePSTemp",
    "Command_PSQZDestination",     "Command_QZVPrefs1234",   "Command_WritePresetData99",
    "Command_PRINTERLOCALPRESETS", "command_PopupJnData",    "Command_UpdateCommands",
    "Command_DeleteUpdateFiles",
};
constexpr size_t kTitleCount = sizeof kTitles / sizeof kTitles[0];

// Kept in a plain array: it is still there when the exit handler removes it.
char gRoot[64];

void RemoveRoot() {
  std::error_code ec;
  fs::remove_all(gRoot, ec);
}

fs::path Root() {
  if (gRoot[0] == '\0') {
    // A memory file system when there is one: every run makes and removes files.
    std::strcpy(gRoot, access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_queue_commands.XXXXXX"
                                                     : "/tmp/fuzz_queue_commands.XXXXXX");
    if (!mkdtemp(gRoot)) std::abort();
    fs::create_directories(fs::path(gRoot) / "outside");
    std::atexit(RemoveRoot);
  }
  return gRoot;
}

// Everything under the root lies in the cache folder or is the fixture's own.
void CheckTree(const fs::path& root, bool accepted) {
  const fs::path cache = root / "Library/Caches/QZV";
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    if (p == root / "outside" || p == root / "q.ppd") continue;
    if (p == root / "Library" || p == root / "Library/Caches" || p == cache) continue;
    if (p.parent_path() != cache || fs::is_directory(fs::symlink_status(p))) std::abort();
  }
  if (!fs::is_empty(root / "outside")) std::abort();
  if (!fs::exists(cache)) return;
  // The fixture makes the folder listable; a command that ran closes it.
  if (accepted && (fs::status(cache).permissions() & fs::perms::others_read) != fs::perms::none)
    std::abort();
  std::map<std::string, size_t> tickets;
  for (const auto& entry : fs::directory_iterator(cache)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kTicketOwnerPrefix, 0) == 0) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      std::optional<TicketOwner> owner = ParseTicketOwner(text.str());
      if (!owner || owner->queue != "FuzzQueue") std::abort();
      ++tickets[owner->user];
    } else if (name.rfind("Tavro.temp", 0) == 0 && !fs::is_symlink(entry.symlink_status()) &&
               !fs::exists(cache / TicketOwnerFileName(name))) {
      std::abort();  // a ticket without its owner
    }
  }
  for (const auto& [user, count] : tickets)
    if (count > kTicketsPerUserAndQueue) std::abort();
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One command: the first byte picks the title (past the table: the title is
// the text up to the first line feed), the rest is the body.
void RunOne(const fs::path& root, std::string_view record) {
  if (record.empty()) return;
  const auto selector = static_cast<unsigned char>(record[0]);
  std::string_view rest = record.substr(1);
  std::string title;
  size_t pick = selector % (kTitleCount + 1);
  if (pick < kTitleCount) {
    title = kTitles[pick];
  } else {
    size_t end = rest.find('\n');
    title = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // Bit 6 moves the clock past a ticket's lifetime, so that the sweep runs on
  // what earlier commands of the input left.
  static int64_t clock = 1800000000;
  if (selector & 0x40) clock += kTicketLifetimeSeconds + 1;
  QueueCommandContext ctx{root.string(), (root / "q.ppd").string(), "FuzzQueue",
                          (selector & 0x80) ? "alice" : "bob", clock};
  ctx.queueAdmin = (selector & 0x80) != 0;
  if (title.rfind("Command_QZVPrefs", 0) == 0) {
    std::optional<PreferencesList> list = ParsePreferencesList(rest);
    if (list && ParsePreferencesList(PreferencesListText(*list)) != list) std::abort();
  }
  const fs::path queuePart = root / "Library/Caches/QZV/QueuePrinters_FuzzQueue.plist";
  const std::string partBefore = ReadAll(queuePart);
  QueueCommandOutcome out = RunQueueCommand(ctx, title, rest);
  if (!ctx.queueAdmin && ReadAll(queuePart) != partBefore) std::abort();
  if (!out.accepted && !out.ppdUpdates.empty()) std::abort();
  CheckTree(root, out.accepted);
  if (!out.accepted || out.ppdUpdates.empty()) return;
  // After the end attribute only blanked pieces of an earlier message follow.
  bool ended = false;
  for (const auto& [key, value] : out.ppdUpdates) {
    if (ended && !value.empty()) std::abort();
    ended = ended || value.empty();
  }

  // The PPD keeps the previous message, so that a shorter one blanks its pieces.
  const std::string ppd = (root / "q.ppd").string();
  if (!fs::exists(ppd)) {
    FILE* f = std::fopen(ppd.c_str(), "wb");
    if (!f) std::abort();
    std::fputs("*PPD-Adobe: \"4.3\"\n*ModelName: \"Fuzz\"\n", f);
    std::fclose(f);
  }
  std::string error;
  if (!ApplyPPDUpdates(ppd, out.ppdUpdates, &error)) std::abort();
  std::string name = out.ppdUpdates.front().first;
  name.resize(name.size() - 4);
  size_t length = 0;
  SectionPayload back = ppdxReadData(ppd.c_str(), name.c_str(), &length);
  // The accounting record is rebuilt from the users' entries: a dictionary.
  if (name == "QZPopupJnData") {
    const std::string_view text(reinterpret_cast<const char*>(back.bytes.data()), length);
    if (text.rfind("<?xml", 0) != 0 || text.find("</dict>") == std::string_view::npos) std::abort();
    return;
  }
  // Narrow messages come back as sent; wide ones as 4 bytes a character. The
  // preferences are rebuilt from every user's part, so they are only checked
  // for their form.
  const bool rebuilt = name == "QZDriverPreference";
  const bool narrow = name == "QZLocalJPPresets";
  if (narrow && (length != rest.size() ||
                 (length > 0 && std::memcmp(back.bytes.data(), rest.data(), length) != 0)))
    std::abort();
  if (!narrow && (length % 4 != 0 || (!rebuilt && length / 4 > rest.size()))) std::abort();
}

}  // namespace

// Up to four commands in a row (a NUL byte between them), so that a ticket
// name can be followed by its text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = Root();
  // A link in the cache folder, as a hostile user might leave one.
  std::error_code ec;
  fs::create_directories(root / "Library/Caches/QZV", ec);
  fs::create_symlink(root / "outside/x", root / "Library/Caches/QZV/Tavro.tempLink", ec);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < 4 && !input.empty(); ++n) {
    size_t end = input.find('\0');
    RunOne(root, input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  // Start each input from an empty folder, so that inputs don't depend on each other.
  fs::remove_all(root / "Library", ec);
  fs::remove(root / "q.ppd", ec);
  return 0;
}
