// The monitor listener started and stopped with the n-th allocation of the
// plug-in failing: startMonitorListener gives "bSuccess" 1 or its failure
// form 0, the thread ends after Interop_Unload with everything it held
// released, and a listener starts normally afterwards.
#include "FaultSweep.h"
#include "HandleSet.h"

#include <tlhelp32.h>

using namespace faults_test;
using testing_support::WaitFor;

namespace {

// The listener thread's end is seen in the plug-in's live allocations (its
// start record and title copy) and the process's thread count.
DWORD ThreadCount() {
    DWORD count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

}  // namespace

class HostlinkListenerFaults : public FaultedPluginTest {};

TEST_F(HostlinkListenerFaults, StartAndStopWithFailingAllocations) {
    const std::string title = "Listener faults " + std::to_string(GetCurrentProcessId());
    plugin.KeepLoaded();  // a stopping listener holds its own reference anyway
    for (int persistent = 0; persistent <= 1; ++persistent) {
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 200);
            const int32_t live = faults.live();
            const std::vector<OpenHandle> handles = OpenHandleSet();
            const DWORD threads = ThreadCount();
            faults.arm(n, persistent);
            const host::CallResult started = Call("startMonitorListener", title);
            // Allocations of the running thread count as well: the plug-in is
            // disarmed only once the thread has ended.
            EXPECT_EQ(plugin.unload()(), 1);
            const std::string where = "allocation " + std::to_string(n) + (persistent ? " on" : "");
            EXPECT_EQ(started.status, 1) << where;
            const std::string json = started.json();
            EXPECT_TRUE(json == "{\"bSuccess\":true}" || json == "{\"bSuccess\":false}") << where << ": " << json;
            EXPECT_TRUE(WaitFor([&] { return faults.live() == live && ThreadCount() == threads; }, 10000))
                << where << ": the listener thread did not end with everything released (live "
                << faults.live() << " of " << live << ", threads " << ThreadCount() << " of " << threads << ")";
            const int32_t refused = faults.disarm();
            const std::vector<OpenHandle> opened = OpenedSince(handles, OpenHandleSet());
            EXPECT_TRUE(opened.empty()) << where << ": handles opened: " << Describe(opened);
            if (refused == 0) {
                EXPECT_EQ(json, "{\"bSuccess\":true}") << where;
            }
            if (HasFailure() || refused == 0) break;
        }
    }
    // A listener starts as usual afterwards, and ends again before the
    // process does.
    const DWORD threads = ThreadCount();
    EXPECT_EQ(Call("startMonitorListener", title).json(), "{\"bSuccess\":true}");
    EXPECT_EQ(plugin.unload()(), 1);
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threads; }, 10000));
}
