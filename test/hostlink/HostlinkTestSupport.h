#pragma once
// What the Hostlink tests share: the plug-in loaded into the test process
// with the stand-in host's services, typed reads of result dictionaries and
// resource snapshots for the long runs.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TestSupport.h"

namespace hostlink_test {

// The plug-in with the four services bound and one instance.
class HostlinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Load()) << plugin.error();
        plugin.BindStandardServices();
        instance = plugin.Create();
        ASSERT_TRUE(instance.valid());
    }
    host::CallResult Call(const std::string& method) { return plugin.Call(instance, method); }
    host::CallResult Call(const std::string& method, const std::string& value) {
        return plugin.Call(instance, method, value);
    }

    host::PluginHost plugin;  // declared first: goes last
    host::Instance instance;
};

inline std::string Utf8(const std::wstring& text) { return testing_support::Narrow(text, CP_UTF8); }
inline std::string Ansi(const std::wstring& text) { return testing_support::Narrow(text, CP_ACP); }

// Typed reads; a missing key or another type fails the test.
inline bool BoolAt(const host::CallResult& call, const std::string& key) {
    int64_t value = -1;
    EXPECT_TRUE(call.result->GetInteger(key, host::ValueType::Boolean, &value)) << key << " in " << call.json();
    return value != 0;
}
inline int32_t Int32At(const host::CallResult& call, const std::string& key) {
    int64_t value = -1;
    EXPECT_TRUE(call.result->GetInteger(key, host::ValueType::Int32, &value)) << key << " in " << call.json();
    return static_cast<int32_t>(value);
}
inline std::string TextAt(const host::CallResult& call, const std::string& key) {
    std::string value;
    EXPECT_TRUE(call.result->GetText(key, &value)) << key << " in " << call.json();
    return value;
}

// The process's open handles, found one by one (Wine's GetProcessHandleCount
// gives 0).
std::vector<HANDLE> OpenHandles();
DWORD HandleCount();
// Whether HandleCount sees a handle opened and closed: the handle checks
// mean something only where the count moves.
bool HandleCountMoves();
// The registry path a handle to a key names ("\\REGISTRY\\..."); empty
// for a handle of any other kind.
std::wstring KeyName(HANDLE handle);
// The registry keys, by KeyName, that a bare acquire and release of the
// provider leaves open (the system's, not a caller's); fails the test when
// the provider cannot be acquired.
std::vector<std::wstring> ProviderKeys(const wchar_t* provider);
// How many of the handles opened since `before` are keys named in
// systemKeys, and the others, described (value, type, key name; the first
// `most` of them, then "...").
size_t SystemKeysOpened(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after,
                        const std::vector<std::wstring>& systemKeys);
std::vector<std::string> OwnNewHandles(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after,
                                       const std::vector<std::wstring>& systemKeys, size_t most = SIZE_MAX);

// The open handles, the bytes in use in every heap of the process and the
// counters the system keeps for it.
struct ResourceUse {
    DWORD handles = 0;
    std::vector<HANDLE> open;
    SIZE_T privateBytes = 0;
    SIZE_T heapBytes = 0;
};
ResourceUse MeasureResources();

// Creates a folder and every missing parent.
bool MakeFolders(const std::wstring& path);

}  // namespace hostlink_test
