/*
 * Fills a print job's accounting fields, first from -o values and then by asking on the
 * controlling terminal. AnswerAccounting takes each field's given value by keyword and collects
 * the fields still unanswered, always including the refused one. With none left it succeeds; with
 * no terminal it fails and gives a reason. Otherwise it writes a heading and asks each collected
 * field in order through the AccountingTerminal interface. ControllingTerminal owns a /dev/tty
 * descriptor, writes whole strings, and reads one byte at a time, with echo off for secret fields.
 */
#include "AccountingPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Bytes past the limit are still read and dropped, so the rest of the line does not become the
// answer to the next question.
constexpr size_t kLineLimit = 4096;  // a longer line is cut; the note refuses it anyway

class ControllingTerminal : public AccountingTerminal {
 public:
  explicit ControllingTerminal(int fd) : fd_(fd) {}
  ~ControllingTerminal() override { ::close(fd_); }

  void Write(const std::string& text) override {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      // A write interrupted by a signal is retried; any other failure, or a zero-byte write, gives
      // up silently.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  bool ReadLine(bool secret, std::string& line) override {
    line.clear();
    termios saved{};
    // Echo is turned off only when the current settings could be read, so they can be restored
    // afterwards.
    const bool quiet = secret && ::tcgetattr(fd_, &saved) == 0;
    if (quiet) {
      termios silent = saved;
      silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(fd_, TCSAFLUSH, &silent);
    }
    bool ended = false;
    for (;;) {
      char c = 0;
      const ssize_t n = ::read(fd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ended = true;
        break;
      }
      // Reading one byte at a time stops exactly at the line end, leaving later typed input for
      // the next field.
      if (c == '\n') break;
      if (line.size() < kLineLimit) line += c;
    }
    if (quiet) {
      ::tcsetattr(fd_, TCSAFLUSH, &saved);
      Write("\n");  // the person's Enter was not echoed
    }
    // A CR before the LF is dropped, so CR LF line ends give the same value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A partial line at end of input is still returned as an answer; only an empty line at end of
    // input counts as the end.
    return !ended || !line.empty();
  }

 private:
  int fd_;
};

// The loop keeps scanning after a match, so the last -o pair wins; "*Dept" and "Dept" both match
// the keyword "Dept".
const std::string* GivenValue(const AccountingChoices& choices, const std::string& keyword) {
  const std::string* found = nullptr;
  for (const auto& [key, value] : choices) {
    const std::string bare = !key.empty() && key[0] == '*' ? key.substr(1) : key;
    if (bare == keyword) found = &value;
  }
  return found;
}

}  // namespace

std::unique_ptr<AccountingTerminal> OpenAccountingTerminal() {
  if (!::isatty(STDIN_FILENO)) return nullptr;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!::isatty(fd)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<ControllingTerminal>(fd);
}

TavroPDEAccountingAnswer AnswerAccounting(TavroPDEAccountingRequest& request,
                                          const AccountingChoices& choices,
                                          AccountingTerminal* terminal, std::string* why) {
  std::vector<size_t> ask;
  for (size_t i = 0; i < request.fields.size(); ++i) {
    TavroPDEAccountingField& field = request.fields[i];
    const std::string* given = GivenValue(choices, field.keyword);
    // A value given for the refused field is not reused; that field is asked again.
    if (given && static_cast<int>(i) != request.refusedField) {
      field.value = *given;
    } else {
      ask.push_back(i);
    }
  }
  if (ask.empty()) return TavroPDEAccountingAnswer::kOk;
  if (!terminal) {
    std::string missing;
    // Joins the unanswered keywords, for example "Dept, Code".
    for (size_t i : ask) missing += (missing.empty() ? "" : ", ") + request.fields[i].keyword;
    if (why) {
      *why = request.refusedField >= 0
                 ? "the accounting note " + request.fields[request.refusedField].keyword +
                       " was refused (" + request.refusal + ")"
                 : "the queue requires accounting notes (" + missing +
                       "); give them with -o KEY=VALUE or run on a terminal";
    }
    return TavroPDEAccountingAnswer::kUnavailable;
  }

  // When a field was refused, its label and the refusal are shown instead of the request's title.
  if (request.refusedField >= 0 &&
      static_cast<size_t>(request.refusedField) < request.fields.size()) {
    terminal->Write(request.fields[request.refusedField].label + ": " + request.refusal + "\n");
  } else {
    terminal->Write(request.title + "\n");
  }
  for (size_t i : ask) {
    TavroPDEAccountingField& field = request.fields[i];
    std::string question = field.label;
    if (field.maxLength > 0) question += " (at most " + std::to_string(field.maxLength) + ")";
    // A secret value is never shown back; the prompt only says that Enter keeps it.
    if (!field.value.empty())
      question += field.secret ? " [Enter keeps the last one]" : " [" + field.value + "]";
    terminal->Write(question + ": ");
    std::string line;
    if (!terminal->ReadLine(field.secret, line)) {
      if (why) *why = "the accounting notes were not given (end of input)";
      return TavroPDEAccountingAnswer::kCancel;
    }
    // An empty answer keeps the current value, even when that value is empty.
    if (!line.empty()) field.value = line;
  }
  return TavroPDEAccountingAnswer::kOk;
}
