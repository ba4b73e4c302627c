#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"

using namespace testing_support;

namespace {

struct StartedLauncher {
    ChildProcess process;
    LauncherRecord record;
};

}  // namespace

TEST(FakeLauncher, RecordsCommandLineAndDirectoryThenStays) {
    ScratchDir dir;
    ASSERT_TRUE(CopyBinary(LauncherExeName(), dir.path()));
    std::wstring exe = dir / LauncherExeName();
    ChildProcess launcher;
    std::wstring commandLine = L"\"" + exe + L"\" alpha  \"b c\" --stay=60000";
    ASSERT_TRUE(launcher.Start(exe, commandLine, dir.path(), {LauncherRecordEnvironment(dir.path())}));

    ASSERT_TRUE(WaitFor([&] { return ReadLauncherRecords(dir.path()).size() == 1; }, 20000));
    LauncherRecord record = ReadLauncherRecords(dir.path())[0];
    EXPECT_EQ(record.pid, launcher.pid());
    EXPECT_TRUE(IsRecordedProcess(launcher.handle(), record)) << "the record names another creation time";
    EXPECT_EQ(record.commandLine, Narrow(commandLine, CP_ACP));
    EXPECT_EQ(Widen(record.currentDirectory, CP_ACP), dir.path());

    std::vector<DWORD> named = ProcessesNamed(LauncherExeName());
    EXPECT_NE(std::find(named.begin(), named.end(), launcher.pid()), named.end());
    EXPECT_TRUE(launcher.running());
    EXPECT_TRUE(KillProcess(launcher.pid()));
    EXPECT_FALSE(ProcessAlive(launcher.pid()));
}

TEST(FakeLauncher, EndsByItselfAfterStay) {
    ScratchDir dir;
    ASSERT_TRUE(CopyBinary(LauncherExeName(), dir.path()));
    std::wstring exe = dir / LauncherExeName();
    ChildProcess launcher;
    ASSERT_TRUE(launcher.Start(exe, L"\"" + exe + L"\" --stay=300", dir.path()));
    ASSERT_TRUE(launcher.Wait(20000));
    EXPECT_EQ(launcher.ExitCode(), 0u);
}

TEST(ChildProcessTest, ReportsFullExitCode) {
    // Wine cuts exit codes to 8 bits only for the Linux caller.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    ChildProcess child;
    ASSERT_TRUE(child.Start(cmd, L"cmd.exe /C exit 9009"));
    ASSERT_TRUE(child.Wait(20000));
    EXPECT_EQ(child.ExitCode(), 9009u);
}
