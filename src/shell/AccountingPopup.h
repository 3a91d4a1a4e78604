// The accounting window at print time: which job notes it asks for, what it
// shows, the limits while typing, what its buttons do, and the per-user
// record of the last values kept in a PPD message on the queue. Everything
// here is toolkit-free; a host (a GTK window, a terminal prompt, a test)
// supplies the window through SetAccountingPrompt and drives an
// AccountingWindow.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PPDXJobNote;
class QZVPPD;
class TavroPDEHostCallback;

inline constexpr int kAccountingRows = 5;
// Typed texts are kept to this many bytes in the notes' 8-bit encoding.
inline constexpr size_t kAccountingTypedLimit = 127;
inline constexpr const char* kAccountingDefaultTitle = "Accounting";
inline constexpr const char* kMacRomanReadFailed = "[conv from MR or SJ failed]";
inline constexpr const char* kMacRomanWriteFailed = "[MR or SJ conv to UTF8 failed]";
inline constexpr const char* kAccountingShowFailed =
    "[UTF8, MacOSRoman and ASCII encodings all failed]";

// One row of the window: the note's name, its value as UTF-8 for display,
// whether the value belongs in a secure (hidden) field.
struct AccountingRow {
  std::string keyword;
  std::string label;
  std::string value;
  bool secure = false;
  long maxLength = 0;
  PPDXJobNote* note = nullptr;  // the document's
};

// Why OK was refused: the row (0-based) and a short message; row -1 = accepted.
struct AccountingRefusal {
  int row = -1;
  std::string message;
};

// What a host drives while the window is up. The answer stays "cancel" until
// OK is accepted, so a host that closes the window any other way prints
// nothing.
class AccountingWindow {
 public:
  AccountingWindow(std::string title, std::vector<AccountingRow> rows, bool showLast, bool japanese,
                   QZVPPD* ppd = nullptr);
  const std::string& Title() const { return title_; }
  const std::vector<AccountingRow>& Rows() const { return rows_; }
  // The show-last check box: ticked when the setting asks only once.
  bool ShowLast() const { return showLast_; }

  // A field's text changed: answers the text the field must show (cut to the
  // note's maximum length), and gives it to the note.
  std::string TextChanged(size_t row, const std::string& utf8);
  // Stores the typed UTF-8 texts (one per row) into the notes and their
  // remembered slots. Refuses, storing nothing, when a text breaks its note's
  // rules or cannot be written in the notes' encoding.
  AccountingRefusal Ok(const std::vector<std::string>& texts);
  // Flips the account setting between asking every job and asking once.
  void Always(QZVPPD* ppd);
  void Always() { Always(ppd_); }
  void Cancel() { print_ = false; }
  bool Print() const { return print_; }

 private:
  std::string title_;
  std::vector<AccountingRow> rows_;
  bool showLast_;
  bool japanese_;
  QZVPPD* ppd_;
  bool print_ = false;
};

// Shows the window modally; returns when it is closed.
using AccountingPrompt = std::function<void(AccountingWindow&)>;
// Replaces the prompt (null: none; then a print that needs the window is
// refused); answers the previous one.
AccountingPrompt SetAccountingPrompt(AccountingPrompt prompt);

// The window through a host's callback, for a library without a screen of
// its own: the host asks again with the refusal while an answer is refused,
// at most a few times.
AccountingPrompt HostAccountingPrompt(TavroPDEHostCallback* host);

// The print-time sequence: true to print. `sync` stores the panel's state
// into the job settings after the notes changed (may be empty). The installed
// prompt shows the window, else `hostPrompt`; with neither, a print that
// needs the window is refused.
bool handlePopupJobnoteUI(QZVPPD* ppd, const std::function<void()>& sync,
                          const AccountingPrompt& hostPrompt = {});
// Builds the preferences text from the accounting controls and the notes and
// stores it for the current user; nothing when job tracking is missing.
void writePrefsFile(QZVPPD* ppd);
// The preferences text as writePrefsFile stores it; empty when job tracking
// is missing. Copies the notes' texts into the remembered slots first.
std::string BuildPrefsText(QZVPPD* ppd);

// An 8-bit note text (Shift JIS when japanese, else Mac OS Roman) as UTF-8,
// at most 255 bytes; the failure texts above when it cannot be read.
std::string macRomanToUTF8(std::string_view text, bool japanese);
// A note's 8-bit text for display: Shift JIS (japanese) or Mac OS Roman,
// then ASCII, else the failure text.
std::string AccountingDisplayText(std::string_view text, bool japanese);

// The row (1-5) a window field serves: "popupJobNoteVal32" and
// "popupJobNoteSec32" are row 2 of the three-row layout. 0 for any other
// name.
int AccountingFieldRow(std::string_view fieldName);

// Where the per-user record lives: the queue's PPD message and the command
// that replaces it. Tests and hosts install their own.
struct AccountingStore {
  std::function<std::string()> ppdPath;                            // "" = none
  std::function<std::string(const std::string& ppd)> readMessage;  // "PopupJnData"
  std::function<bool(const std::string& text)> sendCommand;        // "command_PopupJnData"
  std::function<std::string()> userName;
};
// Replaces the store (fields left empty use the queue's); answers the previous.
AccountingStore SetAccountingStore(AccountingStore store);
// The current user's preferences text: 0 with the text (empty when the
// message is empty), 1 without a destination PPD, or when the message is no
// dictionary or holds no entry for the user.
int QZPDEDataRead(const char* name, std::string& text);
// Replaces the current user's entry: 1 without a destination PPD or when the
// command cannot be sent, else 0.
int QZPDEDataWrite(const char* name, const std::string& text);
// Makes the document read the saved preferences through the store.
void InstallAccountingPrefsSource();
