// The printer-address dialog's logic, driven as the window would drive it,
// with the network played by a fake browser.
#include "shell/BonjourModuleController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Alert.h"
#include "shell/PanelView.h"
#include "support/FakeServiceBrowser.h"

namespace {

// Drives BonjourModuleController as the address dialog's window would. A MemoryStore holds the
// stored printer record, a RecordingHost counts modal and timer calls, and FakeServiceBrowser over
// a shared FakeNetwork reports the services. The controller gets a factory that makes a new fake
// browser on every call, so reopening the dialog can be checked to browse afresh. Open stores the
// record, mirrors it into the panel view, loads it and opens the dialog, then announces every
// service, ends the batch and resolves those given an address, in that order. Alerts are recorded
// and answered with their first button, and the last two tests check ServiceTextForDisplay and
// ParseIPv4 from case tables.
struct MemoryStore : PrinterAddressStore {
  std::string address;
  bool twoWay = false;
  int writes = 0;
  // Reports the two-way flag only through a non-null out pointer and returns the address, so the
  // controller reads exactly what a test last put in the fields.
  std::string LoadAddress(bool* on) override {
    if (on) *on = twoWay;
    return address;
  }
  // Each store bumps writes, so a test proves a step stored nothing by comparing the count before
  // and after it.
  void StoreAddress(const std::string& a, bool on) override {
    address = a;
    twoWay = on;
    ++writes;
  }
};

// lastTimerMs keeps only the latest StartTimer delay, which the first test expects to be 5000 ms.
struct RecordingHost : AddressDialogHost {
  int runs = 0, ends = 0, timers = 0, timerCancels = 0, changes = 0;
  int lastTimerMs = 0;
  void RunModal() override { ++runs; }
  void EndModal() override { ++ends; }
  void StartTimer(int ms) override {
    ++timers;
    lastTimerMs = ms;
  }
  void CancelTimer() override { ++timerCancels; }
  void Changed() override { ++changes; }
};

class BonjourControllerTest : public ::testing::Test {
 protected:
  // The store is reached through a raw pointer taken before the unique_ptr is moved into the
  // controller's constructor.
  BonjourControllerTest() {
    auto owned = std::make_unique<MemoryStore>();
    store = owned.get();
    controller = std::make_unique<BonjourModuleController>(
        std::move(owned), &view, [this] { return std::make_unique<FakeServiceBrowser>(&net); });
    // The host is set after construction; every host callback in these tests lands in the counters
    // of host.
    controller->SetHost(&host);
  }

  // Opens the dialog with the stored record and the given services resolved.
  void Open(const std::string& address, bool twoWay,
            const std::vector<std::pair<std::string, std::string>>& services = {}) {
    store->address = address;
    store->twoWay = twoWay;
    // The panel text is set as well, so LoadFromPanelData sees the same address as the store.
    view.SetPrinterAddressText(address);
    controller->LoadFromPanelData();
    controller->configureButtonClicked();
    // Every service is announced before BatchDone, and only then are those with a non-empty ip
    // resolved; an empty ip leaves its row unresolved.
    for (const auto& [name, ip] : services) net.Announce(name);
    net.BatchDone();
    for (const auto& [name, ip] : services) {
      if (!ip.empty()) net.Resolve(name, name + ".local", ip);
    }
  }

  // Row names in display order, for comparing sort results.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& row : controller->Rows()) names.push_back(row.name);
    return names;
  }

  // net and view are declared before controller, so reverse-order destruction takes the controller
  // down first, while the network and view it was given still exist.
  FakeNetwork net;
  HeadlessPanelView view;
  RecordingHost host;
  MemoryStore* store = nullptr;
  std::unique_ptr<BonjourModuleController> controller;
  std::vector<AlertRequest> alerts;
  // Every alert is recorded and answered with index 0, its first button.
  ScopedAlertAnswerer answerer{[this](const AlertRequest& r) {
    alerts.push_back(r);
    return size_t{0};
  }};
};

