// Waits that keep the GLib main loop turning: the panel's pauses (command
// jobs, files, the job properties component) run the default main context
// for their time instead of sleeping, so that the dialog keeps drawing and
// answering. After 200 ms of one run of waits a small modal window shows
// progress with a Cancel button; a cancel makes every wait of that run
// return false at once.
#pragma once

// Runs the default main context for about `milliseconds`; false when the
// person cancelled the current run of waits.
bool GlibWait(int milliseconds);

// Installs GlibWait as this process's wait (the seam of platform/Wait.h).
void InstallGlibWaits();

// The longest time, in microseconds, that the main loop went without turning
// while waits or the panel's work ran, since the last reset (the stall the
// person feels); measured by a ticking source.
long long LongestMainLoopStallUs();
void ResetMainLoopStallWatch();
