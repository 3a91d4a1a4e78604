// The panel's lifecycle under a host's calls, on local queues of the sample
// PPD: which PPDs get a panel, what restoring takes from the print settings,
// the automation file, the two ways the ticket reaches the queue, closing
// without printing, the process-wide panel pointers in every order of
// release, and the choices a host without a screen makes.
#include "shell/TavroFeaturesPDE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/QZVPPD.h"
#include "foundation/CurrentPrintSession.h"
#include "foundation/PDEIdentity.h"
#include "panel/PDEData.h"
#include "panel/UI_Panel.h"
#include "platform/LocalQueues.h"
#include "platform/Log.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSession.h"
#include "platform/PMPrintSettings.h"
#include "platform/PMPrinter.h"
#include "platform/PrintingSystem.h"
#include "platform/SystemSettings.h"
#include "platform/Wait.h"
#include "serverlink/LocalQueueLink.h"
#include "serverlink/WaitClock.h"
#include "shell/AccountingPopup.h"
#include "shell/BonjourModuleController.h"
#include "shell/HeadlessHost.h"
#include "shell/PlistParser.h"
#include "shell/PopupJobNoteState.h"
#include "shell/QuickAccessChooser.h"
#include "shell/TavroFeaturesPDEPlugIn.h"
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

// Every queue is built from this PPD, as read or with text swapped by Replace.
const std::string kSamplePPD = std::string(TAVRO_SOURCE_DIR) + "/samples/TavroC750.ppd";

// Each test gets its own temporary tree, a local printing backend and an instant wait clock.
// Queues it makes live until TearDown.
class PanelLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    root_.emplace(dir_.Path() + "/root");
    fs::create_directories(dir_.Path() + "/root/Library/Caches/QZV");
    fs::create_directories(dir_.Path() + "/tmp");
    // TMPDIR is saved and pointed into the test's directory, so temporary files the code writes
    // stay there. TearDown puts the old value back, or unsets it if there was none.
    const char* tmp = std::getenv("TMPDIR");
    savedTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    ::setenv("TMPDIR", (dir_.Path() + "/tmp").c_str(), 1);
    backend_.emplace(PMBackend::Local);
    // Waits taken through this clock return at once. The Waits test resets it to get real waits.
    clock_.emplace(instant_);
    InstallLocalQueueCommands();
    LocalQueueResetJobs();
    SetLogPause(false);
  }
  void TearDown() override {
    // The accounting prompt is process-wide, so it is cleared before the hosts it may capture are
    // destroyed.
    SetAccountingPrompt(nullptr);
    // Hosts go before the backend they were made on is reset.
    hosts_.clear();
    LocalQueueResetJobs();
    backend_.reset();
    clock_.reset();
    if (savedTmp_) {
      ::setenv("TMPDIR", savedTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    root_.reset();
  }

  // A queue of the given PPD text; its host callback.
  HeadlessHost& Queue(const std::string& name, const std::string& ppdText = ReadAll(kSamplePPD),
                      const std::string& makeAndModel = "") {
    // The PPD text is written to its own file per queue name, and the queue's device is a file
    // beside it.
    const std::string ppd = dir_.Path() + "/" + name + ".source.ppd";
    std::ofstream(ppd) << ppdText;
    LocalQueueSetup setup;
    setup.deviceURI = "file://" + dir_.Path() + "/" + name + ".out";
    setup.makeAndModel = makeAndModel;
    EXPECT_EQ(noErr, LocalQueueCreate(name, ppd, setup));
    PMPrinterRef printer;
    EXPECT_EQ(noErr, PMPrinterCreateFromPrinterID(name, &printer));
    // The hosts sit behind unique_ptr in a vector, so the reference returned stays valid as more
    // queues are added.
    hosts_.push_back(std::make_unique<HeadlessHost>(printer));
    return *hosts_.back();
  }

  static Panel Make(HeadlessHost& host) { return Panel(TavroFeaturesPDE::initWithCallback(&host)); }

  // Keeps only the two command jobs that carry the ticket to the queue, ignoring any other jobs.
  static std::vector<PMJobInfo> CommandJobs() {
    std::vector<PMJobInfo> jobs, commands;
    PMCopyAllJobs(&jobs);
    for (const PMJobInfo& job : jobs) {
      if (job.title == "Command_PSTempFileName" || job.title == "Command_WritePSTemp") {
        commands.push_back(job);
      }
    }
    return commands;
  }

  static std::string Value(TavroFeaturesPDE& panel, const char* keyword) {
    CNTL_TYPE type;
    PPDXControl* control = panel.getPPDPtr()->GetControls()->Find(keyword, type, true);
    return control ? control->CopyCurrentControlValueString().UTF8() : "<none>";
  }

  std::string Root() const { return dir_.Path() + "/root"; }

  TempDir dir_{"tavro-shell"};
  std::optional<ScopedTavroRoot> root_;
  std::optional<ScopedPrintingBackend> backend_;
  InstantClock instant_;
  std::optional<ScopedWaitClock> clock_;
  std::optional<std::string> savedTmp_;
  std::vector<std::unique_ptr<HeadlessHost>> hosts_;
};

}  // namespace

