// Every wait of the panel ends here: the command jobs' polls and their
// settling pause, the waits for files, for the job properties component's
// readiness, and the run loop's sleeps in real time. Without a hook it
// sleeps. A host with a main loop installs a hook that keeps the loop
// turning for the time asked (and shows progress); what is waited for and
// the limits stay with the callers, which only ask for the pauses between
// their checks.
#pragma once

// Waits about `milliseconds`. The hook answers false when the person
// cancelled the wait: it then returns at once from every wait until the host
// resets it, so that the callers' loops run out their limits quickly.
using WaitHook = bool (*)(int milliseconds, void* data);

// Installs the hook (null: plain sleeps); answers the previous one.
struct WaitHookSlot {
  WaitHook hook = nullptr;
  void* data = nullptr;
};
WaitHookSlot SetWaitHook(WaitHookSlot slot);

// True when the wait ran its time, false when it was cut short (cancelled).
bool WaitMs(int milliseconds);
