/*
 * Finds, waits for and reads a queue's two-way data file: "<queue>.bididata" in the PDE's folder,
 * with a "<queue>.open" marker present while its writer is busy. Paths come from the queue name
 * and PDE folder, so SetQueueName (or QueueNameFromPPDPath) and fillPDEInstallPath come before
 * fillBidiFilePaths, and that comes before readBidiData. The text is held in fdata_, and
 * ReplaceSection swaps one section's lines in it for newer ones. All waits run on
 * CurrentWaitClock. Timeouts, state errors and a busy printer raise showBiDiError, which stores
 * the user's choice in continueBiDiOff_.
 */
#include "serverlink/TwoWayData.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/PDEBundle.h"
#include "platform/Alert.h"
#include "platform/SystemSettings.h"
#include "serverlink/CFileHdlr.h"
#include "serverlink/WaitClock.h"

namespace {

// 501 tries 50 ms apart gives the data file about 25 seconds to appear.
constexpr int kReadTries = 501;
// 61 checks of 50 ms each wait about 3 seconds for the open marker to go.
constexpr int kMarkerChecks = 61;
// 41 tries of 50 ms each give the opened stream about 2 seconds to become good.
constexpr int kReadableTries = 41;
constexpr int kStepMs = 50;
constexpr int kFileWaitMs = 300;
// Counted in 0.3-second steps, so about 117 unsuccessful steps end the wait.
constexpr double kFileWaitSeconds = 35.0;
// 180 polls of 100 ms each give 18 seconds.
constexpr int kBusyPolls = 180;
constexpr int kBusyPollMs = 100;

// Any path stat succeeds on counts, directories included. An empty path never does.
bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool CanOpen(std::string_view path) {
  if (path.empty()) return false;
  std::ifstream in{std::string(path), std::ios::binary};
  return in.is_open();
}

// A path longer than kMaxPath becomes empty, so Exists and CanOpen treat it as absent.
std::string Bounded(std::string path) {
  return path.size() > TwoWayData::kMaxPath ? std::string() : path;
}

// Falls back to the English text when there is no bundle, when the table gives an empty text, or
// when it gives the key itself back.
std::string Localized(const char* key, const char* fallback) {
  CFBundleRef bundle = GetBundleRef();
  if (!bundle) return fallback;
  std::string text = bundle
                         ->CopyLocalizedString(CFString::FromUTF8(key),
                                               CFString::FromUTF8(fallback), "BidiStrings")
                         .UTF8();
  return text.empty() || text == key ? fallback : text;
}

}  // namespace

// For example, "/etc/cups/ppd/Office.ppd" gives "Office", and a name without a slash is used
// whole. Only a lowercase ".ppd" is removed, and the result is cut to kMaxQueueName.
std::string TwoWayData::QueueNameFromPPDPath(std::string_view ppdPath) {
  size_t slash = ppdPath.rfind('/');
  std::string_view name = slash == std::string_view::npos ? ppdPath : ppdPath.substr(slash + 1);
  if (name.size() >= 4 && name.substr(name.size() - 4) == ".ppd") name.remove_suffix(4);
  return std::string(name.substr(0, kMaxQueueName));
}

void TwoWayData::SetQueueName(std::string_view queueName) {
  queueName_ = std::string(queueName.substr(0, kMaxQueueName));
}

// The folder is cleared first, so any early return leaves it empty. For a PDE at "/a/b/x.plugin"
// (after SystemPath), the folder is "/a/b/" when that is a directory. A folder longer than
// kMaxFolder is dropped.
void TwoWayData::fillPDEInstallPath(std::string_view pathToPDE) {
  pdeFolder_.clear();
  if (pathToPDE.empty()) return;
  std::filesystem::path folder = std::filesystem::path(SystemPath(pathToPDE)).parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
  std::string text = folder.string();
  if (text.back() != '/') text += '/';
  if (text.size() <= kMaxFolder) pdeFolder_ = std::move(text);
}

std::string TwoWayData::ConnectionErrorFileFor(std::string_view queueName) const {
  return Bounded(
      SystemPath("/Library/Caches/QZV/ConnectionErrorInfoFile" + std::string(queueName) + ".txt"));
}

