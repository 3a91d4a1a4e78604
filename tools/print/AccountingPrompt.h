// tavro-print's answer when the controller requires accounting notes: the
// values given with -o, then the person at the terminal (secret notes read
// without echo); with neither, the print is refused rather than sent without
// the notes or left waiting for input that cannot come.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PrintPath.h"
#include "shell/TavroPanelEntry.h"

// The exit code of a print refused for want of the accounting notes.
constexpr PrintExit kPrintAccountingMissing = static_cast<PrintExit>(9);

// Where the questions go and the answers come from.
class AccountingTerminal {
 public:
  virtual ~AccountingTerminal() = default;
  virtual void Write(const std::string& text) = 0;
  // One line without its end; false at the end of input. A secret line is
  // read without echo.
  virtual bool ReadLine(bool secret, std::string& line) = 0;
};

// The controlling terminal when standard input is one; null otherwise.
std::unique_ptr<AccountingTerminal> OpenAccountingTerminal();

using AccountingChoices = std::vector<std::pair<std::string, std::string>>;

// Fills the request's fields: a field whose keyword (with or without '*')
// was given with -o takes that value (the last one given); the others are
// asked on the terminal. Without a terminal, or at the end of its input,
// answers kUnavailable / kCancel and says why in *why.
TavroPDEAccountingAnswer AnswerAccounting(TavroPDEAccountingRequest& request,
                                          const AccountingChoices& choices,
                                          AccountingTerminal* terminal, std::string* why);
