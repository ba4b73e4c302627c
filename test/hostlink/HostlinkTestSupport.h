#pragma once
// What the Hostlink tests share: the plug-in loaded into the test process
// with the stand-in host's services, typed reads of result dictionaries and
// resource snapshots for the long runs.

#include <gtest/gtest.h>
#include <windows.h>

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

// Bytes in use in every heap of the process, and the counters the system
// keeps for it.
struct ResourceUse {
    DWORD handles = 0;
    SIZE_T privateBytes = 0;
    SIZE_T heapBytes = 0;
};
ResourceUse MeasureResources();

// Creates a folder and every missing parent.
bool MakeFolders(const std::wstring& path);

}  // namespace hostlink_test