TEST(PanelText, PrinterNameIsCutBeforeTheLastBlankOfItsFirst38Characters) {
  // The cut rule is checked at the 38-character edge, where this name fits exactly.
  const std::string exactly38 = "Tavro C750 PostScript Controller 10.41";
  ASSERT_EQ(38u, exactly38.size());
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {exactly38, exactly38},
      {exactly38 + "X", "Tavro C750 PostScript Controller"},
      {"Tavro C750 PostScript Controller 10.41 ", "Tavro C750 PostScript Controller"},
      {std::string(45, 'x'), std::string(38, 'x')},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, PrinterNameForDisplay(c.name)) << c.name;
}

TEST(PanelText, CustomPaperNamesBySystemVersion) {
  struct Case {
    const char* name;
    int minor;
    const char* reported;
  } cases[] = {{"tabloid", 9, "Tabloid"}, {"SRA3", 9, "SRA3"},       {"A4", 9, "Custom"},
               {"Tabloid", 15, "Custom"}, {"tabloid", 8, "tabloid"}, {"My Paper", 8, "My Paper"}};
  // At minor 9 some names are recognised and given a fixed spelling, while others become "Custom".
  // At minor 15 even Tabloid is "Custom", and at minor 8 names pass through unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(c.reported, CustomPaperNameForSystem(c.name, c.minor)) << c.name << " " << c.minor;
  }
}

TEST(PanelText, QueueNameIsTheLastComponentWithoutPpd) {
  struct Case {
    const char* path;
    bool ok;
    const char* name;
  } cases[] = {{"/etc/cups/ppd/C750.ppd", true, "C750"},
               {"C750.ppd", true, "C750"},
               {"/x/Office.ppd.bak", true, "Office.bak"},
               {"/x/y/", false, nullptr},
               {"/x/queue", false, nullptr},
               {"", false, nullptr}};
  for (const Case& c : cases) {
    // Each case first sets a known name, so a failing path can be seen leaving the previous name
    // in place.
    getQueuePPDName("/reset/Before.ppd");
    EXPECT_EQ(c.ok, getQueuePPDName(c.path)) << c.path;
    EXPECT_STREQ(c.ok ? c.name : "Before", CurrentQueueName()) << c.path;
  }
  const std::string longName(300, 'q');
  // A 300-character base name still succeeds but is stored cut to 255 characters.
  ASSERT_TRUE(getQueuePPDName(("/p/" + longName + ".ppd").c_str()));
  EXPECT_EQ(std::string(255, 'q'), CurrentQueueName());
}

TEST(Automation, PresetNamesCountUpWithoutLeadingZeroFrom10) {
  struct Case {
    std::optional<std::string> last;
    const char* next;
  } cases[] = {{std::nullopt, "Preset 01"}, {"", "Preset 01"},
               {"Preset 01", "Preset 02"},  {"Preset 09", "Preset 10"},
               {"Preset 10", "Preset 11"},  {"garbage", "Preset 01"},
               {"Preset -4", "Preset 01"},  {"Preset 99999999999", "Preset 1000000"}};
  for (const Case& c : cases) {
    std::optional<PlistValue> value;
    if (c.last) value = PlistValue::String(*c.last);
    EXPECT_EQ(c.next, PlistParser::NextPresetName(value ? &*value : nullptr))
        << c.last.value_or("<missing>");
  }
}

