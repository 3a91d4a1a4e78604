/*
 * Carries out the full-properties exchange declared in the header. launchFullProperties reads the
 * two-way data, records the confirmed address, writes the local presets file, resets the polling
 * flags and builds the dynamic keys text, then opens the dialog. The other members send commands
 * through PMPrinterSendCommand, each under its own command name. The status-update trio works on
 * the tray or toner flags of the process-wide FullPropertiesState: a poll fails until a request
 * has marked its section as requested. Files in the shared temporary folder are opened with
 * O_NOFOLLOW, and reads stop at size limits.
 */
#include "shell/FullProperties.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/QZVPPD.h"
#include "panel/AddressController.h"
#include "panel/PDEData.h"
#include "platform/PMPrinter.h"
#include "platform/SystemSettings.h"
#include "platform/Uuid.h"
#include "serverlink/CPPDMsgHdlr.h"
#include "serverlink/SDMTypes.h"
#include "serverlink/TwoWayData.h"

namespace {

// The presets folder is the temporary folder, this prefix, the PC file name and kPresetsFolder;
// LocalPresetsFile adds kPresetsFileName. kDelimiter separates the fields of the command texts.
constexpr const char* kPresetsPrefix = "QZV/JPData/Driver_";
constexpr const char* kPresetsFolder = "/Presets";
constexpr const char* kPresetsFileName = "/presets.xml";
constexpr const char* kDelimiter = "::DELIMIT::";

// Walks the text one sequence at a time, taking the length from the lead byte and building the
// code point. For example, C3 A9 gives cp = (0x03 << 6) | 0x29 = 0xE9, which is accepted; C0 80
// gives 0, below kMin[1], and is rejected as overlong.
bool ValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte is at i + extra, so that index must lie inside the text; a
    // sequence cut off by the end fails.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The temporary folder is shared with other users: every folder of ours
// below it must be a real folder that we own, never a link someone planted.
bool MakeOwnFolder(const std::string& path) {
  // EEXIST is tolerated so an existing folder passes on to the checks; the 0700 mode applies only
  // when the folder is created here.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow a link, so a symbolic link fails S_ISDIR even when it points to a
  // folder.
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

// A function-local static, made on first use and shared by every exchange in the process.
FullPropertiesState& GetFullPropertiesState() {
  static FullPropertiesState state;
  return state;
}

std::string MakeDynamicPPDKeys(PPDXControls* controls) {
  std::string keys;
  if (!controls) return keys;
  CNTL_TYPE type = kNoControl;
  for (PPDXControl* control = controls->First(type); control; control = controls->Next(type)) {
    if (!control->IsDynamic()) continue;
    const char* keyword = control->Keyword();
    if (!keyword || !*keyword) continue;
    std::string_view name(keyword);
    if (name.front() == '*') name.remove_prefix(1);
    if (name.empty()) continue;
    // The check skips rather than stops. With 1015 characters taken, a 6-character name needs 1025
    // > 1023 and is skipped, but a later 2-character name (1021) still fits.
    if (keys.size() + 4 + name.size() > kDynamicPPDKeysSize - 1) continue;
    keys += ":DK:";
    keys += name;
  }
  return keys;
}

std::string LocalPresetsFolder(std::string_view pcFileName) {
  const size_t relative = std::strlen(kPresetsPrefix) + pcFileName.size() +
                          std::strlen(kPresetsFolder) + std::strlen(kPresetsFileName);
  // The fixed parts come to 18 + 8 + 12 = 38 characters, so 63 allows PC names of up to 25.
  if (pcFileName.empty() || relative > kLocalPresetsRelativeMax) return std::string();
  // The name comes from the PPD: it must stay one path component.
  if (pcFileName == "." || pcFileName == ".." ||
      pcFileName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return std::string();
  return NSTemporaryDirectory() + kPresetsPrefix + std::string(pcFileName) + kPresetsFolder;
}

std::string LocalPresetsFile(std::string_view pcFileName) {
  std::string folder = LocalPresetsFolder(pcFileName);
  return folder.empty() ? folder : folder + kPresetsFileName;
}

FullPropertiesExchange::FullPropertiesExchange(FullPropertiesLink link) : link_(std::move(link)) {}

bool FullPropertiesExchange::TwoWayChecked() const {
  // Two-way data counts as on only when the panel's own address dialog exists and its BIDI box is
  // checked.
  return link_.address && link_.address->isBIDIEnabled();
}

std::string FullPropertiesExchange::AddressText() const {
  return link_.addressText ? link_.addressText() : std::string();
}

JP_ACTIONS FullPropertiesExchange::launchFullProperties() {
  // Prefers the injected callback over the panel, and returns the mode so each exit reports what
  // it opened with.
  auto open = [this](JP_ACTIONS mode) {
    if (link_.openJobProperties) {
      link_.openJobProperties(mode);
    } else if (link_.panel) {
      link_.panel->LaunchJobProperties(mode);
    }
    return mode;
  };

  // 1. The two-way data as the queue's side last wrote it.
  int read = 0;
  if (link_.twoWay) {
    link_.twoWay->fillPDEInstallPath(link_.ppd && link_.ppd->PathToPDE() ? link_.ppd->PathToPDE()
                                                                         : "");
    link_.twoWay->fillBidiFilePaths();
    // A result of zero skips the address, presets, polling and request steps and opens the dialog
    // without two-way data.
    read = link_.twoWay->readBidiData();
  }
  if (link_.updatePageSizeAndInputSlot) link_.updatePageSizeAndInputSlot();

  // 2. Nothing to show of the printer: the dialog says so or opens bare.
  if (read == 0) return open(kJPActionOpenNoTwoWayData);

  // 3. The address the user confirmed, with two-way data on.
  const std::string address = AddressText();
  AddressController* modelAddress =
      link_.panel ? link_.panel->GetsBonjourModuleController() : nullptr;
  // The address reaches the panel data only when both the panel's dialog and the model's address
  // controller have BIDI on and the field is not empty.
  if (TwoWayChecked() && modelAddress && modelAddress->isBIDIEnabled() && !address.empty() &&
      link_.data) {
    link_.data->SetUnisorPrinterAddress(CFString::FromUTF8(address), true);
  }

  // 4. The local presets where the component looks for them; polling reset.
  FullPropertiesState& state = GetFullPropertiesState();
  // The result is ignored: the dialog opens even when the presets file could not be written.
  readLocalPresetsDataFromDynamicPPD();
  state.stopTrayPolling = state.stopTonerPolling = false;
  state.trayUpdateRequested = state.tonerUpdateRequested = false;
  getDynamicPPDKeys();

  // 5. A new request; another printer's server preset no longer applies.
  if (TwoWayChecked()) {
    state.requestId = CreateUUIDString();
    // The first opening only records the address; later openings clear the server preset only when
    // the address differs from the recorded one.
    if (state.havePreviousAddress && state.previousAddress != address) resetJPServerpresetKeys();
    state.previousAddress = address;
    state.havePreviousAddress = true;
  }

  // 6.
  return open(kJPActionOpen);
}

void FullPropertiesExchange::getDynamicPPDKeys() {
  GetFullPropertiesState().dynamicPPDKeys =
      MakeDynamicPPDKeys(link_.ppd ? link_.ppd->GetControls() : nullptr);
}

bool FullPropertiesExchange::readLocalPresetsDataFromDynamicPPD() {
  if (!link_.ppd || !link_.ppd->PCFileName() || !link_.destinationPPD) return false;
  const std::string ppdPath = link_.destinationPPD();
  const std::string pc = link_.ppd->PCFileName();
  const std::string folder = LocalPresetsFolder(pc);
  if (ppdPath.empty() || folder.empty()) return false;
  // The message is taken from the queue's PPD, not from the document's PPD.
  const std::string message = CPPDMsgHdlr(ppdPath.c_str(), "LocalJPPresets").GetCStringData();

  // Each folder from the temporary folder down, made and checked in turn.
  std::string path = NSTemporaryDirectory();
  // path is one character shorter than the temporary folder, so relative starts with that folder's
  // last character. For "/QZV/JPData/Driver_x/Presets", the loop makes tmp/QZV, then
  // tmp/QZV/JPData, then tmp/QZV/JPData/Driver_x, and last the whole folder.
  path.pop_back();
  const std::string relative = folder.substr(path.size());
  for (size_t at = 1; at <= relative.size(); ++at) {
    if (at != relative.size() && relative[at] != '/') continue;
    if (!MakeOwnFolder(path + relative.substr(0, at))) return false;
  }
  const std::string file = folder + kPresetsFileName;
  // O_TRUNC drops the old content, O_NOFOLLOW refuses a link as the file itself, and 0600 applies
  // on creation. An empty message leaves an empty file and counts as success.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  // Resumes short writes and retries EINTR; an error or a zero write stops the loop and fails the
  // call, as a failed close does.
  while (done < message.size()) {
    const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

bool FullPropertiesExchange::writeLocalJPPresetsToDynamicPPD() {
  std::string text;
  const std::string file =
      link_.ppd && link_.ppd->PCFileName() ? LocalPresetsFile(link_.ppd->PCFileName()) : "";
  const int fd = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    // A file that is not regular or is over the limit leaves text empty, and the command is still
    // sent, with empty text.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uintmax_t>(st.st_size) <= kLocalPresetsMaxBytes) {
      text.resize(static_cast<size_t>(st.st_size));
      size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      // Keeps only the bytes read when a read stopped early.
      text.resize(done);
    }
    ::close(fd);
  }
  // Text that is not valid UTF-8 is replaced by an empty command text rather than not sent.
  if (!ValidUtf8(text)) text.clear();
  return link_.printer &&
         PMPrinterSendCommand(link_.printer, text, "Command_PRINTERLOCALPRESETS") == noErr;
}

std::string FullPropertiesExchange::UpdateCommandText(std::string_view info) const {
  // ppdCopyPath is a fixed array: strnlen stops at its size even when it holds no terminator.
  const char* copy = link_.data ? link_.data->ppdCopyPath : "";
  const size_t copyLength = link_.data ? strnlen(copy, sizeof link_.data->ppdCopyPath) : 0;
  // Builds requestId, delimiter, address, delimiter, copy path, then info. With info
  // "::DELIMIT::TrayInfo", the section name becomes one more delimited field.
  std::string text = GetFullPropertiesState().requestId;
  text += kDelimiter;
  text += AddressText();
  text += kDelimiter;
  text.append(copy, copyLength);
  text += info;
  return text;
}

bool FullPropertiesExchange::sendUpdateCommandToCVKWithCommand(std::string_view info) {
  return link_.printer && PMPrinterSendCommand(link_.printer, UpdateCommandText(info),
                                               "Command_UpdateCommands") == noErr;
}

bool FullPropertiesExchange::deleteFileCommandToCVK(std::string_view text) {
  return link_.printer &&
         PMPrinterSendCommand(link_.printer, text, "Command_DeleteUpdateFiles") == noErr;
}

namespace {

// The pointers lead into the process-wide state, so writes through them change it for every
// exchange.
struct StatusFlags {
  const char* section;
  bool* stop;
  bool* requested;
};

// Any other section gives no flags: request and poll then fail and stop does nothing.
std::optional<StatusFlags> FlagsOf(int section) {
  FullPropertiesState& state = GetFullPropertiesState();
  if (section == kSDMStatusTrays)
    return StatusFlags{"TrayInfo", &state.stopTrayPolling, &state.trayUpdateRequested};
  if (section == kSDMStatusToners)
    return StatusFlags{"TonerInfo", &state.stopTonerPolling, &state.tonerUpdateRequested};
  return std::nullopt;
}

// stat follows links, and an empty path counts as absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// A regular file's text up to the limit; none when it is missing, a link or
// larger.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> text;
  // Only a regular file within the limit yields text; otherwise text is never filled and the
  // caller sees none. An empty file yields an empty text, which still counts as present.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= limit) {
    text.emplace(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < text->size()) {
      const ssize_t n = ::read(fd, text->data() + done, text->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text->resize(done);
  }
  ::close(fd);
  return text;
}

}  // namespace

bool FullPropertiesExchange::RequestStatusUpdate(int section) {
  const std::optional<StatusFlags> flags = FlagsOf(section);
  if (!flags || !link_.twoWay) return false;
  // An answer left from an earlier request must not pass for this one.
  const std::string updateFile = link_.twoWay->UpdateFilePath(flags->section);
  if (updateFile.empty()) return false;
  // The removal's result is ignored; the request is sent either way.
  deleteFileCommandToCVK(updateFile + kDelimiter + link_.twoWay->ConnectionErrorPath());
  *flags->stop = false;
  *flags->requested = sendUpdateCommandToCVKWithCommand(std::string(kDelimiter) + flags->section);
  return *flags->requested;
}

int FullPropertiesExchange::PollStatusUpdate(int section) {
  const std::optional<StatusFlags> flags = FlagsOf(section);
  // A stopped wait, or no outstanding request, fails at once without looking for files.
  if (!flags || !link_.twoWay || *flags->stop || !*flags->requested) return kSDMUpdateFailed;
  const std::string updateFile = link_.twoWay->UpdateFilePath(flags->section);
  if (std::optional<std::string> text = ReadSmallFile(updateFile, kUpdateFileMaxBytes)) {
    *flags->requested = false;
    return link_.twoWay->ReplaceSection(flags->section, *text) ? kSDMUpdateArrived
                                                               : kSDMUpdateFailed;
  }
  // The connection error file is consulted only while the update file is absent, so an arrived
  // update wins over it.
  if (Exists(link_.twoWay->ConnectionErrorPath())) {
    *flags->requested = false;
    return kSDMUpdateFailed;
  }
  return kSDMUpdateWaiting;
}

void FullPropertiesExchange::StopStatusUpdate(int section) {
  // A later RequestStatusUpdate clears the stop flag again.
  if (const std::optional<StatusFlags> flags = FlagsOf(section)) {
    *flags->stop = true;
    *flags->requested = false;
  }
}

void FullPropertiesExchange::resetJPServerpresetKeys() {
  PPDXControls* controls = link_.ppd ? link_.ppd->GetControls() : nullptr;
  if (!controls) return;
  // Keywords the document has no job note for are skipped.
  for (const char* keyword : {"*PresetType", "*PresetName", "*PresetTimestampModified"}) {
    if (PPDXJobNote* note = controls->FindJobNote(keyword, true))
      note->SetCurrentControlWithCFString(CFSTR(""));
  }
}
