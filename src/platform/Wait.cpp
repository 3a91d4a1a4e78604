/*
 * Routes every wait through the installed hook and its data, or else sleeps the thread; negative
 * times count as zero.
 */
#include "platform/Wait.h"

#include <chrono>
#include <thread>

namespace {

WaitHookSlot gSlot;

}  // namespace

WaitHookSlot SetWaitHook(WaitHookSlot slot) {
  WaitHookSlot previous = gSlot;
  gSlot = slot;
  return previous;
}

bool WaitMs(int milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  if (gSlot.hook) return gSlot.hook(milliseconds, gSlot.data);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return true;
}
