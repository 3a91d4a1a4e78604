/*
 * Keeps one process-wide hook slot under a mutex; RunExchange copies it under the lock, then calls
 * outside it, passing the std::function through CallFunction.
 */
#include "platform/Exchange.h"

#include <mutex>

namespace {

std::mutex gMutex;
ExchangeHookSlot gSlot;

void CallFunction(void* call) {
  (*static_cast<const std::function<void()>*>(call))();
}

}  // namespace

ExchangeHookSlot SetExchangeHook(ExchangeHookSlot slot) {
  std::lock_guard<std::mutex> lock(gMutex);
  ExchangeHookSlot previous = gSlot;
  gSlot = slot;
  return previous;
}

void RunExchange(const std::function<void()>& call) {
  ExchangeHookSlot slot;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    slot = gSlot;
  }
  if (!slot.hook) return call();
  slot.hook(&CallFunction, const_cast<std::function<void()>*>(&call), slot.data);
}
