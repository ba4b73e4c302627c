// A whole diagnostic run of the real Rigsight.exe from "Run Tests" to the
// completion box, what the buttons open afterwards, and a second run that is
// ended by closing the dialog. Runs under the lock on the Documents report.

#include <gtest/gtest.h>

#include <cwchar>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <set>

#include "RigsightUi.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

std::wstring DocumentsFolder() {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::wstring WindowsFolder() {
    wchar_t path[MAX_PATH] = {};
    GetWindowsDirectoryW(path, MAX_PATH);
    return path;
}

// Wine's fresh prefix has no program for ".txt"; give it Windows' usual one
// so that "Open Report" has something to start.
void EnsureTextFilesOpen() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".txt", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        wchar_t value[64] = {};
        DWORD size = sizeof(value);
        LONG status = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (status == ERROR_SUCCESS && value[0]) return;
    }
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, L".txt", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const wchar_t progId[] = L"txtfile";
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(progId), sizeof(progId));
        RegCloseKey(key);
    }
}

// Waits for a process that Rigsight started with the given executable name
// and yields its command line; the process is ended afterwards.
std::wstring StartedChild(DWORD rigsightPid, const wchar_t* exeName, const std::set<DWORD>& before) {
    DWORD found = 0;
    std::wstring commandLine;
    WaitFor(
        [&] {
            for (DWORD child : ChildrenOf(rigsightPid)) {
                if (before.count(child) || _wcsicmp(ExeNameOf(child).c_str(), exeName) != 0) continue;
                commandLine = CommandLineOf(child);
                if (commandLine.empty()) continue;
                found = child;
                return true;
            }
            return false;
        },
        60000);
    if (found) {
        KillDescendants(found);
        KillProcess(found);
    }
    return commandLine;
}

