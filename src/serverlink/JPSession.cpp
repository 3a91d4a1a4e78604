/*
 * Runs one job properties dialog through the loaded component. mainJP resets the flags, records
 * the printer address and two-way setting, loads the component and calls OpenUI. OpenUI turns the
 * shared memory record into a component list and begins a session with the callback table. It then
 * hands over the optional callbacks and the PPD, waits until the component is ready, and passes
 * the job values (with DMT overrides when there are any) and the watermarks. If the dialog is
 * accepted, it writes the results back into the record. State lives in the GetJPSessionState
 * singleton and the host functions live in Host(). UnloadJPModule tears down in a fixed order.
 */
#include "serverlink/JPSession.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "serverlink/JPCallbacks.h"
#include "serverlink/JPLibrary.h"
#include "serverlink/JPSessionHost.h"
#include "serverlink/LocaleCode.h"
#include "serverlink/SDMConverters.h"
#include "serverlink/SharedMemoryList.h"
#include "serverlink/WaitClock.h"
#include "serverlink/WideText.h"

namespace {

// Readiness is polled every 100 ms, so the default 60-second timeout allows about 600 polls.
constexpr auto kReadyPoll = std::chrono::milliseconds(100);
constexpr size_t kTitleBytes = 256;
// Read afresh on each OpenUI, so a SetJPReadyTimeout call applies to the next dialog.
std::chrono::milliseconds gReadyTimeout = std::chrono::seconds(60);

// A function-local static, so a default host with every function empty exists before any
// SetJPSessionHost call. OpenUI has fallbacks for those empty functions.
JPSessionHost& Host() {
  static JPSessionHost host;
  return host;
}

bool TwoWayOn(const SharedMemoryList& s) {
  // Only the exact text "1" turns two-way on; "0", an empty field or any other text leaves it off.
  return FieldText(s.bidiEnabled, sizeof s.bidiEnabled) == "1";
}

// Frees a list the component allocated: every text, then its array, then
// the list itself, all with the component's own free call.
void FreeComponentList(SDMKeyValueList*& list) {
  // While the library is not loaded, release is null and the list is only forgotten here, not
  // freed.
  JP1_1FreeFn release = JPLibrary::Calls().free;
  if (list == nullptr || release == nullptr) {
    list = nullptr;
    return;
  }
  if (list->items != nullptr) {
    // The component may announce more pairs than it made; the pairs it holds
    // are freed, and no more than the record could ever take are looked at.
    uint64_t n = list->count < kSharedMaxPairs ? list->count : kSharedMaxPairs;
    for (uint64_t i = 0; i < n; ++i) {
      void* key = list->items[i].key;
      void* value = list->items[i].value;
      if (key != nullptr) release(&key);
      if (value != nullptr) release(&value);
    }
    // The array is released after the texts because the texts are reached through it, and the list
    // block goes last. Resetting the pointer makes a second call a no-op.
    void* items = list->items;
    release(&items);
  }
  void* block = list;
  release(&block);
  list = nullptr;
}

void LogPassed(const char* what, const SDMKeyValueList* list) {
  SDMLog("OpenUI: %s\n", what);
  PrintSDMKeyValueList(list);
}

// A zero count or a null array both count as empty, so the read-only and veiled calls are skipped
// for them.
bool HasPairs(const SDMKeyValueList* list) {
  return list != nullptr && list->count > 0 && list->items != nullptr;
}

// Hands the job list over with the DMT's read-only and veiled keys; nothing
// is passed when the DMT has no overrides. The lists are the panel's to free.
void SetJobValuesWithDMT(void* handle, const SDMKeyValueList* jobList, const std::string& dmt) {
  const JPLibraryCalls& c = JPLibrary::Calls();
  JPSessionState& st = GetJPSessionState();
  // This pointer becomes the context passed to allocMemory. Without an SDM handle, the constant
  // kDMTNoServerDataContext is used as the pointer.
  void* context =
      st.sdmHandle != nullptr ? st.sdmHandle : reinterpret_cast<void*>(kDMTNoServerDataContext);
  SDMAllocator alloc{c.allocMemory, context};
  SDMKeyValueList* defaults = nullptr;
  SDMKeyValueList* locked = nullptr;
  SDMKeyValueList* hidden = nullptr;
  // If the overrides cannot be read, not even the job list reaches the component. The defaults
  // list is never passed on; it is only freed below.
  if (GetDMTOverridesToSDM(Utf8ToWide(dmt), alloc, &defaults, &locked, &hidden)) {
    c.setJobKeyValues(handle, jobList);
    LogPassed("job key values", jobList);
    if (HasPairs(locked)) {
      c.setJobReadOnlyKeys(handle, locked);
      LogPassed("read-only keys", locked);
    }
    if (HasPairs(hidden)) {
      c.setJobVeiledKeys(handle, hidden);
      LogPassed("veiled keys", hidden);
    }
  }
  // All three lists are freed on both paths with the component's own free call, because they were
  // allocated with its allocMemory. Null lists are skipped.
  FreeComponentList(defaults);
  FreeComponentList(locked);
  FreeComponentList(hidden);
}

}  // namespace

