// The exchange around the full properties, on a local queue of the sample
// PPD with the built component answering from a script: which mode the
// dialog opens in, the dynamic keys, the local presets file and its trip
// through the queue, the update and delete commands, and the server
// preset's notes across openings with the same or another address.
#include "shell/FullProperties.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/QZVPPD.h"
#include "panel/AddressController.h"
#include "panel/PDEData.h"
#include "platform/Alert.h"
#include "platform/LocalQueues.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "serverlink/CFileHdlr.h"
#include "serverlink/CPPDMsgHdlr.h"
#include "serverlink/DestinationPPD.h"
#include "serverlink/JPCallbacks.h"
#include "serverlink/JPLibrary.h"
#include "serverlink/JPSession.h"
#include "serverlink/JPSessionHost.h"
#include "serverlink/LocalQueueLink.h"
#include "serverlink/SharedMemoryList.h"
#include "serverlink/WaitClock.h"
#include "shell/HeadlessHost.h"
#include "shell/TavroFeaturesPDE.h"
#include "support/PanelTestKit.h"
#include "support/TempDir.h"
#include "support/TextFiles.h"

namespace fs = std::filesystem;

namespace {

using testsupport::InstantClock;
using testsupport::Panel;
using testsupport::PanelDeleter;
using testsupport::ReadAll;
using testsupport::Replace;

// Runs the full-properties exchange on a real local queue made from the sample PPD, with the
// component's answers scripted through an environment variable. Each test checks what a launch
// does to the shared FullPropertiesState, the queue's messages and jobs, and the local presets
// file. SetUp redirects the root, TMPDIR and printing backend into a scratch folder and resets
// shared state; TearDown restores them in reverse. Open writes the PPD text, creates a queue
// printing to a file and builds the panel with an AddressView wired to the FakeAddress member.
// Script's first line makes each session write record.txt, which tells a test whether a session
// ran.
const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

// Two-way starts on; the enabling calls are ignored, and SetTwoWayOff only clears bidi.
class FakeAddress : public AddressController {
 public:
  bool isBIDIEnabled() const override { return bidi; }
  std::string AddressText() const override { return text; }
  void EnableConfigureButton(bool) override {}
  void EnableTwoWayCheckBox(bool) override {}
  void SetTwoWayOff() override { bidi = false; }
  bool bidi = true;
  std::string text;
};

// A view whose address dialog is the fake above, counting raises.
class AddressView : public HeadlessPanelView {
 public:
  // The view keeps the fake by pointer; the fixture's address_ is declared before panel_, so it
  // outlives every panel built in Open.
  explicit AddressView(FakeAddress* address) : address_(address) {}
  // Panel address text reads and writes the fake's text, so the panel and the dialog share one
  // string.
  std::string PrinterAddressText() const override { return address_->text; }
  void SetPrinterAddressText(const std::string& text) override { address_->text = text; }
  AddressController* Address() override { return address_; }
  // raised_ must be set before any raise; Open sets it right after making the view.
  void BringToFront() override { ++*raised_; }
  int* raised_ = nullptr;

