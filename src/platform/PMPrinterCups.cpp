// The CUPS back end: every call opens its own connection to the scheduler
// that libcups names (CUPS_SERVER), bounded by PrintingTimeoutMs(), and runs
// as one exchange (Exchange.h), off a host's main loop when it asks.
#include <cups/cups.h>
#include <cups/ppd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/CupsClientSettings.h"
#include "platform/Exchange.h"
#include "platform/PrintingBackends.h"
#include "platform/SystemSettings.h"

namespace fs = std::filesystem;

namespace {

// One exchange: the body runs through the exchange hook, maybe on another
// thread (with the caller's libcups settings, so that an application's
// cupsSetServer() or cupsSetUser() holds for the panel too), and touches only
// its captures.
template <class Body>
OSStatus Exchange(Body&& body) {
  OSStatus status = kPMGeneralError;
  const std::thread::id caller = std::this_thread::get_id();
  // Read on the caller's thread before the hook may move the body elsewhere.
  const CupsClientSettings settings = CupsClientSettings::OfThisThread();
  // Capturing by reference is sound because RunExchange returns only after the call has ended.
  RunExchange([&] {
    // Needed only when the hook moved the body to another thread; the caller's own thread already
    // has these settings.
    if (std::this_thread::get_id() != caller) settings.Apply();
    status = body();
  });
  return status;
}

// Owns one scheduler connection, closed when the exchange's body ends; KeepWaiting reads deadline
// and sets timedOut.
struct Connection {
  http_t* http = nullptr;
  bool timedOut = false;
  std::chrono::steady_clock::time_point deadline;
  ~Connection() {
    if (http) httpClose(http);
  }
};

// libcups asks again each time a short wait expires; the whole exchange on
// one connection gives up once its deadline has passed, however many waits
// the library makes.
int KeepWaiting(http_t*, void* data) {
  auto* c = static_cast<Connection*>(data);
  if (std::chrono::steady_clock::now() < c->deadline) return 1;
  c->timedOut = true;
  return 0;
}

OSStatus Connect(Connection* c) {
  int ms = PrintingTimeoutMs();
  c->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  c->http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, nullptr);
  if (!c->http) return kPMGeneralError;
  // Short waits let KeepWaiting check the deadline often: with 5000 ms each wait is 0.1 s, and
  // with 50 ms it is 0.05 s.
  httpSetTimeout(c->http, std::min(ms, 100) / 1000.0, KeepWaiting, c);
  return noErr;
}

OSStatus Failure(const Connection& c) {
  // A passed deadline wins over whatever IPP status the library last recorded.
  if (c.timedOut) return kPMTimeout;
  ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_NOT_FOUND) return kPMInvalidPrinter;
  return kPMGeneralError;
}

std::string PrinterURI(std::string_view name) {
  char uri[HTTP_MAX_URI];
  // Always addressed to localhost on the IPP port; the name is passed with its length because a
  // string_view need not end in NUL.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%.*s", static_cast<int>(name.size()), name.data());
  return uri;
}

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppPtr = std::unique_ptr<ipp_t, IppDelete>;