TEST_F(PanelLifecycleTest, OnlyListedPPDsWithAControllerVersionGetAPanel) {
  const std::string sample = ReadAll(kSamplePPD);
  struct Case {
    const char* name;
    std::string ppd;
    bool panel;
  } cases[] = {
      {"Served", sample, true},
      {"Unlisted", Replace(sample, "*PCFileName: \"TAVC750.PPD\"", "*PCFileName: \"OTHER.PPD\""),
       false},
      {"Unversioned", Replace(sample, "*%QZVersion: \"1.0\"", "*%Comment: \"1.0\""), false},
  };
  for (const Case& c : cases) {
    HeadlessHost& host = Queue(c.name, c.ppd);
    TavroFeaturesPDEPlugIn plugIn;
    std::optional<std::vector<TavroFeaturesPDE*>> panels =
        plugIn.PDEPanelsForType(TAVRO_PDE_PANEL_TYPE, &host);
    EXPECT_EQ(c.panel, panels.has_value()) << c.name;
    if (panels) {
      ASSERT_EQ(1u, panels->size());
      // A new panel becomes the process-wide current panel, and its release clears that again.
      EXPECT_EQ(panels->front(), CurrentPDEPanel());
      EXPECT_EQ(kPDEBundleIdentifier, panels->front()->PanelKind());
      for (TavroFeaturesPDE* p : *panels) p->Release();
    }
    EXPECT_EQ(nullptr, CurrentPDEPanel()) << c.name;
    // Nothing process-wide is left pointing at the host's session.
    EXPECT_EQ(nullptr, CurrentPrintSession()) << c.name;
    // Any other type: no panels, and the C entry says the same.
    std::optional<std::vector<TavroFeaturesPDE*>> other = plugIn.PDEPanelsForType("other", &host);
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->empty());
    TavroPDEPanel* made[2] = {};
    // The C entry returns 0 for another type, 1 for one panel made, and -1 when the PPD gets no
    // panel.
    EXPECT_EQ(0, TavroPDEPanelsForType("other", &host, made, 2));
    const int count = TavroPDEPanelsForType(TAVRO_PDE_PANEL_TYPE, &host, made, 2);
    EXPECT_EQ(c.panel ? 1 : -1, count) << c.name;
    for (int i = 0; i < count; ++i) made[i]->Release();
  }
}

TEST_F(PanelLifecycleTest, RestoreTakesTheSettingsOnlyForTheSamePCFileName) {
  struct Case {
    const char* pcFileName;
    bool withQZDuplex;
    const char* duplex;
  } cases[] = {{"tavc750.ppd", true, "DuplexTumble"},
               {"TAVC750.PPD", false, "DuplexTumble"},
               {"OTHER.PPD", true, "None"},
               {nullptr, true, "None"}};
  for (const Case& c : cases) {
    HeadlessHost& host = Queue("Restore");
    if (c.pcFileName) host.PrintSettings()->SetString("PCFILENAME", c.pcFileName);
    host.PrintSettings()->SetString("*Duplex", "DuplexTumble");
    if (c.withQZDuplex) host.PrintSettings()->SetString("*QZDuplex", "None");
    Panel panel = Make(host);
    ASSERT_TRUE(panel);
    EXPECT_EQ(c.duplex, Value(*panel, "*Duplex")) << (c.pcFileName ? c.pcFileName : "none");
    EXPECT_TRUE(panel->shouldRestoreSettings());
    // Restoring writes the PPD's own PCFileName into the settings, whatever was there before.
    EXPECT_EQ("TAVC750.PPD", host.PrintSettings()->GetString("PCFILENAME").value_or(""));
    // A change the settings do not hold goes back at the next restore.
    CNTL_TYPE type;
    auto* media = dynamic_cast<PPDXPopupControl*>(
        panel->getPPDPtr()->GetControls()->Find("*MediaType", type, true));
    ASSERT_NE(nullptr, media);
    media->SetKeywordSelect("Heavy", true);
    // With the key removed from the settings, the restore below returns the control to its default
    // rather than keeping "Heavy".
    host.PrintSettings()->RemoveValue("*MediaType");
    panel->RestoreValues();
    EXPECT_EQ(media->GetDefaultKeyword(), Value(*panel, "*MediaType"));
  }
}

