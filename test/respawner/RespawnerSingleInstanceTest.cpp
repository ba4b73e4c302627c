// A launcher that keeps one instance (a named mutex) refuses to start while
// the old one is still there: Respawner starts the new launcher only once the
// ended one is gone, every time.
#include <gtest/gtest.h>

#include "RespawnerBed.h"

using namespace respawner_test;
using testing_support::ChildProcess;
using testing_support::FileExists;
using testing_support::ProcessAlive;

TEST(RespawnerSingleInstance, RestartedLauncherFindsTheOldOneGoneInEveryRun) {
    RespawnerBed bed(L"Single_1.exe");
    const std::wstring single = L"--single=GatewrightSingle_" + std::to_wstring(GetCurrentProcessId());
    DWORD current = bed.StartLauncher(single);
    ASSERT_NE(current, 0u);
    const int kRuns = 12;
    for (int run = 1; run <= kRuns; ++run) {
        ChildProcess respawner;
        ASSERT_TRUE(bed.StartRespawner(L"/force 0 /modulename " + bed.moduleName() + L" " + single, respawner));
        ASSERT_TRUE(respawner.Wait(60000)) << "run " << run;
        EXPECT_EQ(respawner.ExitCode(), 0u) << "run " << run;
        EXPECT_FALSE(ProcessAlive(current)) << "run " << run << ": the old launcher is still there";
        // A launcher that found the old one's mutex left no record.
        ASSERT_TRUE(bed.WaitForRestarts(static_cast<size_t>(run))) << "run " << run << ": the new launcher refused";
        DWORD newest = 0;
        for (const auto& record : bed.RestartedRecords()) {
            if (ProcessAlive(record.pid)) newest = record.pid;
        }
        ASSERT_NE(newest, 0u) << "run " << run << ": no restarted launcher is running";
        current = newest;
    }
    EXPECT_FALSE(FileExists(bed.workDir() + L"\\error.txt"));
}
