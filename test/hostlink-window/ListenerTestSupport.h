#pragma once
// What the listener tests share: a loaded plug-in with one instance, and
// reading the notifications and threads the listener leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHost.h"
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

}  // namespace listener_test
