/*
 * Runs the print dialog panel's lifecycle for a host callback. initWithCallback attaches the
 * host's waits and calls Create, which reads the printer's PPD, checks that the bundle serves it,
 * builds the PDE data, the view and UI_Panel, restores settings and syncs a job ticket; a failed
 * Create deletes the panel. Process-wide pointers track the current and saved panels, and free
 * functions such as getPPDPtr reach the current one. The host's later calls refresh from the
 * callback before writing tickets, and dealloc tears the panel down and makes a surviving panel
 * current.
 */
#include "shell/TavroFeaturesPDE.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDStream.h"
#include "PPDX/QZVPPD.h"
#include "foundation/CFBundle.h"
#include "foundation/CurrentPrintSession.h"
#include "foundation/EncodingSwitches.h"
#include "foundation/PDEBundle.h"
#include "foundation/PDEIdentity.h"
#include "foundation/PrinterListFile.h"
#include "panel/AddressController.h"
#include "panel/JobTicket.h"
#include "panel/PDEData.h"
#include "panel/QZVJobTicket.h"
#include "panel/UI_Panel.h"
#include "platform/Exchange.h"
#include "platform/Log.h"
#include "platform/PMPaper.h"
#include "platform/PMPrintSession.h"
#include "platform/PMPrintSettings.h"
#include "platform/PMPrinter.h"
#include "platform/SystemSettings.h"
#include "platform/Wait.h"
#include "serverlink/DestinationPPD.h"
#include "serverlink/JPPanelHost.h"
#include "serverlink/JPSessionHost.h"
#include "serverlink/LocaleCode.h"
#include "serverlink/PrinterAddress.h"
#include "serverlink/TwoWayData.h"
#include "serverlink/WideText.h"
#include "shell/AccountingPopup.h"
#include "shell/FullProperties.h"
#include "shell/PlistParser.h"
#include "shell/PopupJobNoteState.h"

namespace {

constexpr const char* kPaperInfoTicketKey = "com.apple.print.subTicket.paper_info_ticket";
constexpr const char* kCustomPaperKey = "com.apple.print.PaperInfo.PMCustomPaper";
constexpr const char* kPaperNameKey = "com.apple.print.PaperInfo.PMPaperName";
constexpr const char* kPCFileNameKey = "PCFILENAME";
constexpr const char* kDuplexKey = "*QZDuplex";
constexpr size_t kQueueNameSize = 256;
constexpr size_t kPrinterNameLimit = 38;

// Process-wide panel state.
TavroFeaturesPDE* gCurrentPanel = nullptr;
TavroFeaturesPDE* gSavedPanel = nullptr;
// Set when a new panel becomes current while a saved panel already exists; dealloc clears it.
bool gIgnoreNextRelease = false;
// Every panel alive, oldest first: when the current panel goes while an
// older one lives on, the newest of those becomes current again.
std::vector<TavroFeaturesPDE*> gLivePanels;
// Holds the last PPD file name without its .ppd. Only a path containing .ppd replaces it, so a
// failed lookup leaves the previous name in place.
char gQueueName[kQueueNameSize] = {};
HelpViewer gHelpViewer = nullptr;

// The session the panel was handed stays the host's: the process-wide
// session only points to it.
std::shared_ptr<PMPrintSession> Unowned(PMPrintSession* session) {
  // An aliasing shared_ptr with an empty owner points at the session but never deletes it, however
  // many copies are released.
  return std::shared_ptr<PMPrintSession>(std::shared_ptr<void>(), session);
}

PPDXControl* FindExact(QZVPPD* ppd, const char* keyword) {
  if (!ppd || !ppd->GetControls()) return nullptr;
  CNTL_TYPE type;
  return ppd->GetControls()->Find(keyword, type, true);
}

// dynamic_cast turns a control of another kind into null, so callers test one pointer for both
// absence and wrong type.
PPDXPopupControl* FindPopup(QZVPPD* ppd, const char* keyword) {
  return dynamic_cast<PPDXPopupControl*>(FindExact(ppd, keyword));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text, so a text shorter than the prefix compares unequal instead of
  // throwing.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string PrinterNameForDisplay(const std::string& makeAndModel) {
  // Names of up to 38 bytes pass unchanged. A longer name is cut at 38 bytes and then back to its
  // last blank, so a 50-byte name whose last blank in that range is at index 30 shows its first 30
  // bytes. A blank at index 0 is ignored, since cutting there would leave nothing.
  if (makeAndModel.size() <= kPrinterNameLimit) return makeAndModel;
  std::string cut = makeAndModel.substr(0, kPrinterNameLimit);
  const size_t blank = cut.rfind(' ');
  // Without a blank the first 38 characters are shown.
  if (blank != std::string::npos && blank > 0) cut.erase(blank);
  return cut;
}

std::string CustomPaperNameForSystem(const std::string& name, int minorVersion) {
  // Before minor version 9 the name passes through unchanged. From 9 on, only the exact names
  // tabloid (capitalised) and SRA3 keep a name, and any other, such as "A4Ext", becomes "Custom".
  if (minorVersion < 9) return name;
  if (name == "tabloid") return "Tabloid";
  if (name == "SRA3") return name;
  return "Custom";
}

bool getQueuePPDName(const char* path) {
  // Trailing slashes are dropped, then the last path part must contain .ppd, and its first .ppd is
  // removed wherever it sits. So "/etc/cups/ppd/Office.ppd/" stores "Office", and "a.ppd.gz"
  // stores "a.gz".
  if (!path) return false;
  std::string_view text(path);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.empty()) return false;
  const size_t slash = text.rfind('/');
  std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
  const size_t ppd = last.find(".ppd");
  if (last.empty() || ppd == std::string_view::npos) return false;
  std::string name(last);
  name.erase(name.find(".ppd"), 4);
  // Longer names are cut to 255 bytes so the terminator always fits.
  const size_t n = std::min(name.size(), kQueueNameSize - 1);
  std::memcpy(gQueueName, name.data(), n);
  gQueueName[n] = '\0';
  return true;
}