 private:
  FakeAddress* address_;
};

class FullPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    CFileHdlr::SetEchoToStderr(false);
    root_.emplace(dir_.Path() + "/root");
    fs::create_directories(dir_.Path() + "/root/Library/Caches/QZV");
    // The PPD's dialog extension lies here; the two-way data file beside it.
    fs::create_directories(dir_.Path() + "/pde");
    fs::create_directories(dir_.Path() + "/tmp");
    // TMPDIR is saved, then pointed at the scratch tmp folder, so the temporary folder holding
    // local presets lies inside the scratch folder.
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    ::setenv("TMPDIR", (dir_.Path() + "/tmp").c_str(), 1);
    backend_.emplace(PMBackend::Local);
    // The instant clock makes the code's waits return at once.
    clock_.emplace(instant_);
    InstallLocalQueueCommands();
    LocalQueueResetJobs();
    SetJPLibraryDirectory(TAVRO_JP_LIBRARY_DIR);
    SetJPReadyTimeout(std::chrono::seconds(10));
    // The shared list and full-properties state are reset, since they outlive any one test.
    GetSharedListState() = SharedListState();
    GetFullPropertiesState() = FullPropertiesState();
    // By default the scripted component answers result 1 and sets nothing.
    Script("result 1\n");
  }
  void TearDown() override {
    // The panel goes first, then the loaded module, shared list and session host, then the script
    // variable, host, queue jobs, backend and clock; TMPDIR gets its saved value back or is unset.
    panel_.reset();
    UnloadJPModule();
    SetSharedMemoryList(nullptr);
    SetJPSessionHost(JPSessionHost());
    SetJPLibraryDirectory("");
    ::unsetenv("TAVRO_JP_SCRIPT");
    host_.reset();
    LocalQueueResetJobs();
    backend_.reset();
    clock_.reset();
    if (savedTmp_) {
      ::setenv("TMPDIR", savedTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    root_.reset();
    CFileHdlr::SetEchoToStderr(true);
  }

  // A panel on a new queue of that PPD text, with the address dialog.
  void Open() { Open(SamplePPD(), "C750"); }
  void Open(const std::string& ppdText, const std::string& name) {
    // The old panel goes before a new queue and host replace the ones it was built on.
    panel_.reset();
    const std::string ppd = dir_.Path() + "/" + name + ".source.ppd";
    std::ofstream(ppd) << ppdText;
    LocalQueueSetup setup;
    setup.deviceURI = "file://" + dir_.Path() + "/" + name + ".out";
    // An ASSERT in a void helper only returns from Open, and the test then runs on with no panel.
    ASSERT_EQ(noErr, LocalQueueCreate(name, ppd, setup));
    PMPrinterRef printer;
    ASSERT_EQ(noErr, PMPrinterCreateFromPrinterID(name, &printer));
    host_ = std::make_unique<HeadlessHost>(printer);
    auto view = std::make_unique<AddressView>(&address_);
    view->raised_ = &raised_;
    panel_.reset(TavroFeaturesPDE::initWithCallback(host_.get(), std::move(view)));
    ASSERT_TRUE(panel_);
  }

  // The sample, its dialog extension in the test's folder.
  std::string SamplePPD() const {
    // The PPD's dialog extension path is pointed into the test's pde folder, where WriteTwoWayData
    // puts the queue's data file.
    return Replace(ReadAll(kSamplePPD), "/usr/lib/tavro/TavroFeatures.plugin",
                   dir_.Path() + "/pde/TavroFeatures.plugin");
  }

  void Script(const std::string& lines) {
    const std::string path = dir_.Path() + "/script.txt";
    std::ofstream(path) << "record " << dir_.Path() << "/record.txt\n" << lines;
    ::setenv("TAVRO_JP_SCRIPT", path.c_str(), 1);
  }

  // The queue's two-way data file, where the queue's side leaves it.
  void WriteTwoWayData() {
    std::ofstream(dir_.Path() + "/pde/" + CurrentQueueName() + ".bididata")
        << "[TrayInfo]\nTray1=A4\n";
  }

  std::string Note(const char* keyword) {
    PPDXJobNote* note = panel_->getPPDPtr()->GetControls()->FindJobNote(keyword, true);
    return note ? note->CopyCurrentControlValueString().UTF8() : "<none>";
  }

  static std::vector<PMJobInfo> Jobs(const std::string& title) {
    std::vector<PMJobInfo> jobs, matching;
    PMCopyAllJobs(&jobs);
    for (const PMJobInfo& job : jobs)
      if (job.title == title) matching.push_back(job);
    return matching;
  }

  std::string QueueMessage(const char* name) {
    // Reads the named message back from the destination PPD.
    return CPPDMsgHdlr(DestinationPPDPath().c_str(), name).GetCStringData();
  }

  TempDir dir_{"tavro-fullprops"};
  std::optional<ScopedTavroRoot> root_;
  std::optional<ScopedPrintingBackend> backend_;
  InstantClock instant_;
  std::optional<ScopedWaitClock> clock_;
  std::optional<std::string> savedTmp_;
  std::unique_ptr<HeadlessHost> host_;
  FakeAddress address_;
  int raised_ = 0;
  Panel panel_;
  std::vector<std::string> alerts_;
  // Alert titles are kept, and every alert is answered with its first button.
  ScopedAlertAnswerer answerer_{[this](const AlertRequest& request) {
    alerts_.push_back(request.title);
    return size_t{0};
  }};
};

}  // namespace

