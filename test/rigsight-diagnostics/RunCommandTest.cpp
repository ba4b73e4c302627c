// RunCommand with the real command interpreter, in a current directory of
// the test's own.
#include <gtest/gtest.h>

#include <vector>

#include "CommandTexts.h"
#include "Is64BitWindows.h"
#include "RigDiagSupport.h"
#include "RunCommand.h"

using namespace testing_support;
using namespace rigdiag_testing;

namespace {

void Record(void* context, const CommandRecord& record) {
    static_cast<std::vector<CommandRecord>*>(context)->push_back(record);
}

// Observes the commands of one test case.
struct Recorder {
    std::vector<CommandRecord> records;
    Recorder() { SetCommandObserver(Record, &records); }
    ~Recorder() { SetCommandObserver(nullptr, nullptr); }
};

struct Call {
    std::wstring parameters;
    DWORD exitCode = 0;
};

DWORD WINAPI RunCall(LPVOID parameter) {
    Call* call = static_cast<Call*>(parameter);
    call->exitCode = RunCommand(call->parameters, true);
    return 0;
}

// RunCommand on a thread of its own, so that a poll that never ends fails
// the test instead of hanging it.
bool RunWithin(Call& call, DWORD timeoutMs) {
    HANDLE thread = CreateThread(nullptr, 0, RunCall, &call, 0, nullptr);
    if (!thread) return false;
    bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    if (!ended) TerminateThread(thread, 1);
    CloseHandle(thread);
    return ended;
}

}  // namespace

TEST(RunCommand, CommandThatEndsAtOnceStillTakesOneSecond) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    double start = Seconds();
    EXPECT_EQ(RunCommand(L" /C exit", true), 0u);
    EXPECT_GE(Seconds() - start, 1.0);
}

TEST(RunCommand, ReturnsTheInterpretersExitCode) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    EXPECT_EQ(RunCommand(L" /C exit 1", true), 1u);
    EXPECT_EQ(RunCommand(L"/C exit 9009", false), 9009u);
}

// 259 is STILL_ACTIVE: only the process's end on its handle can end the poll.
TEST(RunCommand, ExitCode259EndsThePoll) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    Call call;
    call.parameters = L" /C exit 259";
    ASSERT_TRUE(RunWithin(call, 60000)) << "the poll did not end";
    EXPECT_EQ(call.exitCode, 259u);
}

TEST(RunCommand, RunsHiddenInTheCurrentDirectoryWithTheParametersAsGiven) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    Recorder recorder;
    EXPECT_EQ(RunCommand(L" /C echo a  b>> out.txt & echo c>> out.txt", true), 0u);
    // The blank before "&" belongs to the first echo.
    EXPECT_EQ(ReadLocal("out.txt"), "a  b \r\nc\r\n");
    EXPECT_EQ(RunCommand(L" /C echo d>> out.txt", false), 0u);
    EXPECT_EQ(ReadLocal("out.txt"), "a  b \r\nc\r\nd\r\n");

    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].file, CommandInterpreterPath());
    EXPECT_EQ(recorder.records[0].parameters, L" /C echo a  b>> out.txt & echo c>> out.txt");
    EXPECT_EQ(recorder.records[0].mask, 0x2000140u);
    EXPECT_EQ(recorder.records[0].show, SW_HIDE);
    EXPECT_EQ(recorder.records[1].mask, 0x140u);
    EXPECT_EQ(recorder.records[1].exitCode, 0u);
}

// A cmd.exe in the current directory (often a download folder) is not the
// interpreter that runs.
TEST(RunCommand, IgnoresACmdExeInTheCurrentDirectory) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    ASSERT_TRUE(CopyFileW(BinPath(LauncherExeName()).c_str(), (dir / L"cmd.exe").c_str(), FALSE));
    CreateDirectoryW((dir / L"records").c_str(), nullptr);
    SetEnvironmentVariableW(L"FAKE_LAUNCHER_RECORD_DIR", (dir / L"records").c_str());
    EXPECT_EQ(RunCommand(L" /C echo real> marker.txt", true), 0u);
    SetEnvironmentVariableW(L"FAKE_LAUNCHER_RECORD_DIR", nullptr);
    EXPECT_EQ(ReadLocal("marker.txt"), "real\r\n");
    EXPECT_TRUE(ListFolder(dir / L"records").empty());
}

struct StartCall {
    std::wstring interpreter;
    DWORD exitCode = 0;
};

DWORD WINAPI RunStartCall(LPVOID parameter) {
    StartCall* call = static_cast<StartCall*>(parameter);
    call->exitCode = RunCommandWith(call->interpreter, L" /C exit", true);
    return 0;
}

BOOL CALLBACK FindOwnMessageBox(HWND window, LPARAM result) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (pid == GetCurrentProcessId() && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
    }
    return TRUE;
}

// The shell tells the user that the file is missing (the mask asks for no
// quiet failure); once that box is closed the command counts as failed.
TEST(RunCommand, InterpreterThatCannotBeStartedIsAFailure) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    Recorder recorder;
    StartCall call;
    call.interpreter = dir / L"missing\\cmd.exe";
    HANDLE thread = CreateThread(nullptr, 0, RunStartCall, &call, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    bool ended = false;
    WaitFor([&] {
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) return ended = true;
        HWND box = nullptr;
        EnumWindows(FindOwnMessageBox, reinterpret_cast<LPARAM>(&box));
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        return false;
    }, 60000);
    if (!ended) TerminateThread(thread, 1);
    CloseHandle(thread);
    ASSERT_TRUE(ended);
    EXPECT_EQ(call.exitCode, kInterpreterNotStarted);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].exitCode, kInterpreterNotStarted);
}

TEST(RunBuiltCommand, LongestLineRunsOneMoreIsNotStarted) {
    ScratchDir dir;
    CurrentDirectory cwd(dir.path());
    std::string head = " /C echo x>> out.txt & rem ";
    std::string longest = head + std::string(kMaxCommandLineLength - head.size(), 'r');
    ASSERT_EQ(longest.size(), 8191u);
    EXPECT_EQ(RunBuiltCommand(longest), 0u);
    EXPECT_EQ(ReadLocal("out.txt"), "x \r\n");
    double start = Seconds();
    EXPECT_EQ(RunBuiltCommand(longest + "r"), kInterpreterNotStarted);
    EXPECT_LT(Seconds() - start, 1.0);
    EXPECT_EQ(ReadLocal("out.txt"), "x \r\n");
}

TEST(Is64BitWindows, MatchesTheKindOfWindows) {
    // Only 64-bit Windows has a folder for 32-bit system files.
    wchar_t folder[MAX_PATH] = {};
    bool wow64Folder = GetSystemWow64DirectoryW(folder, MAX_PATH) != 0;
    EXPECT_EQ(Is64BitWindows(), wow64Folder);
}
