/*
 * Carries a print from a panel to a submitted job in steps that each return a PrintStep (an exit
 * code and one line) instead of throwing. OpenQueue resolves the queue and its PPD, and
 * CheckPrintableDocument sniffs the document's first bytes. SubmitPrint converts a PDF for local
 * queues, then calls HandOverTicket, which has the panel send its ticket and waits until the
 * queue's ticket command jobs end, and finally prints the document with PrintJobOptions. Every
 * wait polls through CurrentWaitClock so that a host's main loop keeps turning.
 */
#include "PrintPath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "QueuePPD.h"
#include "platform/LocalQueues.h"
#include "platform/PMPaper.h"
#include "platform/PMPrintSettings.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "queue/ticket/TicketFile.h"
#include "queue/ticket/TicketOption.h"
#include "serverlink/WaitClock.h"
#include "shell/HeadlessHost.h"

namespace {

// The titles of the command jobs a ticket sends; WaitForTicketCommands counts only jobs with one
// of these titles.
const char* kTicketCommands[] = {"Command_PSTempFileName", "Command_WritePSTemp"};

constexpr int kTicketPollMs = 20;
constexpr int kConverterPollMs = 20;
// Ghostscript gets five minutes before it is killed.
constexpr double kConverterLimitSeconds = 300;

PrintStep Fail(PrintExit code, std::string message) {
  return {code, std::move(message)};
}

// Whether a status means the printing system itself is not answering: a timeout always does, and a
// general error does only on CUPS, where it means the scheduler cannot be reached.
bool SystemUnreachable(OSStatus status) {
  return status == kPMTimeout ||
         (status == kPMGeneralError && PrintingBackend() == PMBackend::Cups);
}

std::string Describe(OSStatus status) {
  switch (status) {
    case kPMTimeout:
      return "the scheduler did not answer in time";
    case kPMGeneralError:
      return PrintingBackend() == PMBackend::Cups ? "the scheduler cannot be reached or refused"
                                                  : "the printing system failed";
    case kPMInvalidPrinter:
      return "no such queue";
    default:
      return "error " + std::to_string(status);
  }
}

// The largest job id now listed, or 0 when the list is empty or cannot be read; jobs with a higher
// id are taken as sent after this call.
int HighestJobId() {
  std::vector<PMJobInfo> jobs;
  int highest = 0;
  if (PMCopyAllJobs(&jobs) == noErr) {
    for (const PMJobInfo& job : jobs) highest = std::max(highest, job.id);
  }
  return highest;
}

// Waits until the ticket's command jobs sent after `since` have ended; the
// document may only follow a ticket the queue has written.
PrintStep WaitForTicketCommands(const std::string& queue, int since) {
  WaitClock& clock = CurrentWaitClock();
  // The limit is three times the printing timeout, with at least one second counted: a 2000 ms
  // timeout allows 6 s, and a 200 ms one still allows 3 s.
  const double limit = clock.NowSeconds() + std::max(PrintingTimeoutMs(), 1000) * 3 / 1000.0;
  for (;;) {
    std::vector<PMJobInfo> jobs;
    OSStatus status = PMCopyAllJobs(&jobs);
    if (status != noErr) {
      return Fail(kPrintSystemDown, "the job list cannot be read: " + Describe(status));
    }
    int seen = 0, done = 0;
    for (const PMJobInfo& job : jobs) {
      // Only this queue's jobs newer than `since` count, so earlier tickets and other queues' jobs
      // are ignored.
      if (job.id <= since || job.destination != queue) continue;
      if (job.title != kTicketCommands[0] && job.title != kTicketCommands[1]) continue;
      ++seen;
      if (job.state == kPMJobCompleted) {
        ++done;
      } else if (job.state >= kPMJobStopped) {
        return Fail(kPrintSubmitFailed, "the queue did not take the ticket (" + job.title +
                                            ", job " + std::to_string(job.id) +
                                            ", did not complete)");
      }
    }
    // Done when every matching job has completed; while no matching job is listed, seen and done
    // are both 0, so the wait ends then too.
    if (seen == done) return {};
    if (clock.NowSeconds() > limit) {
      return Fail(kPrintSystemDown, "the queue did not take the ticket in time");
    }
    clock.SleepMs(kTicketPollMs);
  }
}

// A temporary file that is gone with its holder.
class TemporaryFile {
 public:
  TemporaryFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-doc-XXXXXX.ps").string();
    // A suffix length of 3 keeps .ps at the end while mkstemps fills the six X's; the descriptor
    // is closed at once because only the path is used. On failure Path() stays empty, which
    // callers check.
    int fd = mkstemps(pattern.data(), 3);
    if (fd >= 0) {
      close(fd);
      path_ = pattern;
    }
  }
  ~TemporaryFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

PrintStep CheckPrintableDocument(const std::string& path, DocumentKind* kind) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(kPrintNotPostScript, "cannot read " + path + ": " + std::strerror(errno));
  char head[6] = {};
  ssize_t n = read(fd, head, sizeof head);
  // errno is saved before close can change it.
  const int readError = errno;
  close(fd);
  if (n < 0) {
    return Fail(kPrintNotPostScript, "cannot read " + path + ": " + std::strerror(readError));
  }
  std::string_view start(head, static_cast<size_t>(n));
  if (start.substr(0, 5) == "%PDF-") {
    *kind = DocumentKind::kPDF;
    return {};
  }
  // One optional leading ^D (0x04) is skipped, so a file starting \x04%! counts as PostScript.
  if (!start.empty() && start[0] == '\x04') start.remove_prefix(1);
  if (start.substr(0, 2) == "%!") {
    *kind = DocumentKind::kPostScript;
    return {};
  }
  return Fail(kPrintNotPostScript, path +
                                       " is not a PostScript document (it does not start with "
                                       "%!) nor a PDF document (%PDF-)");
}