// Replaces the whole host, so any function the new host leaves unset becomes empty.
void SetJPSessionHost(JPSessionHost host) {
  Host() = std::move(host);
}

const JPSessionHost& GetJPSessionHost() {
  return Host();
}

JPSessionState& GetJPSessionState() {
  static JPSessionState state;
  return state;
}

void SetJPReadyTimeout(std::chrono::milliseconds timeout) {
  gReadyTimeout = timeout;
}

// The table is made once and refilled on every load with the current two-way setting. loaded is
// set even when Load fails, and UnloadJPModule then checks IsLoaded itself.
bool LoadJPModule() {
  JPSessionState& st = GetJPSessionState();
  SharedMemoryList* shared = GetSharedMemoryList();
  if (!st.table) st.table = std::make_unique<SDMCallbackTable>();
  FillCallbackTable(*st.table, shared != nullptr && TwoWayOn(*shared));
  st.loaded = true;
  return JPLibrary::Load();
}

// The teardown order is: terminate the SDM handle, end the SDM library, end the session, end the
// component, then close the library. Gives true when nothing was loaded; otherwise true only if
// dllEnd answered 0.
bool UnloadJPModule() {
  JPSessionState& st = GetJPSessionState();
  if (!st.loaded) return true;
  bool ok = true;
  if (JPLibrary::IsLoaded()) {
    const JPLibraryCalls& c = JPLibrary::Calls();
    if (st.sdmHandle != nullptr) {
      c.sdmTerminate(st.sdmHandle);
      st.sdmHandle = nullptr;
      c.sdmDllEnd();
      if (st.handle != nullptr) c.endSession(st.handle);
      st.handle = nullptr;
    }
    ok = c.dllEnd() == 0;
    JPLibrary::Close();
  }
  st.loaded = false;
  return ok;
}

