#pragma once
// A folder holding Respawner.exe and the stand-in launcher under a module
// name of the test's own, with a working folder for Respawner (where
// error.txt goes) and a folder for the stand-ins' records.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace respawner_test {

class RespawnerBed {
public:
    // moduleName: file name of the stand-in copy, e.g. L"Watch_1.exe". Tests
    // that run beside others use a name of their own; only tests under the
    // launcher_processes lock use the default name.
    explicit RespawnerBed(const std::wstring& moduleName);
    // Ends every stand-in this bed started or Respawner restarted.
    ~RespawnerBed();
    RespawnerBed(const RespawnerBed&) = delete;
    RespawnerBed& operator=(const RespawnerBed&) = delete;

    const std::wstring& moduleName() const { return moduleName_; }
    std::wstring folder() const { return dir_.path(); }
    std::wstring workDir() const { return dir_ / L"work"; }
    std::wstring recordDir() const { return dir_ / L"records"; }
    std::wstring respawnerPath() const { return dir_ / L"Respawner.exe"; }
    std::wstring launcherPath() const { return dir_ / moduleName_; }

    // Copies the stand-in to path (any folder, any name).
    bool CopyLauncherTo(const std::wstring& path) const;
    // Starts the stand-in at exePath (default: launcherPath()) with the given
    // arguments and waits until it has recorded itself; 0 on failure.
    DWORD StartLauncher(const std::wstring& arguments = L"", const std::wstring& exePath = L"");
    // The stand-in started by StartLauncher with that id (the bed holds its
    // handle, so the id stays its own).
    testing_support::ChildProcess* Launcher(DWORD pid);

    // Starts Respawner in workDir() with the argument text (nothing after the
    // quoted path when it is empty); the stand-ins it starts record themselves.
    bool StartRespawner(const std::wstring& argumentText, testing_support::ChildProcess& respawner) const;

    // Records of the stand-ins that this bed did not start: those Respawner
    // started (told apart by id and creation time, never by id alone).
    std::vector<testing_support::LauncherRecord> RestartedRecords() const;
    // Waits (generously) until count restarted records are there.
    bool WaitForRestarts(size_t count) const;
    // The command line a restarted launcher must have, in the ANSI code page.
    std::string ExpectedCommandLine(const std::wstring& extraArguments) const;

private:
    testing_support::ScratchDir dir_;
    std::wstring moduleName_;
    std::vector<std::unique_ptr<testing_support::ChildProcess>> launchers_;
};

// Milliseconds between a process's creation and its end, as the system
// counts them (no polling delay of the test included).
DWORD LifetimeMs(const testing_support::ChildProcess& process);

// A hexadecimal or octal spelling of a number, e.g. for "/pid 0x2c".
std::wstring Hex(DWORD value);
std::wstring Octal(DWORD value);

}  // namespace respawner_test