// With no queue name the path is empty. For example, section "Tray" and queue "Office" give
// ".../UpdatedTrayFileOffice.txt".
std::string TwoWayData::UpdateFilePath(std::string_view section) const {
  if (queueName_.empty()) return {};
  return Bounded(SystemPath("/Library/Caches/QZV/Updated" + std::string(section) + "File" +
                            queueName_ + ".txt"));
}

namespace {

// A line of the section: its name, four hexadecimal digits and ":".
bool IsSectionLine(std::string_view line, std::string_view section) {
  // For section "Tray", "Tray00A1:..." matches, while "Tray00A1" with no colon or "TrayZZZZ:" do
  // not.
  if (line.size() < section.size() + 5 || line.substr(0, section.size()) != section) return false;
  for (size_t i = section.size(); i < section.size() + 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
  }
  return line[section.size() + 4] == ':';
}

}  // namespace

// The update is split on both CR and LF, so a CRLF pair only adds an empty line, which never
// matches. fdata_ is split on LF. Lines of other sections keep their place, and the new section
// lines go at the end. fdata_ is left unchanged whenever this gives false.
bool TwoWayData::ReplaceSection(std::string_view section, std::string_view update) {
  if (section.empty()) return false;
  std::string lines;
  std::string kept;
  size_t start = 0;
  while (start < update.size()) {
    size_t end = update.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = update.size();
    std::string_view line = update.substr(start, end - start);
    if (IsSectionLine(line, section)) lines.append(line).push_back('\n');
    start = end + 1;
  }
  if (lines.empty()) return false;
  start = 0;
  std::string_view copy = fdata_;
  while (start < copy.size()) {
    size_t end = copy.find('\n', start);
    if (end == std::string_view::npos) end = copy.size();
    std::string_view line = copy.substr(start, end - start);
    if (!IsSectionLine(line, section)) kept.append(line).push_back('\n');
    start = end + 1;
  }
  // The merge is refused rather than truncated when the result would pass kMaxDataFile.
  if (kept.size() + lines.size() > kMaxDataFile) return false;
  fdata_ = kept + lines;
  return true;
}

// Both per-queue files stay empty unless the folder and the queue name are known. The connection
// error path is built even with an empty queue name.
void TwoWayData::fillBidiFilePaths() {
  const bool haveFolder = !pdeFolder_.empty() && !queueName_.empty();
  bidiDataPath_ = haveFolder ? Bounded(pdeFolder_ + queueName_ + ".bididata") : std::string();
  openMarkerPath_ = haveFolder ? Bounded(pdeFolder_ + queueName_ + ".open") : std::string();
  connectionErrorPath_ = ConnectionErrorFileFor(queueName_);
  timeoutOverridePath_ = Bounded(SystemPath("/Library/Caches/QZV/qzv_timeout_override.txt"));
}

// Gives 1 only after the file opened, became good and passed the size check. fdata_ is cleared
// only once all three hold, so any 0 leaves the old text in place.
int TwoWayData::readBidiData() {
  WaitClock& clock = CurrentWaitClock();
  if (bidiDataPath_.empty()) return 0;
  std::ifstream in;
  bool opened = false;
  for (int attempt = 0; attempt < kReadTries && !opened; ++attempt) {
    if (attempt > 0) clock.SleepMs(kStepMs);
    // A missing file moves on to the next try, which sleeps 50 ms first.
    if (!Exists(bidiDataPath_)) continue;
    // The companion is still writing while its open marker exists; after
    // about 3 seconds the file is read anyway.
    for (int check = 0; check < kMarkerChecks && Exists(openMarkerPath_); ++check)
      clock.SleepMs(kStepMs);
    in.open(bidiDataPath_, std::ios::binary);
    opened = in.is_open();
  }
  if (!opened) {
    std::fprintf(stderr, "readBidiData: no two-way data file %s\n", bidiDataPath_.c_str());
    return 0;
  }
  bool readable = false;
  for (int attempt = 0; attempt < kReadableTries && !readable; ++attempt) {
    if (attempt > 0) clock.SleepMs(kStepMs);
    readable = in.good();
  }
  if (!readable) {
    std::fprintf(stderr, "readBidiData: %s is not readable\n", bidiDataPath_.c_str());
    return 0;
  }
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(bidiDataPath_, ec);
  // The size check stops an oversized file before any of it is read.
  if (ec || size > kMaxDataFile) {
    std::fprintf(stderr, "readBidiData: %s is too large or unreadable\n", bidiDataPath_.c_str());
    return 0;
  }
  fdata_.clear();
  std::string line;
  while (safeGetline(in, line)) {
    // The file can grow after the size check, so the line that would pass the limit, and every
    // line after it, is dropped.
    if (fdata_.size() + line.size() + 1 > kMaxDataFile) break;
    fdata_ += line;
    fdata_ += '\n';
  }
  return 1;
}

