// What the tests that make a real panel share: a clock under which the waits
// for command jobs pass at once, and a panel released however a test ends.
#pragma once

#include <memory>

#include "serverlink/WaitClock.h"
#include "shell/TavroFeaturesPDE.h"

namespace testsupport {

// Time moves only by the sleeps.
class InstantClock : public WaitClock {
 public:
  void SleepMs(int milliseconds) override { now_ += milliseconds / 1000.0; }
  double NowSeconds() override { return now_; }

 private:
  double now_ = 0;
};

struct PanelDeleter {
  void operator()(TavroFeaturesPDE* panel) const {
    if (panel) panel->Release();
  }
};
using Panel = std::unique_ptr<TavroFeaturesPDE, PanelDeleter>;

}  // namespace testsupport