bool CheckPostScriptDocument(const std::string& path, std::string* why) {
  DocumentKind kind = DocumentKind::kPostScript;
  PrintStep step = CheckPrintableDocument(path, &kind);
  if (step.Ok() && kind != DocumentKind::kPostScript) {
    step = Fail(kPrintNotPostScript, path + " is not a PostScript document (it is a PDF)");
  }
  *why = step.message;
  return step.Ok();
}

PrintStep OpenQueue(const std::string& queue, OpenedQueue* opened) {
  PMPrinterRef printer;
  OSStatus status = PMPrinterCreateFromPrinterID(queue, &printer);
  // On the local backend, a rejected queue whose folder still has queue.plist is reported as a PPD
  // problem, not a missing queue; a name containing '/' is never looked up as a folder.
  if (status == kPMInvalidPrinter && PrintingBackend() == PMBackend::Local && !queue.empty() &&
      queue.find('/') == std::string::npos &&
      access((LocalQueueDirectory(queue) + "/queue.plist").c_str(), F_OK) == 0) {
    // A local queue is its folder; without its PPD it cannot be used.
    return Fail(kPrintBadPPD, "queue " + queue + " has no readable PPD (" +
                                  LocalQueueDirectory(queue) + "/" + queue + ".ppd)");
  }
  if (status == kPMInvalidPrinter || (status == noErr && !printer)) {
    return Fail(kPrintNotServed, "no queue named " + queue);
  }
  if (status != noErr) {
    return Fail(SystemUnreachable(status) ? kPrintSystemDown : kPrintNotServed,
                "queue " + queue + ": " + Describe(status));
  }
  std::string ppdPath;
  status = printer->PPDPath(&ppdPath);
  // A timeout while reading the PPD path is a system failure (exit 7), not a bad PPD.
  if (status == kPMTimeout)
    return Fail(kPrintSystemDown, "queue " + queue + ": " + Describe(status));
  if (status != noErr || ppdPath.empty() || access(ppdPath.c_str(), R_OK) != 0) {
    return Fail(kPrintBadPPD, "queue " + queue + " has no readable PPD" +
                                  (ppdPath.empty() ? std::string() : " (" + ppdPath + ")"));
  }
  std::ifstream in(ppdPath, std::ios::binary);
  std::string first;
  std::getline(in, first);
  // The first line must start with *PPD-Adobe: for the file to count as a PPD.
  if (first.rfind("*PPD-Adobe:", 0) != 0) {
    return Fail(kPrintBadPPD, "the PPD of queue " + queue + " is not a PPD (" + ppdPath + ")");
  }
  const std::string paperName = PPDDefaultPageSize(ppdPath);
  // The paper whose PPD name matches the default page size is kept; if several match, the last
  // wins, and if none match, defaultPaper stays empty.
  if (!paperName.empty()) {
    for (PMPaper& paper : PMPaperListFromPPD(ppdPath)) {
      if (paper.ppdName == paperName) opened->defaultPaper = std::move(paper);
    }
  }
  opened->printer = std::move(printer);
  opened->ppdPath = std::move(ppdPath);
  return {};
}

