// The process, window and DPI methods, and the start and stop of the monitor
// listener.
#include "WindowMethods.h"

#include <windows.h>

#include "DisplayMath.h"
#include "DisplayScale.h"
#include "HostlinkSettings.h"
#include "LauncherProcesses.h"
#include "MonitorListener.h"
#include "ProcessWindow.h"
#include "ShellScaling.h"

namespace hostlink {

namespace {

// The window's position relative to its monitor's top-left corner, scaled to
// the monitor's pixels and raw.
struct WindowPosition {
    // 64 bits wide because the difference of two 32-bit edges may not fit in 32.
    int64_t x = 0;
    int64_t y = 0;
    int64_t rawX = 0;
    int64_t rawY = 0;
};

bool ReadRectangles(HWND window, HMONITOR monitor, RECT* monitorRect, RECT* windowRect) {
    MONITORINFO info = {};
    // The system reads this size to tell which structure it was given, and fails when it is not
    // set.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info)) return false;
    if (!GetWindowRect(window, windowRect)) return false;
    *monitorRect = info.rcMonitor;
    return true;
}

// Finds the window, then its monitor, then both rectangles and the scale; any failing step ends it
// with false. The position may be half filled by then, so it counts only when the result is true.
bool ReadWindowPosition(const char* title, WindowPosition* position) {
    HWND window = FindProcessWindow(title);
    if (!window) return false;
    // Nearest also yields a monitor for a window lying wholly off screen; its offsets can then be
    // negative or exceed the monitor's size.
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!monitor) return false;
    RECT monitorRect = {};
    RECT windowRect = {};
    if (!ReadRectangles(window, monitor, &monitorRect, &windowRect)) return false;
    MonitorScale scale;
    if (!GetMonitorScale(monitor, &scale)) return false;
    if (!ScaledOffset(static_cast<int64_t>(windowRect.left) - monitorRect.left, scale.horizontal, &position->x) ||
        !ScaledOffset(static_cast<int64_t>(windowRect.top) - monitorRect.top, scale.vertical, &position->y)) {
        return false;
    }
    // The raw position comes from a reading of its own.
    if (!ReadRectangles(window, monitor, &monitorRect, &windowRect)) return false;
    // Both edges are in virtual screen coordinates: a window at 2120 on a monitor starting at 1920
    // gives 200.
    position->rawX = static_cast<int64_t>(windowRect.left) - monitorRect.left;
    position->rawY = static_cast<int64_t>(windowRect.top) - monitorRect.top;
    return true;
}

// Joins the input of the foreground window's thread to the calling thread
// for as long as it lives, so that the calling thread may raise its window.
class AttachedInput {
public:
    AttachedInput(DWORD foregroundThread, DWORD callingThread)
        : foreground_(foregroundThread),
          calling_(callingThread),
          attached_(AttachThreadInput(foregroundThread, callingThread, TRUE) != FALSE) {}
    ~AttachedInput() {
        // Detaches only what was really attached; a refused attachment leaves nothing to undo.
        if (attached_) AttachThreadInput(foreground_, calling_, FALSE);
    }
    // A copy would detach the same pair of threads a second time.
    AttachedInput(const AttachedInput&) = delete;
    AttachedInput& operator=(const AttachedInput&) = delete;

private:
    DWORD foreground_;
    DWORD calling_;
    bool attached_;
};

void RaiseWindow(HWND window) {
    BringWindowToTop(window);
    SetForegroundWindow(window);
}

}  // namespace

// The answer is true whether or not a process was found and ended.
void KillTheLauncherMethod(HostDictionary* result) {
    EndProcessesNamed(HOSTLINK_LAUNCHER_EXE_NAME);
    result->ops->SetBoolean(result, "returnValue", 1, nullptr);
}

void GetWindowPositionMethod(const char* title, HostDictionary* result) {
    const HostDictionaryOps* ops = result->ops;
    WindowPosition position;
    bool found = ReadWindowPosition(title, &position);
    // The four coordinates are written only on success, so the caller must look at bSuccess before
    // reading them.
    if (found) {
        ops->SetInt64(result, "windowX", position.x, nullptr);
        ops->SetInt64(result, "windowY", position.y, nullptr);
        ops->SetInt64(result, "windowX_raw", position.rawX, nullptr);
        ops->SetInt64(result, "windowY_raw", position.rawY, nullptr);
    }
    ops->SetBoolean(result, "bSuccess", found ? 1 : 0, nullptr);
}

void BringWindowToTopMethod(const char* title, HostDictionary* result) {
    HWND window = FindProcessWindow(title);
    if (window) {
        // Without a foreground window the thread id is 0; attaching then fails and the raise is
        // still tried.
        DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
        DWORD calling = GetCurrentThreadId();
        // A thread cannot be attached to itself, so the calling thread raises directly when it
        // already owns the foreground window.
        if (foreground == calling) {
            RaiseWindow(window);
        } else {
            // Must stay a named local in this block: it keeps the inputs joined until RaiseWindow
            // has returned.
            AttachedInput attached(foreground, calling);
            RaiseWindow(window);
        }
    }
    // Tells that the window was found, not that the system let it come to the front.
    result->ops->SetBoolean(result, "bSuccess", window ? 1 : 0, nullptr);
}

void GetProcessDpiAwarenessMethod(HostDictionary* result) {
    // Loads the library for this one call and frees it on return.
    ShellScaling scaling;
    // Stays -1 when the function is absent; the code is then E_NOTIMPL, and DpiAwarenessText is
    // told that the query failed.
    int awareness = -1;
    HRESULT code = scaling.ProcessDpiAwareness(GetCurrentProcess(), &awareness);
    const HostDictionaryOps* ops = result->ops;
    ops->SetString(result, "result", DpiQueryResultText(static_cast<uint32_t>(code)), nullptr);
    ops->SetString(result, "value", DpiAwarenessText(code == S_OK, awareness), nullptr);
}

void GetCurrentProcessIdMethod(HostDictionary* result) {
    result->ops->SetInt32(result, "returnValue", static_cast<int32_t>(GetCurrentProcessId()), nullptr);
}

void StartMonitorListenerMethod(const char* title, HostDictionary* result) {
    result->ops->SetBoolean(result, "bSuccess", StartMonitorListener(title) ? 1 : 0, nullptr);
}

// Only passes the request on and does not wait for the thread to end.
void DisableMonitorListener() { StopMonitorListener(); }

}  // namespace hostlink
