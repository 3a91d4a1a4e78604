/*
 * Keeps one process-wide clock pointer aimed at the real clock, which a ScopedWaitClock replaces
 * for its lifetime and puts back, from its saved copy, when destroyed.
 */
#include "serverlink/WaitClock.h"

#include <chrono>

#include "platform/Wait.h"

namespace {

WaitClock gRealClock;
WaitClock* gClock = &gRealClock;

}  // namespace

void WaitClock::SleepMs(int milliseconds) {
  WaitMs(milliseconds);
}

double WaitClock::NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

WaitClock& CurrentWaitClock() {
  return *gClock;
}

ScopedWaitClock::ScopedWaitClock(WaitClock& clock) : saved_(gClock) {
  gClock = &clock;
}

ScopedWaitClock::~ScopedWaitClock() {
  gClock = saved_;
}