TEST_F(BonjourControllerTest, OpeningStartsAFreshBrowserAndResolvesWithTheTimeOut) {
  Open("10.1.1.1", true, {{"Office", ""}, {"Lab", ""}});
  EXPECT_EQ(host.runs, 1);
  EXPECT_TRUE(controller->bonjourWindowSessionRunning());
  // BatchDone sends each announced service for resolution in announcement order, and a 5000 ms
  // timer bounds the wait.
  EXPECT_EQ(net.resolves, (std::vector<std::string>{"Office", "Lab"}));
  EXPECT_TRUE(controller->ProgressVisible());
  EXPECT_EQ(host.lastTimerMs, 5000);

  net.Resolve("Office", "office.local", "10.0.0.5");
  EXPECT_TRUE(controller->ProgressVisible()) << "Lab is still resolving";
  // Firing the timer ends the wait although Lab never resolved: progress hides and the outstanding
  // resolution is cancelled once.
  controller->timerFireMethod();
  EXPECT_FALSE(controller->ProgressVisible());
  EXPECT_EQ(controller->Rows()[0].address, "10.0.0.5");
  EXPECT_EQ(controller->Rows()[1].address, "") << "a service that never resolved stays empty";
  EXPECT_EQ(net.cancels, 1);

  // A later announcement is resolved at once; a second open starts over.
  net.Announce("Late");
  EXPECT_EQ(net.resolves.back(), "Late");
  // Cancel and reopen: the factory gives a second browser, the first is stopped, and rows and sort
  // column start empty.
  controller->clickedCancel();
  controller->configureButtonClicked();
  EXPECT_EQ(net.starts, 2);
  EXPECT_GE(net.stops, 1);
  EXPECT_TRUE(controller->Rows().empty());
  EXPECT_EQ(controller->SortColumn(), BonjourModuleController::Column::kNone);
}

TEST_F(BonjourControllerTest, ColumnHeadersSortByNameIgnoringCaseAndByAddressAsNumbers) {
  Open("", true,
       {{"beta", "10.0.0.10"}, {"Alpha", "10.0.0.9"}, {"alpha2", "9.255.255.255"}, {"Zulu", ""}});
  using Column = BonjourModuleController::Column;
  // Name order ignores case (Alpha, alpha2, beta, Zulu), and a second click on the same column
  // flips it to descending.
  controller->SortByColumn(Column::kName);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "alpha2", "beta", "Zulu"}));
  controller->SortByColumn(Column::kName);
  EXPECT_FALSE(controller->Ascending());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Zulu", "beta", "alpha2", "Alpha"}));

  // 10.0.0.9 before 10.0.0.10 (not as text); unresolved rows stay last.
  controller->UpOrDownArrowKeySelection(1);  // beta
  controller->SortByColumn(Column::kAddresses);
  EXPECT_TRUE(controller->Ascending());
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha2", "Alpha", "beta", "Zulu"}));
  EXPECT_EQ(controller->SelectedRow(), 2) << "the selection follows its row";
  // Descending reverses only the resolved rows; Zulu stays last.
  controller->SortByColumn(Column::kAddresses);
  EXPECT_EQ(Names(), (std::vector<std::string>{"beta", "Alpha", "alpha2", "Zulu"}));

  // A row resolved later takes its place in the current order.
  net.Announce("Mid");
  // Mid shares Alpha's address, and the expected order puts it right after Alpha, behind beta at
  // 10.0.0.10.
  net.Resolve("Mid", "mid.local", "10.0.0.9");
  EXPECT_EQ(Names()[1], "Alpha");
  EXPECT_EQ(Names()[2], "Mid");
}

