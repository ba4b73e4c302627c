#pragma once
// The process, window and DPI methods and the monitor listener. Each writes
// its result keys into result; the dispatcher calls the ones that take a
// "value" only when the value is present (it writes the absent-value keys).

#include "Hostlink.h"

namespace hostlink {

void KillTheLauncherMethod(HostDictionary* result);
void GetWindowPositionMethod(const char* title, HostDictionary* result);
void BringWindowToTopMethod(const char* title, HostDictionary* result);
void GetProcessDpiAwarenessMethod(HostDictionary* result);
void GetCurrentProcessIdMethod(HostDictionary* result);
void StartMonitorListenerMethod(const char* title, HostDictionary* result);
// Interop_Unload: clears listenerEnabled and returns at once.
void DisableMonitorListener();

}  // namespace hostlink
