// deleteFolder against a stand-in cmd.exe (CmdStandIn.cpp) in the system
// folder of a private prefix: the exact command line it starts, and the
// interpreter's exit code passed through unchanged. Wine's own cmd gives 0
// for RMDIR of a missing folder, which a deleteFolder that always returned 0
// would match. Run by run-with-cmd-stand-in.sh only; alone it skips.
#include "HostlinkTestSupport.h"

using namespace hostlink_test;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

namespace {

bool StandInInstalled() {
    wchar_t flag[16] = {};
    return GetEnvironmentVariableW(L"GATEWRIGHT_CMD_STAND_IN", flag, ARRAYSIZE(flag)) > 0;
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

}  // namespace

class DeleteCommand : public HostlinkTest {
protected:
    ScratchDir dir;
};

TEST_F(DeleteCommand, StartsTheExactLineAndGivesTheInterpretersExitCode) {
    if (!StandInInstalled()) GTEST_SKIP() << "needs the stand-in cmd.exe of run-with-cmd-stand-in.sh";
    const std::wstring record = dir / L"command-line.txt";
    SetEnvironmentVariableW(L"GATEWRIGHT_CMD_RECORD", record.c_str());
    const std::wstring folder = dir / L"to delete \u00e9";
    // The shell joins the quoted file and the parameters with a blank; the
    // parameters begin with one of their own.
    const std::string expected =
        "\"" + Utf8(SystemFolder()) + "\\cmd.exe\" " + " /C RMDIR \"" + Utf8(folder) + "\" /S /Q";
    // Codes of every width: none is cut or replaced on the way back.
    for (DWORD code : {0ul, 5ul, 145ul, 70000ul, 0x7FFFFFFEul}) {
        SCOPED_TRACE("exit code " + std::to_string(code));
        DeleteFileW(record.c_str());
        SetEnvironmentVariableW(L"GATEWRIGHT_CMD_EXIT_CODE", std::to_wstring(code).c_str());
        host::CallResult call = Call("deleteFolder", Utf8(folder));
        EXPECT_EQ(call.status, 1);
        EXPECT_EQ(static_cast<DWORD>(Int32At(call, "returnValue")), code);
        EXPECT_EQ(ReadFileBytes(record), expected);
    }
}