TEST_F(BonjourControllerTest, ArrowKeySelectionPutsTheRowsAddressInTheField) {
  Open("typed.example", true, {{"A", "192.168.1.20"}, {"B", ""}});
  // Selecting a resolved row replaces the typed text in the field with its address.
  controller->UpOrDownArrowKeySelection(0);
  EXPECT_EQ(controller->AddressField(), "192.168.1.20");
  controller->UpOrDownArrowKeySelection(1);
  EXPECT_EQ(controller->SelectedRow(), 1);
  EXPECT_EQ(controller->AddressField(), "192.168.1.20") << "an unresolved row has nothing to put";
  // Index 7 is past the two rows, so the selection is cleared to -1.
  controller->UpOrDownArrowKeySelection(7);
  EXPECT_EQ(controller->SelectedRow(), -1);
}

TEST_F(BonjourControllerTest, OkValidatesTheFieldAndKeepsTheDialogOpenWhenRefused) {
  struct Case {
    const char* address;
    bool twoWay;
    bool accepted;
    const char* alertTitle;  // part of it
  };
  // print_server is refused with two-way on and accepted with it off, so the check applies only
  // while two-way is on; an empty field is refused under its own title.
  const Case cases[] = {
      {"print_server", true, false, "invalid"},          {"", true, false, "must be assigned"},
      {"10.0.0.300 ", true, false, "invalid"},           {"print_server", false, true, nullptr},
      {"printer-7.office.example", true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    alerts.clear();
    // Each case reopens over old.example, so a refusal can be shown to have stored nothing.
    Open("old.example", c.twoWay);
    controller->SetAddressFieldText(c.address);
    if (!c.twoWay) {
      // The field is read-only with two-way off: typed while on, then off.
      controller->setBIDIStatusON(true);
      controller->SetAddressFieldText(c.address);
      controller->setBIDIStatusON(false);
    }
    // An accepted OK must end the modal session exactly once more.
    int endsBefore = host.ends;
    EXPECT_EQ(controller->OKClicked(), c.accepted);
    EXPECT_EQ(controller->bonjourWindowSessionRunning(), !c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(alerts.empty());
      EXPECT_EQ(host.ends, endsBefore + 1);
      EXPECT_EQ(store->address, c.address);
      EXPECT_EQ(store->twoWay, c.twoWay);
      EXPECT_EQ(view.PrinterAddressText(), c.address);
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].title.find(c.alertTitle), std::string::npos) << alerts[0].title;
      EXPECT_EQ(alerts[0].buttons.size(), 1u);
      EXPECT_EQ(store->address, "old.example") << "nothing stored";
      // A refused OK leaves the session running, so it is cancelled before the next case reopens.
      controller->clickedCancel();
    }
  }
}

TEST_F(BonjourControllerTest, OkWithAResolvedAddressShowsItsHostShortened) {
  Open("", true);
  net.Announce("Printer");
  net.BatchDone();
  const std::string host = "tavro-controller-on-the-third-floor-east-wing.local";
  net.Resolve("Printer", host, "10.2.3.4");
  controller->UpOrDownArrowKeySelection(0);
  ASSERT_TRUE(controller->OKClicked());
  EXPECT_EQ(view.PrinterAddressText(), "10.2.3.4");
  EXPECT_EQ(controller->SelectedIPAddress(), "10.2.3.4");
  // The resolved host name becomes the panel's printer name, cut here to its first 38 characters.
  EXPECT_EQ(view.PrinterNameText(), "tavro-controller-on-the-third-floor-ea")
      << "38 characters when there is no blank to cut at";
  // After OK the fake network has no listener, so later events reach no controller.
  EXPECT_EQ(net.listener, nullptr) << "browsing stopped";
}

