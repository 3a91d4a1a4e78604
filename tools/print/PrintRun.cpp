/*
 * Runs one tavro-print command as a print dialog would: it checks the document, opens the queue,
 * loads the panel library and makes the first panel for a HeadlessHost. It then restores, shows,
 * applies the watermark and the -o choices, hides and saves. Next it writes what --show and
 * --ticket ask for, and only when the arguments print does it pass the saved settings to
 * SubmitPrint. Errors go to log as one line with the matching exit code; shown features and ticket
 * text go to out.
 */
#include "PrintRun.h"

#include <filesystem>
#include <fstream>

#include "AccountingPrompt.h"
#include "PanelLibrary.h"
#include "PrintPath.h"
#include "QueuePPD.h"
#include "platform/LocalQueues.h"
#include "platform/PMPaper.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "shell/HeadlessHost.h"

namespace {

// Where the panel keeps its watermark selection in the print settings.
constexpr const char* kSelectedWatermarkKey = ".SelectedWatermarkKey";

// The panel the entry point made, released (its dealloc) however the run ends.
class PanelHandle {
 public:
  // Releases the panel when it goes out of scope, so each return after the panel is made releases
  // it once.
  explicit PanelHandle(TavroPDEPanel* panel) : panel_(panel) {}
  ~PanelHandle() {
    if (panel_) panel_->Release();
  }
  PanelHandle(const PanelHandle&) = delete;
  PanelHandle& operator=(const PanelHandle&) = delete;
  TavroPDEPanel* operator->() const { return panel_; }

 private:
  TavroPDEPanel* panel_;
};

// The reason for a refused choice; kApplied falls through to the generic refused.
const char* ChoiceReason(TavroPDEChoiceResult result) {
  switch (result) {
    case TavroPDEChoiceResult::kUnknownKeyword:
      return "no such feature";
    case TavroPDEChoiceResult::kUnknownValue:
      return "no such value";
    case TavroPDEChoiceResult::kConstrained:
      return "constrained by the current choices";
    case TavroPDEChoiceResult::kLocked:
      return "locked by the administrator";
    case TavroPDEChoiceResult::kApplied:
      break;
  }
  return "refused";
}

}  // namespace

