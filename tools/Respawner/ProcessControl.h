#pragma once
// Watching, ending and starting the launcher's processes (Win32 process
// services). A launcher process is recognised by the base name of its main
// module alone, compared byte for byte.

#include <windows.h>

#include <string>

// True when pid belongs to a running process whose base name is moduleName;
// that process is then ended (exit code 0) when terminate is set, and waited
// for until it is gone (10 s at most). An id of 0 or less, a process that
// cannot be opened or whose name cannot be read: false.
bool MatchProcess(int pid, const std::string& moduleName, bool terminate);

// Tests once a second, seconds times, the first test one second after the
// call: false as soon as the process no longer matches, true if it still
// matches after the last test (at once for seconds of 0 or less).
bool WaitForLauncher(int pid, int seconds, const std::string& moduleName);

// Ends the process pid if it bears moduleName; then, with force set or
// without a pid, every process whose base name is moduleName. Each ended
// process is gone when this returns, or has had 10 s to go. The result is
// whether the process pid was found; the sweep does not change it, and a
// failed enumeration sweeps nothing.
bool EndLauncher(int pid, bool force, const std::string& moduleName);

// The two calls that end one matched process, apart so that the decision
// between them can be tested where Windows' case cannot be produced.
struct ProcessEnding {
    BOOL(WINAPI* terminate)(HANDLE process, UINT exitCode);
    DWORD(WINAPI* wait)(HANDLE handle, DWORD milliseconds);
};
// TerminateProcess and WaitForSingleObject.
extern const ProcessEnding kSystemProcessEnding;
// How long an ended process is waited for at most.
constexpr DWORD kEndWaitMs = 10000;

// Ends the open process with exit code 0 and, when the handle grants
// SYNCHRONIZE (waitable), waits until it is gone, kEndWaitMs at most,
// whatever the termination returned.
void EndOpenProcess(HANDLE process, bool waitable, const ProcessEnding& ending);

// Starts the launcher without waiting for it: CreateProcessA with
// launcherPath as the application and the quoted path, one space and
// extraArguments as the command line. 0 on success, else the system error code.
DWORD StartLauncher(const std::string& launcherPath, const std::string& extraArguments);
