// A launcher that keeps one instance (a named mutex) refuses to start while
// the old one is still there: Respawner starts the new launcher only once the
// ended one is gone, every time.
#include <gtest/gtest.h>

#include "RespawnerBed.h"

using namespace respawner_test;
using testing_support::ChildProcess;
using testing_support::DuplicateProcess;
using testing_support::FileExists;
using testing_support::OpenRecordedProcess;
using testing_support::ProcessHandle;

TEST(RespawnerSingleInstance, RestartedLauncherFindsTheOldOneGoneInEveryRun) {
    RespawnerBed bed(L"Single_1.exe");
    const std::wstring single = L"--single=GatewrightSingle_" + std::to_wstring(GetCurrentProcessId());
    DWORD first = bed.StartLauncher(single);
    ASSERT_NE(first, 0u);
    // The launcher to be ended, held by handle before Respawner runs: once it
    // has ended its id can go to a new process.
    ProcessHandle current = DuplicateProcess(bed.Launcher(first)->handle());
    ASSERT_TRUE(current.valid());
    const int kRuns = 12;
    for (int run = 1; run <= kRuns; ++run) {
        ChildProcess respawner;
        ASSERT_TRUE(bed.StartRespawner(L"/force 0 /modulename " + bed.moduleName() + L" " + single, respawner));
        ASSERT_TRUE(respawner.Wait(60000)) << "run " << run;
        EXPECT_EQ(respawner.ExitCode(), 0u) << "run " << run;
        EXPECT_TRUE(current.Wait(0)) << "run " << run << ": the old launcher is still there";
        // A launcher that found the old one's mutex left no record.
        ASSERT_TRUE(bed.WaitForRestarts(static_cast<size_t>(run))) << "run " << run << ": the new launcher refused";
        ProcessHandle newest;
        for (const auto& record : bed.RestartedRecords()) {
            ProcessHandle process = OpenRecordedProcess(record);
            if (process.running()) newest = std::move(process);
        }
        ASSERT_TRUE(newest.valid()) << "run " << run << ": no restarted launcher is running";
        current = std::move(newest);
    }
    EXPECT_FALSE(FileExists(bed.workDir() + L"\\error.txt"));
}
