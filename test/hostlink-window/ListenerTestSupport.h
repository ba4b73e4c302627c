#pragma once
// What the listener tests share: a loaded plug-in with one instance, and
// reading the notifications and threads the listener leaves.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

namespace listener_test {

const wchar_t kLibrary[] = L"Hostlink.dll";


// A loaded library with the services bound and one instance.
struct LoadedPlugin {
    explicit LoadedPlugin(const std::vector<std::string>& unbound = {}) {
        loaded = plugin.Load();
        if (!loaded) return;
        plugin.BindStandardServices(unbound);
        instance = plugin.Create();
    }
    int64_t Start(const std::string& title) {
        host::CallResult call = plugin.Call(instance, "startMonitorListener", title);
        int64_t success = -1;
        if (call.status != 1 || call.result->Keys() != std::vector<std::string>{"bSuccess"} ||
            !call.result->GetInteger("bSuccess", host::ValueType::Boolean, &success)) {
            ADD_FAILURE() << "startMonitorListener gave " << call.status << " " << call.json();
        }
        return success;
    }
    host::PluginHost plugin;  // declared first: the library goes last
    host::Instance instance;
    bool loaded = false;
};

struct Payload {
    int64_t width = -1;
    int64_t height = -1;
    double horizontal = -1;
    double vertical = -1;
    double factor = -1;
};

// The notification as the listener must send it, and its five values.
inline ::testing::AssertionResult ReadNotification(const host::Notification& n, Payload* payload) {
    if (n.source != "Interop" || n.name != "ResolutionChanged" || n.delay != 0 || n.flags != 0 || !n.payload) {
        return ::testing::AssertionFailure() << "notification " << n.source << "/" << n.name << " " << n.delay
                                             << " " << n.flags;
    }
    const host::Dictionary& d = *n.payload;
    std::vector<std::string> keys = {"width", "height", "dpiScaleHorizontal", "dpiScaleVertical",
                                     "deviceScaleFactor"};
    if (d.Keys() != keys) return ::testing::AssertionFailure() << "payload " << host::ToJson(d);
    if (!d.GetInteger("width", host::ValueType::Int64, &payload->width) ||
        !d.GetInteger("height", host::ValueType::Int64, &payload->height) ||
        !d.GetReal("dpiScaleHorizontal", &payload->horizontal) || !d.GetReal("dpiScaleVertical", &payload->vertical) ||
        !d.GetReal("deviceScaleFactor", &payload->factor)) {
        return ::testing::AssertionFailure() << "payload types " << host::ToJson(d);
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ReportsMode(const host::Notification& n, int64_t width, int64_t height) {
    Payload p;
    ::testing::AssertionResult read = ReadNotification(n, &p);
    if (!read) return read;
    if (p.width != width || p.height != height || p.horizontal != 1.0 || p.vertical != 1.0 || p.factor != 1.0) {
        return ::testing::AssertionFailure() << "payload " << host::ToJson(*n.payload) << ", wanted " << width
                                             << " x " << height << " at 1.0";
    }
    return ::testing::AssertionSuccess();
}

// Threads that exist now and did not before.
inline std::vector<DWORD> NewThreads(const std::vector<DWORD>& before) {
    std::vector<DWORD> added;
    for (DWORD id : window_test::ProcessThreads()) {
        bool old = false;
        for (DWORD b : before) old = old || b == id;
        if (!old) added.push_back(id);
    }
    return added;
}

// Counts the listener's passes by the WM_GETTEXT that each pass sends to a
// window of this process (GetWindowTextA on another thread's window), and can
// hold the listener inside a pass, before it reads the monitor: the order of
// a pass and the test's own steps is then fixed by the test, not by the
// scheduler.
class PassProbe {
public:
    PassProbe(window_test::UiThread& ui, HWND window) : ui_(ui), window_(window) {
        release_ = CreateSemaphoreW(nullptr, 0, 1, nullptr);
        entered_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ui_.Run([this] {
            SetPropW(window_, kProp, this);
            previous_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PassProbe::Proc)));
        });
    }
    ~PassProbe() {
        Open();
        ui_.Run([this] {
            SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
            RemovePropW(window_, kProp);
        });
        CloseHandle(release_);
        CloseHandle(entered_);
    }
    PassProbe(const PassProbe&) = delete;
    PassProbe& operator=(const PassProbe&) = delete;

    // The next pass stops at this window; true once it has.
    bool HoldNextPass(DWORD timeoutMs) { return HoldFrom(passes_ + 1, false, timeoutMs); }
    // Lets the held pass go on and holds the one after it.
    bool ReleaseAndHoldNext(DWORD timeoutMs) { return HoldFrom(passes_ + 1, true, timeoutMs); }
    // Lets a held pass go on and holds no more.
    void Open() {
        bool pending = holdFrom_ != kNoHold;
        holdFrom_ = kNoHold;
        if (pending) ReleaseSemaphore(release_, 1, nullptr);
    }
    long passes() const { return passes_; }
    // When each pass reached the window (GetTickCount64).
    std::vector<ULONGLONG> passTicks() {
        std::lock_guard<std::mutex> lock(ticksLock_);
        return ticks_;
    }
    bool WaitForPasses(long count, DWORD timeoutMs) {
        return testing_support::WaitFor([&] { return passes_ >= count; }, timeoutMs);
    }

private:
    static constexpr long kNoHold = 0x7FFFFFFF;
    static constexpr const wchar_t* kProp = L"hlw-pass-probe";
    long Count() {
        std::lock_guard<std::mutex> lock(ticksLock_);
        ticks_.push_back(GetTickCount64());
        return ++passes_;
    }
    bool HoldFrom(long pass, bool releaseHeld, DWORD timeoutMs) {
        while (WaitForSingleObject(release_, 0) == WAIT_OBJECT_0) {
        }
        ResetEvent(entered_);
        holdFrom_ = pass;
        if (releaseHeld) ReleaseSemaphore(release_, 1, nullptr);
        return WaitForSingleObject(entered_, timeoutMs) == WAIT_OBJECT_0;
    }
    // Messages sent to the window's thread meanwhile (a mode change sends
    // WM_DISPLAYCHANGE) are still answered; only the held pass waits.
    void WaitForRelease() {
        ULONGLONG end = GetTickCount64() + 20000;
        for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
            DWORD woke = MsgWaitForMultipleObjects(1, &release_, FALSE, static_cast<DWORD>(end - now), QS_SENDMESSAGE);
            if (woke != WAIT_OBJECT_0 + 1) return;
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<PassProbe*>(GetPropW(window, kProp));
        if (message == WM_GETTEXT && InSendMessage() && self->Count() >= self->holdFrom_) {
            SetEvent(self->entered_);
            self->WaitForRelease();
        }
        return CallWindowProcW(self->previous_, window, message, wParam, lParam);
    }
    window_test::UiThread& ui_;
    HWND window_;
    WNDPROC previous_ = nullptr;
    HANDLE release_ = nullptr;
    HANDLE entered_ = nullptr;
    std::atomic<long> passes_{0};
    std::atomic<long> holdFrom_{kNoHold};
    std::mutex ticksLock_;
    std::vector<ULONGLONG> ticks_;
};

}  // namespace listener_test