const char* CurrentQueueName() {
  return gQueueName;
}
namespace {
PanelViewFactory gPanelViewFactory = nullptr;
}  // namespace

void SetPanelViewFactory(PanelViewFactory factory) {
  gPanelViewFactory = factory;
}

std::unique_ptr<PanelView> MakePanelView() {
  std::unique_ptr<PanelView> view = gPanelViewFactory ? gPanelViewFactory() : nullptr;
  if (!view) view = std::make_unique<HeadlessPanelView>();
  return view;
}

void SetHelpViewer(HelpViewer viewer) {
  gHelpViewer = viewer;
}

TavroFeaturesPDE* CurrentPDEPanel() {
  return gCurrentPanel;
}
TavroFeaturesPDE* SavedPDEPanel() {
  return gSavedPanel;
}
bool IgnoreNextPanelRelease() {
  return gIgnoreNextRelease;
}
// These accessors answer for the current panel, and give null when no panel is current, for
// example after the last panel's dealloc.
QZVPPD* getPPDPtr() {
  return gCurrentPanel ? gCurrentPanel->getPPDPtr() : nullptr;
}
PDEData* GetPDEDataPtr() {
  return gCurrentPanel ? gCurrentPanel->GetPDEDataPtr() : nullptr;
}
UI_Panel* GetUI_PanelPtr() {
  return gCurrentPanel ? gCurrentPanel->GetUI_PanelPtr() : nullptr;
}

// ------------------------------------------------------------------ creation

TavroFeaturesPDE::TavroFeaturesPDE41E2112826D64D35B898DBD8D5A9D932(TavroPDEHostCallback* callback,
                                                                   std::unique_ptr<PanelView> view)
    : pdePluginCallbackObject(callback), outputBinsView(std::move(view)) {}

namespace {

// The panels alive per host: the host's waits and exchanges stay installed
// while any of its panels lives (the saved panel and the current one may
// share a host).
std::map<TavroPDEHostCallback*, int>& PanelsOfHost() {
  static std::map<TavroPDEHostCallback*, int> panels;
  return panels;
}

// These adapters match the hook signatures; the void* is the host registered in UseHost.
bool WaitThroughHost(int milliseconds, void* host) {
  return static_cast<TavroPDEHostCallback*>(host)->Wait(milliseconds);
}

void ExchangeThroughHost(void (*call)(void*), void* callData, void* host) {
  static_cast<TavroPDEHostCallback*>(host)->RunExchange(call, callData);
}

void UseHost(TavroPDEHostCallback* host) {
  SetWaitHook(host ? WaitHookSlot{&WaitThroughHost, host} : WaitHookSlot{});
  SetExchangeHook(host ? ExchangeHookSlot{&ExchangeThroughHost, host} : ExchangeHookSlot{});
}

void AttachHostWaits(TavroPDEHostCallback* host) {
  // Counts the panels per host and switches both hooks to this host even while another host's
  // panel lives, so the newest attachment wins.
  ++PanelsOfHost()[host];
  UseHost(host);
}

void DetachHostWaits(TavroPDEHostCallback* host) {
  auto& panels = PanelsOfHost();
  auto it = panels.find(host);
  // Unknown hosts are ignored, and a host keeps the hooks while it has another panel: with two
  // panels sharing a host the count goes from 2 to 1 and nothing else changes. The fallback,
  // panels.begin(), is the host with the smallest pointer, not the most recent one.
  if (it == panels.end() || --it->second > 0) return;
  panels.erase(it);
  // Another host's panel still alive keeps waiting through its host.
  UseHost(panels.empty() ? nullptr : panels.begin()->first);
}

}  // namespace

