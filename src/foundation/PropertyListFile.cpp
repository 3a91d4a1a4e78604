/*
 * Reads property lists from files and saves them back the same way. For the per-user preferences
 * list on systems of minor version 7 and later, it reads and saves through a print-queue message
 * reached by a PreferencesChannel. Construction picks the source and records three things: whether
 * anything was read, whether the queue's cache file exists, and whether the stored list was
 * unreadable. Save uses these to refuse overwriting an unread list the queue still caches, and to
 * set an unreadable stored list aside before writing. The default channel is one process-wide
 * value swapped by SetPreferencesChannel.
 */
#include "foundation/PropertyListFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "foundation/AtomicFile.h"
#include "platform/CFString.h"
#include "platform/Log.h"
#include "platform/SystemSettings.h"
#include "platform/Uuid.h"

namespace {

// Property lists here are small; anything bigger is not one of ours.
constexpr std::uintmax_t kMaxListBytes = 16u * 1024u * 1024u;

// A function-local static built on first call; every caller shares this one value and may replace
// it.
PreferencesChannel& InstalledChannel() {
  static PreferencesChannel channel;
  return channel;
}

void Log(const std::string& line) {
  myNSLogC(("PropertyListFile: " + line).c_str());
}

// The name the queue files our lists under: the job's user, our login name.
std::string LoginName() {
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(getuid());
}

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string UTF8FromWide(const std::u32string& text) {
  std::u16string units;
  units.reserve(text.size());
  for (char32_t c : text) {
    // Values beyond U+10FFFF and lone surrogate values become U+FFFD. Example: U+1F600 minus
    // 0x10000 is 0xF600, giving high unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 + 0x200 =
    // 0xDE00.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return CFString(std::move(units)).UTF8();
}

}  // namespace

PreferencesChannel SetPreferencesChannel(PreferencesChannel channel) {
  PreferencesChannel previous = std::move(InstalledChannel());
  InstalledChannel() = std::move(channel);
  return previous;
}

PreferencesChannel InstalledPreferencesChannel() {
  return InstalledChannel();
}

PropertyListFile::PropertyListFile(const std::filesystem::path& folder, std::string_view name,
                                   bool mutableList, unsigned long mutability)
    : fileURL_(folder / name), name_(name), mutable_(mutableList), mutability_(mutability) {
  // A read failure only sets badFile_ and leaves the list None. cachePresent_ stays false, so
  // Save's unread-list guard never blocks a folder list, and byName_ false sends every save to the
  // file.
  ReadFile(fileURL_);
  valid_ = true;
  loaded_ = true;
  cachePresent_ = false;
}

PropertyListFile::PropertyListFile(const char* name, bool mutableList, unsigned long mutability)
    : PropertyListFile(name, mutableList, mutability, PreferencesChannel()) {}

PropertyListFile::PropertyListFile(const char* name, bool mutableList, unsigned long mutability,
                                   PreferencesChannel channel)
    : name_(name ? name : ""),
      mutable_(mutableList),
      mutability_(mutability),
      byName_(true),
      channel_(std::move(channel)) {
  // Only readMessage and send decide here: a channel carrying just userName still falls back to
  // the installed channel, dropping that userName.
  if (!channel_.readMessage && !channel_.send) channel_ = InstalledPreferencesChannel();
  std::error_code ec;
  cachePresent_ = std::filesystem::exists(SystemPath(kPreferencesCacheFile), ec);
  // The user's own copy: read before 10.7, and where a bad queue copy is kept.
  std::string relative = name_;
  // Makes the name relative to the home folder: "/Library/Preferences/x.plist" and
  // "Library/Preferences/x.plist" both end up under the home folder as
  // Library/Preferences/x.plist.
  if (!relative.empty() && relative.front() != '/') relative.insert(relative.begin(), '/');
  fileURL_ = HomeFolder().string() + relative;
  if (SystemMinorVersion() >= 7) {
    std::optional<std::u32string> text;
    if (channel_.readMessage) text = channel_.readMessage();
    // No printer (nullopt) or an empty message leaves loaded_ false and the list None, which
    // blocks Save while the cache file exists. Any text, even unparsable, counts as loaded.
    if (text && !text->empty()) {
      loaded_ = true;
      queueText_ = UTF8FromWide(*text);
      std::string error;
      if (auto parsed = PlistValue::FromXml(queueText_, &error)) {
        // A shared queue keeps one list per user; ours is under our name.
        if (parsed->IsDict()) {
          const PlistValue* mine =
              parsed->Find(channel_.userName ? channel_.userName() : LoginName());
          list_ = mine ? *mine : PlistValue();
        } else {
          list_ = std::move(*parsed);
        }
      } else {
        Log(std::string("the queue's \"") + kPreferencesMessage +
            "\" message is not a property list (" + error + "); read as no data");
        // Kept so that SaveToQueue writes this text aside before the queue's copy is replaced.
        badQueueText_ = queueText_;
      }
    }
  } else {
    ReadFile(fileURL_);
    loaded_ = true;
  }
  valid_ = true;
}

PropertyListFile::~PropertyListFile() = default;

void PropertyListFile::MarkStoredListUnusable() {
  list_ = PlistValue();
  // A list read from the queue has its text set aside. Otherwise only an existing file is flagged,
  // so nothing is set aside when neither exists.
  if (!queueText_.empty()) {
    badQueueText_ = queueText_;
  } else {
    std::error_code ec;
    if (std::filesystem::exists(fileURL_, ec)) badFile_ = true;
  }
}

std::optional<PlistValue> PropertyListFile::CreatePropertyListFromFile(
    const std::filesystem::path& file, unsigned long /*mutability*/, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<PlistValue> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::error_code ec;
  // Checks run from cheap to costly: existence, regular file, size (capped at 16 MiB), then
  // reading and parsing. The mutability argument is not consulted.
  if (!std::filesystem::exists(file, ec)) return fail("no such file");
  if (!std::filesystem::is_regular_file(file, ec)) return fail("not a regular file");
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot be read: " + ec.message());
  if (size > kMaxListBytes) return fail("too large for a property list");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in && !in.eof()) return fail("cannot be read");
  std::string why;
  auto parsed = PlistValue::FromXml(bytes, &why);
  if (!parsed) return fail("not a property list: " + why);
  return parsed;
}

