#include "MonitorListener.h"

#include <windows.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <new>

#include "Barrier.h"
#include "DisplayMath.h"
#include "DisplayScale.h"
#include "HostServices.h"
#include "ProcessWindow.h"
#include "ShellScaling.h"

namespace hostlink {

namespace {

// The only state shared with the host's threads besides the service table.
std::atomic<bool> listenerEnabled(false);
std::atomic<bool> listenerActive(false);

const DWORD kPauseMs = 500;

// What the starting thread hands to the listener thread, which owns it.
struct ListenerStart {
    HMODULE module = nullptr;  // the thread's reference on this library
    std::unique_ptr<char[]> title;
};

// The listener's host dictionary, deleted through the host when it goes.
class ListenerDictionary {
public:
    ListenerDictionary() {
        Dictionary_CreateFn create = DictionaryCreateService();
        if (create) create(&dictionary_);
    }
    ~ListenerDictionary() {
        Dictionary_DeleteFn remove = DictionaryDeleteService();
        if (dictionary_ && remove) remove(&dictionary_);
    }
    ListenerDictionary(const ListenerDictionary&) = delete;
    ListenerDictionary& operator=(const ListenerDictionary&) = delete;
    HostDictionary* get() const { return dictionary_; }

private:
    HostDictionary* dictionary_ = nullptr;
};

// Reads the monitor under the window; false when any step fails or finds
// nothing, which costs this pass only.
bool ReadMonitor(const char* title, const ShellScaling& scaling, MonitorReading* reading) {
    HWND window = FindProcessWindow(title);
    if (!window) return false;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (!monitor) return false;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info)) return false;
    MonitorScale scale;
    if (!GetMonitorScale(monitor, &scale)) return false;
    uint32_t reported = 100;
    // Before Windows 8.1 there is no per-monitor scale factor; the monitor
    // then counts as unscaled and resolution changes are still reported.
    if (scaling.hasScaleFactorForMonitor()) {
        int factor = 0;
        if (FAILED(scaling.ScaleFactorForMonitor(monitor, &factor))) return false;
        reported = static_cast<uint32_t>(factor);
    }
    reading->percentage = EffectiveScalePercentage(reported);
    reading->width = ScaledExtent(static_cast<int64_t>(info.rcMonitor.right) - info.rcMonitor.left, scale.horizontal);
    reading->height = ScaledExtent(static_cast<int64_t>(info.rcMonitor.bottom) - info.rcMonitor.top, scale.vertical);
    reading->horizontal = scale.horizontal;
    reading->vertical = scale.vertical;
    return true;
}

void Report(HostDictionary* dictionary, MonitorReading* last, const MonitorReading& current) {
    last->width = current.width;
    last->height = current.height;
    last->percentage = current.percentage;
    const HostDictionaryOps* ops = dictionary->ops;
    ops->SetInt64(dictionary, "width", current.width, nullptr);
    ops->SetInt64(dictionary, "height", current.height, nullptr);
    ops->SetFloat64(dictionary, "dpiScaleHorizontal", current.horizontal, nullptr);
    ops->SetFloat64(dictionary, "dpiScaleVertical", current.vertical, nullptr);
    ops->SetFloat64(dictionary, "deviceScaleFactor", current.percentage / 100.0, nullptr);
    NotificationCenter_FireAfterDelayFn fire = FireAfterDelayService();
    if (fire) fire("Interop", "ResolutionChanged", 0, 0, dictionary);
    last->horizontal = current.horizontal;
    last->vertical = current.vertical;
}

void Listen(const char* title) {
    ListenerDictionary dictionary;
    if (!dictionary.get()) {
        listenerActive = false;
        return;
    }
    ShellScaling scaling;
    MonitorReading last;
    while (listenerEnabled) {
        bool first = !dictionary.get()->ops->HasKey(dictionary.get(), "width");
        MonitorReading current;
        if (ReadMonitor(title, scaling, &current) && ReportDue(first, last, current)) {
            Report(dictionary.get(), &last, current);
        }
        Sleep(kPauseMs);
    }
    listenerActive = false;
}

// Runs the listener and releases everything it owns; gives back the module
// reference for the thread's last act.
HMODULE RunListener(ListenerStart* parameter) {
    std::unique_ptr<ListenerStart> start(parameter);
    HMODULE module = start->module;
    // Of two threads started in quick succession only the first to claim
    // the flag keeps running.
    if (listenerEnabled && !listenerActive.exchange(true)) {
        // A listener that fails on its way out still lets the next one start.
        if (!RunGuarded([&] { Listen(start->title.get()); })) listenerActive = false;
    }
    return module;
}

DWORD WINAPI ListenerThread(void* parameter) {
    ListenerStart* start = static_cast<ListenerStart*>(parameter);
    HMODULE module = start->module;
    RunGuarded([&] { module = RunListener(start); });
    // Nothing of this library may run after this call: it may unmap it.
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

}  // namespace

bool StartMonitorListener(const char* title) {
    if (listenerActive) return false;
    // The thread calls these three; without them it could do nothing but
    // call through a null pointer.
    if (!DictionaryCreateService() || !DictionaryDeleteService() || !FireAfterDelayService()) return false;

    std::unique_ptr<ListenerStart> start(new (std::nothrow) ListenerStart);
    if (!start) return false;
    size_t length = strlen(title);
    start->title.reset(new (std::nothrow) char[length + 1]);
    if (!start->title) return false;
    memcpy(start->title.get(), title, length + 1);

    listenerEnabled = true;
    // The library must stay mapped while the thread runs, even when the host
    // frees it right after Interop_Unload.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ListenerThread),
                            &start->module)) {
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, ListenerThread, start.get(), 0, nullptr);
    if (!thread) {
        FreeLibrary(start->module);
        return false;
    }
    static_cast<void>(start.release());  // the thread owns it now
    CloseHandle(thread);
    return true;
}

void StopMonitorListener() { listenerEnabled = false; }

}  // namespace hostlink