TEST_F(PanelLifecycleTest, AutomationPresetIsAppliedOncePerPanel) {
  PlistValue settings = PlistValue::MakeDict();
  settings.Set("*Duplex", PlistValue::String("DuplexNoTumble"));
  settings.Set("*Notes2", PlistValue::String("from the preset"));
  PlistValue preset = PlistValue::MakeDict();
  preset.Set(kPresetSettingsKey, settings);
  PlistValue file = PlistValue::MakeDict();
  file.Set(kAutomationKeyName, PlistValue::String(kAutomationKeyValue));
  file.Set("Preset 01", preset);
  const std::string path = PlistParser::FilePath(kAutomationFile);
  // The automation file lives in the scoped root, so nothing outside the test tree is read.
  ASSERT_EQ(Root() + "/PresetsFile.xml", path);
  std::ofstream(path) << file.ToXml();

  HeadlessHost& host = Queue("Auto");
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->automationApplied());
  EXPECT_EQ("DuplexNoTumble", Value(*panel, "*Duplex"));
  EXPECT_EQ("from the preset", Value(*panel, "*Notes2"));
  PlistParser parser;
  ASSERT_TRUE(parser.isValidAutomationFile(kAutomationFile));
  // Applying the preset records its name as the last one used in the same file.
  EXPECT_EQ("Preset 01", parser.Dictionary().Find(kLastUsedPresetKey)->GetString());
  // Shown again: the file is not read again.
  panel->WillShow();
  panel->RestoreValues();
  ASSERT_TRUE(parser.isValidAutomationFile(kAutomationFile));
  EXPECT_EQ("Preset 01", parser.Dictionary().Find(kLastUsedPresetKey)->GetString());

  // A file without the automation key is not used.
  file.Set(kAutomationKeyName, PlistValue::String("something else"));
  // Removing the record means the second panel would write it again if it used the file.
  file.Remove(kLastUsedPresetKey);
  std::ofstream(path, std::ios::trunc) << file.ToXml();
  HeadlessHost& other = Queue("Other");
  Panel second = Make(other);
  ASSERT_TRUE(second);
  EXPECT_NE("DuplexNoTumble", Value(*second, "*Duplex"));
}

TEST_F(PanelLifecycleTest, PrintingHandsTheTicketOverByCommandsFrom107AndAsAFileBefore) {
  // Minor 15 and 7 take the command path and 6 the file path, so both sides of the 10.7 boundary
  // are run.
  for (int minor : {15, 7, 6}) {
    SCOPED_TRACE(minor);
    ScopedSystemMinorVersion version(minor);
    // Jobs are cleared per version, so the command count below belongs to this iteration only.
    LocalQueueResetJobs();
    HeadlessHost& host = Queue("Print");
    Panel panel = Make(host);
    ASSERT_TRUE(panel);
    panel->SaveValues();
    EXPECT_TRUE(CommandJobs().empty()) << "saving sends no ticket";
    ASSERT_TRUE(panel->ShouldPrint());
    EXPECT_TRUE(panel->isDocumentPrinting());
    const std::string name =
        host.PrintSettings()->GetString(CreatePostscriptDataFileKey().UTF8()).value_or("");
    ASSERT_FALSE(name.empty());
    const std::vector<PMJobInfo> commands = CommandJobs();
    if (minor >= 7) {
      ASSERT_EQ(2u, commands.size());
      EXPECT_EQ("Command_PSTempFileName", commands[0].title);
      EXPECT_EQ("Command_WritePSTemp", commands[1].title);
      for (const PMJobInfo& job : commands) EXPECT_EQ(kPMJobCompleted, job.state);
      // The queue's side wrote the file the settings name.
      EXPECT_EQ(0u, name.rfind("/Library/Caches/QZV/Tavro.temp", 0)) << name;
      // On the command path the file is read through SystemPath; before 10.7 the name is read as
      // given.
      EXPECT_NE(std::string::npos, ReadAll(SystemPath(name)).find("<plist")) << name;
    } else {
      EXPECT_TRUE(commands.empty());
      EXPECT_NE(std::string::npos, ReadAll(name).find("<plist")) << name;
    }
    const size_t before = CommandJobs().size();
    // Closing after a print must not send a second ticket.
    panel->PrintWindowWillClose();
    EXPECT_EQ(before, CommandJobs().size()) << "closing after printing sends nothing";
  }
}