TavroFeaturesPDE* TavroFeaturesPDE::initWithCallback(TavroPDEHostCallback* callback,
                                                     std::unique_ptr<PanelView> view) {
  // A null callback makes no panel. Attaching before construction lets the destructor's detach
  // balance it on the failure path below.
  if (!callback) return nullptr;
  // The panel's waits run through its host from the start: the PPD's parse
  // and the two-way data already wait.
  AttachHostWaits(callback);
  auto* panel = new TavroFeaturesPDE(callback, std::move(view));
  if (!panel->Create()) {
    // Not yet the current panel: nothing process-wide points to it, and the
    // process-wide session goes back to the current panel's.
    delete panel;
    SetCurrentPrintSession(gCurrentPanel ? Unowned(gCurrentPanel->mySession) : nullptr);
    return nullptr;
  }
  return panel;
}

bool TavroFeaturesPDE::Create() {
  gVectorWorksFix = false;
  automationCalled = 0;
  thePDEName.clear();
  customPageSize = 0;
  isBonjourPrinter_ = false;
  isDocumentPrinting_ = false;

  printer = pdePluginCallbackObject->Printer();
  std::string url;
  // A failed lookup leaves the URL, and so the PPD path, empty. No PPD is then parsed and
  // validation fails, so Create returns false.
  if (PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, &url) != noErr) url.clear();
  const std::string ppdPath = PMFileURLPath(url);
  getQueuePPDName(ppdPath.c_str());
  SetDestinationPPDPath(ppdPath);

  // The pop-up note state is process-wide, so each new panel starts it over, even while an older
  // panel still lives.
  ResetPopupJobNoteState();
  InstallAccountingPrefsSource();

  if (PMPrinterCopyDeviceURI(printer, &printerURI) != noErr) printerURI.clear();
  // A dnssd or mdns device URI marks a network-announced printer; willShow then fills the address
  // field from this URI.
  isBonjourPrinter_ = StartsWith(printerURI, "dnssd") || StartsWith(printerURI, "mdns");

  mySession = pdePluginCallbackObject->PrintSession();
  // From here on the process-wide session points at this panel's session; the failure path in
  // initWithCallback points it back.
  SetCurrentPrintSession(Unowned(mySession));

  // The PPD must be one the bundle serves.
  ppdValid_ = false;
  CFBundleRef bundle = GetBundleRef();
  if (bundle && !ppdPath.empty()) {
    PrinterListFile list(bundle->ContentsPath(), kCFPropertyListMutableContainers);
    if (list.IsLoaded()) {
      PCFileNameList names(list.PCFileNames().begin(), list.PCFileNames().end());
      ppdValid_ = PPDX::ValidateFileName(ppdPath, &names, nullptr);
    }
  }

  if (!ppdPath.empty()) {
    ClearEndOfPPDLatch();
    myppd = std::make_unique<QZVPPD>(ppdPath, kParseOrphansAndHidden, nullptr);
    ClearEndOfPPDLatch();
  }
  shouldRestore = 0;
  printSettings = pdePluginCallbackObject->PrintSettings();

  // shouldRestore becomes 1 only when the settings already name this PPD's PC file name, compared
  // without case, so "TAVRO.PPD" stored matches "tavro.ppd". The name is then written either way,
  // so the next panel for the same PPD restores.
  if (myppd && myppd->PCFileName()) {
    const std::string pcFileName = myppd->PCFileName();
    if (printSettings) {
      std::optional<std::string> stored = printSettings->GetString(kPCFileNameKey);
      if (stored && strcasecmp(stored->c_str(), pcFileName.c_str()) == 0) shouldRestore = 1;
      printSettings->SetString(kPCFileNameKey, pcFileName);
    }
  }

  // A PPD counts as versioned when any of the four version keywords is non-empty. The check runs
  // after the settings write, so an invalid PPD has already stamped its PC file name.
  auto declared = [](const char* text) { return text && *text; };
  const bool versioned =
      myppd && (declared(myppd->QZVersionString()) || declared(myppd->QZMacVersion()) ||
                declared(myppd->QZVersion()) || declared(myppd->QZVersionMac()));
  if (!ppdValid_ || !versioned) {
    myNSLogC(!ppdValid_ ? "the bundle does not serve this PPD"
                        : "the PPD declares no controller version");
    return false;
  }

  myPDEData = std::make_unique<PDEData>(myppd.get(), CFString::FromUTF8(PMPrinterGetName(printer)),
                                        mySession);
  myPDEData->pageFormat = pdePluginCallbackObject->PageFormat();
  myPDEData->printSettings = printSettings;
  if (bundle) {
    if (const PlistValue* version = bundle->GetValueForInfoDictionaryKey("CFBundleVersion")) {
      myBundleVersion = version->GetString();
    }
  }

  // Become the current panel; the older one is kept as the saved panel.
  gIgnoreNextRelease = gSavedPanel != nullptr;
  // The previous current panel becomes the saved one and replaces any older saved panel, which
  // then remains only in gLivePanels.
  if (gCurrentPanel) gSavedPanel = gCurrentPanel;
  gCurrentPanel = this;
  gLivePanels.push_back(this);

  // A view passed by the host is kept; otherwise the factory makes one. The data is bound and the
  // handler set before UI_Panel is built on the view's pane and address dialog, and either of
  // those may be null.
  if (!outputBinsView) outputBinsView = MakePanelView();
  outputBinsView->BindPanelData(myPDEData.get());
  outputBinsView->SetButtonHandler([this](PanelButton button) { PanelButtonPressed(button); });
  myUi_Panel = std::make_unique<UI_Panel>(myPDEData.get(), outputBinsView->Pane(),
                                          outputBinsView->Address());
  myUi_Panel->SetJPReturnHook([this] { OnJobPropertiesReturn(); });

  // Only a server language of at least two characters is sent to the printer as a locale code.
  if (ServerLanguage().size() >= 2) {
    PMPrinterSendCommand(printer, ServerLanguage(), "Command_LocaleCode");
  }

  // Restore runs with shouldRestore as decided above, then Sync writes a ticket. shouldRestore is
  // forced on only afterwards, so every later restore applies the stored settings.
  restoreValuesAndReturnError();
  Sync(pdePluginCallbackObject);
  shouldRestore = 1;

  // The PPD's language sets the Japanese flag only when pop-up notes were found or not yet looked
  // for.
  if (!PopupJobNotesAbsent()) {
    PopupJobNotes().defaultsPressed = false;
    gPopupJobNotesLangIsJapanese =
        myppd->LanguageVersion() && std::strcmp(myppd->LanguageVersion(), "Japanese") == 0;
  }
  return true;
}

