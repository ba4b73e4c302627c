#include "FaultSweep.h"

#include <algorithm>
#include <vector>

#include "HandleSet.h"

namespace faults_test {

using hostlink_test::HandleCountMoves;

namespace {

// Far above any method's allocations; a sweep that gets here is broken.
const int kMostAllocations = 5000;

}  // namespace

bool FaultControls::Bind(HMODULE module) {
    arm = reinterpret_cast<ArmFn>(reinterpret_cast<void*>(GetProcAddress(module, "HostlinkFaults_Arm")));
    disarm = reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(module, "HostlinkFaults_Disarm")));
    live = reinterpret_cast<CountFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "HostlinkFaults_LiveAllocations")));
    return arm && disarm && live;
}

std::wstring FaultPluginPath() { return testing_support::BinPath(L"Hostlink-faults.dll"); }

void FaultedPluginTest::SetUp() {
    // The handle checks mean something only where the count moves.
    ASSERT_TRUE(HandleCountMoves()) << "the handle walk does not count handles here";
    ASSERT_TRUE(plugin.Load(FaultPluginPath())) << plugin.error();
    ASSERT_TRUE(faults.Bind(plugin.module()));
    plugin.BindStandardServices();
    instance = plugin.Create();
    ASSERT_TRUE(instance.valid());
    // The first exception thrown in the plug-in sets up the unwinder's own
    // lock objects (two handles, kept for the process's life); one refused
    // allocation here keeps them out of every count that follows.
    faults.arm(1, 0);
    Call("renameFolder", "C:\\gatewright-none&C:\\gatewright-none-2");
    faults.disarm();
}

void FaultedPluginTest::TearDown() {
    if (faults.disarm) faults.disarm();
}

int FaultedPluginTest::Sweep(const SweepCase& c) {
    // Calls without faults: the normal result, and whatever the system keeps
    // after a first use (a loaded DLL, a cached key) is kept before the
    // handles are counted.
    // Twice: a first use may take another path than later ones (a key
    // container created, then opened).
    std::string normal;
    for (int warm = 0; warm < 2; ++warm) {
        if (c.reset) c.reset();
        const host::CallResult first = c.call();
        EXPECT_EQ(first.status, 1) << c.label;
        if (warm == 1) {
            EXPECT_EQ(first.json(), normal) << c.label << ": two normal calls differ";
        }
        normal = first.json();
        if (c.verify) c.verify(normal, false);
    }

    int calls = 0;
    for (int persistent = 0; persistent <= 1; ++persistent) {
        for (int n = 1;; ++n) {
            if (n > kMostAllocations) {
                ADD_FAILURE() << c.label << ": still refusing after " << kMostAllocations << " allocations";
                return calls;
            }
            if (c.reset) c.reset();
            const std::vector<OpenHandle> handles = OpenHandleSet();
            const int32_t live = faults.live();
            faults.arm(n, persistent);
            const host::CallResult call = c.call();
            const int32_t refused = faults.disarm();
            ++calls;
            const std::string json = call.json();
            const std::string where = c.label + (persistent ? ", every allocation from the " : ", allocation ") +
                                      std::to_string(n) + (persistent ? "th on failing" : " failing");
            EXPECT_EQ(call.status, 1) << where;
            const bool failureForm =
                std::find(c.failureForms.begin(), c.failureForms.end(), json) != c.failureForms.end();
            if (refused == 0) {
                EXPECT_EQ(json, normal) << where << ": no allocation was refused";
            } else {
                EXPECT_TRUE(json == normal || failureForm || (c.alsoAccepted && c.alsoAccepted(json)))
                    << where << ": neither the normal result " << normal << " nor a failure form: " << json;
            }
            // Compared as sets, not counted: a handle the call leaves open
            // could hide behind one of Wine's that closes at the same moment.
            // Wine's own threads (a process start, a wait) may close a handle
            // of theirs a moment later; a handle of the method's stays.
            std::vector<OpenHandle> left;
            testing_support::WaitFor(
                [&] { return (left = NotTheSystems(OpenedSince(handles, OpenHandleSet()), c.systemKeys)).empty(); },
                3000);
            EXPECT_TRUE(left.empty()) << where << ": handles opened and not the system's: " << Describe(left);
            EXPECT_EQ(faults.live(), live) << where << ": live allocations of the plug-in";
            if (c.verify) c.verify(json, refused != 0);
            if (::testing::Test::HasFailure()) return calls;
            if (refused == 0) break;
        }
    }
    if (c.reset) c.reset();
    EXPECT_EQ(c.call().json(), normal) << c.label << ": after the sweep";
    return calls;
}

}  // namespace faults_test
