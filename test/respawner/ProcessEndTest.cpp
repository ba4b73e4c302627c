// The decision that ends one matched launcher process: the wait for its end
// depends on whether the handle grants SYNCHRONIZE, never on what
// TerminateProcess returned. On Windows it fails with access denied on a
// process whose end is already under way (still holding its single-instance
// mutex); under Wine termination is immediate, so that case is produced here
// by stand-ins for the two calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ProcessControl.h"

namespace {

struct Calls {
    int terminates = 0;
    UINT exitCode = 1;
    HANDLE terminated = nullptr;
    int waits = 0;
    HANDLE waited = nullptr;
    DWORD waitMs = 0;
};
Calls g_calls;
BOOL g_terminateResult = TRUE;

BOOL WINAPI StandInTerminate(HANDLE process, UINT exitCode) {
    ++g_calls.terminates;
    g_calls.terminated = process;
    g_calls.exitCode = exitCode;
    if (!g_terminateResult) SetLastError(ERROR_ACCESS_DENIED);
    return g_terminateResult;
}

DWORD WINAPI StandInWait(HANDLE handle, DWORD milliseconds) {
    ++g_calls.waits;
    g_calls.waited = handle;
    g_calls.waitMs = milliseconds;
    return WAIT_OBJECT_0;
}

}  // namespace

TEST(ProcessEnd, WaitsWheneverTheHandleIsWaitable) {
    const ProcessEnding standIns = {StandInTerminate, StandInWait};
    struct Case {
        const char* what;
        BOOL terminateResult;
        bool waitable;
        bool waited;
    } cases[] = {
        {"ended, waitable", TRUE, true, true},
        {"already ending (access denied), waitable", FALSE, true, true},
        {"ended, no SYNCHRONIZE", TRUE, false, false},
        {"already ending, no SYNCHRONIZE", FALSE, false, false},
    };
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1234));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls = Calls();
        g_terminateResult = c.terminateResult;
        EndOpenProcess(process, c.waitable, standIns);
        EXPECT_EQ(g_calls.terminates, 1);
        EXPECT_EQ(g_calls.terminated, process);
        EXPECT_EQ(g_calls.exitCode, 0u);
        EXPECT_EQ(g_calls.waits, c.waited ? 1 : 0);
        if (c.waited) {
            EXPECT_EQ(g_calls.waited, process);
            EXPECT_EQ(g_calls.waitMs, kEndWaitMs);
        }
    }
    EXPECT_EQ(kEndWaitMs, 10000u);
}

// The real calls on a real process: a copy of this program, started
// suspended so that none of it runs.
TEST(ProcessEnd, SystemCallsEndAndWaitForARealProcess) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &info));
    CloseHandle(info.hThread);
    EndOpenProcess(info.hProcess, true, kSystemProcessEnding);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(info.hProcess);
}