void PropertyListFile::ReadFile(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing path returns quietly, but a dangling symlink is not treated as missing. It goes on,
  // fails as "no such file" and is flagged bad, so the next save moves the link aside.
  if (!std::filesystem::exists(file, ec) && !std::filesystem::is_symlink(file, ec)) return;
  std::string error;
  if (auto parsed = CreatePropertyListFromFile(file, mutability_, &error)) {
    list_ = std::move(*parsed);
  } else {
    Log(file.string() + ": " + error + "; read as no data");
    badFile_ = true;
  }
}

// Saving:
// 1. A preferences list that was never read back is not saved while the
//    queue keeps a copy (the cache file), so an unreachable queue cannot make
//    the panel replace stored settings with defaults.
// 2. No XML form: last error -108.
// 3. The preferences list from 10.7 on goes to the queue as "Command_QZVPrefs"
//    + a new UUID, and the save counts only when that command's job
//    completed. Otherwise the list is written to its file, whole or not at
//    all. A stored list that could not be read is kept aside first.
bool PropertyListFile::Save(const PlistValue& list) {
  lastError_ = 0;
  // Blocks only lists never read back; a successful earlier save sets loaded_ and lifts the block.
  if (!loaded_ && cachePresent_) {
    Log("\"" + name_ + "\" was never read back while the queue keeps a copy; not saved");
    return false;
  }
  std::string xml = list.ToXml();
  if (xml.empty()) {
    lastError_ = kPropertyListMemFullErr;
    return false;
  }
  // By-name lists on older systems, and every folder list, go to the file at fileURL_.
  bool saved = (byName_ && SystemMinorVersion() >= 7) ? SaveToQueue(xml) : SaveToFile(xml);
  if (saved) loaded_ = true;
  return saved;
}

bool PropertyListFile::SaveToQueue(const std::string& xml) {
  if (badQueueText_) {
    // On failure nothing is sent and badQueueText_ is kept, so the next save tries again.
    std::filesystem::path aside = WriteAside(fileURL_, *badQueueText_);
    if (aside.empty()) {
      lastError_ = kAtomicFileIOErr;
      Log("the unreadable stored list could not be kept aside; not saved");
      return false;
    }
    Log("the unreadable stored list was kept as " + aside.string());
    badQueueText_.reset();
  }
  std::string command = std::string(kPreferencesCommand) + CreateUUIDString();
  PreferencesSendResult result =
      channel_.send ? channel_.send(command, xml) : PreferencesSendResult::kNoPrinter;
  // Only kCompleted succeeds; the other results are logged, and lastError_ stays 0 for them.
  switch (result) {
    case PreferencesSendResult::kCompleted:
      return true;
    case PreferencesSendResult::kNoPrinter:
      Log("no current printer; not saved");
      break;
    case PreferencesSendResult::kRefused:
      Log(command + " was refused; not saved");
      break;
    case PreferencesSendResult::kNotCompleted:
      Log(command + " did not complete");
      break;
  }
  return false;
}

bool PropertyListFile::SaveToFile(const std::string& xml) {
  if (badFile_) {
    std::filesystem::path aside = MoveFileAside(fileURL_);
    std::error_code ec;
    // An empty aside path when the file is already gone is not a failure, and the write goes on.
    if (aside.empty() && std::filesystem::exists(fileURL_, ec)) {
      lastError_ = kAtomicFileIOErr;
      Log(fileURL_.string() + ": the unreadable file could not be moved aside; not saved");
      return false;
    }
    if (!aside.empty())
      Log(fileURL_.string() + ": the unreadable file was kept as " + aside.string());
    badFile_ = false;
  }
  lastError_ = WriteFileAtomically(fileURL_, xml);
  if (lastError_ != 0) {
    Log(fileURL_.string() + ": cannot be written (" + std::to_string(lastError_) + ")");
  }
  return lastError_ == 0;
}
