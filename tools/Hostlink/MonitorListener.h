#pragma once
// The monitor listener: the plug-in's one thread of its own. Twice a second
// it looks at the monitor under one of the process's windows and posts a
// "ResolutionChanged" notification to the host when that monitor's
// resolution or scale differs from what it reported last.

namespace hostlink {

// Starts a listener that watches the window with this title. False when a
// listener is running already, when a host service the listener calls is
// unbound, or when the thread cannot be started.
bool StartMonitorListener(const char* title);

// Asks a running listener to stop; it ends after its current pause.
void StopMonitorListener();

}  // namespace hostlink