// A connection error file present at any check ends the wait at once with 0. Gives 1 only if the
// path opened and no connection error file exists afterwards.
int TwoWayData::WaitForFileToBeCreated(std::string_view queueName, std::string_view path) {
  WaitClock& clock = CurrentWaitClock();
  const std::string connectionError = ConnectionErrorFileFor(queueName);
  double elapsed = 0;
  bool opened = false;
  bool timedOut = false;
  for (;;) {
    if (Exists(connectionError)) break;
    if (CanOpen(path)) {
      opened = true;
      break;
    }
    // With the override the wait has no end, but it still sleeps between
    // tries rather than spinning.
    clock.SleepMs(kFileWaitMs);
    // While the override file exists a step is not counted, so the 35-second limit is never
    // reached.
    if (!Exists(timeoutOverridePath_)) elapsed += kFileWaitMs / 1000.0;
    if (elapsed > kFileWaitSeconds) {
      timedOut = true;
      break;
    }
  }
  // The alert appears only if the override is still absent when the timeout happens.
  if (timedOut && !Exists(timeoutOverridePath_)) showBiDiError();
  return opened && !Exists(connectionError) ? 1 : 0;
}

// Gives 0 for no printer or an idle printer, and 1 for a stopped printer with no alert. A printer
// that is printing with a state message, or whose state cannot be read, gives the alert and 1. A
// printer with no message is polled for up to 18 seconds, and 0 is given if it turns idle.
int TwoWayData::isPrinterBusyWithPrinting() {
  PMPrinterState state = kPMPrinterIdle;
  if (!printer_) return 0;
  if (PMPrinterGetState(printer_.get(), &state) != noErr) {
    std::fprintf(stderr, "isPrinterBusyWithPrinting: the printer state can't be had\n");
    showBiDiError();
    return 1;
  }
  if (state == kPMPrinterIdle) return 0;
  if (state == kPMPrinterStopped) return 1;
  PlistValue info;
  if (PMPrinterCopyState(printer_.get(), &info) == noErr) {
    const PlistValue* message = info.Find("printer-state-message");
    if (message == nullptr || message->GetString().empty()) {
      WaitClock& clock = CurrentWaitClock();
      // 18 seconds in all, however slowly the printing system answers.
      const double deadline = clock.NowSeconds() + kBusyPolls * kBusyPollMs / 1000.0;
      // Both the poll count and the clock deadline bound the loop, so a slow state call cannot
      // stretch the wait past 18 seconds.
      for (int poll = 0; poll < kBusyPolls && clock.NowSeconds() < deadline; ++poll) {
        clock.SleepMs(kBusyPollMs);
        if (PMPrinterGetState(printer_.get(), &state) != noErr) break;
        if (state == kPMPrinterIdle) return 0;
      }
    }
  }
  showBiDiError();
  return 1;
}

void TwoWayData::showBiDiError() {
  AlertRequest request;
  request.title =
      Localized("BIDI_SPOOLER_DELAY_S",
                "Two-Way Communication with the Tavro controller cannot be established");
  request.text = Localized("BIDI_SPOOLER_DELAY_L",
                           "Select Continue to access Tavro options without Two-Way Communication. "
                           "Select Cancel to exit and try your connection again later.");
  request.buttons = {Localized("CONTINUE", "Continue"), Localized("CANCEL", "Cancel")};
  request.defaultButton = 0;
  // Only button 1 (Cancel) stores 0; any other answer from RunAlert stores 1.
  continueBiDiOff_ = RunAlert(request) == 1 ? 0 : 1;
}
