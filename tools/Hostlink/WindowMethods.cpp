// Placeholder until the window methods land: each writes the result keys
// that stand when its work fails.
#include "WindowMethods.h"

#include <windows.h>

namespace hostlink {

void KillTheLauncherMethod(HostDictionary* result) { result->ops->SetBoolean(result, "returnValue", 1, nullptr); }
void GetWindowPositionMethod(const char*, HostDictionary* result) {
    result->ops->SetBoolean(result, "bSuccess", 0, nullptr);
}
void BringWindowToTopMethod(const char*, HostDictionary* result) {
    result->ops->SetBoolean(result, "bSuccess", 0, nullptr);
}
void GetProcessDpiAwarenessMethod(HostDictionary* result) {
    result->ops->SetString(result, "result", "", nullptr);
    result->ops->SetString(result, "value", "", nullptr);
}
void GetCurrentProcessIdMethod(HostDictionary* result) {
    result->ops->SetInt32(result, "returnValue", 0, nullptr);
}
void StartMonitorListenerMethod(const char*, HostDictionary* result) {
    result->ops->SetBoolean(result, "bSuccess", 0, nullptr);
}
void DisableMonitorListener() {}

}  // namespace hostlink