TEST_F(BonjourControllerTest, CancelRestoresTheCheckBoxTheFieldAndTheStoredRecord) {
  Open("10.0.0.7", true, {{"A", "10.0.0.8"}});
  controller->UpOrDownArrowKeySelection(0);
  controller->BIDICheckBoxClicked(false);
  EXPECT_FALSE(store->twoWay) << "turning the box off stores at once";
  EXPECT_EQ(store->address, "10.0.0.7");
  EXPECT_TRUE(controller->LabelsGrey());
  EXPECT_FALSE(controller->AddressFieldEditable());

  // Cancel undoes all of it, in the controls and in the store, and ends the session.
  controller->clickedCancel();
  EXPECT_TRUE(controller->isBIDIEnabled());
  EXPECT_FALSE(controller->LabelsGrey());
  EXPECT_EQ(controller->AddressField(), "10.0.0.7");
  EXPECT_TRUE(store->twoWay);
  EXPECT_EQ(store->address, "10.0.0.7");
  EXPECT_FALSE(controller->bonjourWindowSessionRunning());

  // Opened with two-way off and an empty record: turning it on with no
  // confirmed address stores nothing, and Cancel leaves the box off.
  Open("", false);
  int writes = store->writes;
  controller->BIDICheckBoxClicked(true);
  EXPECT_EQ(store->writes, writes);
  EXPECT_TRUE(controller->AddressFieldEditable());
  controller->clickedCancel();
  EXPECT_FALSE(controller->isBIDIEnabled());
}

TEST_F(BonjourControllerTest, WithoutADaemonTheListStaysEmptyWithOneLineAndNoAlert) {
  // The failure is set on the network before Open, so starting the browser fails.
  net.failure = "No network browsing: the Avahi daemon is not running.";
  Open("", true);
  // The failure text becomes the status line verbatim, with no alert and no progress indicator.
  EXPECT_EQ(controller->StatusLine(), net.failure);
  EXPECT_TRUE(controller->Rows().empty());
  EXPECT_FALSE(controller->ProgressVisible());
  EXPECT_TRUE(alerts.empty());
  controller->SetAddressFieldText("10.0.0.1");
  EXPECT_TRUE(controller->OKClicked()) << "a typed address still works";

  // With no view and no browser factory, opening still works and fills the status line.
  BonjourModuleController noBrowsing(std::make_unique<MemoryStore>(), nullptr, nullptr);
  noBrowsing.configureButtonClicked();
  EXPECT_FALSE(noBrowsing.StatusLine().empty());
}

TEST_F(BonjourControllerTest, ServicesAreOneRowPerNameAndBounded) {
  Open("", true);
  // One name under two service types is one row; it goes only when its last type is removed, and
  // its selection is then cleared.
  net.Announce("Dual", "_ipp._tcp");
  net.Announce("Dual", "_printer._tcp");
  ASSERT_EQ(controller->Rows().size(), 1u);
  net.Remove("Dual", "_ipp._tcp");
  EXPECT_EQ(controller->Rows().size(), 1u);
  controller->UpOrDownArrowKeySelection(0);
  net.Remove("Dual", "_printer._tcp");
  EXPECT_TRUE(controller->Rows().empty());
  EXPECT_EQ(controller->SelectedRow(), -1);

  // Fifty more than kMaxServices are announced, and the rows stop at kMaxServices.
  for (size_t i = 0; i < BonjourModuleController::kMaxServices + 50; ++i) {
    net.Announce("flood " + std::to_string(i));
  }
  EXPECT_EQ(controller->Rows().size(), BonjourModuleController::kMaxServices);
}

TEST_F(BonjourControllerTest, ClosingThePanelCancelsTheDialogAndIgnoresLateEvents) {
  Open("10.0.0.1", true, {{"A", ""}});
  // The listener is kept before shouldHide, so the test can deliver events the network had queued
  // after the controller stopped.
  ServiceBrowserListener* listener = net.listener;
  controller->shouldHide();
  EXPECT_FALSE(controller->bonjourWindowSessionRunning());
  EXPECT_EQ(host.ends, 1);
  EXPECT_FALSE(controller->ProgressVisible());
  // An event the network had already queued arrives after the stop.
  listener->ServiceResolved(FakeNetwork::Service("A"), "a.local", "10.0.0.2");
  listener->ServiceFound(FakeNetwork::Service("B"));
  // Neither the late resolve nor the late service changes the rows.
  EXPECT_EQ(controller->Rows()[0].address, "");
  EXPECT_EQ(controller->Rows().size(), 1u);
  controller->shouldHide();  // twice is harmless
  EXPECT_EQ(host.ends, 1);
}

