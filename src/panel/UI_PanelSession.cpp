// The view model's side of a job properties session: the record handed to
// the component, the poll that notices the session's end, and what the
// panel does with each outcome.
#include <clocale>
#include <string>

#include "foundation/PDEBundle.h"
#include "panel/AddressController.h"
#include "panel/PDEData.h"
#include "panel/QuickAccessPane.h"
#include "panel/UI_Panel.h"
#include "platform/Alert.h"
#include "platform/RunLoop.h"
#include "serverlink/JPLibrary.h"
#include "serverlink/JPSession.h"
#include "serverlink/SharedMemoryList.h"
#include "serverlink/TwoWayData.h"
#include "serverlink/WideText.h"

namespace {

// Delay before each poll of the shared result field, which TimerCheckForJPReturn re-arms for as
// long as the field still reads -1.
constexpr auto kJPReturnPoll = std::chrono::milliseconds(10);
// How long CheckRemote waits for a component that is being loaded.
constexpr int kRemoteWaitSeconds = 10;

// Looks the key up in the "BidiStrings" table; when the lookup gives nothing, an empty string, or
// the key itself back, the built-in English text is used instead.
std::string BidiString(const char* key, const char* fallback) {
  const CFString text = CopyLocalizedCFStringFromFile(CFSTR(key), "BidiStrings");
  const std::string utf8 = text.IsNull() ? std::string() : text.UTF8();
  return utf8.empty() || utf8 == key ? fallback : utf8;
}

// The session's result field; -1 (no session) when it holds no number.
long SessionResult(const SharedMemoryList& shared) {
  // The field is read only up to its declared size; "0" gives 0, while "12x" gives -1 because
  // strtol stops at 'x', and an empty field also gives -1.
  const std::string text(FieldText(shared.result, sizeof shared.result));
  if (text.empty()) return -1;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return end && *end == 0 ? value : -1;
}

}  // namespace

// Removes a pending poll so the run loop never calls TimerCheckForJPReturn with a destroyed panel,
// and clears the published list only while it is still this panel's.
UI_Panel::~UI_Panel() {
  if (jpReturnLoop && jpReturnTimer) jpReturnLoop->Remove(jpReturnTimer);
  if (shared_ && GetSharedMemoryList() == shared_.get()) SetSharedMemoryList(nullptr);
}

void UI_Panel::ShowInvalidAddressAlert() {
  AlertRequest alert;
  alert.title =
      BidiString("INVALID_IP_ADDRESS", "You have entered an invalid IP Address or DNS Name");
  alert.text = BidiString("PRESS_OKAY", "Press OK to enter a new IP Address or DNS Name.");
  alert.buttons = {"OK"};
  RunAlert(alert);
}

// While a session runs, the customize pane's buttons and shortcuts are disabled and both address
// controller calls receive true; after it, the configure button is switched only when BIDI is
// enabled.
void UI_Panel::EnableSessionControls(bool sessionRunning) {
  if (customizePane) {
    customizePane->EnablePanelButtons(!sessionRunning);
    customizePane->EnableShortcutControls(!sessionRunning);
  }
  if (!bonjourController) return;
  if (sessionRunning) {
    bonjourController->EnableConfigureButton(true);
    bonjourController->EnableTwoWayCheckBox(true);
  } else {
    if (bonjourController->isBIDIEnabled()) bonjourController->EnableConfigureButton(false);
    bonjourController->EnableTwoWayCheckBox(false);
  }
}

// Builds the shared record in a fixed order: reset, default settings, watermarks, PPD path,
// two-way flag and address, settings list, and the -1 marker last. It then publishes the record,
// runs mainJP and handles the outcome at once.
void UI_Panel::LaunchJobProperties(JP_ACTIONS action) {
  if (!pdeData) return;
  if (!shared_) shared_ = NewSharedMemoryList();
  SharedMemoryList* shared = shared_.get();
  *shared = SharedMemoryList{};
  HeapSDMList list;
  GetDefaultSettings(list, shared);
  GetWatermarks(shared);
  SetSharedField(shared->ppdLocation, FieldText(pdeData->ppdCopyPath, sizeof pdeData->ppdCopyPath));
  if (TwoWayOn()) {
    // This action cannot run with two-way on; it returns before EnableSessionControls, so no
    // control is left in its running state.
    if (action == kJPActionOpenNoTwoWayData) {
      ShowInvalidAddressAlert();
      return;
    }
    SetSharedField(shared->bidiEnabled, "1");
    SetSharedField(shared->printerAddress, bonjourController->AddressText());
  } else {
    SetSharedField(shared->bidiEnabled, "0");
  }
  EnableSessionControls(true);
  Create_SharedMemoryList_From_SDMList(shared, list.Get());
  // -1 means no answer yet; the poll keeps waiting while it stays there.
  SetSharedField(shared->result, "-1");
  SetSharedMemoryList(shared);
  mainJP();
  OnJPReturn();
}

