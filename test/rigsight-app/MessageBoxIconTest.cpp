// The icon of each of Rigsight's message boxes: the warning sign for the
// update check's two failures (texts 119 and 125), the information sign for
// every other box. Read inside Rigsight's process by IconProbe.dll.

#include <gtest/gtest.h>

#include <cwchar>

#include "RigsightSettings.h"
#include "RigsightUi.h"
#include "TestSupport.h"
#include "VersionServer.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

enum class Icon : DWORD { Warning = 1, Information = 2, Error = 3, Question = 4, Other = 5, None = 6 };

const char* IconName(DWORD code) {
    static const char* const kNames[] = {"probe failed", "warning", "information", "error", "question", "other",
                                         "none"};
    return code < 7 ? kNames[code] : "probe failed";
}

bool RunRemote(HANDLE process, LPTHREAD_START_ROUTINE function, const void* argument, size_t size, DWORD* result) {
    void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return false;
    bool ok = WriteProcessMemory(process, remote, argument, size, nullptr) != FALSE;
    HANDLE thread = ok ? CreateRemoteThread(process, nullptr, 0, function, remote, 0, nullptr) : nullptr;
    ok = thread && WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, result);
    if (thread) CloseHandle(thread);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ok;
}

// The icon the box shows, as IconProbe.dll names it (0 when it cannot be read).
DWORD IconOf(Rigsight& app, HWND box) {
    const std::wstring dll = BinPath(L"IconProbe.dll");
    HMODULE local = LoadLibraryW(dll.c_str());
    if (!local) return 0;
    FARPROC probe = GetProcAddress(local, "BoxIcon");
    if (!probe) return 0;
    const DWORD_PTR offset = reinterpret_cast<DWORD_PTR>(probe) - reinterpret_cast<DWORD_PTR>(local);
    // kernel32 lies at the same address in every process of a session.
    LPTHREAD_START_ROUTINE loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    DWORD remoteBase = 0;
    if (!RunRemote(app.process().handle(), loadLibrary, dll.c_str(), (dll.size() + 1) * sizeof(wchar_t),
                   &remoteBase) ||
        remoteBase == 0) {
        return 0;
    }
    DWORD icon = 0;
    LPTHREAD_START_ROUTINE remoteProbe =
        reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<DWORD_PTR>(remoteBase) + offset);
    if (!RunRemote(app.process().handle(), remoteProbe, &box, sizeof box, &icon)) return 0;
    return icon;
}

unsigned short VersionPort() {
    std::wstring url = RIGSIGHT_VERSION_URL;
    size_t colon = url.find(L':', 7);
    return static_cast<unsigned short>(colon == std::wstring::npos ? 80 : std::wcstoul(url.c_str() + colon + 1,
                                                                                       nullptr, 10));
}
bool LoopbackVersionUrl() { return std::wstring(RIGSIGHT_VERSION_URL).compare(0, 17, L"http://127.0.0.1:") == 0; }

struct BoxCase {
    const char* name;
    WPARAM command;
    const char* versionFile;  // served for the update check; null: the port stays closed
    const wchar_t* text;      // the box's English text
    Icon icon;
};

const BoxCase kBoxes[] = {
    {"About", kAbout, nullptr, nullptr, Icon::Information},
    {"Version", kVersion, nullptr, nullptr, Icon::Information},
    {"DownloadNotStarted", kCheckUpdates, nullptr, L"Unable to begin version file download.", Icon::Warning},
    {"NewVersion", kCheckUpdates, "1.6\n", L"A new version of Rigsight is available.", Icon::Information},
    {"UpToDate", kCheckUpdates, "1.5\n", L"Rigsight is up to date", Icon::Information},
};

// Names the case in a failure message and in the test's name.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxIcon : public ::testing::TestWithParam<BoxCase> {};

}  // namespace

TEST_P(MessageBoxIcon, ShowsTheIconOfItsKind) {
    const BoxCase& c = GetParam();
    if (c.command == kCheckUpdates && !LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served here";
    VersionServer server;
    if (c.versionFile) {
        ASSERT_TRUE(server.Start(VersionPort()));
        server.SetBody(c.versionFile);
    }
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    PostCommand(app.dialog(), c.command);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 60000, &box));
    if (c.text) EXPECT_EQ(box.text.compare(0, wcslen(c.text), c.text), 0) << Narrow(box.text);
    const DWORD icon = IconOf(app, box.window);
    EXPECT_EQ(icon, static_cast<DWORD>(c.icon)) << c.name << " shows " << IconName(icon);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

INSTANTIATE_TEST_SUITE_P(Rigsight, MessageBoxIcon, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });
