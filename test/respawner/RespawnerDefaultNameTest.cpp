// Respawner.exe with no arguments at all, so with the default module name:
// it ends every process of that name in the prefix. Runs under the
// launcher_processes lock.

#include <gtest/gtest.h>

#include "RespawnerBed.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace respawner_test;

TEST(DefaultName, NoArgumentsSweepsAfterFiveSecondsAndRestartsFromOwnFolder) {
    RespawnerBed bed(LauncherExeName());
    DWORD first = bed.StartLauncher();
    DWORD second = bed.StartLauncher();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);

    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"", respawner));
    ASSERT_TRUE(respawner.Wait(30000));
    EXPECT_EQ(respawner.ExitCode(), 0u);
    EXPECT_GE(LifetimeMs(respawner), 4900u);
    for (DWORD pid : {first, second}) {
        ASSERT_TRUE(bed.Launcher(pid)->Wait(10000));
        EXPECT_EQ(bed.Launcher(pid)->ExitCode(), 0u);
    }
    ASSERT_TRUE(bed.WaitForRestarts(1));
    std::vector<LauncherRecord> restarts = bed.RestartedRecords();
    ASSERT_EQ(restarts.size(), 1u);
    // The quoted path and one trailing space; started in Respawner's own
    // current directory, not in the folder it lies in.
    EXPECT_EQ(restarts[0].commandLine, "\"" + Narrow(bed.folder(), CP_ACP) + "\\Gatewright_Launcher.exe\" ");
    EXPECT_EQ(Widen(restarts[0].currentDirectory, CP_ACP), bed.workDir());
    EXPECT_FALSE(FileExists(bed.workDir() + L"\\error.txt"));
}