PrintExit RunPrint(const PrintArguments& args, std::ostream& out, std::ostream& log) {
  auto fail = [&log](PrintExit code, const std::string& text) {
    log << "tavro-print: error: " << text << std::endl;
    return code;
  };

  // Nothing reaches the queue for a document that cannot print.
  DocumentKind kind = DocumentKind::kPostScript;
  // The document is checked whenever the run prints, and also when one is given to a run that only
  // shows, so a bad file is reported either way.
  if (args.Prints() || !args.document.empty()) {
    PrintStep checked = CheckPrintableDocument(args.document, &kind);
    if (!checked.Ok()) return fail(checked.code, checked.message);
  }

  OpenedQueue queue;
  if (PrintStep opened = OpenQueue(args.queue, &queue); !opened.Ok()) {
    return fail(opened.code, opened.message);
  }
  const PMPrinterRef& printer = queue.printer;
  const std::string& ppdPath = queue.ppdPath;

  PanelLibrary library;
  std::string error;
  if (!library.Load(&error)) return fail(kPrintNotServed, error);

  HeadlessHost host(printer);
  PrepareHostSettings(host, queue, args.document);
  std::string accountingRefused;
  // The panel asks for accounting notes through this callback, answered from the -o choices or a
  // terminal; the reason for a refusal stays in accountingRefused until a later answer succeeds.
  host.accounting = [&args, &accountingRefused](TavroPDEAccountingRequest& request) {
    std::unique_ptr<AccountingTerminal> terminal = OpenAccountingTerminal();
    const TavroPDEAccountingAnswer answer =
        AnswerAccounting(request, args.choices, terminal.get(), &accountingRefused);
    if (answer == TavroPDEAccountingAnswer::kOk) accountingRefused.clear();
    return answer;
  };

  TavroPDEPanel* panels[4] = {};
  // A count of zero or less means the library serves no panel for this queue's PPD, and NotServed
  // names the likely reason.
  int count = library.Entry()(TAVRO_PDE_PANEL_TYPE, &host, panels, 4);
  if (count <= 0) {
    for (int i = 0; i < count; ++i) panels[i]->Release();
    PrintStep refused = NotServed(args.queue, ppdPath);
    return fail(refused.code, refused.message);
  }
  // Only the first of up to four panels is kept; the others are released at once.
  for (int i = 1; i < std::min(count, 4); ++i) panels[i]->Release();
  PanelHandle panel(panels[0]);
  log << "tavro-print: queue " << args.queue << ": " << panel->PanelName() << " (" << library.Path()
      << ")" << std::endl;

  // As a print dialog: restore, show, the user's choices, hide, save.
  panel->RestoreValues();
  panel->WillShow();
  if (args.watermark >= 0) {
    // As the user picks it in the full properties.
    std::string message;
    // Each refusal hides the panel and closes its print window before the error returns.
    if (panel->SelectWatermark(args.watermark, &message) != TavroPDEChoiceResult::kApplied) {
      panel->ShouldHide();
      panel->PrintWindowWillClose();
      return fail(kPrintChoiceRefused,
                  "watermark " + std::to_string(args.watermark) + " refused (" + message + ")");
    }
  }
  // Choices are applied in command-line order, so a later one can be constrained by an earlier
  // one.
  for (const auto& [keyword, value] : args.choices) {
    std::string message;
    TavroPDEChoiceResult result = panel->ChooseFeature(keyword, value, &message);
    if (result != TavroPDEChoiceResult::kApplied) {
      panel->ShouldHide();
      panel->PrintWindowWillClose();
      return fail(kPrintChoiceRefused, keyword + "=" + value + " refused (" + ChoiceReason(result) +
                                           ")" + (message.empty() ? "" : ": " + message));
    }
    log << "tavro-print: " << keyword << "=" << value << std::endl;
  }
  // The dialog hides the panel, then saves its values.
  panel->ShouldHide();
  panel->SaveValues();
  // The saved selection is read back from the settings; if it differs from the requested index,
  // the queue has no watermark of that number.
  if (args.watermark >= 0 &&
      host.PrintSettings()->GetInteger(kSelectedWatermarkKey).value_or(-1) != args.watermark) {
    panel->PrintWindowWillClose();
    return fail(kPrintChoiceRefused, "watermark " + std::to_string(args.watermark) +
                                         " refused (the queue has no watermark of that number)");
  }
  if (args.watermark >= 0) log << "tavro-print: watermark " << args.watermark << std::endl;

  if (args.show) {
    for (const TavroPDEFeature& f : panel->QuickAccessFeatures()) {
      out << f.label << " (" << f.keyword << "): " << f.valueLabel;
      // The raw value is shown in brackets only when it differs from its label.
      if (!f.value.empty() && f.value != f.valueLabel) out << " (" << f.value << ")";
      out << "\n";
    }
    out.flush();
  }
  PrintExit exit = kPrintOK;
  if (!args.ticketFile.empty()) {
    std::string text = panel->DescribeTicket();
    if (args.ticketFile == "-") {
      out << text;
      out.flush();
    } else {
      std::ofstream file(args.ticketFile, std::ios::binary | std::ios::trunc);
      file << text;
      file.close();
      // The stream state after close covers both open and write failures; this sets exit 1 but
      // lets the run go on.
      if (!file) {
        exit = fail(kPrintOutputFailed, "cannot write the ticket text to " + args.ticketFile);
      } else {
        log << "tavro-print: ticket written to " << args.ticketFile << std::endl;
      }
    }
  }
  // A run that only shows or writes the ticket closes the print window here and submits nothing.
  if (!args.Prints()) {
    panel->PrintWindowWillClose();
    return exit;
  }

  PrintRequest request;
  request.panel = panels[0];
  request.printer = printer.get();
  request.settings = host.PrintSettings();
  request.queue = args.queue;
  request.ppdPath = ppdPath;
  request.document = args.document;
  request.kind = kind;
  const PrintResult printed = SubmitPrint(request);
  // When the submission failed after an accounting refusal, that refusal is reported with its own
  // exit code.
  if (!printed.Ok() && !accountingRefused.empty()) {
    return fail(kPrintAccountingMissing, accountingRefused + "; nothing was submitted");
  }
  if (!printed.Ok()) return fail(printed.code, printed.message);
  log << "tavro-print: job " << printed.jobId << " submitted to " << args.queue << " with ticket "
      << printed.ticket << std::endl;
  return kPrintOK;
}
