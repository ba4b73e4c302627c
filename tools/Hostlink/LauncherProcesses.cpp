/*
 * Ends running processes chosen by the base name of their main module. The id list is gathered
 * first by CollectProcessIds, which calls EnumerateProcesses to fill its table; each id is then
 * opened, named, compared and, on a match, terminated. The calling process is only noted during
 * the loop and ended after it.
 */
#include "LauncherProcesses.h"

#include <windows.h>
#include <psapi.h>
#include <string.h>

#include <vector>

#include "ProcessIdTable.h"

namespace hostlink {

namespace {

// Closes the handle at the end of each loop pass, including those left by continue. Null stands
// for no handle, which is what OpenProcess returns on failure; copying is disabled so that no
// handle is closed twice.
class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : handle_(handle) {}
    ~ProcessHandle() {
        if (handle_) CloseHandle(handle_);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Sets *bytesWritten only on success; the count is in bytes, so 40 means ten ids.
bool EnumerateProcesses(uint32_t* table, uint32_t tableBytes, uint32_t* bytesWritten) {
    DWORD written = 0;
    // DWORD and uint32_t are the same 32-bit unsigned type on Windows.
    if (!K32EnumProcesses(reinterpret_cast<DWORD*>(table), tableBytes, &written)) return false;
    *bytesWritten = written;
    return true;
}

}  // namespace

void EndProcessesNamed(const char* launcherName) {
    std::vector<uint32_t> ids;
    if (!CollectProcessIds(EnumerateProcesses, &ids)) return;

    const DWORD self = GetCurrentProcessId();
    bool endSelf = false;
    for (uint32_t id : ids) {
        ProcessHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, id));
        // Processes that cannot be opened with these rights are skipped, and the rest are still
        // handled.
        if (!process.get()) continue;
        char name[260] = {};
        if (K32GetModuleBaseNameA(process.get(), nullptr, name, ARRAYSIZE(name)) == 0) continue;
        if (name[0] == '\0' || strcmp(name, launcherName) != 0) continue;
        // Ending this process here would stop the loop before the remaining ids were looked at.
        if (id == self) {
            endSelf = true;
            continue;
        }
        TerminateProcess(process.get(), 0);
    }
    if (endSelf) TerminateProcess(GetCurrentProcess(), 0);
}

}  // namespace hostlink
