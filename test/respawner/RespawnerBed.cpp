#include "RespawnerBed.h"

#include <algorithm>

using namespace testing_support;

namespace respawner_test {

RespawnerBed::RespawnerBed(const std::wstring& moduleName) : moduleName_(moduleName) {
    CreateDirectoryW(workDir().c_str(), nullptr);
    CreateDirectoryW(recordDir().c_str(), nullptr);
    CopyBinary(L"Respawner.exe", dir_.path());
    CopyLauncherTo(launcherPath());
}

RespawnerBed::~RespawnerBed() {
    // This must come before launchers_ is cleared: with no handles left to compare, the bed's own
    // launchers would count as restarted too.
    for (const LauncherRecord& record : RestartedRecords()) OpenRecordedProcess(record).Kill();
    // Whatever still bears the bed's name is the bed's own (the default name
    // is used only under the launcher_processes lock).
    for (DWORD pid : ProcessesNamed(moduleName_)) KillProcess(pid);
    launchers_.clear();  // each ChildProcess ends its own
}

bool RespawnerBed::CopyLauncherTo(const std::wstring& path) const {
    return CopyFileW(BinPath(LauncherExeName()).c_str(), path.c_str(), FALSE) != 0;
}

DWORD RespawnerBed::StartLauncher(const std::wstring& arguments, const std::wstring& exePath) {
    std::wstring exe = exePath.empty() ? launcherPath() : exePath;
    auto launcher = std::make_unique<ChildProcess>();
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    if (!launcher->Start(exe, commandLine, dir_.path(), {LauncherRecordEnvironment(recordDir())})) return 0;
    DWORD pid = launcher->pid();
    HANDLE process = launcher->handle();
    // Stored before the wait, so a launcher that never records itself is still ended with the bed.
    // Moving the pointer leaves the object in place, and the handle taken above stays valid.
    launchers_.push_back(std::move(launcher));
    // Recorded means running its own code: its module name can be read.
    bool recorded = WaitFor(
        [&] {
            for (const LauncherRecord& record : ReadLauncherRecords(recordDir())) {
                if (IsRecordedProcess(process, record)) return true;
            }
            return false;
        },
        30000);
    return recorded ? pid : 0;
}

// Null for an id the bed did not start, such as a restarted launcher's. The bed keeps ownership of
// the result.
ChildProcess* RespawnerBed::Launcher(DWORD pid) {
    for (auto& launcher : launchers_) {
        if (launcher->pid() == pid) return launcher.get();
    }
    return nullptr;
}

bool RespawnerBed::StartRespawner(const std::wstring& argumentText, ChildProcess& respawner) const {
    std::wstring commandLine = L"\"" + respawnerPath() + L"\"" + (argumentText.empty() ? L"" : L" " + argumentText);
    return respawner.Start(respawnerPath(), commandLine, workDir(), {LauncherRecordEnvironment(recordDir())});
}

std::vector<LauncherRecord> RespawnerBed::RestartedRecords() const {
    std::vector<LauncherRecord> restarted;
    for (const LauncherRecord& record : ReadLauncherRecords(recordDir())) {
        bool ours = std::any_of(launchers_.begin(), launchers_.end(), [&](const std::unique_ptr<ChildProcess>& l) {
            return IsRecordedProcess(l->handle(), record);
        });
        if (!ours) restarted.push_back(record);
    }
    return restarted;
}

bool RespawnerBed::WaitForRestarts(size_t count) const {
    // More restarts than count also satisfy this, so a test for an exact number must check the
    // records itself.
    return WaitFor([&] { return RestartedRecords().size() >= count; }, 30000);
}

std::string RespawnerBed::ExpectedCommandLine(const std::wstring& extraArguments) const {
    // The space after the closing quote stays even when there are no extra arguments.
    return Narrow(L"\"" + launcherPath() + L"\" " + extraArguments, CP_ACP);
}

DWORD LifetimeMs(const ChildProcess& process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.handle(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts in units of 100 ns, so 25,000,000 ticks make 2500 ms. The exit time is
    // defined only once the process has ended, so wait for that first.
    return static_cast<DWORD>((ticks(exited) - ticks(created)) / 10000);
}

std::wstring Hex(DWORD value) {
    wchar_t text[16];
    (void)swprintf(text, 16, L"0x%lx", static_cast<unsigned long>(value));
    return text;
}

std::wstring Octal(DWORD value) {
    wchar_t text[16];
    (void)swprintf(text, 16, L"0%lo", static_cast<unsigned long>(value));
    // The leading 0 marks the number as octal: 44 becomes "054".
    return text;
}

}  // namespace respawner_test