// dealloc detaches first and nulls the callback, so on that path this detach looks up null, finds
// no entry and leaves the host's count alone.
TavroFeaturesPDE::~TavroFeaturesPDE41E2112826D64D35B898DBD8D5A9D932() {
  // A panel that failed to be made is deleted without dealloc.
  DetachHostWaits(pdePluginCallbackObject);
}

// The host may hand out new objects between calls, so each ticket-writing path refreshes the
// session, settings, printer and page format first and points the process-wide session at the new
// session.
void TavroFeaturesPDE::RefreshFromCallback(TavroPDEHostCallback* callback) {
  if (!callback) return;
  mySession = callback->PrintSession();
  printSettings = callback->PrintSettings();
  printer = callback->Printer();
  if (myPDEData) {
    myPDEData->printSession = mySession;
    myPDEData->printSettings = printSettings;
    myPDEData->pageFormat = callback->PageFormat();
  }
  SetCurrentPrintSession(Unowned(mySession));
}

// ------------------------------------------------------------ the host's calls

PanelView* TavroFeaturesPDE::panelView() {
  // The view is made on first need when Create has not made one.
  if (!outputBinsView) outputBinsView = MakePanelView();
  return outputBinsView.get();
}

// The localized title is looked up once per panel and cached; a missing string falls back to the
// key itself.
std::string TavroFeaturesPDE::panelName() {
  if (thePDEName.empty()) {
    CFString title = CopyLocalizedCFString(CFString::FromUTF8("PDE Panel Title"));
    thePDEName = title.IsNull() ? std::string("PDE Panel Title") : title.UTF8();
  }
  return thePDEName;
}

std::string TavroFeaturesPDE::panelKind() const {
  return kPDEBundleIdentifier;
}

// Only the string entries of the bundle's PMPPDKeysSupported array are returned; a missing bundle
// or key gives an empty list.
std::vector<std::string> TavroFeaturesPDE::supportedPPDOptionKeys() const {
  std::vector<std::string> keys;
  CFBundleRef bundle = GetBundleRef();
  const PlistValue* list =
      bundle ? bundle->GetValueForInfoDictionaryKey("PMPPDKeysSupported") : nullptr;
  if (list && list->AsArray()) {
    for (const PlistValue& key : *list->AsArray()) {
      if (key.AsString()) keys.push_back(*key.AsString());
    }
  }
  return keys;
}

// Without a help book name the answer is true. Without a viewer installed, the help counts as not
// opened.
bool TavroFeaturesPDE::shouldShowHelp() const {
  CFBundleRef bundle = GetBundleRef();
  const PlistValue* book =
      bundle ? bundle->GetValueForInfoDictionaryKey("CFBundleHelpBookName") : nullptr;
  if (!book || !book->AsString()) return true;
  // YES only when the help could not be opened.
  return !(gHelpViewer && gHelpViewer(*book->AsString()));
}

