#pragma once
// Helpers for the Windows test programs: scratch folders, files, processes
// and waiting on conditions. Tests run in parallel, so everything a test
// makes is its own (its folder, its processes) and is removed on every path.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TestConfig.h"

namespace testing_support {

// Folder of the built binaries (deliverables, stand-ins, test programs).
std::wstring BinDir();
// Full path of a built binary by file name, e.g. L"Respawner.exe".
std::wstring BinPath(const std::wstring& fileName);
// File name of the stand-in launcher (the LAUNCHER_EXE_NAME setting).
inline std::wstring LauncherExeName() { return GATEWRIGHT_LAUNCHER_EXE_NAME; }

std::wstring Widen(const std::string& text, UINT codePage = CP_UTF8);
std::string Narrow(const std::wstring& text, UINT codePage = CP_UTF8);

// A fresh folder under %TEMP%, named after the running test, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& path() const { return path_; }
    // path() + L"\\" + relative.
    std::wstring operator/(const std::wstring& relative) const;

private:
    std::wstring path_;
};

bool RemoveTree(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);
// Whole file as bytes; empty when it cannot be read (see FileExists).
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
// Copies a built binary into folder (same file name); true on success.
bool CopyBinary(const std::wstring& fileName, const std::wstring& folder);
// Names of the entries of a folder (no "." and ".."), sorted.
std::vector<std::wstring> ListFolder(const std::wstring& folder);

// Polls condition every 20 ms until it holds or timeoutMs has passed.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs);

// A child process that is ended (exit code 1) if it is still running when the
// object goes, so no test leaves a process behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // CreateProcessW(application, commandLine, ..., currentDirectory).
    // extraEnvironment holds "NAME=value" entries added to this process's own.
    bool Start(const std::wstring& application, const std::wstring& commandLine,
               const std::wstring& currentDirectory = L"",
               const std::vector<std::wstring>& extraEnvironment = {});
    bool running() const;
    DWORD pid() const { return pid_; }
    HANDLE handle() const { return process_; }
    // Waits for the end; true when it ended within timeoutMs.
    bool Wait(DWORD timeoutMs);
    // Exit code as Windows reports it (not cut to 8 bits); STILL_ACTIVE while running.
    DWORD ExitCode() const;
    void Terminate();

private:
    void Close();
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// The top-level windows of the desktop that belong to process pid, in the
// system's order (tests run side by side, so windows are told apart by owner).
std::vector<HWND> TopLevelWindowsOf(DWORD pid);

// Ids of the running processes whose executable base name equals name exactly.
std::vector<DWORD> ProcessesNamed(const std::wstring& name);
// By id: only for a process that something still holds a handle of (a child
// process object, a ProcessHandle), since an ended process's id can go to a
// new process or thread.
bool ProcessAlive(DWORD pid);
// Ends a process by id (exit code 1); true when it is gone afterwards.
bool KillProcess(DWORD pid);

// A process held by handle: it stays that process after it has ended, where
// its id may already name another one. Empty when it could not be opened.
class ProcessHandle {
public:
    ProcessHandle() = default;
    explicit ProcessHandle(HANDLE process) : process_(process) {}
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool valid() const { return process_ != nullptr; }
    HANDLE get() const { return process_; }
    bool running() const;
    // Waits for the end; true when it ended within timeoutMs.
    bool Wait(DWORD timeoutMs) const;
    // Ends it (exit code 1); true when it is gone afterwards.
    bool Kill() const;

private:
    HANDLE process_ = nullptr;
};
// A handle of its own to a process another object holds (a ChildProcess).
ProcessHandle DuplicateProcess(HANDLE process);
// The process's creation time in 100 ns units; 0 when it cannot be read.
ULONGLONG CreationTime(HANDLE process);

// The stand-in launcher. Command-line tokens it understands:
//   --stay=MS       end by itself after MS milliseconds (default: 120 s,
//                   a cap so that nothing is left running for long)
//   --window=TITLE  show a top-level window with that title (no blanks)
//   --single=NAME   hold the named mutex NAME; when another instance holds it
//                   already, refuse to start: no record, exit code 3
// When the environment holds FAKE_LAUNCHER_RECORD_DIR, each instance writes
// <dir>\<GUID>.txt at start: "pid=" + its id, "created=" + its creation time,
// "cmdline=" + GetCommandLineA() and "cwd=" + the current directory, one per
// line, the file appearing only when complete. A record is never replaced:
// a later process with a recycled id writes a record of its own.
struct LauncherRecord {
    std::wstring file;  // full path of the record
    DWORD pid = 0;
    ULONGLONG created = 0;
    std::string commandLine;
    std::string currentDirectory;
};
std::vector<LauncherRecord> ReadLauncherRecords(const std::wstring& recordDir);
// Whether process is the one that wrote record (same id, same creation time).
bool IsRecordedProcess(HANDLE process, const LauncherRecord& record);
// The recorded process, opened by id and checked by creation time; empty when
// it has ended and its id is gone or given to another process.
ProcessHandle OpenRecordedProcess(const LauncherRecord& record);
// "FAKE_LAUNCHER_RECORD_DIR=<dir>", for ChildProcess::Start's environment.
std::wstring LauncherRecordEnvironment(const std::wstring& recordDir);

}  // namespace testing_support