PrintStep NotServed(const std::string& queue, const std::string& ppdPath) {
  // The two messages differ only in whether the PPD has *%QZVersion; any other refusal is put down
  // to the panel's printer list.
  if (!PPDDeclaresControllerVersion(ppdPath)) {
    return Fail(kPrintNotServed, "the panel does not serve queue " + queue +
                                     ": its PPD declares no controller version (*%QZVersion)");
  }
  return Fail(kPrintNotServed, "the panel does not serve queue " + queue +
                                   " (its PPD is not in the panel's printer list)");
}

PrintStep ConvertPDFToPostScript(const std::string& pdf, const std::string& output) {
  const char* configured = std::getenv("TAVRO_GS");
  // TAVRO_GS replaces the Ghostscript command; an empty value falls back to gs looked up on PATH.
  const std::string gs = configured && *configured ? configured : "gs";
  std::error_code ec;
  const std::string input = std::filesystem::absolute(pdf, ec).string();
  const std::string outputArg = "-sOutputFile=" + output;
  // A child that cannot start Ghostscript exits 127, and the result says so.
  pid_t pid = fork();
  if (pid < 0) return Fail(kPrintSubmitFailed, "the PDF cannot be converted: no process");
  if (pid == 0) {
    // The child's standard streams go to /dev/null, so Ghostscript's output cannot mix with the
    // tool's own.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execlp(gs.c_str(), gs.c_str(), "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dPDFSTOPONERROR",
           "-sDEVICE=ps2write", outputArg.c_str(), "-f", input.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  WaitClock& clock = CurrentWaitClock();
  const double limit = clock.NowSeconds() + kConverterLimitSeconds;
  int status = 0;
  for (;;) {
    // Polled with WNOHANG instead of a blocking wait so the wait clock can turn the host's loop
    // between checks; EINTR simply polls again.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return Fail(kPrintSubmitFailed, "the PDF conversion was lost");
    if (clock.NowSeconds() > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return Fail(kPrintSubmitFailed, "the PDF conversion (" + gs + ") took too long");
    }
    clock.SleepMs(kConverterPollMs);
  }
  // A child ended by a signal, or exiting 127 because execlp failed, means Ghostscript could not
  // run.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    return Fail(kPrintSubmitFailed, "the PDF cannot be converted: " + gs + " cannot be run");
  }
  DocumentKind kind = DocumentKind::kPDF;
  // A non-zero exit, or output that does not itself start as PostScript, counts as a failed
  // conversion.
  if (WEXITSTATUS(status) != 0 || !CheckPrintableDocument(output, &kind).Ok() ||
      kind != DocumentKind::kPostScript) {
    return Fail(kPrintSubmitFailed, "the PDF " + pdf + " cannot be converted (" + gs + " failed)");
  }
  return {};
}

void PrepareHostSettings(HeadlessHost& host, const OpenedQueue& queue,
                         const std::string& document) {
  if (queue.defaultPaper) host.PageFormat()->SetPaper(*queue.defaultPaper);
  if (!document.empty()) {
    host.PrintSettings()->SetString(kPMJobNameKey,
                                    std::filesystem::path(document).filename().string());
  }
  PMSetCopies(host.PrintSettings(), 1, false);
}