// Get-Printer-Attributes for one queue.
OSStatus PrinterAttributes(std::string_view name, IppPtr* response) {
  return Exchange([&]() -> OSStatus {
    Connection c;
    if (OSStatus s = Connect(&c); s != noErr) return s;
    static const char* const kAttributes[] = {
        "printer-name",  "printer-info",          "printer-make-and-model", "device-uri",
        "printer-state", "printer-state-message", "printer-state-reasons"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterURI(name).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    IppPtr reply(cupsDoRequest(c.http, request, "/"));
    // Any status above the successful range counts as failure.
    if (!reply || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return Failure(c);
    *response = std::move(reply);
    return noErr;
  });
}

// First value of the attribute under any value tag; empty when it is absent.
std::string StringAttribute(ipp_t* ipp, const char* name) {
  ipp_attribute_t* attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
  const char* value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
  return value ? value : "";
}

// Downloaded PPDs go to one folder per process, named "<queue>.ppd" as the
// scheduler names them, and the folder goes when the process ends.
class PPDFolder {
 public:
  // Exchanges may run side by side on threads of their own.
  std::string Path() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Created on first use only; a failed creation is ignored and the path is still returned.
    if (path_.empty()) {
      path_ = NSTemporaryDirectory() + "tavro-ppd-" + std::to_string(getpid());
      std::error_code ec;
      fs::create_directories(path_, ec);
    }
    return path_;
  }
  ~PPDFolder() {
    // Removes the folder with every PPD downloaded into it when the static is destroyed at exit.
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }

 private:
  std::mutex mutex_;
  std::string path_;
};

PPDFolder& DownloadFolder() {
  // A function-local static is created once, even when threads reach it together.
  static PPDFolder folder;
  return folder;
}

OSStatus FetchPPD(std::string_view name, std::string* path) {
  return Exchange([&]() -> OSStatus {
    Connection c;
    if (OSStatus s = Connect(&c); s != noErr) return s;
    std::string target = DownloadFolder().Path() + "/" + std::string(name) + ".ppd";
    char buffer[PATH_MAX];
    // cupsGetPPD3 writes to the file named in the buffer and leaves the path it used there; a path
    // longer than PATH_MAX is cut short.
    snprintf(buffer, sizeof buffer, "%s", target.c_str());
    // A modification time of 0 asks for the PPD however old it is.
    time_t modtime = 0;
    std::string queue(name);
    http_status_t status = cupsGetPPD3(c.http, queue.c_str(), &modtime, buffer, sizeof buffer);
    if (status != HTTP_STATUS_OK) {
      if (c.timedOut) return kPMTimeout;
      return status == HTTP_STATUS_NOT_FOUND ? kPMInvalidPrinter : kPMGeneralError;
    }
    // On a local scheduler libcups links to the scheduler's own file: give
    // that file's real path, which stays current as commands update it.
    std::error_code ec;
    // When canonical fails, the link's own path is kept instead.
    if (fs::is_symlink(buffer, ec)) {
      fs::path real = fs::canonical(buffer, ec);
      if (!ec) {
        fs::remove(buffer, ec);
        *path = real.string();
        return noErr;
      }
    }
    *path = buffer;
    return noErr;
  });
}

// Create-Job on our own connection: cupsCreateJob first looks the queue up
// on a connection of its own, which waits a minute on a silent scheduler.
int CreateJob(http_t* http, const std::string& queue, const std::string& title,
              const std::vector<std::pair<std::string, std::string>>& options = {}) {
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               PrinterURI(queue).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  if (!options.empty()) {
    cups_option_t* list = nullptr;
    int n = 0;
    for (const auto& [name, value] : options) {
      n = cupsAddOption(name.c_str(), value.c_str(), n, &list);
    }
    cupsEncodeOptions2(request, n, list, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, n, list, IPP_TAG_JOB);
    cupsFreeOptions(n, list);
  }
  std::string resource = "/printers/" + queue;
  IppPtr reply(cupsDoRequest(http, request, resource.c_str()));
  // 0 stands for failure; callers test id <= 0.
  if (!reply || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return 0;
  ipp_attribute_t* id = ippFindAttribute(reply.get(), "job-id", IPP_TAG_INTEGER);
  return id ? ippGetInteger(id, 0) : 0;
}

// A job of one document: Create-Job, then the document that `write` sends
// (false when a write failed). A job whose document did not go through is
// cancelled; `jobId` receives the number of one that did.
template <class Write>
OSStatus SubmitJob(const std::string& queue, const std::string& title,
                   const std::vector<std::pair<std::string, std::string>>& options,
                   const char* docName, const char* format, Write&& write, int* jobId) {
  Connection c;
  if (OSStatus s = Connect(&c); s != noErr) return s;
  const int id = CreateJob(c.http, queue, title, options);
  if (id <= 0) return Failure(c);
  // The write runs only when the document start was accepted.
  const bool sent =
      cupsStartDocument(c.http, queue.c_str(), id, docName, format, 1) == HTTP_STATUS_CONTINUE &&
      write(c.http);
  // Runs whether or not the document went through, and its status also decides the outcome.
  const ipp_status_t finished = cupsFinishDocument(c.http, queue.c_str());
  if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // Taken before the cancel, so the cancel's own IPP status cannot change the reported failure.
    const OSStatus failure = Failure(c);
    cupsCancelJob2(c.http, queue.c_str(), id, 0);
    return failure;
  }
  if (jobId) *jobId = id;
  return noErr;
}

// Holds only the queue name; every query is a fresh Get-Printer-Attributes exchange, and nothing
// is cached.
class CupsPrinter final : public PMPrinter {
 public:
  explicit CupsPrinter(std::string name) : name_(std::move(name)) {}

  PMBackend Backend() const override { return PMBackend::Cups; }
  const std::string& ID() const override { return name_; }
  OSStatus CopyJobs(std::vector<PMJobInfo>* jobs) const override {
    return PMCopyBackendJobs(PMBackend::Cups, jobs);
  }

  std::string DisplayName() const override {
    IppPtr reply;
    // Falls back to the queue name when the query fails or printer-info is empty.
    if (PrinterAttributes(name_, &reply) != noErr) return name_;
    std::string info = StringAttribute(reply.get(), "printer-info");
    return info.empty() ? name_ : info;
  }

  OSStatus MakeAndModel(std::string* makeAndModel) const override {
    IppPtr reply;
    if (OSStatus s = PrinterAttributes(name_, &reply); s != noErr) return s;
    *makeAndModel = StringAttribute(reply.get(), "printer-make-and-model");
    return noErr;
  }

  OSStatus DeviceURI(std::string* uri) const override {
    IppPtr reply;
    if (OSStatus s = PrinterAttributes(name_, &reply); s != noErr) return s;
    *uri = StringAttribute(reply.get(), "device-uri");
    return noErr;
  }

  OSStatus State(PMPrinterStateInfo* info) const override {
    IppPtr reply;
    if (OSStatus s = PrinterAttributes(name_, &reply); s != noErr) return s;
    ipp_attribute_t* state = ippFindAttribute(reply.get(), "printer-state", IPP_TAG_ENUM);
    // A missing state reads as idle, and any state other than processing or stopped maps to idle.
    int n = state ? ippGetInteger(state, 0) : IPP_PSTATE_IDLE;
    info->state = n == IPP_PSTATE_PROCESSING ? kPMPrinterProcessing
                  : n == IPP_PSTATE_STOPPED  ? kPMPrinterStopped
                                             : kPMPrinterIdle;
    info->message = StringAttribute(reply.get(), "printer-state-message");
    // Cleared first so that the list holds only this reply's reasons.
    info->reasons.clear();
    if (ipp_attribute_t* reasons =
            ippFindAttribute(reply.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
      for (int i = 0; i < ippGetCount(reasons); ++i) {
        if (const char* r = ippGetString(reasons, i, nullptr)) info->reasons.push_back(r);
      }
    }
    return noErr;
  }

  OSStatus PPDPath(std::string* path) const override { return FetchPPD(name_, path); }

  OSStatus SendCommand(std::string_view text, std::string_view commandName, int* jobId) override {
    return Exchange([&]() -> OSStatus {
      return SubmitJob(
          name_, std::string(commandName), {}, "command", CUPS_FORMAT_COMMAND,
          [&](http_t* http) {
            // An empty command still sends a document, just with no data in it.
            return text.empty() ||
                   cupsWriteRequestData(http, text.data(), text.size()) == HTTP_STATUS_CONTINUE;
          },
          jobId);
    });
  }

  OSStatus PrintFile(const PMDocumentJob& job, int* jobId) override {
    return Exchange([&]() -> OSStatus {
      // An unreadable file fails before any connection is made.
      std::unique_ptr<FILE, decltype(&fclose)> file(fopen(job.path.c_str(), "rb"), &fclose);
      if (!file) return kPMInvalidParameter;
      const std::string docName = fs::path(job.path).filename().string();
      return SubmitJob(
          name_, job.title, job.options, docName.c_str(), job.format.c_str(),
          [&](http_t* http) {
            char buffer[65536];
            size_t n = 0;
            bool sent = true;
            while (sent && (n = fread(buffer, 1, sizeof buffer, file.get())) > 0) {
              sent = cupsWriteRequestData(http, buffer, n) == HTTP_STATUS_CONTINUE;
            }
            // A read error counts as a failed write, so the job gets cancelled.
            return sent && !ferror(file.get());
          },
          jobId);
    });
  }

 private:
  std::string name_;
};

}  // namespace

namespace cups_backend {

OSStatus Open(std::string_view id, PMPrinterRef* printer) {
  IppPtr reply;
  if (OSStatus s = PrinterAttributes(id, &reply); s != noErr) return s;
  // A successful reply without printer-name still means there is no such queue.
  if (StringAttribute(reply.get(), "printer-name").empty()) return kPMInvalidPrinter;
  *printer = std::make_shared<CupsPrinter>(std::string(id));
  return noErr;
}

OSStatus Names(std::vector<std::string>* names) {
  return Exchange([&]() -> OSStatus {
    Connection c;
    if (OSStatus s = Connect(&c); s != noErr) return s;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(c.http, &dests);
    // No destinations with NOT_FOUND is an empty list, not an error.
    if (n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      cupsFreeDests(n, dests);
      return Failure(c);
    }
    for (int i = 0; i < n; ++i) {
      // Destinations with an instance name are skipped, so each queue appears once.
      if (!dests[i].instance) names->push_back(dests[i].name);
    }
    cupsFreeDests(n, dests);
    return noErr;
  });
}

OSStatus Jobs(std::vector<PMJobInfo>* jobs) {
  return Exchange([&]() -> OSStatus {
    Connection c;
    if (OSStatus s = Connect(&c); s != noErr) return s;
    cups_job_t* list = nullptr;
    // Asks for the jobs of every destination and user, completed ones included.
    int n = cupsGetJobs2(c.http, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
    if (n < 0 || (n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
                  cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
      // A negative count frees nothing.
      cupsFreeJobs(n < 0 ? 0 : n, list);
      return Failure(c);
    }
    for (int i = 0; i < n; ++i) {
      PMJobInfo info;
      info.id = list[i].id;
      info.title = list[i].title ? list[i].title : "";
      // The CUPS job state number is cast as it is.
      info.state = static_cast<PMJobState>(list[i].state);
      info.destination = list[i].dest ? list[i].dest : "";
      info.user = list[i].user ? list[i].user : "";
      jobs->push_back(std::move(info));
    }
    cupsFreeJobs(n, list);
    return noErr;
  });
}

// Downloads the queue's PPD without opening a printer first.
OSStatus PPDPath(std::string_view queueName, std::string* path) {
  return FetchPPD(queueName, path);
}

}  // namespace cups_backend
