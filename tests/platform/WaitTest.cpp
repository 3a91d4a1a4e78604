/*
 * Checks that waits go through the installed wait hook. Recorder is the hook: it records each
 * requested length and either sleeps for it or, once cancel is set, returns false without
 * sleeping. ScopedHook installs a Recorder and puts the previous slot back when it goes. The test
 * shows four things: a 15 ms run-loop sleep asks for waits that add up to at least 15 ms; a
 * cancelled one-hour sleep asks once and then stops; WaitMs(-5) asks for 0; and once the scope
 * ends the hook sees nothing.
 */
#include "platform/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"

namespace {

struct Recorder {
  std::vector<int> asked;
  bool cancel = false;
  static bool Hook(int milliseconds, void* data) {
    auto* self = static_cast<Recorder*>(data);
    self->asked.push_back(milliseconds);
    if (self->cancel) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return true;
  }
};

class ScopedHook {
 public:
  explicit ScopedHook(Recorder& r) : saved_(SetWaitHook({&Recorder::Hook, &r})) {}
  ~ScopedHook() { SetWaitHook(saved_); }

 private:
  WaitHookSlot saved_;
};

// The run loop's real-time sleeps are waits of the seam too, and a cancelled
// wait ends the sleep instead of spinning until its deadline.
TEST(WaitSeam, RunLoopSleepsGoThroughTheHookAndACancelEndsThem) {
  RunLoopClock clock;
  Recorder recorder;
  {
    ScopedHook hook(recorder);
    clock.SleepUntil(clock.Now() + std::chrono::milliseconds(15));
    ASSERT_FALSE(recorder.asked.empty());
    EXPECT_LE(recorder.asked.front(), 15);
    int total = 0;
    for (int ms : recorder.asked) total += ms;
    EXPECT_GE(total, 15);

    recorder.asked.clear();
    recorder.cancel = true;
    clock.SleepUntil(clock.Now() + std::chrono::hours(1));
    ASSERT_EQ(1u, recorder.asked.size());
    // One hour is 3,600,000 ms, so a request above 3,500,000 shows the whole remaining time went
    // out in a single wait rather than in short slices.
    EXPECT_GT(recorder.asked.front(), 3'500'000);
    EXPECT_FALSE(WaitMs(-5));
    EXPECT_EQ(0, recorder.asked.back()) << "a negative wait is no wait";
  }
  recorder.asked.clear();
  EXPECT_TRUE(WaitMs(1));
  EXPECT_TRUE(recorder.asked.empty()) << "the hook is gone with its scope";
}

}  // namespace