bool TavroFeaturesPDE::restoreValuesAndReturnError() {
  printSettings = pdePluginCallbackObject->PrintSettings();
  if (printSettings && !printSettings->Contains(kDuplexKey)) myUi_Panel->ResetControlsToDefault();
  printer = pdePluginCallbackObject->Printer();

  if (printSettings) {
    // Only string values of the settings are applied to the PPD; other values are skipped. The
    // pop-up note preferences are read only when notes may be present.
    myUi_Panel->ResetControlsToDefault();
    if (shouldRestore) {
      std::vector<std::pair<CFString, CFString>> values;
      if (const PlistValue::Dict* dict = printSettings->Dictionary().AsDict()) {
        for (const auto& [key, value] : *dict) {
          if (const std::string* text = value.AsString()) {
            values.emplace_back(CFString::FromUTF8(key), CFString::FromUTF8(*text));
          }
        }
      }
      myppd->SetAllValues(values);
      if (!PopupJobNotesAbsent()) myppd->ReadPUJNPrefs();
    }
  }

  if (myPDEData->isBIDIEnabled()) myUi_Panel->makeJobNotesForSpecialControls();

  // With shortcuts or groups in the tree, the pane is drawn and the non-PostScript settings are
  // restored from freshly fetched settings. An empty tree only resets the controls.
  if (UI_Panel::Tree.shortcutCount > 0 || UI_Panel::Tree.groupCount > 0) {
    myUi_Panel->DrawUserPane();
    myPDEData->printSettings = pdePluginCallbackObject->PrintSettings();
    myPDEData->RestoreNonPSSettings();
  } else {
    myUi_Panel->ResetControlsToDefault();
  }
  // Restoring ends by running updateUI and willShow itself, so the name, slot and pane are current
  // even before the host shows the panel.
  updateUI();
  willShow();
  return true;
}

void TavroFeaturesPDE::willShow() {
  // A PPD carrying the administrator's XML hides the Quick Access customisation, and the controls
  // move up once per panel.
  if (!myppd->CustomXmlData().empty()) {
    panelView()->HideQuickAccessCustomization();
    enableCustomizedViewForDMT();
  }

  // The address taken from the announced URI is used only while no address is stored, so one the
  // user typed is kept.
  if (isBonjourPrinter_) {
    const std::string address = breakBonjourURLIntoMeaningFullItems(printerURI);
    CFString stored = myPDEData->GetUnisorPrinterAddress();
    if (stored.IsNull() || stored.UTF8().empty()) {
      myPDEData->SetUnisorPrinterAddress(CFString::FromUTF8(address), false);
      panelView()->SetPrinterAddressText(address);
    }
  }

  // The custom page size as the page setup has it, then once per panel the
  // automation file, then the page size and input slot.
  DetermineCustomPageSize();
  // automationCalled is cleared in Create, so each panel applies the automation file at most once
  // across repeated showings.
  if (automationCalled == 0) {
    loadAutomationFileAndLoadPrintSetting();
    automationCalled = 1;
  }
  ApplyPageSizeAndInputSlot();

  myUi_Panel->DrawUserPane();
  myUi_Panel->Show();

  // willShow fills the name only while the field is empty, whereas updateUI rewrites it every
  // time.
  if (panelView()->PrinterNameText().empty()) {
    printer = pdePluginCallbackObject->Printer();
    std::string makeAndModel;
    if (PMPrinterGetMakeAndModelName(printer, &makeAndModel) == noErr) {
      ShowPrinterName(makeAndModel);
    }
  }
}

void TavroFeaturesPDE::ShowPrinterName(const std::string& makeAndModel) {
  panelView()->SetPrinterNameText(PrinterNameForDisplay(makeAndModel));
}

// Always lets the panel hide, after closing the dialogs it has open.
bool TavroFeaturesPDE::shouldHide() {
  if (outputBinsView) outputBinsView->CancelOpenDialogs();
  return true;
}

bool TavroFeaturesPDE::saveValuesAndReturnError() {
  myPDEData->printSettings = pdePluginCallbackObject->PrintSettings();
  printSettings = myPDEData->printSettings;
  // Stops at the first paper catalog pair whose key, with or without a leading asterisk, is
  // QZPCName, and stores its value as UTF-8 under *QZPCName. So both "*QZPCName" and "QZPCName"
  // match.
  for (const PaperCatalogPair& pair : myPDEData->paperCatalog) {
    std::wstring_view key(pair.key);
    if (!key.empty() && key.front() == L'*') key.remove_prefix(1);
    if (key == L"QZPCName") {
      if (printSettings) {
        printSettings->SetString("*QZPCName", WideToUtf8(pair.value));
      }
      break;
    }
  }
  myPDEData->SaveNonPSSettings();
  if (myPDEData->isBIDIEnabled()) myUi_Panel->makeJobNotesForSpecialControls();
  StoreAddressFromDialog();
  Sync(pdePluginCallbackObject);
  return true;
}

// Without PDE data or an address dialog nothing is stored. Otherwise the field's text is stored
// together with the dialog's two-way setting.
void TavroFeaturesPDE::StoreAddressFromDialog() {
  AddressController* address = outputBinsView ? outputBinsView->Address() : nullptr;
  if (!myPDEData || !address) return;
  myPDEData->SetUnisorPrinterAddress(CFString::FromUTF8(outputBinsView->PrinterAddressText()),
                                     address->isBIDIEnabled());
}