void OpenUI(const char* mode) {
  JPSessionState& st = GetJPSessionState();
  SharedMemoryList* shared = GetSharedMemoryList();
  if (shared == nullptr) return;
  // insideDialog stays true only while the dialog runs; every return path below resets it.
  st.insideDialog = true;
  HeapSDMList jobList;
  // This conversion may also clear the PresetName value, when a setting changed after a server
  // preset came back from the component.
  Create_SDMList_From_SharedMemoryList(jobList, shared);

  const JPLibraryCalls& c = JPLibrary::Calls();
  void* handle = nullptr;
  // Any of these failures reports "-1" in the shared result: the component is not loaded, there is
  // no table, beginSession answers non-zero, or it gives a null handle.
  if (!JPLibrary::IsLoaded() || !st.table || c.beginSession(st.table.get(), &handle) != 0 ||
      handle == nullptr) {
    SetSharedField(shared->result, "-1");
    st.insideDialog = false;
    return;
  }
  st.handle = handle;
  // The optional calls are made only when the component exports them.
  if (c.setPresetCallbacks != nullptr)
    c.setPresetCallbacks(handle, sdmFuncPtrGetLocalPresetsData, sdmFuncPtrSetLocalPresetsData);
  if (c.setStatusCallbacks != nullptr)
    c.setStatusCallbacks(handle, sdmFuncPtrRequestStatusUpdate, sdmFuncPtrPollStatusUpdate,
                         sdmFuncPtrStopStatusUpdate);
  if (c.setQueuePPD != nullptr) {
    const std::string ppd(FieldText(shared->ppdLocation, sizeof shared->ppdLocation));
    if (!ppd.empty()) c.setQueuePPD(handle, ppd.c_str());
  }

  const JPSessionHost& host = GetJPSessionHost();
  char title[kTitleBytes];
  // When the host has no title function, the English title is used. The text is written into the
  // fixed 256-byte buffer.
  WriteUtf8Field(title, sizeof title,
                 host.windowTitle ? host.windowTitle() : "Printing Preferences");

  // A component that never becomes ready must not hold the dialog forever.
  WaitClock& clock = CurrentWaitClock();
  // The deadline is in wait-clock seconds; for example, 60000 ms becomes 60.0 s after the current
  // time.
  const double deadline = clock.NowSeconds() + std::chrono::duration<double>(gReadyTimeout).count();
  while (!c.isServerReady(handle)) {
    if (clock.NowSeconds() >= deadline) {
      std::fprintf(stderr, "OpenUI: the job properties component never became ready\n");
      c.endSession(handle);
      st.handle = nullptr;
      SetSharedField(shared->result, "-1");
      st.insideDialog = false;
      return;
    }
    clock.SleepMs(static_cast<int>(kReadyPoll.count()));
  }

  // With no DMT text, the job list goes over alone, with no read-only or veiled keys.
  std::string dmt = host.dmtXml ? host.dmtXml() : std::string();
  if (dmt.empty()) {
    c.setJobKeyValues(handle, jobList.Get());
  } else {
    SetJobValuesWithDMT(handle, jobList.Get(), dmt);
  }

  if (SharedNumber(shared->watermarkCount) != 0) {
    HeapSDMList marks;
    Create_SDMWatermarkList_From_SharedMemoryList(marks, shared);
    c.setWatermarks(handle, marks.Get());
  }

  // result starts at 1, so any mode other than the main UI reports 1 without showing a dialog.
  int32_t result = 1;
  if (std::string_view(mode ? mode : "") == kJPOpenMainUI) c.openUI(handle, title, 3, 0, &result);
  // Anything but the three known answers counts as not accepted.
  if (result < 0 || result > 2) result = 2;
  SetSharedNumber(shared->result, result);

  // Only result 0 reads values back. The watermarks are written before the job list because the
  // job list conversion snapshots the whole record into the state's copy, which then holds the new
  // watermarks too.
  if (result == 0) {
    int32_t outValue = 0;
    SDMKeyValueList* list = nullptr;
    SDMKeyValueList* marks = nullptr;
    c.getJobKeyValues(handle, 0, &outValue, &list);
    c.getWatermarks(handle, &marks);
    Create_SharedMemoryWatermarkList_From_SDMList(shared, marks);
    Create_SharedMemoryList_From_SDMList(shared, list);
    FreeComponentList(marks);
    FreeComponentList(list);
  }
  // The session ends with its dialog, so that the component can let go of it.
  c.endSession(handle);
  st.handle = nullptr;
  st.insideDialog = false;
}

// Gives 1 only when there is no shared record. Otherwise it gives 0 whether or not loading worked,
// and OpenUI reports -1 through the shared result.
int mainJP() {
  JPSessionState& st = GetJPSessionState();
  SharedMemoryList* shared = GetSharedMemoryList();
  st.reload = false;
  st.insideDialog = false;
  GetSharedListState().listCameBack = false;
  GetSharedListState().serverPreset = false;
  // Only the character-type category is set here.
  std::setlocale(LC_CTYPE, "en_US");
  st.subVersion = 2;
  if (shared == nullptr) return 1;
  getCurrentLocaleCode();
  st.previousAddress =
      std::string(FieldText(shared->printerAddress, sizeof shared->printerAddress));
  st.previousTwoWay = TwoWayOn(*shared);
  LoadJPModule();
  // Set to "0" before the dialog; OpenUI overwrites it with its own result.
  SetSharedField(shared->result, "0");
  OpenUI(kJPOpenMainUI);
  return 0;
}

// Checks up to 101 times, 50 ms apart (about 5 seconds). Gives 1 as soon as the marker is absent,
// including when the check itself fails, and 0 if the marker is still there.
int canBiDiDataFileBeAccessed(const std::string& openMarkerPath) {
  for (int attempt = 0; attempt < 101; ++attempt) {
    std::error_code ec;
    if (!std::filesystem::exists(openMarkerPath, ec)) return 1;
    CurrentWaitClock().SleepMs(50);
  }
  return 0;
}