TEST(FullPropertiesFiles, LocalPresetsFolderTakesPCFileNamesUpTo25Characters) {
  const std::string tmp = NSTemporaryDirectory();
  struct Case {
    std::string pc;
    bool ok;
  } cases[] = {
      {"TAVC750.PPD", true},
      {std::string(25, 'N'), true},
      {std::string(26, 'N'), false},
      {"", false},
      {"..", false},
      {"a/b", false},
      {std::string("a\0b", 3), false},
  };
  // A PC file name of 1 to 25 characters with no "..", "/" or NUL maps to a fixed path under the
  // temporary folder; any other name gives an empty path.
  for (const Case& c : cases) {
    const std::string file = LocalPresetsFile(c.pc);
    EXPECT_EQ(c.ok, !file.empty()) << c.pc;
    if (!c.ok) continue;
    EXPECT_EQ(tmp + "QZV/JPData/Driver_" + c.pc + "/Presets/presets.xml", file);
    // The part after the temporary folder stays within kLocalPresetsRelativeMax, checked here up
    // to the 25-character maximum.
    EXPECT_LE(file.size() - tmp.size(), kLocalPresetsRelativeMax);
  }
}

TEST_F(FullPropertiesTest, DynamicKeysNameEveryDynamicControlInOrder) {
  const std::string sample = SamplePPD();
  struct Case {
    std::string ppd;
    std::string keys;
  } cases[] = {
      {Replace(sample, "\"Quick|Dynamic\"", "\"Quick\""), ""},
      {sample, ":DK:QZCollate"},
      {Replace(sample, "*%QZVFlags *Notes2: \"\"", "*%QZVFlags *Notes2: \"Dynamic\""),
       ":DK:QZCollate:DK:Notes2"},
  };
  // Each case opens a new queue, Q0, Q1, Q2, so the PPDs do not clash.
  int n = 0;
  for (const Case& c : cases) {
    Open(c.ppd, "Q" + std::to_string(n++));
    // Keys are ":DK:" plus each keyword flagged Dynamic, in PPD order: dropping the flag from
    // QZCollate leaves none, and flagging Notes2 adds it after QZCollate.
    panel_->FullProperties().getDynamicPPDKeys();
    EXPECT_EQ(c.keys, GetFullPropertiesState().dynamicPPDKeys);
  }
}

TEST_F(FullPropertiesTest, WithoutTwoWayDataTheDialogOpensInMode4) {
  Open();
  address_.text = "10.0.0.5";
  // No two-way data file was written, so the no-data mode is chosen.
  EXPECT_EQ(kJPActionOpenNoTwoWayData, panel_->launchFullProperties());
  // Two-way on but nothing read: the address is reported, no session runs.
  EXPECT_EQ(1u, alerts_.size());
  EXPECT_FALSE(fs::exists(dir_.Path() + "/record.txt"));
  EXPECT_TRUE(GetFullPropertiesState().requestId.empty());
}

TEST_F(FullPropertiesTest, WithTwoWayDataTheDialogOpensInMode1AndTheAddressIsStored) {
  Open();
  WriteTwoWayData();
  address_.text = "10.0.0.5";
  // Both flags are set beforehand to show that a launch clears them.
  GetFullPropertiesState().trayUpdateRequested = true;
  GetFullPropertiesState().stopTonerPolling = true;
  EXPECT_EQ(kJPActionOpen, panel_->launchFullProperties());
  EXPECT_TRUE(alerts_.empty());
  EXPECT_TRUE(fs::exists(dir_.Path() + "/record.txt"));  // a session ran
  const FullPropertiesState& state = GetFullPropertiesState();
  // Each launch makes a 36-character request id.
  EXPECT_EQ(36u, state.requestId.size());
  EXPECT_FALSE(state.trayUpdateRequested || state.stopTonerPolling);
  EXPECT_EQ(":DK:QZCollate", state.dynamicPPDKeys);
  bool ipEnabled = false;
  // The dialog's address is stored in the panel data with its IP flag on.
  EXPECT_EQ("10.0.0.5", panel_->GetPDEDataPtr()->GetUnisorPrinterAddress(&ipEnabled).UTF8());
  EXPECT_TRUE(ipEnabled);
  // After the session: presets sent, the print dialog raised.
  EXPECT_EQ(1u, Jobs("Command_PRINTERLOCALPRESETS").size());
  EXPECT_EQ(1, raised_);

  // Each opening makes a new request.
  const std::string first = state.requestId;
  // state is a reference, so it now shows the second launch's id.
  panel_->launchFullProperties();
  EXPECT_NE(first, state.requestId);
}

