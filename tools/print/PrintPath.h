// The steps from a panel's print to the submitted job, shared by every host
// (the headless tavro-print and the GTK dialog): the document's check and
// conversion, the queue and its PPD, the ticket's hand-off and the wait for
// the queue to take it, the job options, and the submission. Each step
// answers an exit code with one line of text; nothing throws, and nothing
// reaches the queue before the steps before it have succeeded.
//
// The waits (for the ticket's command jobs, for a converter) sleep through
// CurrentWaitClock(), so that a host with a main loop keeps it turning.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/PMPaper.h"
#include "platform/PMPrinter.h"
#include "shell/TavroPanelEntry.h"

class HeadlessHost;

enum PrintExit {
  kPrintOK = 0,
  kPrintOutputFailed = 1,
  kPrintUsage = 2,
  kPrintNotServed = 3,
  kPrintBadPPD = 4,
  kPrintChoiceRefused = 5,
  kPrintNotPostScript = 6,
  kPrintSystemDown = 7,
  kPrintSubmitFailed = 8,
};

struct PrintStep {
  PrintExit code = kPrintOK;
  std::string message;  // one line; empty on success
  bool Ok() const { return code == kPrintOK; }
};

enum class DocumentKind { kPostScript, kPDF };

// The document starts as PostScript does ("%!", after an optional ^D) or as
// a PDF does ("%PDF-"); kPrintNotPostScript with the reason otherwise.
PrintStep CheckPrintableDocument(const std::string& path, DocumentKind* kind);
// The same for PostScript only.
bool CheckPostScriptDocument(const std::string& path, std::string* why);

// A queue the panel can be made for: it exists and has a readable PPD.
// Opening it reads the PPD's default paper too, so that a host can do all
// of the queue's scheduler and file work off its main loop.
struct OpenedQueue {
  PMPrinterRef printer;
  std::string ppdPath;
  std::optional<PMPaper> defaultPaper;  // none when the PPD names no known one
};
PrintStep OpenQueue(const std::string& queue, OpenedQueue* opened);

// The message for a queue the panel library answered no panel for.
PrintStep NotServed(const std::string& queue, const std::string& ppdPath);

// What is printed once the panel has saved its values.
struct PrintRequest {
  TavroPDEPanel* panel = nullptr;
  PMPrinter* printer = nullptr;
  const PMPrintSettings* settings = nullptr;  // the host's, where the panel saved
  std::string queue;
  std::string ppdPath;
  std::string document;
  DocumentKind kind = DocumentKind::kPostScript;
};

struct PrintResult : PrintStep {
  int jobId = 0;
  std::string ticket;  // the ticket option's value the job carried
};

// The print settings a host starts the panel with: the PPD's default paper
// (as OpenQueue read it), the document's name as the job's, one copy.
void PrepareHostSettings(HeadlessHost& host, const OpenedQueue& queue, const std::string& document);

// The panel's print (ShouldPrint: it sends the ticket) and the wait until the
// queue has taken the ticket; answers the ticket option's value. Ends the
// panel's print window (PrintWindowWillClose) only when it fails.
PrintResult HandOverTicket(const PrintRequest& request);

// The job options of the print: the standard options the panel saved, then
// the ticket option.
std::vector<std::pair<std::string, std::string>> PrintJobOptions(const PrintRequest& request,
                                                                 const std::string& ticket);

// The document's conversion where the queue needs it, the ticket's hand-off,
// then the document with the job options. Ends the panel's print window
// however it goes.
PrintResult SubmitPrint(const PrintRequest& request);

// The PDF made PostScript with Ghostscript (ps2write) into `output`, for
// queues that do not convert it themselves; waits through the wait clock.
PrintStep ConvertPDFToPostScript(const std::string& pdf, const std::string& output);
