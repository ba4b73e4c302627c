// Respawner: waits for or watches the launcher's process, ends it, and starts
// the launcher executable from Respawner's own folder again. No window, one
// thread, one run; the exit code says whether the start failed.

#include <windows.h>

#include <string>

#include "ErrorReport.h"
#include "LauncherPath.h"
#include "ProcessControl.h"
#include "RestartOptions.h"

namespace {

// Room for the own path; a longer path does not fit and counts as unreadable.
const DWORD kOwnPathRoom = 2048;

// Reads the full path of Respawner's own executable. Returns 0, or the error
// code with which starting the launcher then fails (see OwnPathReadWhole).
DWORD ReadOwnPath(std::string& ownPath) {
    char buffer[kOwnPathRoom] = {};
    DWORD length = GetModuleFileNameA(nullptr, buffer, kOwnPathRoom);
    DWORD error = GetLastError();
    if (!OwnPathReadWhole(length, kOwnPathRoom)) {
        if (length != 0) return ERROR_INSUFFICIENT_BUFFER;
        return error != 0 ? error : ERROR_BAD_PATHNAME;
    }
    ownPath.assign(buffer, length);
    return 0;
}

int Run(const char* argumentText) {
    std::string ownPath;
    DWORD ownPathError = ReadOwnPath(ownPath);
    RestartOptions options = ParseRestartOptions(argumentText);

    if (options.force || options.pid <= 0) {
        Sleep(static_cast<DWORD>(options.waitSeconds) * 1000);
    } else if (!WaitForLauncher(options.pid, options.waitSeconds, options.moduleName)) {
        return 0;  // the launcher ended by itself: nothing to end, nothing to start
    }

    bool found = EndLauncher(options.pid, options.force, options.moduleName);
    if (options.noRestart || (!options.force && options.pid > 0 && !found)) return 0;

    DWORD error = ownPathError;
    if (error == 0) error = StartLauncher(BuildLauncherPath(ownPath, options.moduleName), options.extraArguments);
    if (error != 0) {
        ReportFailedStart(error);
        return 1;
    }
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR argumentText, int) {
    // Nothing allocates once the launcher is started, so a run that could
    // not allocate has started nothing: it ends as a failed start does.
    try {
        return Run(argumentText);
    } catch (...) {
        ReportFailedStart(ERROR_NOT_ENOUGH_MEMORY);
        return 1;
    }
}
