/*
 * Chooses how the job-properties dialog runs and carries data between the component session and
 * the GTK dialog module. MakeDialog picks the GTK dialog only when the call is not scripted, a
 * display variable is set and the module loads; otherwise it uses the headless one. GtkDialog::Run
 * fills a DialogRequest from the session, converting wide text to UTF-8, and adds callbacks that
 * reach back into the session for presets and tray and toner status. It then calls the module's
 * entry point and, on success, writes the answered values and watermarks back. Blocks the panel's
 * callbacks hand over are returned through the panel's free call or the component's allocator.
 */
#include "GtkDialogLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "HeadlessDialog.h"
#include "JPAllocator.h"
#include "JPComponentSession.h"
#include "JPText.h"
#include "gtk/DialogModule.h"

namespace jp {

namespace {

// Local presets text read no further than this.
constexpr size_t kMaxPresetsText = 1u << 20;
// A server preset's name, key or value read no further than this.
constexpr size_t kMaxPresetText = 1024;

bool DisplayPresent() {
  // Either X11 or Wayland counts as a display, but only when the variable is set and non-empty.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The module beside this component's own file.
RunDialogFn LoadModule() {
  // Resolved once per process; a failure is cached as null and never retried.
  static RunDialogFn run = []() -> RunDialogFn {
    Dl_info info{};
    // dladdr on a function in this file names the shared object it was loaded from.
    if (dladdr(reinterpret_cast<void*>(&LoadModule), &info) == 0 || !info.dli_fname) return nullptr;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // Without a slash only the bare module name is left, and dlopen then searches the usual
    // library paths.
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           kDialogModuleName;
    // Kept loaded: GTK cannot be unloaded once it ran.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return module ? reinterpret_cast<RunDialogFn>(dlsym(module, kRunDialogSymbol)) : nullptr;
  }();
  return run;
}

TextPairs Narrow(const Pairs& pairs) {
  TextPairs out;
  out.reserve(pairs.size());
  // Keys and values are converted pair by pair and keep their order.
  for (const auto& [key, value] : pairs) out.emplace_back(ToUtf8(key), ToUtf8(value));
  return out;
}

Pairs Widen(const TextPairs& pairs) {
  Pairs out;
  out.reserve(pairs.size());
  for (const auto& [key, value] : pairs) out.emplace_back(FromUtf8(key), FromUtf8(value));
  return out;
}

// The queue's PPD as the panel names it in its server data (without two-way
// data), for a panel that does not hand it over on its own.
std::string PPDPathFromServerData(ComponentSession& session) {
  const SDMCallbackTable& t = session.Table();
  // A panel without the server-data callback gives an empty path.
  if (t.serverData == nullptr) return std::string();
  wchar_t* text = nullptr;
  if (t.serverData(session.Context(), &text) != 0 || text == nullptr) return std::string();
  // At most 8192 wide characters of the server data are read.
  const std::string xml = ToUtf8(Bounded(text, 8192));
  void* block = text;
  // The block is freed only through the panel's own call; this path has no allocator fallback.
  if (t.freeBlock != nullptr) t.freeBlock(session.Context(), &block);
  const std::string marker = "ppdLocation0=\"";
  const size_t at = xml.find(marker);
  if (at == std::string::npos) return std::string();
  const size_t end = xml.find('"', at + marker.size());
  // Takes the text up to the next quote: ppdLocation0="/q.ppd" gives "/q.ppd"; a missing closing
  // quote gives an empty path.
  return end == std::string::npos ? std::string()
                                  : xml.substr(at + marker.size(), end - at - marker.size());
}

// Blocks the panel's callbacks handed over go back through its own free
// call, else to the component's allocator.
void Give(ComponentSession& session, void* block) {
  if (block == nullptr) return;
  if (session.Table().freeBlock != nullptr) {
    session.Table().freeBlock(session.Context(), &block);
  } else {
    Release(block);
  }
}

// Takes a list's pairs (at most `limit`) and frees it.
TextPairs TakeList(ComponentSession& session, SDMKeyValueList* list, size_t limit) {
  TextPairs out;
  if (list == nullptr) return out;
  // Every item is freed, even past the limit or with a null key; only kept pairs are converted. A
  // limit of 0 frees the whole list and keeps nothing.
  for (uint64_t i = 0; list->items != nullptr && i < list->count; ++i) {
    if (out.size() < limit && list->items[i].key != nullptr)
      out.emplace_back(ToUtf8(Bounded(list->items[i].key, kMaxPresetText)),
                       ToUtf8(Bounded(list->items[i].value, kMaxPresetText)));
    Give(session, list->items[i].key);
    Give(session, list->items[i].value);
  }
  Give(session, list->items);
  Give(session, list);
  return out;
}

// The printer's presets by name; a preset whose data the panel can't give
// is left out. Bounded in count and size, whatever the two-way data says.
std::vector<ServerPreset> ServerPresets(ComponentSession& session) {
  std::vector<ServerPreset> presets;
  const SDMCallbackTable& t = session.Table();
  if (t.serverPresetNames == nullptr || t.serverPresetData == nullptr) return presets;
  SDMStringList* names = nullptr;
  const int32_t rc = t.serverPresetNames(session.Context(), &names);
  // The names are read and freed even when the call failed, but names are kept only when rc is 0.
  if (names == nullptr) return presets;
  std::vector<std::string> wanted;
  for (uint64_t i = 0; names->items != nullptr && i < names->count; ++i) {
    // At most kMaxLocalPresets names are kept, each cut to kMaxPresetName characters.
    if (rc == 0 && wanted.size() < kMaxLocalPresets && names->items[i] != nullptr)
      wanted.push_back(ToUtf8(Bounded(names->items[i], kMaxPresetName)));
    Give(session, names->items[i]);
  }
  Give(session, names->items);
  Give(session, names);
  for (const std::string& name : wanted) {
    // An empty name is never asked for.
    if (name.empty()) continue;
    SDMKeyValueList* lists[3] = {};
    const std::wstring wide = FromUtf8(name);
    const int32_t got =
        t.serverPresetData(session.Context(), wide.c_str(), &lists[0], &lists[1], &lists[2]);
    ServerPreset preset{name, TakeList(session, lists[0], kMaxPresetPairs), {}};
    // All three lists are taken, so they are always freed, even when the preset is dropped.
    TakeList(session, lists[1], 0);  // imposition belongs to the layout, not to these features
    preset.notes = TakeList(session, lists[2], kMaxPresetPairs);
    // A preset whose data call failed is left out, though its lists were freed above.
    if (got == 0) presets.push_back(std::move(preset));
  }
  return presets;
}

// The trays and toners as the panel's server-data callbacks answer them now;
// the records are read into the page's model and given back.
PrinterStatus ReadStatus(ComponentSession& session) {
  PrinterStatus status;
  const SDMCallbackTable& t = session.Table();
  SDMTrayList* trays = nullptr;
  if (t.trayInfo != nullptr && t.trayInfo(session.Context(), &trays) == 0 && trays != nullptr) {
    // The records are converted into the model before any of their strings are freed.
    status.trays = TraysFromRecords(trays);
    for (uint64_t i = 0; trays->trays != nullptr && i < trays->count; ++i) {
      const SDMTrayInfo& r = trays->trays[i];
      // Each string field of every record goes back separately, then the array, then the list
      // itself.
      for (wchar_t* f : {r.name, r.mediaSize, r.mediaType, r.mediaWeight, r.mediaColor,
                         r.levelPercent, r.capacity, r.status, r.catalog})
        Give(session, f);
    }
    Give(session, trays->trays);
    Give(session, trays);
  }
  SDMTonerList* toners = nullptr;
  if (t.tonerInfo != nullptr && t.tonerInfo(session.Context(), &toners) == 0 && toners != nullptr) {
    status.toners = TonersFromRecords(toners);
    for (uint64_t i = 0; toners->toners != nullptr && i < toners->count; ++i) {
      const SDMTonerInfo& r = toners->toners[i];
      for (wchar_t* f : {r.color, r.levelPercent, r.capacity, r.status, r.partNumber})
        Give(session, f);
    }
    Give(session, toners->toners);
    Give(session, toners);
  }
  return status;
}

int32_t SectionCode(StatusSection section) {
  return section == StatusSection::kTrays ? kSDMStatusTrays : kSDMStatusToners;
}

// Updates go through the panel's status callbacks when it gave them.
void LinkUpdates(ComponentSession& session, PrinterStatusSource& source) {
  const ComponentSession::StatusCallbacks& c = session.Status();
  // Updates need both request and poll; with either missing the source keeps its defaults.
  if (c.request == nullptr || c.poll == nullptr) return;
  // The callbacks are copied by value, but the session is held by reference, so it must outlive
  // the source.
  source.requestUpdate = [&session, c](StatusSection section) {
    return c.request(session.Context(), SectionCode(section)) == 0;
  };
  source.pollUpdate = [&session, c](StatusSection section) {
    switch (c.poll(session.Context(), SectionCode(section))) {
      case kSDMUpdateArrived:
        return UpdateProgress::kArrived;
      case kSDMUpdateWaiting:
        return UpdateProgress::kWaiting;
      default:
        // Any code other than arrived or waiting counts as a failure.
        return UpdateProgress::kFailed;
    }
  };
  // Stopping is optional, linked only when the panel gave it.
  if (c.stop != nullptr)
    source.stopUpdate = [&session, c](StatusSection section) {
      c.stop(session.Context(), SectionCode(section));
    };
}

class GtkDialog : public JobPropertiesDialog {
 public:
  explicit GtkDialog(RunDialogFn run) : run_(run) {}
  int Run(ComponentSession& session, const std::string& title) override {
    DialogRequest request;
    request.title = title;
    request.ppdPath =
        session.QueuePPD().empty() ? PPDPathFromServerData(session) : session.QueuePPD();
    request.values = Narrow(session.JobValues());
    request.readOnly = Narrow(session.ReadOnly());
    request.veiled = Narrow(session.Veiled());
    request.watermarks = Narrow(session.Watermarks());
    if (SDMTextFn get = session.GetLocalPresets()) {
      // The preset callbacks capture the session by reference, and run_ calls them only during
      // this call.
      request.loadPresets = [&session, get] {
        wchar_t* text = nullptr;
        if (get(session.Context(), &text) != 0 || text == nullptr) return std::string();
        // Local presets text is cut to kMaxPresetsText characters before conversion.
        std::string utf8 = ToUtf8(Bounded(text, kMaxPresetsText));
        void* block = text;
        if (session.Table().freeBlock != nullptr)
          session.Table().freeBlock(session.Context(), &block);
        return utf8;
      };
    }
    if (SDMSetTextFn set = session.SetLocalPresets()) {
      request.savePresets = [&session, set](const std::string& text) {
        const std::wstring wide = FromUtf8(text);
        return set(session.Context(), wide.c_str()) == 0;
      };
    }
    request.loadServerPresets = [&session] { return ServerPresets(session); };
    request.status.read = [&session] { return ReadStatus(session); };
    LinkUpdates(session, request.status);
    DialogAnswer answer;
    const int result = run_(&request, &answer);
    // On a nonzero result nothing is written back: a negative result becomes 1, and a positive one
    // is passed on unchanged.
    if (result != 0) return result < 0 ? 1 : result;
    // Only values and watermarks are written back; the read-only and veiled sets stay as they
    // were.
    session.JobValues() = Widen(answer.values);
    session.Watermarks() = Widen(answer.watermarks);
    return 0;
  }

 private:
  RunDialogFn run_;
};

}  // namespace

std::unique_ptr<JobPropertiesDialog> MakeDialog(bool scripted) {
  // Scripted runs and runs without a display always take the headless dialog, as does a module
  // that fails to load.
  if (!scripted && DisplayPresent()) {
    if (RunDialogFn run = LoadModule()) return std::make_unique<GtkDialog>(run);
  }
  return std::make_unique<HeadlessDialog>();
}

}  // namespace jp