PrintResult HandOverTicket(const PrintRequest& request) {
  TavroPDEPanel* panel = request.panel;
  PrintResult result;
  auto fail = [&](PrintExit code, std::string message) {
    panel->PrintWindowWillClose();
    result.code = code;
    result.message = std::move(message);
    return result;
  };
  // The panel sends the ticket; the queue must have taken it before the
  // document follows with the settings as job options.
  const int before = HighestJobId();
  if (!panel->ShouldPrint()) {
    // The panel cannot send a ticket to a queue that went after it was made:
    // say so, rather than that the panel cancelled.
    PMPrinterRef still;
    // A ShouldPrint refusal is blamed on the queue when the queue no longer exists, and on the
    // panel otherwise.
    if (PMPrinterCreateFromPrinterID(request.queue, &still) == kPMInvalidPrinter) {
      return fail(kPrintNotServed, "queue " + request.queue +
                                       " is gone (removed after the panel was made); nothing "
                                       "was submitted");
    }
    return fail(kPrintSubmitFailed, "the panel cancelled the print; nothing was submitted");
  }
  PrintStep waited = WaitForTicketCommands(request.queue, before);
  if (!waited.Ok()) return fail(waited.code, waited.message + "; the document was not submitted");
  // The panel leaves the ticket's name in the settings under the ticket option; without it the job
  // would carry no ticket.
  const std::optional<std::string> ticket = request.settings->GetString(TicketOptionName());
  if (!ticket || ticket->empty()) {
    return fail(kPrintSubmitFailed, "the panel named no ticket; the document was not submitted");
  }
  if (request.printer->Backend() == PMBackend::Local) {
    // A local queue's cache folder is ours to look at: the ticket must be there.
    std::string xml, why;
    // On a local queue the ticket file must be readable under TavroRoot before the document is
    // sent.
    if (!ReadTicketFile(*ticket, TavroRoot(), xml, why)) {
      return fail(kPrintSubmitFailed, "the queue has no usable ticket " + *ticket + " (" + why +
                                          "); the document was not submitted");
    }
  }
  // On success the print window stays open; SubmitPrint closes it after the submission.
  result.ticket = *ticket;
  return result;
}

std::vector<std::pair<std::string, std::string>> PrintJobOptions(const PrintRequest& request,
                                                                 const std::string& ticket) {
  std::vector<std::pair<std::string, std::string>> options =
      StandardJobOptions(request.ppdPath, *request.settings);
  options.emplace_back(TicketOptionName(), ticket);
  return options;
}

PrintResult SubmitPrint(const PrintRequest& request) {
  TavroPDEPanel* panel = request.panel;
  PrintResult result;
  auto fail = [&](PrintExit code, std::string message) {
    panel->PrintWindowWillClose();
    result.code = code;
    result.message = std::move(message);
    return result;
  };

  // A PDF for a queue that cannot convert it is made PostScript before
  // anything is sent, so that a broken PDF leaves no ticket behind.
  std::string document = request.document;
  std::string format = "application/postscript";
  // The temporary file lives until SubmitPrint returns, past the submission, and is deleted then.
  TemporaryFile converted;
  if (request.kind == DocumentKind::kPDF) {
    if (request.printer->Backend() == PMBackend::Local) {
      if (converted.Path().empty()) {
        return fail(kPrintSubmitFailed, "no temporary file for the PDF's conversion");
      }
      PrintStep step = ConvertPDFToPostScript(request.document, converted.Path());
      if (!step.Ok()) return fail(step.code, step.message + "; nothing was submitted");
      document = converted.Path();
    } else {
      // The scheduler's own chain converts it (pdftops) before the queue's filters.
      format = "application/pdf";
    }
  }

  // Only now, with the document known to be printable, does the panel send the ticket; a failure
  // here has already closed the print window.
  PrintResult handed = HandOverTicket(request);
  if (!handed.Ok()) return handed;
  const std::string ticket = handed.ticket;

  PMDocumentJob job;
  job.path = document;
  // The title is the original file name even when a converted copy is sent.
  job.title = std::filesystem::path(request.document).filename().string();
  job.format = format;
  job.options = PrintJobOptions(request, ticket);
  int jobId = 0;
  OSStatus status = PMPrinterPrintFile(request.printer, job, &jobId);
  // The print window closes whether or not the submission succeeded.
  panel->PrintWindowWillClose();
  if (status != noErr) {
    // Only a timeout counts as the system being down here; a CUPS general error is reported as a
    // failed submission.
    result.code =
        SystemUnreachable(status) && status == kPMTimeout ? kPrintSystemDown : kPrintSubmitFailed;
    result.message = "the document was not submitted to " + request.queue + ": " + Describe(status);
    return result;
  }
  if (request.printer->Backend() == PMBackend::Local) {
    // A local queue has run the job already: say so when it did not print.
    std::vector<PMJobInfo> jobs;
    PMCopyAllJobs(&jobs);
    // The job is looked up by id; a job missing from the list is taken as printed.
    for (const PMJobInfo& info : jobs) {
      if (info.id == jobId && info.state != kPMJobCompleted) {
        result.code = kPrintSubmitFailed;
        result.message = "job " + std::to_string(jobId) + " on " + request.queue +
                         " did not print; see " + LocalQueueDirectory(request.queue) + "/job.log";
        return result;
      }
    }
  }
  result.jobId = jobId;
  result.ticket = ticket;
  return result;
}
