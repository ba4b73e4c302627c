// killTheLauncher through the real Hostlink.dll: every process whose
// executable name is the launcher's, in exactly that letter case, is ended
// with exit code 0, a calling process of that name last of all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TestSupport.h"

using namespace testing_support;

namespace {

// Swaps the case of each letter, so "Ab.exe" becomes "aB.EXE". Windows file names usually ignore
// case, but the kill must not, so a process with this name has to survive.
std::wstring OtherCase(const std::wstring& name) {
    std::wstring other = name;
    for (wchar_t& c : other) c = std::iswupper(c) ? std::towlower(c) : std::towupper(c);
    return other;
}

// A stand-in launcher copied into folder under fileName and started.
bool StartCopy(const std::wstring& folder, const std::wstring& fileName, ChildProcess* child) {
    // The result is ignored because the folder may exist already; if it couldn't be made, the copy
    // below fails and reports it.
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring exe = folder + L"\\" + fileName;
    if (!CopyFileW(BinPath(LauncherExeName()).c_str(), exe.c_str(), FALSE)) return false;
    // The path is quoted so that spaces in it don't split it into several arguments.
    return child->Start(exe, L"\"" + exe + L"\" --stay=60000", folder);
}

// Looks for the process id as well as the name, so another process of the same name can't satisfy
// the wait.
bool Listed(const std::wstring& name, DWORD pid) {
    std::vector<DWORD> pids = ProcessesNamed(name);
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

}  // namespace

// The process running this test must not bear the launcher's name itself, or the call would end it
// before the checks.
TEST(KillTheLauncher, EndsEveryLauncherAndLeavesOneNamedInOtherCase) {
    ScratchDir dir;
    const std::wstring other = OtherCase(LauncherExeName());
    ChildProcess first, second, otherCase;
    // Each copy gets its own folder: two files of one name can't share one, and names that differ
    // only in case would normally be the same file.
    ASSERT_TRUE(StartCopy(dir / L"a", LauncherExeName(), &first));
    ASSERT_TRUE(StartCopy(dir / L"b", LauncherExeName(), &second));
    ASSERT_TRUE(StartCopy(dir / L"c", other, &otherCase));
    // Both must be in the process list before the call, or it could miss one that is still
    // starting.
    ASSERT_TRUE(WaitFor([&] { return Listed(LauncherExeName(), first.pid()) && Listed(LauncherExeName(), second.pid()); },
                        20000));
    ASSERT_TRUE(WaitFor([&] { return Listed(other, otherCase.pid()); }, 20000));

    host::PluginHost plugin;
    ASSERT_TRUE(plugin.Load()) << plugin.error();
    plugin.BindStandardServices();
    host::Instance instance = plugin.Create();
    // killTheLauncher needs no value; sending one shows that it changes nothing.
    host::CallResult call = plugin.Call(instance, "killTheLauncher", std::string("ignored"));
    ASSERT_EQ(call.status, 1);
    // Starts at -1, so a value that was never written can't pass for the expected 1.
    int64_t returned = -1;
    ASSERT_EQ(call.result->Keys(), std::vector<std::string>{"returnValue"});
    ASSERT_TRUE(call.result->GetInteger("returnValue", host::ValueType::Boolean, &returned)) << call.json();
    EXPECT_EQ(returned, 1);

    // A process may finish ending only after the call has returned, so each is waited for before
    // its exit code is read.
    ASSERT_TRUE(first.Wait(10000));
    ASSERT_TRUE(second.Wait(10000));
    EXPECT_EQ(first.ExitCode(), 0u);
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(otherCase.running());

    // With none left, the call still gives 1.
    call = plugin.Call(instance, "killTheLauncher");
    EXPECT_TRUE(call.result->GetInteger("returnValue", host::ValueType::Boolean, &returned));
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(otherCase.running());
}

// The helper runs under the launcher's name and so becomes a target of its own call. Exit code 0
// means it was ended inside the call, while 3 means the call came back.
TEST(KillTheLauncher, CallingLauncherEndsItselfAfterAllOthers) {
    ScratchDir dir;
    std::wstring hostDir = dir / L"host";
    CreateDirectoryW(hostDir.c_str(), nullptr);
    std::wstring hostExe = hostDir + L"\\" + LauncherExeName();
    ASSERT_TRUE(CopyFileW(BinPath(L"HostlinkKillHelper.exe").c_str(), hostExe.c_str(), FALSE));
    // The helper loads Hostlink.dll from the folder of its own executable, so the library has to
    // lie beside the copy.
    ASSERT_TRUE(CopyBinary(L"Hostlink.dll", hostDir));

    // The calling process is started first, the others after it, so that it
    // comes early in the process list.
    ChildProcess caller;
    // The argument is the folder where both sides exchange the marker files "ready", "go" and
    // "returned".
    ASSERT_TRUE(caller.Start(hostExe, L"\"" + hostExe + L"\" \"" + dir.path() + L"\"", hostDir));
    // Also stops when the helper exits early, so the next check can print its exit code at once: 4
    // if the library didn't load, 5 if no valid instance was made.
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir / L"ready") || !caller.running(); }, 20000));
    ASSERT_TRUE(caller.running()) << "exit code " << caller.ExitCode();
    ChildProcess first, second;
    ASSERT_TRUE(StartCopy(dir / L"a", LauncherExeName(), &first));
    ASSERT_TRUE(StartCopy(dir / L"b", LauncherExeName(), &second));
    ASSERT_TRUE(WaitFor([&] { return Listed(LauncherExeName(), first.pid()) && Listed(LauncherExeName(), second.pid()); },
                        20000));

    // Written only once both others are listed, so the call finds them. The helper polls 6000
    // times at 10 ms and then calls anyway, which leaves about a minute to get here.
    ASSERT_TRUE(WriteFileBytes(dir / L"go", ""));
    ASSERT_TRUE(caller.Wait(20000));
    EXPECT_EQ(caller.ExitCode(), 0u) << "3: the call returned";
    // The helper creates this file right after the call, so its absence confirms that control
    // never came back.
    EXPECT_FALSE(FileExists(dir / L"returned"));
    // Had the caller ended itself first, nothing would have ended these two, and the waits would
    // fail.
    ASSERT_TRUE(first.Wait(10000));
    ASSERT_TRUE(second.Wait(10000));
    EXPECT_EQ(first.ExitCode(), 0u);
    EXPECT_EQ(second.ExitCode(), 0u);
}
