/*
 * Builds the JPSessionHost that the panel installs for job properties sessions. Its two-way
 * functions call the given TwoWayData through a captured pointer, so that object must outlive the
 * host. The DMT and title functions are the ones passed in. Local presets are read from the
 * destination PPD. Commands go to the current printer, and the result is whether the job with the
 * same title completed.
 */
#include "serverlink/JPPanelHost.h"

#include "foundation/CurrentPrintSession.h"
#include "platform/PMPrinter.h"
#include "serverlink/CPPDMsgHdlr.h"
#include "serverlink/CommandJobWait.h"
#include "serverlink/DestinationPPD.h"
#include "serverlink/TwoWayData.h"
#include "serverlink/WideText.h"

namespace {

// The queue keeps the presets the component saved as 32-bit characters; a
// message that does not read as such (written as plain bytes) is taken as
// its bytes.
std::string PresetsText(CPPDMsgHdlr& message) {
  const std::u32string wide = message.GetStringData();
  bool valid = !wide.empty();
  for (char32_t c : wide) {
    // The whole text is rejected if any character is 0, is above U+10FFFF, or falls in the
    // surrogate range D800–DFFF. An empty text is rejected too. A rejected text is then read as
    // plain bytes.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      valid = false;
      break;
    }
  }
  // The conversion goes through std::wstring, which fits because texts here are 32-bit wchar_t.
  if (valid) return WideToUtf8(std::wstring(wide.begin(), wide.end()));
  return message.GetCStringData();
}

}  // namespace

JPSessionHost MakePanelJPSessionHost(const TwoWayData* twoWay, std::function<std::string()> dmtXml,
                                     std::function<std::string()> windowTitle) {
  JPSessionHost host;
  if (twoWay != nullptr) {
    host.bidiDataCopy = [twoWay] { return twoWay->getBidiDataCopy(); };
    host.bidiDataPath = [twoWay] { return twoWay->BidiDataPath(); };
  }
  host.dmtXml = std::move(dmtXml);
  host.windowTitle = std::move(windowTitle);
  // Returns none both when there is no destination PPD and when the message is empty, so callers
  // never see an empty string.
  host.localPresetsMessage = []() -> std::optional<std::string> {
    std::string ppd = DestinationPPDPath();
    if (ppd.empty()) return std::nullopt;
    CPPDMsgHdlr handler(ppd.c_str(), "localPreset");
    std::string message = PresetsText(handler);
    if (message.empty()) return std::nullopt;
    return message;
  };
  // Gives false without sending when there is no current printer, and false when sending fails.
  // Otherwise the answer is isJobComple for the same title the command was sent under.
  host.sendCommandAndWait = [](const std::string& title, const std::string& text) {
    PMPrinterRef printer = CurrentPrinter();
    if (!printer) return false;
    if (PMPrinterSendCommand(printer.get(), text, title) != noErr) return false;
    return isJobComple(title);
  };
  return host;
}
