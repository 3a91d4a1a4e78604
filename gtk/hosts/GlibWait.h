// Waits that keep the GLib main loop turning: the panel's pauses (command
// jobs, files, the job properties component) run the default main context
// for their time instead of sleeping, and its exchanges with the scheduler
// run on a thread while the context turns, so that the dialog keeps drawing
// and answering. After 200 ms of one run of waits a small modal window shows
// progress with a Cancel button; a cancel makes every wait of that run
// return false at once.
#pragma once

// Runs the default main context for about `milliseconds`; false when the
// person cancelled the current run of waits.
bool GlibWait(int milliseconds);

// Runs `call(data)` on a thread of its own while the default main context
// turns, and returns once the call has ended (progress after 200 ms, as for
// a wait). Off the loop's thread it runs the call in place.
void GlibRunOffLoop(void (*call)(void*), void* data);

// Installs GlibWait as this process's wait and GlibRunOffLoop as its
// exchanges with the scheduler (platform/Wait.h, platform/Exchange.h), from
// the thread that runs the main loop.
void InstallGlibWaits();

// The longest time, in microseconds, that the main loop went without turning
// since its first turn after the last reset (the stall the person feels);
// measured by a ticking source. The time until that first turn (the toolkit
// building its dialog) is apart.
long long LongestMainLoopStallUs();
long long FirstMainLoopTurnUs();
void ResetMainLoopStallWatch();
// The host's own work on the main loop (its signal handlers and idle
// steps), for the stall watch: the longest stretch of it between two turns of
// the loop is the host's share of the stalls, the rest is the toolkit's own
// work. Waits inside pause it.
class HostWork {
 public:
  HostWork();
  ~HostWork();
  HostWork(const HostWork&) = delete;
  HostWork& operator=(const HostWork&) = delete;
};
long long LongestHostStretchUs();
// The time spent in waits (GlibWait) since the reset.
long long TotalWaitedUs();

// With TAVRO_DIALOG_TRACE set: logs a named point of the work in time, beside
// every stall above 50 ms, to find which stretch stalls.
void StallMark(const char* what);