TEST_F(FullPropertiesTest, AChangedAddressClearsTheServerPresetNotes) {
  Open();
  WriteTwoWayData();
  struct Case {
    const char* secondAddress;
    const char* name;
  } cases[] = {{"10.0.0.5", "Office"}, {"10.0.0.9", ""}};
  for (const Case& c : cases) {
    // State is reset per case so the previous case's request does not carry over.
    GetFullPropertiesState() = FullPropertiesState();
    address_.text = "10.0.0.5";
    // The first opening chooses a server preset.
    Script(
        "result 0\nset PresetName=Office\nset PresetType=Server\n"
        "set PresetTimestampModified=2026-01-02\n");
    ASSERT_EQ(kJPActionOpen, panel_->launchFullProperties());
    ASSERT_EQ("Office", Note("*PresetName"));
    // The second script sets nothing, so any notes left come from the first opening.
    Script("result 1\n");
    address_.text = c.secondAddress;
    panel_->launchFullProperties();
    EXPECT_EQ(c.name, Note("*PresetName")) << c.secondAddress;
    EXPECT_EQ(*c.name ? "Server" : "", Note("*PresetType")) << c.secondAddress;
    EXPECT_EQ(*c.name ? "2026-01-02" : "", Note("*PresetTimestampModified")) << c.secondAddress;
  }
}

TEST_F(FullPropertiesTest, LocalPresetsGoThroughTheQueueAndComeBackNextOpening) {
  Open();
  FullPropertiesExchange& exchange = panel_->FullProperties();
  const std::string file = LocalPresetsFile(panel_->getPPDPtr()->PCFileName());
  ASSERT_FALSE(file.empty());

  // No message yet: an empty file, and an empty text sent back.
  ASSERT_TRUE(exchange.readLocalPresetsDataFromDynamicPPD());
  EXPECT_EQ("", ReadAll(file));
  // A non-ASCII name checks that the text crosses unchanged.
  const std::string presets = "<presets><preset name=\"Caf\xC3\xA9\"/></presets>";
  std::ofstream(file, std::ios::trunc) << presets;
  ASSERT_TRUE(exchange.writeLocalJPPresetsToDynamicPPD());
  EXPECT_EQ(presets, QueueMessage("LocalJPPresets"));

  // The next opening puts the queue's copy in place of whatever is there.
  std::ofstream(file, std::ios::trunc) << "stale";
  WriteTwoWayData();
  address_.text = "10.0.0.5";
  panel_->launchFullProperties();
  EXPECT_EQ(presets, ReadAll(file));
  // The presets folder is made private to the user, mode 0700.
  struct stat st {};
  ASSERT_EQ(0, ::stat(fs::path(file).parent_path().c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
}

TEST_F(FullPropertiesTest, BadLocalPresetsFilesSendNoText) {
  Open();
  FullPropertiesExchange& exchange = panel_->FullProperties();
  ASSERT_TRUE(exchange.readLocalPresetsDataFromDynamicPPD());
  const std::string file = LocalPresetsFile(panel_->getPPDPtr()->PCFileName());
  const std::string other = dir_.Path() + "/elsewhere.xml";
  // other holds text that must never reach the queue through the link case.
  std::ofstream(other) << "<secret/>";
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"missing", [&] { fs::remove(file); }},
      {"not UTF-8", [&] { std::ofstream(file, std::ios::trunc) << "<p>\xC3(</p>"; }},
      {"too large",
       [&] {
         // One byte over kLocalPresetsMaxBytes.
         std::ofstream(file, std::ios::trunc) << std::string(kLocalPresetsMaxBytes + 1, 'x');
       }},
      {"a link",
       [&] {
         fs::remove(file);
         fs::create_symlink(other, file);
       }},
  };
  // Each case first sends a good file, proving the message is set, then breaks the file and
  // expects the next send to empty the message rather than keep the old text.
  for (const Case& c : cases) {
    CPPDMsgHdlr(DestinationPPDPath().c_str(), "LocalJPPresets");
    std::ofstream(file, std::ios::trunc) << "<presets/>";
    ASSERT_TRUE(exchange.writeLocalJPPresetsToDynamicPPD());
    ASSERT_EQ("<presets/>", QueueMessage("LocalJPPresets"));
    fs::remove(file);
    c.make();
    exchange.writeLocalJPPresetsToDynamicPPD();
    EXPECT_EQ("", QueueMessage("LocalJPPresets")) << c.what;
  }
}

