// One whole diagnostic run under this Windows, timed against its floor: the
// commands' own times (from the system's process times) plus the one second
// that RunCommand keeps after every command. Prints the ratio wall / floor.
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "DiagnosticRun.h"
#include "RunCommand.h"
#include "ToolVersion.h"

namespace {

// Filled by Count while the worker runs and read by main only after the worker thread has ended.
struct Totals {
    int commands = 0;
    int notStarted = 0;  // commands whose interpreter never started: no time to count
    double ownSeconds = 0.0;
    // Sum over the started commands of the own time rounded up to a whole second, plus one second
    // each.
    double firstPollSeconds = 0.0;  // what a poll that sleeps before looking again would take
};

// Called back once per command record, with the Totals that main registered as context. A command
// that never started still raises commands, but returns before its times are added, and main then
// refuses to print a ratio.
void Count(void* context, const CommandRecord& record) {
    Totals* totals = static_cast<Totals*>(context);
    ++totals->commands;
    if (record.exitCode == kInterpreterNotStarted) {
        ++totals->notStarted;
        (void)std::fprintf(stderr, "rigsight-run: not started: %ls%ls\n", record.file.c_str(), record.parameters.c_str());
        return;
    }
    totals->ownSeconds += record.ownSeconds;
    // An own time of 2.4 s counts as 3 + 1 = 4 s here, against 2.4 + 1 = 3.4 s in the floor.
    totals->firstPollSeconds += std::ceil(record.ownSeconds) + 1.0;
}

// The counter's zero point is arbitrary, so only the difference between two calls means anything.
double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The completion message needs no action, because main learns of the end from the thread
    // handle.
    if (message == kRunCompleteMessage) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A launcher key and folder of the benchmark's own, so that the launcher
// tests run their commands as on a customer's machine.
const wchar_t kLauncherKey[] = L"SOFTWARE\\Quillon_Online\\Launcher";

void SeedLauncher(const std::wstring& installPath) {
    // CreateDirectoryW makes one level at a time, so the parent has to come first.
    CreateDirectoryW(installPath.c_str(), nullptr);
    CreateDirectoryW((installPath + L"\\Launcher").c_str(), nullptr);
    const wchar_t* files[] = {L"\\Launcher\\launcher.settings", L"\\Launcher\\host.developer.log"};
    for (const wchar_t* file : files) {
        HANDLE handle = CreateFileW((installPath + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (handle != INVALID_HANDLE_VALUE) {
            // The 11 bytes are the nine letters plus CR and LF, without the terminating null.
            WriteFile(handle, "benchmark\r\n", 11, &written, nullptr);
            CloseHandle(handle);
        }
    }
    HKEY key = nullptr;
    // The key goes into the 32-bit registry view, and RemoveLauncher must name the same view to
    // find it again.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLauncherKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        // The size of a REG_SZ value is given in bytes and includes the terminating null, hence
        // size() + 1.
        RegSetValueExW(key, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath.c_str()),
                       static_cast<DWORD>((installPath.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

void RemoveLauncher(const std::wstring& installPath) {
    // Undoes SeedLauncher from the inside out: RegDeleteKeyExW refuses a key that still has
    // subkeys, and RemoveDirectoryW refuses a folder that is not empty.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kLauncherKey, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillon_Online", KEY_WOW64_32KEY, 0);
    DeleteFileW((installPath + L"\\Launcher\\launcher.settings").c_str());
    DeleteFileW((installPath + L"\\Launcher\\host.developer.log").c_str());
    RemoveDirectoryW((installPath + L"\\Launcher").c_str());
    RemoveDirectoryW(installPath.c_str());
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps the folders of two simultaneous runs apart. GetTempPathW returns a path
    // that ends in a backslash, so none is added.
    std::wstring work = std::wstring(temp) + L"rigsight-run-bench-" + std::to_wstring(GetCurrentProcessId());
    std::wstring launcher = work + L"-launcher";
    CreateDirectoryW(work.c_str(), nullptr);
    // The report is looked for in this folder after the run, so the switch has to happen before
    // the worker starts.
    SetCurrentDirectoryW(work.c_str());
    SeedLauncher(launcher);

    // Registers the progress bar class, without which creating the bar below could fail.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DialogProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RigsightRunBench";
    RegisterClassW(&windowClass);
    // Neither window is made visible; they exist to give the worker real handles to report to.
    HWND dialog = CreateWindowExW(0, L"RigsightRunBench", L"bench", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 16, 16, 230, 39, dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);

    Totals totals;
    // Set before the thread exists, so that the first command is counted too.
    SetCommandObserver(Count, &totals);
    double start = Seconds();
    HANDLE thread = CreateThread(nullptr, 0, DiagnosticWorker, new RunParameters{bar, dialog, ToolVersion}, 0, nullptr);
    // This thread owns both windows, so a message sent to them from the worker is handled only
    // while this loop pumps. A plain wait on the thread could leave both sides waiting for each
    // other.
    for (;;) {
        DWORD wait = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        // WAIT_OBJECT_0 means that the thread ended; WAIT_OBJECT_0 + 1 only means that messages
        // arrived. The queue is drained in both cases before the loop ends.
        if (wait == WAIT_OBJECT_0) break;
    }
    double wall = Seconds() - start;
    CloseHandle(thread);
    SetCommandObserver(nullptr, nullptr);
    // Destroys the child progress bar as well.
    DestroyWindow(dialog);

    // The run must have happened: every command started and gave its own exit
    // code, the report was written, and the wall time cannot be below the
    // floor (every command costs its own time plus one second).
    unsigned long long reportBytes = 0;
    WIN32_FILE_ATTRIBUTE_DATA report;
    if (GetFileAttributesExW((work + L"\\report.txt").c_str(), GetFileExInfoStandard, &report)) {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. A missing report leaves 0 and so is treated like an empty one.
        reportBytes = (static_cast<unsigned long long>(report.nFileSizeHigh) << 32) | report.nFileSizeLow;
    }
    // Three commands with 4.5 s of own time together give a floor of 7.5 s; a wall time of 7.8 s
    // is then a ratio of 1.04.
    double floorSeconds = totals.ownSeconds + totals.commands * 1.0;
    const char* problem = nullptr;
    // The first failing check names the problem. Passing this one also means at least one second
    // in the floor, so the divisions below never divide by zero.
    if (totals.commands == 0) {
        problem = "no command ran";
    } else if (totals.notStarted > 0) {
        problem = "some commands never started";
    } else if (reportBytes == 0) {
        problem = "no report.txt was written";
    } else if (wall < floorSeconds) {
        problem = "the wall time is below the floor, so the floor was not measured";
    }
    if (!problem) {
        std::printf("rigsight-run: %d commands, own time %.2f s, floor (own + 1 s each) %.2f s\n", totals.commands,
                    totals.ownSeconds, floorSeconds);
        std::printf("rigsight-run: wall %.2f s, ratio wall/floor %.3f (goal <= 1.05, and >= 1 by construction)\n", wall,
                    wall / floorSeconds);
        std::printf("rigsight-run: a poll that noticed the end only at its next once-a-second look would need about "
                    "%.2f s (%.3f x the floor)\n",
                    totals.firstPollSeconds, totals.firstPollSeconds / floorSeconds);
    }

    DeleteFileW((work + L"\\report.txt").c_str());
    // Windows does not remove a folder that is a process's current directory, so the process
    // leaves it first. The report is already deleted by then, because the folder must also be
    // empty.
    SetCurrentDirectoryW(temp);
    RemoveDirectoryW(work.c_str());
    RemoveLauncher(launcher);
    // Reported only after the cleanup, so a failed run removes its folders and keys as well.
    if (problem) {
        (void)std::fprintf(stderr, "rigsight-run: %s (%d commands, %d not started, report %llu bytes, wall %.2f s, floor %.2f s); "
                     "no ratio printed\n", problem, totals.commands, totals.notStarted, reportBytes, wall, floorSeconds);
        return 1;
    }
    return 0;
}