TEST_F(BonjourControllerTest, AddressControllerAnswersForThePanel) {
  Open("10.0.0.1", true);
  controller->EnableConfigureButton(false);
  controller->EnableTwoWayCheckBox(false);
  EXPECT_FALSE(controller->ConfigureButtonEnabled());
  EXPECT_FALSE(controller->CheckBoxEnabled());
  EXPECT_EQ(controller->AddressText(), "10.0.0.1");
  // Through the AddressController base, SetTwoWayOff clears what isBIDIEnabled reports.
  AddressController& asPanelSees = *controller;
  asPanelSees.SetTwoWayOff();
  EXPECT_FALSE(asPanelSees.isBIDIEnabled());
}

TEST(ServiceTextTest, HostileNamesBecomeOneBoundedLineOfValidText) {
  // bad is what each refused byte or character becomes in the cases below.
  const std::string bad = "\xEF\xBF\xBD";
  struct Case {
    std::string raw;
    std::string shown;
  };
  // Invalid byte sequences are replaced byte for byte: two for the overlong pair, three for the
  // surrogate. A whole refused character, such as a control character, NUL or the direction
  // override, is replaced once. Valid multi-byte text and markup pass unchanged.
  const Case cases[] = {
      {"Office Printer", "Office Printer"},
      {"Caf\xC3\xA9 \xE5\x8D\xB0", "Caf\xC3\xA9 \xE5\x8D\xB0"},
      {"line\nbreak\ttab\r", "line" + bad + "break" + bad + "tab" + bad},
      {"\xC3", bad},                      // cut sequence
      {"\xC0\xAF", bad + bad},            // overlong "/"
      {"\xED\xA0\x80", bad + bad + bad},  // surrogate
      {"a\xE2\x80\xAE"
       "evil",
       "a" + bad + "evil"},                      // right-to-left override
      {"<b>bold</b>&amp;", "<b>bold</b>&amp;"},  // markup is only text
      {std::string("nul\0in", 6), "nul" + bad + "in"},
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceTextForDisplay(c.raw), c.shown) << c.raw;

  // Past the limit of 20 characters the text is cut and a three-byte mark appended; text of
  // exactly 20 is left whole.
  std::string shown = ServiceTextForDisplay(std::string(10000, 'x'), 20);
  EXPECT_EQ(shown, std::string(20, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(ServiceTextForDisplay(std::string(20, 'x'), 20), std::string(20, 'x'));
}

TEST(ServiceTextTest, OnlyDottedIPv4AddressesParse) {
  const std::pair<const char*, long long> cases[] = {
      {"0.0.0.0", 0},    {"10.0.0.9", 0x0A000009}, {"255.255.255.255", 0xFFFFFFFF},
      {"256.0.0.1", -1}, {"10.0.0", -1},           {"10.0.0.1.", -1},
      {"010.0.0.1", -1}, {"1.2.3.4 ", -1},         {"", -1},
      {"fe80::1", -1},   {"1..2.3", -1},           {"1.2.3.4444", -1},
  };
  for (const auto& [text, value] : cases) {
    std::optional<uint32_t> parsed = ParseIPv4(text);
    // -1 marks a refused text; a long long holds it beside the full uint32_t range, 0xFFFFFFFF
    // included.
    EXPECT_EQ(parsed ? static_cast<long long>(*parsed) : -1, value) << text;
  }
}

}  // namespace
