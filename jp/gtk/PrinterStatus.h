// What the printer status page shows: the paper trays and toners of the
// controller's two-way data, taken from the records the panel's server-data
// callbacks answer, and the wait for an update the user asked for. No
// toolkit: the GTK page only binds widgets to it. The records come from
// another library and the text in them from the controller, so every field
// is read bounded and anything that makes no sense shows as "not available".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "serverlink/SDMTypes.h"

namespace jp {

// Entries shown per section; a section that announces more shows these and
// says how many it left out.
inline constexpr size_t kMaxStatusEntries = 64;
// Characters of one field read from a record.
inline constexpr size_t kMaxStatusField = 128;
inline constexpr const char* kNotAvailable = "not available";

struct TrayStatus {
  std::string name;      // "not available" when the record has none
  std::string media;     // size, type, weight and colour that are known
  std::string capacity;  // "550 sheets", or empty
  std::string state;
  int level = -1;  // 0..100 percent; -1 not available
};

struct TonerStatus {
  std::string colour;
  std::string state;
  int level = -1;
};

template <typename Entry>
struct StatusList {
  bool available = false;  // false: no data, an empty section or no usable entry
  std::vector<Entry> entries;
  size_t leftOut = 0;  // entries past kMaxStatusEntries
};

struct PrinterStatus {
  StatusList<TrayStatus> trays;
  StatusList<TonerStatus> toners;
};

StatusList<TrayStatus> TraysFromRecords(const SDMTrayList* list);
StatusList<TonerStatus> TonersFromRecords(const SDMTonerList* list);

// "75 %" or "not available".
std::string LevelText(int level);

enum class StatusSection { kTrays, kToners };
enum class UpdateProgress { kWaiting, kArrived, kFailed };

// The page's link to the panel. Any function may be empty: without
// `requestUpdate` the page offers no update.
struct PrinterStatusSource {
  std::function<PrinterStatus()> read;
  // Sends the update command for the section; false when it was refused.
  std::function<bool(StatusSection)> requestUpdate;
  // Whether the section's update files have arrived.
  std::function<UpdateProgress(StatusSection)> pollUpdate;
  // The page stopped waiting (closed, or gave up).
  std::function<void(StatusSection)> stopUpdate;
};

// One section's update: asked for, polled until it arrives, fails, runs out
// of time or is cancelled. Times are seconds on any steady clock.
class UpdateWait {
 public:
  enum class State { kIdle, kWaiting, kArrived, kRefused, kFailed, kTimedOut, kCancelled };

  UpdateWait(const PrinterStatusSource& source, StatusSection section, double limitSeconds);

  bool CanUpdate() const;
  State Start(double now);
  State Poll(double now);
  // Stops a running wait and tells the panel; nothing when none runs.
  void Cancel();
  State GetState() const { return state_; }
  bool Waiting() const { return state_ == State::kWaiting; }
  // What the page says about the last update; empty while idle.
  std::string Message() const;

 private:
  void Stop(State state);

  const PrinterStatusSource& source_;
  StatusSection section_;
  double limit_;
  double started_ = 0;
  State state_ = State::kIdle;
};

}  // namespace jp
