#include "ProcessControl.h"

#include <psapi.h>

#include <vector>

#include "LauncherPath.h"
#include "ProcessTable.h"

namespace {

// Query, memory reading (for the module name) and termination, asked for
// together also where a process is only tested.
const DWORD kLauncherAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE;

// Owns a process or thread handle; closes it on every path.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~ScopedHandle() {
        if (handle_) CloseHandle(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return handle_; }
    void reset(HANDLE handle) {
        if (handle_) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// Base name of the main module of an open process; empty when it cannot be read.
std::string BaseName(HANDLE process) {
    char name[MAX_PATH] = {};
    DWORD length = K32GetModuleBaseNameA(process, nullptr, name, MAX_PATH);
    return std::string(name, length < MAX_PATH ? length : MAX_PATH);
}

// Opens the process, compares its base name and ends it on a match when asked.
bool MatchOpenable(DWORD pid, const std::string& moduleName, bool terminate) {
    // A process that grants the three rights but not the right to wait on
    // it is still a launcher; it is only not waited for.
    bool waitable = true;
    ScopedHandle process(OpenProcess(kLauncherAccess | SYNCHRONIZE, FALSE, pid));
    if (!process.get()) {
        waitable = false;
        process.reset(OpenProcess(kLauncherAccess, FALSE, pid));
    }
    if (!process.get()) return false;
    if (BaseName(process.get()) != moduleName) return false;
    if (terminate) EndOpenProcess(process.get(), waitable, kSystemProcessEnding);
    return true;
}

}  // namespace

const ProcessEnding kSystemProcessEnding = {TerminateProcess, WaitForSingleObject};

// TerminateProcess only sets a process's end going: a launcher that keeps
// one instance (a named mutex, a locked file, a port) would refuse the new
// start while the old one is still there. It fails (access denied) on a
// process whose end is already under way, which is just when the old one
// may still hold its instance, so the wait does not depend on its result;
// a process already gone costs nothing. One that outlasts the wait does not
// stop the start.
void EndOpenProcess(HANDLE process, bool waitable, const ProcessEnding& ending) {
    ending.terminate(process, 0);
    if (waitable) ending.wait(process, kEndWaitMs);
}

bool MatchProcess(int pid, const std::string& moduleName, bool terminate) {
    if (pid <= 0) return false;
    return MatchOpenable(static_cast<DWORD>(pid), moduleName, terminate);
}

bool WaitForLauncher(int pid, int seconds, const std::string& moduleName) {
    for (int i = 0; i < seconds; ++i) {
        Sleep(1000);
        if (!MatchProcess(pid, moduleName, false)) return false;
    }
    return true;
}

bool EndLauncher(int pid, bool force, const std::string& moduleName) {
    bool found = false;
    if (pid > 0) {
        found = MatchProcess(pid, moduleName, true);
        if (!force) return found;
    }
    std::vector<DWORD> ids;
    auto enumerate = [](DWORD* table, uint32_t roomBytes, uint32_t& bytesReturned) {
        DWORD returned = 0;
        BOOL ok = K32EnumProcesses(table, roomBytes, &returned);
        bytesReturned = returned;
        return ok != FALSE;
    };
    // A failed enumeration leaves ids empty: nothing is swept, and the run
    // goes on as if no process bore the name.
    CollectProcessIds(enumerate, ids);
    for (DWORD id : ids) MatchOpenable(id, moduleName, true);
    return found;
}

DWORD StartLauncher(const std::string& launcherPath, const std::string& extraArguments) {
    std::string text = BuildLauncherCommandLine(launcherPath, extraArguments);
    // CreateProcessA may write into its command line, so it gets a copy of its own.
    std::vector<char> commandLine(text.begin(), text.end());
    commandLine.push_back('\0');

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    BOOL started = CreateProcessA(launcherPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                  CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &info);
    DWORD error = started ? 0 : GetLastError();
    // Closing them does not end the launcher; Respawner does not watch it.
    ScopedHandle process(info.hProcess);
    ScopedHandle thread(info.hThread);
    return error;
}