std::unique_ptr<QZVJobTicket> TavroFeaturesPDE::MakeTicket() {
  // This subclass owns the settings ticket, so it lives exactly as long as the job ticket built on
  // its pointer. Passing settings.get() to the base before the member takes ownership works
  // because moving a unique_ptr keeps the object's address.
  struct OwnedTicket : QZVJobTicket {
    OwnedTicket(std::unique_ptr<PrintSettingsTicket> settings, PMPrintSettings* values)
        : QZVJobTicket(settings.get(), values, CreatePostscriptDataFileKey()),
          settingsTicket(std::move(settings)) {}
    std::unique_ptr<PrintSettingsTicket> settingsTicket;
  };
  auto settingsTicket = std::make_unique<PrintSettingsTicket>(mySession, printSettings);
  std::unique_ptr<QZVJobTicket> ticket =
      std::make_unique<OwnedTicket>(std::move(settingsTicket), printSettings);
  // The PDE data's PostScript values go into the ticket, then every PPD keyword is saved with the
  // bundle's ID; the caller decides whether to Save.
  myPDEData->OutPostscriptData(*ticket, mySession);
  ticket->SavePPDForAllKeys(myppd.get(), GetBundleID());
  return ticket;
}

// Before minor version 7 the ticket is saved here. From 7 on, Sync only builds it, and shouldPrint
// hands the saved XML to the printing system.
void TavroFeaturesPDE::Sync(TavroPDEHostCallback* callback) {
  updatePageSizeAndInputSlot();
  RefreshFromCallback(callback);
  std::unique_ptr<QZVJobTicket> ticket = MakeTicket();
  if (SystemMinorVersion() < 7) ticket->Save();
}

bool TavroFeaturesPDE::shouldPrint() {
  updatePageSizeAndInputSlot();
  // When pop-up notes may be present, the accounting window runs first, using Sync to write
  // settings and the host's prompt for its questions. A false answer stops printing before any
  // ticket is made.
  if (!PopupJobNotesAbsent() && !handlePopupJobnoteUI(
                                    myppd.get(), [this] { Sync(pdePluginCallbackObject); },
                                    HostAccountingPrompt(pdePluginCallbackObject)))
    return false;
  RefreshFromCallback(pdePluginCallbackObject);
  std::unique_ptr<QZVJobTicket> ticket = MakeTicket();
  const std::string xml = ticket->Save();
  if (SystemMinorVersion() >= 7) {
    // The printing system's side writes the file; a ticket that cannot be
    // handed over must not let the document go out without it.
    if (xml.empty() ||
        PMPrinterSendCommand(printer, ticket->FileName().UTF8(), "Command_PSTempFileName") !=
            noErr ||
        PMPrinterSendCommand(printer, xml, "Command_WritePSTemp") != noErr) {
      myNSLogC("the job ticket could not be handed to the printing system");
      return false;
    }
  }
  // Marks printing so that printWindowWillClose does not write a second ticket.
  isDocumentPrinting_ = true;
  return true;
}

// When the dialog closes without printing, the current choices are still saved to a ticket; the
// address is stored in both cases.
void TavroFeaturesPDE::printWindowWillClose() {
  if (!isDocumentPrinting_) {
    RefreshFromCallback(pdePluginCallbackObject);
    std::unique_ptr<QZVJobTicket> ticket = MakeTicket();
    ticket->Save();
  }
  StoreAddressFromDialog();
}

void TavroFeaturesPDE::dealloc() {
  // The pointers follow the panel that goes, whatever the order of release,
  // so that neither ever names a panel that no longer exists.
  gIgnoreNextRelease = false;
  customPapername_.clear();
  if (outputBinsView) {
    outputBinsView->CancelOpenDialogs();
    // The widgets may outlive the view in the host's window: nothing they
    // do may reach the data that goes now.
    outputBinsView->SetButtonHandler(nullptr);
    outputBinsView->BindPanelData(nullptr);
  }
  // UI_Panel goes before the data it was built on, and the PPD with them.
  myUi_Panel.reset();
  myppd.reset();
  myPDEData.reset();
  DetachHostWaits(pdePluginCallbackObject);
  // Nulled after detaching, so the destructor's own detach finds no entry for null and the host's
  // count is not lowered twice.
  pdePluginCallbackObject = nullptr;
  thePDEName.clear();
  outputBinsView.reset();
  gLivePanels.erase(std::remove(gLivePanels.begin(), gLivePanels.end(), this), gLivePanels.end());
  if (gSavedPanel == this) gSavedPanel = nullptr;
  // Panels A, B and C made in order leave C current and B saved. Releasing C makes B current and
  // clears the saved pointer; releasing B then falls back to A, the newest in gLivePanels.
  if (gCurrentPanel == this) {
    gCurrentPanel =
        gSavedPanel ? gSavedPanel : (gLivePanels.empty() ? nullptr : gLivePanels.back());
    gSavedPanel = nullptr;
  }
  // The process-wide session follows the new current panel, or is cleared when none is left.
  SetCurrentPrintSession(gCurrentPanel ? Unowned(gCurrentPanel->mySession) : nullptr);
  // The object deletes itself, so nothing may touch the panel after dealloc returns.
  delete this;
}

