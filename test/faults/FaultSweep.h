#pragma once
// The sweep over Hostlink-faults.dll: a call made once per n = 1, 2, 3, ...
// with the n-th allocation of the plug-in failing, until a call completes
// without a refused allocation. Every call must return 1, give the method's
// normal result or one of its failure forms, open no handle that was not
// open before (compared as sets, HandleSet.h; handles to registry keys that
// the system keeps, named by the case, aside) and leave the plug-in's live
// allocations as they were; afterwards the method gives its normal result
// again.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "HostlinkTestSupport.h"

namespace faults_test {

// The control exports of Hostlink-faults.dll.
struct FaultControls {
    typedef int32_t(__cdecl* ArmFn)(int32_t n, int32_t persistent);
    typedef int32_t(__cdecl* CountFn)(void);
    ArmFn arm = nullptr;
    CountFn disarm = nullptr;
    CountFn live = nullptr;
    bool Bind(HMODULE module);
};

std::wstring FaultPluginPath();

struct SweepCase;

// The fault build with the four services bound and one instance.
class FaultedPluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    host::CallResult Call(const std::string& method) { return plugin.Call(instance, method); }
    host::CallResult Call(const std::string& method, const std::string& value) {
        return plugin.Call(instance, method, value);
    }
    // Sweeps the case once with single failures and once with every
    // allocation from the n-th on failing; returns how many calls it made.
    int Sweep(const SweepCase& sweepCase);

    host::PluginHost plugin;
    host::Instance instance;
    FaultControls faults;
};

struct SweepCase {
    std::string label;
    std::function<host::CallResult()> call;
    // Results accepted when an allocation was refused, as JSON.
    std::vector<std::string> failureForms;
    // Run before every call (a fixture the method changes); may be empty.
    std::function<void()> reset = nullptr;
    // Checks after every call, given its JSON and whether an allocation was
    // refused; may be empty.
    std::function<void(const std::string& json, bool refused)> verify = nullptr;
    // Accepts a result beside the normal one and failureForms; may be empty.
    std::function<bool(const std::string& json)> alsoAccepted = nullptr;
    // Registry keys, by hostlink_test::KeyName, that the system keeps open
    // after a call, not the plug-in (found by the test with the bare system
    // calls): one handle to each that a call leaves is allowed. Any other
    // handle a call leaves fails the sweep.
    std::vector<std::wstring> systemKeys = {};
};

}  // namespace faults_test