// A host with a main loop keeps it turning through its Wait: every pause of
// the panel (here the settling pause after the ticket's command jobs) must
// reach the host while one of its panels lives, and none after.
TEST_F(PanelLifecycleTest, ThePanelsWaitsRunThroughItsHostWhileItLives) {
  struct WaitingHost : HeadlessHost {
    using HeadlessHost::HeadlessHost;
    bool Wait(int milliseconds) override {
      waits.push_back(milliseconds);
      return true;
    }
    std::vector<int> waits;
  };
  // Without the instant clock, a wait the host did not take would really sleep.
  clock_.reset();  // real waits: they must not sleep, the host answers them
  WaitingHost host(Queue("Waits").PrinterRef());
  Panel first = Make(host);
  ASSERT_TRUE(first);
  Panel second = Make(host);
  ASSERT_TRUE(second);
  first->SaveValues();
  second->SaveValues();
  ASSERT_TRUE(second->ShouldPrint());
  // 700 ms is the settling pause after the command jobs.
  EXPECT_NE(std::find(host.waits.begin(), host.waits.end(), 700), host.waits.end())
      << "the settling pause did not go through the host";
  first.reset();
  host.waits.clear();
  // With the first panel gone, the second still routes waits to the same host.
  WaitMs(3);
  EXPECT_EQ(std::vector<int>{3}, host.waits) << "the host's other panel still lives";
  second.reset();
  host.waits.clear();
  WaitMs(1);
  EXPECT_TRUE(host.waits.empty()) << "a released panel's host still gets waits";
}

TEST_F(PanelLifecycleTest, ClosingWithoutPrintingKeepsATicketAndSendsNothing) {
  HeadlessHost& host = Queue("Close");
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  const std::string key = CreatePostscriptDataFileKey().UTF8();
  // The ticket key is removed first, so the check below proves that closing wrote a new one.
  host.PrintSettings()->RemoveValue(key);
  panel->PrintWindowWillClose();
  EXPECT_FALSE(panel->isDocumentPrinting());
  EXPECT_FALSE(host.PrintSettings()->GetString(key).value_or("").empty());
  EXPECT_TRUE(CommandJobs().empty());
  // The print settings carry every control's value.
  EXPECT_TRUE(host.PrintSettings()->GetString("*Duplex").has_value());
}

TEST_F(PanelLifecycleTest, AnAccountingCancelStopsThePrintBeforeTheTicket) {
  HeadlessHost& host =
      Queue("Cancel", Replace(ReadAll(kSamplePPD), "*DefaultQZDisplayJobTracking: False",
                              "*DefaultQZDisplayJobTracking: True"));
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  int asked = 0;
  // The prompt cancels its window and counts how often it was shown.
  SetAccountingPrompt([&asked](AccountingWindow& window) {
    ++asked;
    window.Cancel();
  });
  std::vector<PMJobInfo> before, after;
  PMCopyAllJobs(&before);
  EXPECT_FALSE(panel->ShouldPrint());
  EXPECT_EQ(1, asked);
  EXPECT_FALSE(panel->isDocumentPrinting());
  // No ticket and no record of the notes reach the queue.
  PMCopyAllJobs(&after);
  // Equal job counts show that the cancel came before any job was queued.
  EXPECT_EQ(before.size(), after.size());
}

TEST_F(PanelLifecycleTest, AccountingNotesTypedInTheWindowReachTheTicketAndTheRecord) {
  HeadlessHost& host =
      Queue("Notes", Replace(ReadAll(kSamplePPD), "*DefaultQZDisplayJobTracking: False",
                             "*DefaultQZDisplayJobTracking: True"));
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  SetAccountingPrompt([](AccountingWindow& window) {
    std::vector<std::string> texts(window.Rows().size(), "1234");
    // Every row gets "1234", and a row of -1 means no field was refused.
    EXPECT_EQ(-1, window.Ok(texts).row);
  });
  EXPECT_TRUE(panel->ShouldPrint());
  std::vector<PMJobInfo> jobs;
  PMCopyAllJobs(&jobs);
  std::vector<std::string> titles;
  for (const PMJobInfo& job : jobs) titles.push_back(job.title);
  // The notes record's title starts with a lower-case c, unlike the ticket commands.
  EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "command_PopupJnData"));
  EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "Command_WritePSTemp"));
}

