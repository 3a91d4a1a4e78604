/*
 * Confines ticket access to one cache folder below a configured root. Given names are first
 * reduced to a bare file name by TicketNameInCacheFolder and IsTicketName. OpenCacheFolder then
 * opens the root and walks down each part of the cache folder path without following links. Every
 * later read or removal goes through openat or unlinkat relative to that folder descriptor, and
 * the final file is also opened with O_NOFOLLOW. Descriptors are held by Fd, so every early return
 * closes them.
 */
#include "queue/ticket/TicketFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "queue/ticket/TicketOption.h"
#include "queue/ticket/TicketOwner.h"

namespace {

// Owns one descriptor, with -1 meaning none; copying is deleted so that no two objects close the
// same descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes the held descriptor before taking the new one, so OpenCacheFolder can step down folder
  // by folder while only the newest stays open.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Stores the reason and yields false, so callers can set the error and return in one statement.
bool Fail(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

// A ticket name must be longer than the prefix, at most 255 bytes, start with the prefix and hold
// no control character or '/'. Without a '/', the name can never reach into another folder.
bool IsTicketName(std::string_view name) {
  if (name.size() <= kTicketFilePrefix.size() || name.size() > 255) return false;
  if (!name.starts_with(kTicketFilePrefix)) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  }
  return true;
}

}  // namespace

// Tries three heads in order: root plus folder, the folder as an absolute path, then the folder as
// a relative path. Trailing slashes on root are dropped first, so "/srv/" and "/srv" both give
// "/srv/<folder>/". A name with no matching head is checked as it stands. Anything left after a
// head that still holds '/' fails IsTicketName and yields the empty string.
std::string TicketNameInCacheFolder(std::string_view given, std::string_view root) {
  std::string folder = std::string(kTicketCacheFolder) + "/";
  std::string rooted = std::string(root);
  while (!rooted.empty() && rooted.back() == '/') rooted.pop_back();
  rooted += "/" + folder;
  std::string_view name = given;
  for (const std::string& head : {rooted, "/" + folder, folder}) {
    if (given.starts_with(head)) {
      name = given.substr(head.size());
      break;
    }
  }
  return IsTicketName(name) ? std::string(name) : std::string();
}

namespace {

// The cache folder below the root. The root is the administrator's choice
// and may be reached through links; below it every step is opened without
// following one.
bool OpenCacheFolder(const std::string& root, Fd& current, std::string& error) {
  // The root may itself be a link; only the steps below it use O_NOFOLLOW.
  current.reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.get() < 0)
    return Fail(error, "cannot open the root folder: " + std::string(strerror(errno)));
  std::string_view rest = kTicketCacheFolder;
  while (!rest.empty()) {
    // Takes the folder path one part at a time: for "A/B" it opens "A", then "B" relative to "A".
    // A part that is a link makes openat fail.
    size_t slash = rest.find('/');
    std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    int next =
        ::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0)
      return Fail(error, "cannot open the cache folder: " + std::string(strerror(errno)));
    current.reset(next);
  }
  return true;
}

}  // namespace

std::optional<TicketOwner> ReadTicketOwner(std::string_view ticketName, const std::string& root) {
  std::string error;
  Fd folder;
  // Any failure here, a bad name included, gives nothing; the reason in error is dropped.
  if (!IsTicketName(ticketName) || !OpenCacheFolder(root, folder, error)) return std::nullopt;
  const std::string record = TicketOwnerFileName(ticketName);
  // O_NONBLOCK keeps the open from waiting on a FIFO, and the S_ISREG check below then refuses
  // anything that is not a regular file.
  Fd file(::openat(folder.get(), record.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1024)
    return std::nullopt;
  // One byte past the 1024 cap, so a file that grew after fstat shows as n above 1024 and is
  // refused.
  char text[1025];
  ssize_t n;
  do n = ::read(file.get(), text, sizeof text);
  while (n < 0 && errno == EINTR);
  if (n <= 0 || n > 1024) return std::nullopt;
  return ParseTicketOwner(std::string_view(text, static_cast<size_t>(n)));
}

bool RemoveTicket(std::string_view ticketName, const std::string& root) {
  std::string error;
  Fd folder;
  if (!IsTicketName(ticketName) || !OpenCacheFolder(root, folder, error)) return false;
  const std::string name(ticketName);
  const std::string record = TicketOwnerFileName(ticketName);
  // Both removals always run: ok sits on the right of &&, so a failed ticket removal still lets
  // the record removal happen. A file that is already gone counts as removed.
  bool ok = ::unlinkat(folder.get(), name.c_str(), 0) == 0 || errno == ENOENT;
  ok = (::unlinkat(folder.get(), record.c_str(), 0) == 0 || errno == ENOENT) && ok;
  return ok;
}

bool ReadTicketFile(std::string_view given, const std::string& root, std::string& bytes,
                    std::string& error) {
  bytes.clear();
  std::string name = TicketNameInCacheFolder(given, root);
  if (name.empty()) return Fail(error, "the ticket must be a Tavro.temp file in the cache folder");
  Fd current;
  if (!OpenCacheFolder(root, current, error)) return false;
  Fd file(::openat(current.get(), name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ELOOP) return Fail(error, "the ticket file is a link");
    return Fail(error, "cannot open the ticket file: " + std::string(strerror(errno)));
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return Fail(error, "cannot examine the ticket file");
  if (!S_ISREG(st.st_mode)) return Fail(error, "the ticket is not a regular file");
  // A second hard link could make a file from elsewhere appear in the cache folder under a ticket
  // name.
  if (st.st_nlink != 1) return Fail(error, "the ticket file has more than one link");
  if (static_cast<uint64_t>(st.st_size) > kTicketMaxBytes)
    return Fail(error,
                "the ticket file is larger than " + std::to_string(kTicketMaxBytes) + " bytes");

  // Sized from fstat; reads fill this buffer first, then one extra read checks whether the file
  // grew.
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // One byte more than the size read says whether the file grew since.
  char extra = 0;
  for (;;) {
    // Once the buffer is full, reads go into extra. For a 100-byte file, the next read after 100
    // bytes asks for one byte: end of file ends the loop, while any byte fails it.
    char* at = got < bytes.size() ? bytes.data() + got : &extra;
    size_t want = got < bytes.size() ? bytes.size() - got : 1;
    ssize_t n = ::read(file.get(), at, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(error, "cannot read the ticket file: " + std::string(strerror(errno)));
    if (n == 0) break;
    if (got >= bytes.size()) {
      bytes.clear();
      return Fail(error, "the ticket file changed while it was read");
    }
    got += static_cast<size_t>(n);
  }
  // A file that shrank after fstat ends the loop early, and the result is cut to what was actually
  // read.
  bytes.resize(got);
  return true;
}
