// Respawner-faults.exe (Respawner with the failing allocator) run with its
// n-th allocation failing, n = 1, 2, 3, ..., until a run refuses none. A run
// that could not allocate ends as a failed start does: exit code 1 and one
// "Cannot start process: 8" line in error.txt, no launcher started. Any other
// run restarts the launcher as usual.
#include <gtest/gtest.h>

#include "RespawnerBed.h"

using namespace respawner_test;
using testing_support::ChildProcess;
using testing_support::FileExists;
using testing_support::OpenRecordedProcess;
using testing_support::ReadFileBytes;

TEST(RespawnerFaults, EveryRunEndsAsARestartOrAFailedStart) {
    RespawnerBed bed(L"Faults_1.exe");
    ASSERT_TRUE(CopyFileW(testing_support::BinPath(L"Respawner-faults.exe").c_str(), bed.respawnerPath().c_str(),
                          FALSE));
    const std::wstring mark = bed.folder() + L"\\refused.mark";
    const std::wstring errorFile = bed.workDir() + L"\\error.txt";
    int refusedRuns = 0;
    for (int persistent = 0; persistent <= 1; ++persistent) {
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 500);
            const std::string where = "allocation " + std::to_string(n) + (persistent ? " on" : "");
            ASSERT_NE(bed.StartLauncher(), 0u) << where;
            ChildProcess respawner;
            ASSERT_TRUE(respawner.Start(
                bed.respawnerPath(), L"\"" + bed.respawnerPath() + L"\" /force 0 /modulename " + bed.moduleName(),
                bed.workDir(),
                {testing_support::LauncherRecordEnvironment(bed.recordDir()),
                 L"GATEWRIGHT_FAULT_AT=" + std::to_wstring(n), L"GATEWRIGHT_FAULT_PERSISTENT=" +
                 std::to_wstring(persistent), L"GATEWRIGHT_FAULT_MARK=" + mark}));
            ASSERT_TRUE(respawner.Wait(60000)) << where;
            const DWORD exitCode = respawner.ExitCode();
            const bool refused = FileExists(mark);
            refusedRuns += refused ? 1 : 0;
            if (exitCode == 1) {
                EXPECT_TRUE(refused) << where;
                EXPECT_EQ(ReadFileBytes(errorFile), "Cannot start process: 8\r\n") << where;  // a text-mode stream
                EXPECT_TRUE(bed.RestartedRecords().empty()) << where;
            } else {
                EXPECT_EQ(exitCode, 0u) << where << ": neither a restart nor a failed start";
                EXPECT_TRUE(bed.WaitForRestarts(1)) << where;
                EXPECT_FALSE(FileExists(errorFile)) << where;
            }
            for (const auto& record : bed.RestartedRecords()) {
                OpenRecordedProcess(record).Kill();
                DeleteFileW(record.file.c_str());
            }
            DeleteFileW(errorFile.c_str());
            DeleteFileW(mark.c_str());
            if (HasFailure() || !refused) break;
        }
    }
    EXPECT_GT(refusedRuns, 2) << "the run's allocations were not refused";
}
