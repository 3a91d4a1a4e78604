// The printer-address dialog without a toolkit: the services found on the
// network with their resolved addresses, the address the user confirms, the
// two-way check box, and what OK and Cancel store. A toolkit's dialog binds
// its widgets to it through AddressDialogHost; without a host every
// operation still runs (tests, a panel without a screen).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CFBundle.h"
#include "panel/AddressController.h"
#include "shell/ServiceBrowser.h"

class PanelView;
class PDEData;

// Where the printer's address and two-way flag are kept between dialogs.
class PrinterAddressStore {
 public:
  virtual ~PrinterAddressStore() = default;
  virtual std::string LoadAddress(bool* twoWayOn) = 0;
  virtual void StoreAddress(const std::string& address, bool twoWayOn) = 0;
};

// The panel data's per-printer record.
std::unique_ptr<PrinterAddressStore> MakePanelDataAddressStore(PDEData* data);

// What the toolkit does for the controller.
class AddressDialogHost {
 public:
  virtual ~AddressDialogHost() = default;
  // Shows the window modally; may return at once or when EndModal is called.
  virtual void RunModal() = 0;
  virtual void EndModal() = 0;
  // Calls timerFireMethod() once after `ms` milliseconds (replacing a
  // pending one); CancelTimer drops it.
  virtual void StartTimer(int ms) = 0;
  virtual void CancelTimer() = 0;
  // The controller's state changed; redraw from it.
  virtual void Changed() = 0;
};

using ServiceBrowserFactory = std::function<std::unique_ptr<ServiceBrowser>()>;

class BonjourModuleController : public AddressController, private ServiceBrowserListener {
 public:
  static constexpr int kResolveTimeoutMs = 5000;
  // More rows than this are not taken: a flood of announcements cannot grow
  // the list without end.
  static constexpr size_t kMaxServices = 512;

  enum class Column { kNone, kName, kAddresses };

  struct Row {
    DiscoveredService service;       // the first type it was found with
    std::vector<std::string> types;  // every type it is announced with
    std::string name;                // shown: ServiceTextForDisplay
    std::string address;             // dotted IPv4; empty until resolved
    std::string host;                // resolved host name (raw)
    bool resolving = false;
  };

  // `view` holds the confirmed address and the printer's name (may be null);
  // `browsers` makes a fresh browser each time the dialog opens (null: no
  // browsing); `bundle` gives the alert texts (null: the plug-in's bundle).
  BonjourModuleController(std::unique_ptr<PrinterAddressStore> store, PanelView* view,
                          ServiceBrowserFactory browsers, CFBundleRef bundle = nullptr);
  ~BonjourModuleController() override;
  BonjourModuleController(const BonjourModuleController&) = delete;
  BonjourModuleController& operator=(const BonjourModuleController&) = delete;

  void SetHost(AddressDialogHost* host) { host_ = host; }

  // The address field and the check box from the stored record.
  void LoadFromPanelData();
  void setIPAddress();

  // Opens the dialog: clears the list and selection, starts a new browser,
  // resets the sort, runs the window modally.
  void configureButtonClicked();
  // Resolves every service not yet resolved, with the progress indicator
  // and the time-out.
  void InitServiceResolve();
  // The time-out: the indicator goes, unresolved services stay without address.
  void timerFireMethod();
  // A click on a column header: sorts by it, a second click reverses.
  void SortByColumn(Column column);
  // The selected row (arrow keys or pointer); its address goes into the field.
  void UpOrDownArrowKeySelection(int row);
  void BIDICheckBoxClicked(bool on);
  // True when the address was accepted and the dialog closed.
  bool OKClicked();
  void clickedCancel();
  void setBIDIStatusON(bool on);
  void greyoutConfigureButton(bool grey);
  void greyoutBIDICheckbox(bool grey);
  bool bonjourWindowSessionRunning() const { return sessionRunning_; }
  // The panel goes away or hides: cancels the dialog and every resolve.
  void shouldHide();

  // The user typed in the address field.
  void SetAddressFieldText(const std::string& text);

  // What the window shows.
  const std::vector<Row>& Rows() const { return rows_; }
  int SelectedRow() const { return selectedRow_; }
  Column SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }
  const std::string& AddressField() const { return ipAddressField_; }
  bool AddressFieldEditable() const { return !fieldReadOnly_; }
  bool LabelsGrey() const { return labelsGrey_; }
  bool ProgressVisible() const { return progressVisible_; }
  bool ConfigureButtonEnabled() const { return configureEnabled_; }
  bool CheckBoxEnabled() const { return checkBoxEnabled_; }
  // One line about browsing (why the list is empty); empty when all is well.
  const std::string& StatusLine() const { return statusLine_; }
  const std::string& SelectedIPAddress() const { return selectedIPAddress_; }

  // AddressController
  bool isBIDIEnabled() const override { return checkBox_; }
  std::string AddressText() const override { return ipAddressField_; }
  void EnableConfigureButton(bool enabled) override { greyoutConfigureButton(!enabled); }
  void EnableTwoWayCheckBox(bool enabled) override { greyoutBIDICheckbox(!enabled); }
  void SetTwoWayOff() override { setBIDIStatusON(false); }

 private:
  // ServiceBrowserListener
  void ServiceFound(const DiscoveredService& service) override;
  void ServiceRemoved(const DiscoveredService& service) override;
  void BrowseBatchDone() override;
  void ServiceResolved(const DiscoveredService& service, const std::string& host,
                       const std::string& ipv4) override;
  void BrowserFailed(const std::string& reason) override;

  int FindRow(const DiscoveredService& service) const;
  void StopBrowsing();
  void EndSession();
  void Sort();
  void Notify();

  std::unique_ptr<PrinterAddressStore> store_;
  PanelView* view_;
  ServiceBrowserFactory browsers_;
  CFBundleRef bundle_;
  AddressDialogHost* host_ = nullptr;
  std::unique_ptr<ServiceBrowser> browser_;

  std::string ipAddressField_;
  std::string selectedIPAddress_;
  std::string statusLine_;
  std::vector<Row> rows_;
  int selectedRow_ = -1;
  Column sortColumn_ = Column::kNone;
  bool ascending_ = true;
  bool checkBox_ = false;
  bool labelsGrey_ = true;
  bool fieldReadOnly_ = true;
  bool configureEnabled_ = true;
  bool checkBoxEnabled_ = true;
  bool progressVisible_ = false;
  bool sessionRunning_ = false;
  bool batchDone_ = false;
  // What Cancel puts back.
  bool checkBoxAtOpen_ = false;
  std::string fieldAtOpen_;
  bool storedChanged_ = false;
  std::string storedAddressAtOpen_;
  bool storedTwoWayAtOpen_ = false;
};