// Ids of the threads of process pid.
std::set<DWORD> ThreadsOf(DWORD pid) {
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == pid) ids.insert(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

std::set<DWORD> ChildSet(DWORD pid) {
    std::vector<DWORD> children = ChildrenOf(pid);
    return std::set<DWORD>(children.begin(), children.end());
}

TEST(Run, FromRunTestsToTheCompletionBoxThenOpenButtonsAndASecondRunClosedMidway) {
    const std::wstring documents = DocumentsFolder();
    const std::wstring copy = documents + L"\\report.txt";
    DeleteFileW(copy.c_str());
    EnsureTextFilesOpen();

    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    HWND dialog = app.dialog();
    HWND bar = app.ControlOfClass(L"msctls_progress32");
    ASSERT_NE(bar, nullptr);

    PostCommand(dialog, kRunTests);
    ASSERT_TRUE(WaitFor([&] { return !ButtonEnabled(dialog, kRunTests); }, 20000));
    // Running: the open buttons keep their fresh state.
    EXPECT_FALSE(ButtonEnabled(dialog, kOpenReport));
    EXPECT_FALSE(ButtonEnabled(dialog, kOpenLocation));

    // The bar's positions while the run goes on, until the completion box.
    std::vector<LRESULT> positions;
    LRESULT top = -1;
    bool boxShown = WaitFor(
        [&] {
            LRESULT position = SendMessageW(bar, PBM_GETPOS, 0, 0);
            if (positions.empty() || positions.back() != position) positions.push_back(position);
            top = std::max(top, SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
            return !BoxesOf(app.pid()).empty();
        },
        480000);
    ASSERT_TRUE(boxShown);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text,
              L"Report.txt recorded in My Documents, click 'Open Report Location' to retrieve file, or 'Open "
              L"Report' to view.");
    EXPECT_EQ(box.caption, L"Success!");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(top, 170);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);  // emptied before the box
    // Steps of ten, never backwards until the end; the tests take seconds
    // each, so the bar is seen standing before and after the first ones.
    ASSERT_GE(positions.size(), 3u);
    for (size_t i = 1; i + 1 < positions.size(); ++i) {
        EXPECT_EQ(positions[i] % 10, 0) << positions[i];
        EXPECT_GT(positions[i], positions[i - 1]);
    }
    EXPECT_NE(std::find(positions.begin(), positions.end(), 10), positions.end());
    EXPECT_NE(std::find(positions.begin(), positions.end(), 20), positions.end());
    EXPECT_EQ(positions.back(), 0);
    // While the box is open the buttons wait for it.
    EXPECT_FALSE(ButtonEnabled(dialog, kRunTests));

    std::string report = ReadFileBytes(dir / L"report.txt");
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(ReadFileBytes(copy), report);

    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    // The handler enables the three one after the other: wait for all.
    EXPECT_TRUE(WaitFor(
        [&] {
            return ButtonEnabled(dialog, kRunTests) && ButtonEnabled(dialog, kOpenReport) &&
                   ButtonEnabled(dialog, kOpenLocation);
        },
        20000));

    // "Open Report" opens the Documents copy, "Open Report Location" its
    // folder in the explorer of the Windows folder.
    std::set<DWORD> before = ChildSet(app.pid());
    PostCommand(dialog, kOpenReport);
    std::wstring opened = StartedChild(app.pid(), L"notepad.exe", before);
    EXPECT_NE(opened.find(copy), std::wstring::npos) << opened;

    before = ChildSet(app.pid());
    PostCommand(dialog, kOpenLocation);
    std::wstring explorer = StartedChild(app.pid(), L"explorer.exe", before);
    // The shell quotes the program it starts; the folder follows unquoted.
    std::wstring expected = L"\"" + WindowsFolder() + L"\\explorer.exe\" " + documents;
    EXPECT_EQ(_wcsicmp(explorer.c_str(), expected.c_str()), 0) << explorer;

    // A second run leaves both open buttons enabled, so the first report
    // stays at hand.
    PostCommand(dialog, kRunTests);
    ASSERT_TRUE(WaitFor([&] { return !ButtonEnabled(dialog, kRunTests); }, 20000));
    EXPECT_TRUE(ButtonEnabled(dialog, kOpenReport));
    EXPECT_TRUE(ButtonEnabled(dialog, kOpenLocation));

    // Command 1004 sent past the disabled button while the run goes on starts
    // no second run: a second worker would be a thread of Rigsight that
    // stays (for the whole run it makes).
    const std::set<DWORD> threadsBefore = ThreadsOf(app.pid());
    PostCommand(dialog, kRunTests);
    PostCommand(dialog, kVersion);  // handled after it: the box shows 1004 was
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.caption, L"Version Information");
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    // A new thread seen for 1.5 s is a worker, not a passing helper of the
    // system; a second run's worker lives as long as that run.
    std::map<DWORD, ULONGLONG> firstSeen;
    DWORD stayed = 0;
    EXPECT_FALSE(WaitFor(
        [&] {
            ULONGLONG now = GetTickCount64();
            for (DWORD id : ThreadsOf(app.pid())) {
                if (threadsBefore.count(id)) continue;
                ULONGLONG seen = firstSeen.emplace(id, now).first->second;
                if (now - seen >= 1500) stayed = id;
            }
            return stayed != 0;
        },
        3000))
        << "thread " << stayed << " stayed: a second run began";

    // Closing the dialog during the run ends the program at once, with no
    // completion box and no new copy.
    ULONGLONG closing = GetTickCount64();
    PostCommand(dialog, IDCANCEL);
    bool anyBox = false;
    bool ended = WaitFor(
        [&] {
            if (!BoxesOf(app.pid()).empty()) anyBox = true;
            return !app.process().running();
        },
        30000);
    ASSERT_TRUE(ended);
    EXPECT_LT(GetTickCount64() - closing, 10000u);
    EXPECT_FALSE(anyBox);
    EXPECT_EQ(app.process().ExitCode(), 0u);
    EXPECT_EQ(ReadFileBytes(copy), report);
}

}  // namespace