TEST_F(PanelLifecycleTest, AHostWithoutAWindowAnswersTheAccountingNotesThroughItsCallback) {
  HeadlessHost& host =
      Queue("Callback", Replace(ReadAll(kSamplePPD), "*DefaultQZDisplayJobTracking: False",
                                "*DefaultQZDisplayJobTracking: True"));
  std::vector<TavroPDEAccountingRequest> asked;
  // The callback answers Ok twice; whether a second call comes depends on the panel refusing the
  // first answer.
  host.accounting = [&asked](TavroPDEAccountingRequest& request) {
    asked.push_back(request);
    EXPECT_EQ(2u, request.fields.size());
    // First a project name the note refuses, then a good one.
    request.fields[0].value = asked.size() == 1 ? "bad!" : "Proj 7";
    request.fields[1].value = "12";
    return TavroPDEAccountingAnswer::kOk;
  };
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->ShouldPrint());
  ASSERT_EQ(2u, asked.size());
  EXPECT_EQ("QZProject", asked[0].fields[0].keyword);
  // The first request carries no refusal. The second names field 0, the refused "bad!", and gives
  // a reason.
  EXPECT_EQ(-1, asked[0].refusedField);
  EXPECT_EQ(0, asked[1].refusedField);
  EXPECT_FALSE(asked[1].refusal.empty());
  PPDXJobNote* note = GetFindJobNote(panel->getPPDPtr()->GetControls(), "*QZProject", true);
  ASSERT_NE(nullptr, note);
  EXPECT_STREQ("Proj 7", note->GetNotes());
}

TEST_F(PanelLifecycleTest, WithoutAWindowRequiredAccountingNotesRefuseThePrint) {
  HeadlessHost& host =
      Queue("NoWindow", Replace(ReadAll(kSamplePPD), "*DefaultQZDisplayJobTracking: False",
                                "*DefaultQZDisplayJobTracking: True"));
  // No accounting prompt or host callback is set, so required notes cannot be filled in.
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->ShouldPrint());
  EXPECT_FALSE(panel->isDocumentPrinting());
}

TEST_F(PanelLifecycleTest, TheQuickAccessChooserStartsFromThePanelAndStoresItsAnswer) {
  // The PPD's shortcut list also names a range control, which the pane cannot show.
  HeadlessHost& host =
      Queue("Chooser", Replace(ReadAll(kSamplePPD), "*%QZShortcut *Duplex",
                               "*%QZShortcut *QZCopiesPerSet\n*%QZShortcut *Duplex"));
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  PDEData& data = *panel->GetPDEDataPtr();
  CustomizeQuickAccessDialogController dialog(QuickAccessChoicesFromPanel(data));
  EXPECT_FALSE(dialog.orderOfKeys.empty());
  // The range control named as a shortcut is missing from the keyword table, so it cannot be
  // chosen or defaulted.
  EXPECT_EQ(0u, dialog.QZVKeywordsinPPD.count("*QZCopiesPerSet"));
  dialog.Defaults();
  const std::vector<std::string> defaults = dialog.Chosen().keys;
  EXPECT_EQ(0, std::count(defaults.begin(), defaults.end(), "*QZCopiesPerSet"));
  EXPECT_EQ(1, std::count(defaults.begin(), defaults.end(), "*Duplex"));

  // The first two defaults are removed, so the stored list must equal the defaults from index 2
  // on.
  dialog.SelectRows({0, 1});
  dialog.Remove();
  // Ok returns the chosen features, and applying them writes the shortcuts into the panel data.
  ASSERT_TRUE(ApplyQuickAccessChoice(data, panel->GetUI_PanelPtr(), dialog.Ok()));
  PPDTree stored;
  ASSERT_TRUE(data.GetPPDShortcuts(stored));
  std::vector<std::string> keys;
  for (int i = 0; i < stored.shortcutCount; ++i) keys.push_back(stored.shortcuts[i]->keyword);
  EXPECT_EQ(std::vector<std::string>(defaults.begin() + 2, defaults.end()), keys);
  // The pane's own list follows at once.
  CustomizeQuickAccessDialogController reopened(QuickAccessChoicesFromPanel(data));
  EXPECT_EQ(keys, reopened.Chosen().keys);
}

