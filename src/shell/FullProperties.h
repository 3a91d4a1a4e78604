// What the panel controller does around the full job properties: gathering
// the two-way data first, the commands it sends to the queue's side (update
// requests, update file removal, the local presets), the local presets file
// in the user's temporary folder that the component reads, and clearing the
// server preset's job notes when the printer address changed. Toolkit-free:
// the controller hands it the panel's pieces through FullPropertiesLink.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "panel/UI_Panel.h"

class AddressController;
class PDEData;
class PMPrinter;
class PPDXControls;
class QZVPPD;
class TwoWayData;

// The room of the dynamic keys text, terminator included.
constexpr size_t kDynamicPPDKeysSize = 1024;
// The local presets file's path below the temporary folder must fit here;
// PC file names of up to 25 characters do.
constexpr size_t kLocalPresetsRelativeMax = 63;
// An update file larger than this is not read (a section of trays or
// toners is a few kilobytes).
constexpr size_t kUpdateFileMaxBytes = 1024 * 1024;
// A local presets file larger than this is not sent (the queue's side
// refuses such a message anyway).
constexpr size_t kLocalPresetsMaxBytes = 1024 * 1024;

// Kept across openings of the full properties, process-wide.
struct FullPropertiesState {
  // Made each time the full properties open with two-way data on.
  std::string requestId;
  // The address field's text at the last opening with two-way data on.
  std::string previousAddress;
  bool havePreviousAddress = false;
  // Stop the polling of the tray and toner update files; mark updates the
  // tray and toner update buttons asked for. All cleared on each opening.
  bool stopTrayPolling = false;
  bool stopTonerPolling = false;
  bool trayUpdateRequested = false;
  bool tonerUpdateRequested = false;
  // ":DK:" and the keyword (no "*") of every dynamic control, in order.
  std::string dynamicPPDKeys;
};
FullPropertiesState& GetFullPropertiesState();

// ":DK:KEY" for every dynamic control; an entry that would not fit in
// kDynamicPPDKeysSize - 1 characters is left out whole, never cut.
std::string MakeDynamicPPDKeys(PPDXControls* controls);

// "<tmp>/QZV/JPData/Driver_<pc>/Presets" and the file in it; empty when the
// PC file name is empty, too long, or could leave the folder.
std::string LocalPresetsFolder(std::string_view pcFileName);
std::string LocalPresetsFile(std::string_view pcFileName);

// The panel's pieces the exchange works on (none owned; any may be null,
// which skips what needs it).
struct FullPropertiesLink {
  PMPrinter* printer = nullptr;
  PDEData* data = nullptr;
  UI_Panel* panel = nullptr;
  QZVPPD* ppd = nullptr;
  TwoWayData* twoWay = nullptr;
  // The panel's own address dialog (its BIDI check box).
  AddressController* address = nullptr;
  // The panel's address field.
  std::function<std::string()> addressText;
  // The queue's PPD whose messages the queue's side writes.
  std::function<std::string()> destinationPPD;
  // The page size and input slot brought up to date before the dialog.
  std::function<void()> updatePageSizeAndInputSlot;
  // Opens the dialog (the view model's session by default).
  std::function<void(JP_ACTIONS)> openJobProperties;
};

class FullPropertiesExchange {
 public:
  explicit FullPropertiesExchange(FullPropertiesLink link);

  // The full-properties button's action; the mode the dialog was opened
  // with (kJPActionOpenNoTwoWayData when no two-way data could be read).
  JP_ACTIONS launchFullProperties();

  void getDynamicPPDKeys();
  // Copies the queue's "LocalJPPresets" message into the local presets
  // file; false when nothing could be written.
  bool readLocalPresetsDataFromDynamicPPD();
  // Sends the local presets file's text (none when the file is missing,
  // too large or no UTF-8) as the local presets command; false when the
  // queue's side refused it.
  bool writeLocalJPPresetsToDynamicPPD();
  // Asks the queue's side to refresh the two-way data named by `info`;
  // false when the command was refused.
  bool sendUpdateCommandToCVKWithCommand(std::string_view info);
  bool deleteFileCommandToCVK(std::string_view text);
  // Empties the server preset's job notes where the document has them.
  void resetJPServerpresetKeys();

  // The update command's text for `info`.
  std::string UpdateCommandText(std::string_view info) const;

  // Fresh tray or toner figures for the component's status page (`section`
  // kSDMStatusTrays or kSDMStatusToners). Asking has the section's old update
  // file and the queue's connection error file removed, then sends the update
  // request naming the section ("::DELIMIT::TrayInfo"); false when refused.
  bool RequestStatusUpdate(int section);
  // kSDMUpdateWaiting until the section's update file is there; then its
  // lines replace the section in the two-way data copy (kSDMUpdateArrived).
  // kSDMUpdateFailed when none was asked for, the wait was stopped, the queue
  // reports no connection, or the file holds no such section.
  int PollStatusUpdate(int section);
  void StopStatusUpdate(int section);

 private:
  bool TwoWayChecked() const;
  std::string AddressText() const;

  FullPropertiesLink link_;
};
