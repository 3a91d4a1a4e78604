/*
 * Runs one-shot timers on a replaceable clock: each timer sits in timers_ by id and in queue_ by
 * deadline, whose first entry is the next deadline. RunOnce sleeps until that deadline or the
 * timeout, FireDueTimers runs and drops what is due, and RunUntil repeats this in slices until a
 * condition holds.
 */
#include "platform/RunLoop.h"

#include <vector>

#include "platform/Wait.h"

RunLoopClock::TimePoint RunLoopClock::Now() {
  return std::chrono::steady_clock::now();
}

void RunLoopClock::SleepUntil(TimePoint when) {
  // Through the wait seam, so that a host's main loop keeps turning.
  for (TimePoint now = Now(); now < when; now = Now()) {
    // Rounds up so the wait never ends before the deadline: 2.3 ms left asks for 3 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    // A cancelled wait ends the sleep early, and RunOnce then fires only what is already due.
    if (!WaitMs(static_cast<int>(left))) return;
  }
}

namespace {

RunLoopClock& RealClock() {
  static RunLoopClock clock;
  return clock;
}

}  // namespace

RunLoop::RunLoop(Clock* clock) : clock_(clock != nullptr ? clock : &RealClock()) {}

namespace {

RunLoop* gMain = nullptr;

}  // namespace

RunLoop& RunLoop::Main() {
  static RunLoop realTime;
  // A loop set through SetMain wins; SetMain hands back the previous one so callers can restore
  // it.
  return gMain != nullptr ? *gMain : realTime;
}

RunLoop* RunLoop::SetMain(RunLoop* loop) {
  RunLoop* previous = gMain;
  gMain = loop;
  return previous;
}

RunLoop::TimerId RunLoop::Install(Duration interval, Callback callback) {
  if (!callback) return 0;
  if (interval < Duration::zero()) interval = Duration::zero();
  std::optional<TimePoint> before = NextDeadline();
  TimerId id = nextId_++;
  TimePoint deadline = clock_->Now() + interval;
  timers_.emplace(id, Timer{deadline, std::move(callback)});
  queue_.emplace(deadline, id);
  // The wakeup runs only when this timer becomes the earliest deadline, so a waiting host can
  // shorten its sleep.
  if (wakeup_ && (!before || deadline < *before)) wakeup_();
  return id;
}

bool RunLoop::Remove(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  queue_.erase(Key{it->second.deadline, id});
  timers_.erase(it);
  return true;
}

bool RunLoop::IsInstalled(TimerId id) const {
  return timers_.count(id) != 0;
}

std::optional<RunLoop::TimePoint> RunLoop::NextDeadline() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.begin()->first;
}

size_t RunLoop::FireDueTimers() {
  TimePoint now = clock_->Now();
  std::vector<TimerId> due;
  // Ids are gathered first because callbacks may install or remove timers while queue_ would be
  // walked.
  for (const Key& key : queue_) {
    if (key.first > now) break;
    due.push_back(key.second);
  }
  size_t fired = 0;
  for (TimerId id : due) {
    // An earlier callback may have removed this one.
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;
    // The timer is removed before its callback runs, so a callback may reinstall itself or remove
    // others. A timer it installs is not fired in this pass, since the due list is already fixed.
    Callback callback = std::move(it->second.callback);
    Remove(id);
    callback(id);
    ++fired;
  }
  return fired;
}

bool RunLoop::RunOnce(Duration timeout) {
  TimePoint end = clock_->Now() + (timeout < Duration::zero() ? Duration::zero() : timeout);
  std::optional<TimePoint> next = NextDeadline();
  TimePoint wake = next && *next < end ? *next : end;
  clock_->SleepUntil(wake);
  return FireDueTimers() > 0;
}

bool RunLoop::RunUntil(const std::function<bool()>& done, Duration timeout) {
  TimePoint end = clock_->Now() + (timeout < Duration::zero() ? Duration::zero() : timeout);
  while (!done()) {
    TimePoint now = clock_->Now();
    if (now >= end) break;
    // The condition is looked at again at least this often, for conditions
    // that change without a timer.
    constexpr Duration kSlice = std::chrono::milliseconds(10);
    // With a 25 ms timeout and a condition that never holds, this runs RunOnce for 10, 10 and then
    // 5 ms.
    RunOnce(end - now < kSlice ? end - now : kSlice);
  }
  return done();
}