TEST_F(PanelLifecycleTest, ProcessWidePanelsStayConsistentInEveryOrderOfRelease) {
  // Every permutation of release order is run: 2 orders for two panels and 6 for three.
  for (int count : {2, 3}) {
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    do {
      std::string trace;
      for (int i : order) trace += std::to_string(i);
      SCOPED_TRACE("panels " + std::to_string(count) + ", released in order " + trace);
      std::vector<TavroFeaturesPDE*> panels;
      std::set<TavroFeaturesPDE*> live;
      for (int i = 0; i < count; ++i) {
        TavroFeaturesPDE* panel =
            TavroFeaturesPDE::initWithCallback(&Queue("Q" + trace + std::to_string(i)));
        ASSERT_NE(nullptr, panel);
        EXPECT_EQ(panel, CurrentPDEPanel());
        if (i > 0) {
          // Each new panel moves the previous current panel into the saved slot.
          EXPECT_EQ(panels.back(), SavedPDEPanel());
        }
        // Only the third panel onward sets the flag to ignore the next release.
        EXPECT_EQ(i >= 2, IgnoreNextPanelRelease());
        panels.push_back(panel);
        live.insert(panel);
      }
      for (int i : order) {
        TavroFeaturesPDE* panel = panels[static_cast<size_t>(i)];
        live.erase(panel);
        panel->Release();
        // After each release, both process-wide pointers must be null or name a panel that is
        // still live.
        for (TavroFeaturesPDE* p : {CurrentPDEPanel(), SavedPDEPanel()}) {
          EXPECT_TRUE(p == nullptr || live.count(p)) << "a pointer names a released panel";
        }
        if (!live.empty()) {
          // The other parts still reach a live panel's model.
          ASSERT_NE(nullptr, CurrentPDEPanel());
          // The free accessors reach the current panel's model, and they must keep working while
          // any panel is live.
          EXPECT_NE(nullptr, getPPDPtr());
          EXPECT_NE(nullptr, GetPDEDataPtr());
        }
      }
      EXPECT_EQ(nullptr, CurrentPDEPanel());
      EXPECT_EQ(nullptr, SavedPDEPanel());
      EXPECT_EQ(nullptr, CurrentPrintSession());
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(PanelLifecycleTest, ThePanelShowsTheMakeAndModelByTheCutRule) {
  HeadlessHost& host =
      Queue("Named", ReadAll(kSamplePPD), "Tavro C750 PostScript Controller 10.41 Office");
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  EXPECT_EQ("Tavro C750 PostScript Controller", panel->panelView()->PrinterNameText());
  EXPECT_FALSE(panel->PanelName().empty());
}

TEST_F(PanelLifecycleTest, HeadlessChoicesAreCheckedLikeTheUsersChoices) {
  HeadlessHost& host = Queue("Choose");
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  struct Case {
    const char* keyword;
    const char* value;
    TavroPDEChoiceResult result;
    const char* message;  // part of the message
  } cases[] = {
      {"Duplex", "DuplexNoTumble", TavroPDEChoiceResult::kApplied, ""},
      {"*MediaType", "Heavy", TavroPDEChoiceResult::kApplied, ""},
      {"Bogus", "1", TavroPDEChoiceResult::kUnknownKeyword, "no feature Bogus"},
      {"Duplex", "Sideways", TavroPDEChoiceResult::kUnknownValue, "its values: "},
      // Two-sided printing is set, so transparencies conflict with it.
      {"MediaType", "Transparency", TavroPDEChoiceResult::kConstrained, "conflicts"},
      {"QZCollate", "Maybe", TavroPDEChoiceResult::kUnknownValue, "True and False"},
      {"QZCopiesPerSet", "51", TavroPDEChoiceResult::kUnknownValue, "from 1 to 50"},
      {"QZCopiesPerSet", "12", TavroPDEChoiceResult::kApplied, ""},
      {"Notes1", "12345678901234567", TavroPDEChoiceResult::kUnknownValue, "at most 16"},
      // A line break would put text of the user's on a line of its own in the job.
      {"Notes2", "x\n%%EndComments\n(pwned) print flush", TavroPDEChoiceResult::kUnknownValue,
       "control character (line break, tab or other) (character 2)"},
      {"Notes2", "Deliver\r", TavroPDEChoiceResult::kUnknownValue, "control character"},
      {"Notes1", "1234) print (", TavroPDEChoiceResult::kUnknownValue,
       "a character the field does not accept (character 5)"},
      {"Notes2", "Deliver to room 4", TavroPDEChoiceResult::kApplied, ""},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(c.result, panel->ChooseFeature(c.keyword, c.value, &message))
        << c.keyword << "=" << c.value << ": " << message;
    EXPECT_NE(std::string::npos, message.find(c.message)) << message;
  }
  EXPECT_EQ("DuplexNoTumble", Value(*panel, "*Duplex"));
  EXPECT_EQ("Heavy", Value(*panel, "*MediaType"));
  EXPECT_EQ("12", Value(*panel, "*QZCopiesPerSet"));
  // The ticket a print would hand over carries the choices.
  const std::string ticket = panel->DescribeTicket();
  // The ticket description is searched for its Duplex entry; only the first 600 characters are
  // printed on failure.
  EXPECT_NE(std::string::npos, ticket.find("site -9, 7 bytes: *Duplex")) << ticket.substr(0, 600);
  EXPECT_NE(std::string::npos, ticket.find("Deliver to room 4")) << ticket;
}

TEST_F(PanelLifecycleTest, AWatermarkIsChosenFromTheDefaultsAndKeptForTheQueue) {
  HeadlessHost& host = Queue("Marks");
  Panel panel = Make(host);
  ASSERT_TRUE(panel);
  std::string message;
  // Index 99 is refused, and the message gives the number of watermarks.
  EXPECT_EQ(TavroPDEChoiceResult::kUnknownValue, panel->SelectWatermark(99, &message));
  EXPECT_NE(std::string::npos, message.find("5 watermarks")) << message;
  ASSERT_EQ(TavroPDEChoiceResult::kApplied, panel->SelectWatermark(1, &message)) << message;
  panel->SaveValues();
  // The index is stored in the settings only by SaveValues.
  EXPECT_EQ(1, host.PrintSettings()->GetInteger(".SelectedWatermarkKey").value_or(-1));
  EXPECT_EQ(0, host.PrintSettings()->GetInteger("WatermarkFirstPageInfo").value_or(-1));
  // The next dialog of the same queue restores the selection.
  panel.reset();
  // The same host keeps its print settings, so the new panel reads the saved index back.
  Panel next = Make(host);
  ASSERT_TRUE(next);
  EXPECT_EQ(1, next->GetPDEDataPtr()->watermarks->selected);
}

namespace {

// A view whose address dialog is the toolkit-free controller, made the way a
// screen's view makes it: on the panel's first request, over the panel data.
class AddressDialogView : public HeadlessPanelView {
 public:
  // Built once on first request and then reused, so every call returns the same controller.
  AddressController* Address() override {
    if (!dialog) {
      dialog = std::make_unique<BonjourModuleController>(MakePanelDataAddressStore(GetPDEDataPtr()),
                                                         this, nullptr);
    }
    return dialog.get();
  }
  // Hides the dialog only if it was ever made.
  void CancelOpenDialogs() override {
    if (dialog) dialog->shouldHide();
  }
  std::unique_ptr<BonjourModuleController> dialog;
};

}  // namespace

TEST_F(PanelLifecycleTest, TheAddressDialogStoresThroughThePanelDataAndClosesWithThePanel) {
  HeadlessHost& host = Queue("Dialog");
  auto owned = std::make_unique<AddressDialogView>();
  AddressDialogView* view = owned.get();
  Panel panel(TavroFeaturesPDE::initWithCallback(&host, std::move(owned)));
  ASSERT_TRUE(panel);
  ASSERT_TRUE(view->dialog) << "the view model asks for the dialog at creation";
  // The panel's UI reaches the same controller the view owns.
  EXPECT_EQ(GetUI_PanelPtr()->GetsBonjourModuleController(), view->dialog.get());

  BonjourModuleController& dialog = *view->dialog;
  // Opening the dialog, turning two-way on and entering an address, then confirming, stores the
  // address in the panel data.
  dialog.configureButtonClicked();
  dialog.setBIDIStatusON(true);
  dialog.SetAddressFieldText("10.4.4.4");
  ASSERT_TRUE(dialog.OKClicked());
  bool twoWay = false;
  EXPECT_EQ(panel->GetPDEDataPtr()->GetUnisorPrinterAddress(&twoWay).UTF8(), "10.4.4.4");
  EXPECT_TRUE(twoWay);
  EXPECT_EQ(view->PrinterAddressText(), "10.4.4.4");

  // Saving keeps what the dialog confirmed; hiding the panel cancels an
  // open dialog and puts the record back as it was when it opened.
  EXPECT_TRUE(panel->saveValuesAndReturnError());
  dialog.configureButtonClicked();
  // Turning two-way off without confirming is what hiding the panel must undo.
  dialog.BIDICheckBoxClicked(false);
  panel->shouldHide();
  EXPECT_FALSE(dialog.bonjourWindowSessionRunning());
  // Two-way reads as on again, the state at the moment the dialog was reopened.
  EXPECT_TRUE(dialog.isBIDIEnabled());
  EXPECT_EQ(panel->GetPDEDataPtr()->GetUnisorPrinterAddress(&twoWay).UTF8(), "10.4.4.4");
  EXPECT_TRUE(twoWay);
}