// ---------------------------------------------------------- page size, update

void TavroFeaturesPDE::updatePageSizeAndInputSlot() {
  DetermineCustomPageSize();
  ApplyPageSizeAndInputSlot();
}

void TavroFeaturesPDE::DetermineCustomPageSize() {
  // An explicit Boolean under the custom-paper key decides. Without one, a named paper counts as
  // custom when the printer's paper list has a PPD name equal to it, ignoring case. Setting
  // customPageSize also needs a name value; the kept name is CustomPaperNameForSystem's, so "SRA3"
  // on minor version 9 stays "SRA3".
  customPageSize = 0;
  const PlistValue::Dict* paper =
      printSettings ? printSettings->GetDict(kPaperInfoTicketKey) : nullptr;
  if (paper) {
    auto find = [paper](const char* key) -> const PlistValue* {
      auto it = paper->find(key);
      return it == paper->end() ? nullptr : &it->second;
    };
    const PlistValue* customValue = find(kCustomPaperKey);
    const PlistValue* nameValue = find(kPaperNameKey);
    const std::string name = nameValue && nameValue->AsString() ? *nameValue->AsString() : "";
    bool custom = false;
    if (customValue && customValue->Kind() == PlistKind::Bool) {
      custom = customValue->GetBool();
    } else if (!name.empty()) {
      std::vector<PMPaper> papers;
      if (PMPrinterGetPaperList(printer, &papers) == noErr) {
        for (const PMPaper& p : papers) {
          if (strcasecmp(p.ppdName.c_str(), name.c_str()) == 0) custom = true;
        }
      }
    }
    if (custom && nameValue) {
      customPageSize = 1;
      customPapername_ = CustomPaperNameForSystem(name, SystemMinorVersion());
    }
  }
  // Mirrored process-wide on every call, including the false case.
  gPageSetupCustomPageSize = customPageSize != 0;
}

void TavroFeaturesPDE::ApplyPageSizeAndInputSlot() {
  // The print size popup is set again to its own value only when the OS gives no custom size and
  // the value is within the item count: 3 of 5 items is set again, 6 of 5 is left alone.
  myPDEData->customPaperFromOS = myUi_Panel->GetOSPageSize() ? 1 : 0;
  if (!myPDEData->customPaperFromOS) {
    if (PPDXPopupControl* size = FindPopup(myppd.get(), "*QZPrintSize")) {
      if (size->GetValue() <= size->ItemCount()) size->SetValue(size->GetValue());
    }
  }

  ApplyInputSlot();
}

void TavroFeaturesPDE::ApplyInputSlot() {
  // The OS's primary paper feed, read into a 64-byte buffer, selects the matching keyword of the
  // input slot popup; an empty answer leaves the slot as it is.
  char feed[64] = {};
  myPDEData->GetPrimayPaperFeedFromOS(feed, sizeof feed);
  if (feed[0]) {
    if (PPDXPopupControl* slot = FindPopup(myppd.get(), "*InputSlot")) {
      slot->SetKeywordSelect(feed, true);
    }
  }
}

void TavroFeaturesPDE::updateUI() {
  // Unlike ApplyPageSizeAndInputSlot, this touches only the slot, then redraws and always rewrites
  // the printer name field.
  ApplyInputSlot();
  myUi_Panel->DrawUserPane();
  std::string makeAndModel;
  if (PMPrinterGetMakeAndModelName(pdePluginCallbackObject->Printer(), &makeAndModel) == noErr) {
    ShowPrinterName(makeAndModel);
  }
}

void TavroFeaturesPDE::loadAutomationFileAndLoadPrintSetting() {
  // Each early return leaves everything untouched: an invalid file, or a current preset or
  // settings entry that is not a dictionary. String values go to the PPD, and job-note controls
  // also get theirs set directly. Every value that is not none, string or not, is copied into the
  // print settings.
  PlistParser parser;
  if (!parser.isValidAutomationFile(kAutomationFile)) return;
  std::optional<PlistValue> preset = parser.currentPreset();
  if (!preset || !preset->IsDict()) return;
  const PlistValue* settings = preset->Find(kPresetSettingsKey);
  if (!settings || !settings->AsDict()) return;
  std::vector<std::pair<CFString, CFString>> values;
  for (const auto& [key, value] : *settings->AsDict()) {
    if (value.AsString()) {
      values.emplace_back(CFString::FromUTF8(key), CFString::FromUTF8(*value.AsString()));
    }
  }
  myppd->SetAllValues(values);
  for (const auto& [key, value] : values) {
    PPDXControl* control = FindExact(myppd.get(), key.UTF8().c_str());
    if (control && control->Type() == kJobNoteControl)
      control->SetCurrentControlWithCFString(value);
  }
  if (myPDEData->printSettings) {
    for (const auto& [key, value] : *settings->AsDict()) {
      if (!value.IsNone()) myPDEData->printSettings->SetValue(key, value);
    }
  }
  myPDEData->RestoreNonPSSettings();
}