TEST_F(FullPropertiesTest, APlantedLinkInTheTemporaryFolderIsNotFollowed) {
  Open();
  const std::string target = dir_.Path() + "/victim";
  fs::create_directories(target);
  // QZV in the temporary folder is a link to another folder; the read refuses, and nothing is
  // created in the target.
  fs::create_directory_symlink(target, dir_.Path() + "/tmp/QZV");
  EXPECT_FALSE(panel_->FullProperties().readLocalPresetsDataFromDynamicPPD());
  EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(FullPropertiesTest, UpdateAndDeleteCommandsCarryTheirTexts) {
  Open();
  address_.text = "10.0.0.5";
  // A fixed request id lets the command text be checked exactly.
  GetFullPropertiesState().requestId = "REQ-1";
  FullPropertiesExchange& exchange = panel_->FullProperties();
  ASSERT_TRUE(exchange.sendUpdateCommandToCVKWithCommand("TrayInfo"));
  ASSERT_TRUE(exchange.deleteFileCommandToCVK("TrayInfo.upd"));
  const std::vector<PMJobInfo> updates = Jobs("Command_UpdateCommands");
  ASSERT_EQ(1u, updates.size());
  EXPECT_EQ(1u, Jobs("Command_DeleteUpdateFiles").size());
  // The update text joins the request id, the address and the PPD copy path with ::DELIMIT::, the
  // command name following the path directly.
  EXPECT_EQ("REQ-1::DELIMIT::10.0.0.5::DELIMIT::" +
                std::string(panel_->GetPDEDataPtr()->ppdCopyPath) + "TrayInfo",
            exchange.UpdateCommandText("TrayInfo"));
}

TEST_F(FullPropertiesTest, ARefusedUpdateCommandAnswersNo) {
  Open();
  FullPropertiesExchange& exchange = panel_->FullProperties();
  ASSERT_TRUE(exchange.sendUpdateCommandToCVKWithCommand("TrayInfo"));
  // A default FullPropertiesLink refuses at once.
  EXPECT_FALSE(FullPropertiesExchange(FullPropertiesLink{}).sendUpdateCommandToCVKWithCommand("x"));
  // After the queue is deleted, both commands report failure.
  ASSERT_EQ(noErr, LocalQueueDelete("C750"));
  EXPECT_FALSE(exchange.sendUpdateCommandToCVKWithCommand("TrayInfo"));
  EXPECT_FALSE(exchange.deleteFileCommandToCVK("TrayInfo.upd"));
}

namespace {

// A two-way data text holding `section` with the wide text `payload`.
std::string Section(const char* section, const std::wstring& payload) {
  // The wide payload is encoded as the section named by section, the form ReadBidiSection is
  // expected to read back.
  std::string out;
  EXPECT_TRUE(
      CFileHdlr::fileWriteData(section, payload.data(), payload.size() * sizeof(wchar_t), out));
  return out;
}

}  // namespace

TEST_F(FullPropertiesTest, StatusUpdatesReplaceTheirSectionOrSayWhyTheyCannot) {
  Open();
  const std::wstring oldTrays = L"1:Tray 1@A4@Plain@80@White@75@550@Ready@EMPTY";
  const std::wstring toners = L"1:Cyan@62@24000@OK@TC-750C";
  // The data file starts with trays and toners, so a tray update can be shown to leave the toners
  // alone.
  std::ofstream(dir_.Path() + "/pde/" + CurrentQueueName() + ".bididata")
      << Section("TrayInfo", oldTrays) << Section("TonerInfo", toners);
  address_.text = "10.0.0.5";
  ASSERT_EQ(kJPActionOpen, panel_->launchFullProperties());
  // What the component's status callbacks reach.
  const JPSessionHost& host = GetJPSessionHost();
  ASSERT_TRUE(host.requestStatusUpdate && host.pollStatusUpdate && host.stopStatusUpdate);
  FullPropertiesState& state = GetFullPropertiesState();
  const std::string cache = dir_.Path() + "/root/Library/Caches/QZV/";
  // The tray answer file is named per queue in the cache folder.
  const std::string trayFile = cache + "UpdatedTrayInfoFile" + CurrentQueueName() + ".txt";

  // An answer left from before is removed by the request, which names the
  // section; this queue has no controller link, so it reports no connection.
  std::ofstream(trayFile) << Section("TrayInfo", L"1:Stale@A5");
  ASSERT_TRUE(host.requestStatusUpdate(kSDMStatusTrays));
  EXPECT_FALSE(fs::exists(trayFile));
  EXPECT_TRUE(state.trayUpdateRequested);
  const std::vector<PMJobInfo> updates = Jobs("Command_UpdateCommands");
  ASSERT_EQ(1u, updates.size());
  EXPECT_EQ(1u, Jobs("Command_DeleteUpdateFiles").size());
  // With no link the poll fails and clears the request flag.
  EXPECT_EQ(kSDMUpdateFailed, host.pollStatusUpdate(kSDMStatusTrays));
  EXPECT_FALSE(state.trayUpdateRequested);

  // A controller that answers: its trays replace the old ones, the toners stay.
  ASSERT_TRUE(host.requestStatusUpdate(kSDMStatusTrays));
  const std::wstring newTrays = L"2:Tray 1@A4@Plain@80@White@20@550@Low:Tray 2@A3";
  // The answer's toner section is ignored, and only its tray section replaces the old one,
  // trailing blanks kept as given.
  std::ofstream(trayFile) << Section("TonerInfo", L"1:Ignored@1")
                          << Section("TrayInfo", newTrays + std::wstring(400, L' '));
  EXPECT_EQ(kSDMUpdateArrived, host.pollStatusUpdate(kSDMStatusTrays));
  EXPECT_EQ(newTrays + std::wstring(400, L' '), ReadBidiSection("TrayInfo").value_or(L""));
  EXPECT_EQ(toners, ReadBidiSection("TonerInfo").value_or(L""));
  // Nothing asked any more: no second arrival.
  EXPECT_EQ(kSDMUpdateFailed, host.pollStatusUpdate(kSDMStatusTrays));

  // Answers that make no sense leave the figures as they were.
  const std::string big(kUpdateFileMaxBytes + 1, 'x');
  // An empty file, a file with only a toner section, or one over kUpdateFileMaxBytes fails and
  // leaves the trays as they were.
  for (const std::string& bad : {std::string(), Section("TonerInfo", L"1:Cyan@1"), big}) {
    ASSERT_TRUE(host.requestStatusUpdate(kSDMStatusTrays));
    std::ofstream(trayFile, std::ios::binary) << bad;
    EXPECT_EQ(kSDMUpdateFailed, host.pollStatusUpdate(kSDMStatusTrays));
    EXPECT_EQ(newTrays + std::wstring(400, L' '), ReadBidiSection("TrayInfo").value_or(L""));
  }

  // The page stopped waiting: later polls fail at once, even when the answer
  // comes; the other section's request is its own.
  ASSERT_TRUE(host.requestStatusUpdate(kSDMStatusToners));
  ASSERT_TRUE(host.requestStatusUpdate(kSDMStatusTrays));
  // Stopping tray polling sets stopTrayPolling; even a later valid answer then fails, while the
  // toner request stays pending.
  host.stopStatusUpdate(kSDMStatusTrays);
  EXPECT_TRUE(state.stopTrayPolling);
  std::ofstream(trayFile) << Section("TrayInfo", L"1:Late@A4");
  EXPECT_EQ(kSDMUpdateFailed, host.pollStatusUpdate(kSDMStatusTrays));
  EXPECT_TRUE(state.tonerUpdateRequested);
  // 7 names no known status section: the request is refused, and the C entry point with a null
  // context fails too.
  EXPECT_FALSE(host.requestStatusUpdate(7));
  EXPECT_EQ(kSDMUpdateFailed, sdmFuncPtrPollStatusUpdate(nullptr, 7));
}
