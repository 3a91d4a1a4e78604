// Every exchange with the scheduler runs through here: a request and its
// answer, a PPD's download, a document's upload. Without a hook the call runs
// where it is made. A host with a main loop installs a hook that runs the call
// on a thread of its own and keeps the loop turning until it has ended, so
// that a slow or silent scheduler never freezes a dialog; the call's own time
// limit (PrintingTimeoutMs) still bounds it.
#pragma once

#include <functional>

// Runs `call(data)` to its end and returns after it (on whichever thread).
using ExchangeHook = void (*)(void (*call)(void*), void* callData, void* hookData);

struct ExchangeHookSlot {
  ExchangeHook hook = nullptr;
  void* data = nullptr;
};
// Installs the hook (an empty slot: calls run in place); answers the previous one.
ExchangeHookSlot SetExchangeHook(ExchangeHookSlot slot);

// Runs one exchange through the hook. The call must touch nothing but its
// own locals and libcups (whose state is per thread): it may run on another
// thread while the caller's loop turns.
void RunExchange(const std::function<void()>& call);