// ------------------------------------------------------------ full properties

FullPropertiesExchange& TavroFeaturesPDE::FullProperties() {
  // The two-way data and the exchange are made on first use and kept; the link reaches the panel
  // and its members through pointers and captures of this.
  if (!twoWay_) twoWay_ = std::make_unique<TwoWayData>();
  if (!fullProperties_) {
    FullPropertiesLink link;
    link.printer = printer;
    link.data = myPDEData.get();
    link.panel = myUi_Panel.get();
    link.ppd = myppd.get();
    link.twoWay = twoWay_.get();
    link.address = outputBinsView ? outputBinsView->Address() : nullptr;
    link.addressText = [this] { return currentIPAddress(); };
    link.destinationPPD = [] { return DestinationPPDPath(); };
    link.updatePageSizeAndInputSlot = [this] { updatePageSizeAndInputSlot(); };
    fullProperties_ = std::make_unique<FullPropertiesExchange>(std::move(link));
  }
  return *fullProperties_;
}

JP_ACTIONS TavroFeaturesPDE::launchFullProperties() {
  if (!myUi_Panel) return kJPActionOpenNoTwoWayData;
  // The printer may have changed since the exchange was made.
  fullProperties_.reset();
  FullPropertiesExchange& exchange = FullProperties();
  twoWay_->SetQueueName(CurrentQueueName());
  // The PPD's custom XML is copied into the lambda, so the session host keeps its own text.
  const std::string dmt = myppd->CustomXmlData();
  JPSessionHost host = MakePanelJPSessionHost(
      twoWay_.get(), [dmt] { return dmt; },
      [] {
        const CFString title =
            CopyLocalizedCFStringFromFile(CFSTR("Printing Preferences"), "BidiStrings");
        return title.IsNull() ? std::string("Printing Preferences") : title.UTF8();
      });
  // The status page's update buttons.
  host.requestStatusUpdate = [&exchange](int s) { return exchange.RequestStatusUpdate(s); };
  host.pollStatusUpdate = [&exchange](int s) { return exchange.PollStatusUpdate(s); };
  host.stopStatusUpdate = [&exchange](int s) { exchange.StopStatusUpdate(s); };
  SetJPSessionHost(std::move(host));
  return exchange.launchFullProperties();
}

// Runs through the hook Create installs on UI_Panel: the presets written locally go into the
// dynamic PPD.
void TavroFeaturesPDE::OnJobPropertiesReturn() {
  FullProperties().writeLocalJPPresetsToDynamicPPD();
  if (outputBinsView) outputBinsView->BringToFront();
}

// ------------------------------------------------------ operations for others

std::string TavroFeaturesPDE::currentIPAddress() const {
  // Gives the address as the field shows it now, not as stored in the PDE data, and empty without
  // a view.
  return outputBinsView ? outputBinsView->PrinterAddressText() : std::string();
}

void TavroFeaturesPDE::setValueToPrintSettings(const CFString& value) {
  // Null values and a missing settings object are ignored.
  if (printSettings && !value.IsNull()) printSettings->SetString("InputSlot", value.UTF8());
}

void TavroFeaturesPDE::setFullPropertiesButtonStatusON(bool on) {
  panelView()->EnableButton(PanelButton::kFullProperties, on);
}
void TavroFeaturesPDE::setCustomizeQuickAccessButtonButtonStatusON(bool on) {
  panelView()->EnableButton(PanelButton::kCustomizeQuickAccess, on);
}
void TavroFeaturesPDE::setDefaultsButtonStatusON(bool on) {
  panelView()->EnableButton(PanelButton::kDefaults, on);
}

void TavroFeaturesPDE::DefaultsButton() {
  PopupJobNoteState& popup = PopupJobNotes();
  // Both this condition and the one below are the negation of PopupJobNotesAbsent, so the flag is
  // raised exactly while writePrefsFile runs and left as it was otherwise.
  if (!popup.initialized || popup.FoundOne()) popup.defaultsPressed = true;
  myUi_Panel->ResetControlsToDefault();
  if (!PopupJobNotesAbsent()) {
    writePrefsFile(myppd.get());
    popup.defaultsPressed = false;
  }
}

void TavroFeaturesPDE::PanelButtonPressed(PanelButton button) {
  // Presses are ignored until the UI panel exists.
  if (!myUi_Panel) return;
  switch (button) {
    case PanelButton::kFullProperties:
      // Two-way data, the address and the presets first, then the session.
      launchFullProperties();
      break;
    case PanelButton::kDefaults:
      DefaultsButton();
      myUi_Panel->DrawUserPane();
      break;
    case PanelButton::kCustomizeQuickAccess:
      // The shortcut selection dialog is the view's own.
      break;
  }
}

void TavroFeaturesPDE::enableCustomizedViewForDMT() {
  // Shown again and again, the controls move up once.
  if (dmtViewAdjusted_) return;
  dmtViewAdjusted_ = true;
  panelView()->MoveLowerControlsUp(35, 30);
}