void UI_Panel::OnJPReturn() {
  // Puts every locale category back to "C" before the result is handled.
  std::setlocale(LC_ALL, "C");
  setReturnFromJP(true);
  EnableSessionControls(false);
  SharedMemoryList* shared = shared_.get();
  if (!shared) return;
  const long result = SessionResult(*shared);
  // -1 is no session, 0 takes the edited settings and watermarks back, 1 redraws the user pane,
  // and any other number alerts only when two-way is on.
  switch (result) {
    case -1: {
      // Without two-way data there is nothing to fall back to: the settings
      // stay as they were.
      // Once fallen back, a second missing session is not asked about again.
      if (!TwoWayOn() || relaunching_) break;
      // If the user chooses to continue without two-way, it is turned off, the address cleared,
      // and the session launched once more. The nested launch calls OnJPReturn itself, and
      // relaunching_ makes a second -1 end there.
      TwoWayData prompt;
      prompt.showBiDiError();
      if (!prompt.printerInBusyState_ContinueBiDiOFF()) break;
      bonjourController->SetTwoWayOff();
      pdeData->SetUnisorPrinterAddress(CFSTR(""), bonjourController->isBIDIEnabled());
      relaunching_ = true;
      LaunchJobProperties(kJPActionOpen);
      relaunching_ = false;
      break;
    }
    case 0: {
      HeapSDMList list;
      Create_SDMList_From_SharedMemoryList(list, shared);
      UpdateWatermarks(shared);
      SetUpdatedSettings(list.Get());
      pdeData->SaveWatermarksToPreferences();
      break;
    }
    case 1:
      DrawUserPane();
      break;
    default:
      if (TwoWayOn()) ShowInvalidAddressAlert();
      break;
  }
  // The component may have saved local presets whatever the user answered.
  if (result != -1 && jpReturnHook_) jpReturnHook_();
}

// Removes any pending poll first, so at most one is ever scheduled, and remembers the loop so the
// destructor can remove it.
void UI_Panel::SetTimerCheckForJPReturn() {
  RunLoop& loop = RunLoop::Main();
  if (jpReturnLoop && jpReturnTimer) jpReturnLoop->Remove(jpReturnTimer);
  jpReturnLoop = &loop;
  jpReturnTimer = loop.Install(kJPReturnPoll, &UI_Panel::TimerCheckForJPReturn, this);
}

void UI_Panel::TimerCheckForJPReturn(MainLoopTimer* /*timer*/, void* userData) {
  auto* panel = static_cast<UI_Panel*>(userData);
  if (!panel) return;
  // A one-shot timer is gone once it fires.
  panel->jpReturnTimer = 0;
  const SharedMemoryList* shared = panel->shared_.get();
  // Without a shared record polling stops for good.
  if (!shared) return;
  if (SessionResult(*shared) == -1)
    panel->SetTimerCheckForJPReturn();
  else
    panel->OnJPReturn();
}

// The flag is up only during LoadJPModule, so a CheckRemote made meanwhile waits even when asked
// not to.
bool UI_Panel::LoadHelperModule() {
  loadingHelper = true;
  const bool loaded = LoadJPModule();
  loadingHelper = false;
  return loaded;
}

// Answers at once when the component is alive; otherwise it waits only if asked or while the
// helper loads, checking once a second for up to kRemoteWaitSeconds, about 10 s at worst.
bool UI_Panel::CheckRemote(bool wait) {
  auto alive = [] { return JPLibrary::IsLoaded() && GetJPSessionState().loaded; };
  if (alive()) return true;
  if (!wait && !loadingHelper) return false;
  RunLoopClock& clock = RunLoop::Main().GetClock();
  for (int second = 0; second < kRemoteWaitSeconds; ++second) {
    clock.SleepUntil(clock.Now() + std::chrono::seconds(1));
    if (alive()) return true;
  }
  return false;
}
