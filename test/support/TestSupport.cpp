/*
 * Gives tests throwaway folders, byte-exact file access, text conversion, and control over the
 * processes they start or look for. A ScratchDir owns a folder for its lifetime, while
 * ChildProcess and ProcessHandle own process handles, and moving one empties its source so that
 * each handle is closed once. A launcher started with the record variable in its environment
 * writes a text file into the record folder; ReadLauncherRecords parses those files, and
 * OpenRecordedProcess turns a record back into a live handle only if process id and creation time
 * both agree. Waiting is bounded throughout, by the caller's timeout or by five seconds after a
 * kill.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <map>

namespace testing_support {

std::wstring BinDir() { return GATEWRIGHT_BIN_DIR; }

std::wstring BinPath(const std::wstring& fileName) { return BinDir() + L"\\" + fileName; }

// The first conversion call only measures, the second fills a string of exactly that size. Passing
// the length explicitly keeps embedded nulls and leaves the terminator out of the count: the two
// UTF-8 bytes of an accented e give a count of 1. Empty text returns early because the API rejects
// a length of zero.
std::wstring Widen(const std::string& text, UINT codePage) {
    if (text.empty()) return std::wstring();
    int count = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], count);
    return wide;
}

// Measures and then converts, as Widen does. A character the code page lacks is replaced by the
// system's default character without any sign to the caller, so paths passed through here should
// be representable in that code page.
std::string Narrow(const std::wstring& text, UINT codePage) {
    if (text.empty()) return std::string();
    int count = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
    std::string narrow(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &narrow[0], count, nullptr,
                        nullptr);
    return narrow;
}

namespace {

std::wstring TempRoot() {
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(ARRAYSIZE(buffer), buffer);
    std::wstring root(buffer, length);
    // GetTempPathW ends its result with a backslash, and the folder name appended next brings its
    // own.
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    root += L"\\gatewright-tests";
    // The result is ignored because the folder usually exists already from an earlier test; it is
    // shared and not removed here.
    CreateDirectoryW(root.c_str(), nullptr);
    return root;
}

// Makes a folder name from the running test. Parameterized names contain slashes, which would
// otherwise act as path separators: "Each/CommandTests.ReportAndResult/Ping" becomes
// "Each_CommandTests.ReportAndResult_Ping". Outside a running test the name is "test".
std::wstring CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (char& c : name) {
        // The cast matters because isalnum is undefined for negative char values.
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    }
    // The cut to 80 characters leaves room in the path for what tests create below it; uniqueness
    // comes from the process id and counter added by ScratchDir.
    return Widen(name.substr(0, 80));
}

}  // namespace

ScratchDir::ScratchDir() {
    // Separates several folders of one test within this process; the process id separates test
    // programs running at the same time.
    static std::atomic<unsigned> counter{0};
    std::wstring base = TempRoot() + L"\\" + CurrentTestName() + L"-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(counter++);
    // Process ids are reused, so a run that ended abruptly may have left a folder of the same
    // name.
    RemoveTree(base);
    CreateDirectoryW(base.c_str(), nullptr);
    path_ = base;
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

std::wstring ScratchDir::operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

// Deletes a file or a whole folder, depth first since RemoveDirectoryW takes only empty folders. A
// path that does not exist counts as success. Failures further down are not passed up directly,
// but whatever remains makes the removal of its parent fail, so the final result still shows them.
bool RemoveTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileW(path.c_str()) != 0;
    }
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryW(path.c_str()) != 0;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Sharing read, write and delete lets a test look at a file that another process still has open. A
// file that cannot be opened and an empty one both give an empty string; use FileExists where the
// difference matters.
std::string ReadFileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Replaces any existing content. Empty bytes skip the write, since creating the file has already
// truncated it; otherwise a short write counts as failure.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    CloseHandle(file);
    return ok;
}

bool CopyBinary(const std::wstring& fileName, const std::wstring& folder) {
    // FALSE lets the copy overwrite a file of the same name.
    return CopyFileW(BinPath(fileName).c_str(), (folder + L"\\" + fileName).c_str(), FALSE) != 0;
}

std::vector<std::wstring> ListFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The search order depends on the file system, so sorting gives tests a stable list to
    // compare.
    std::sort(names.begin(), names.end());
    return names;
}

// Polls about every 20 ms. The condition is tested before the clock, so it runs at least once even
// with a timeout of 0, and a slow condition can carry the call past the deadline.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(20);
    }
}

// The child never outlives its owner. Terminate comes first because it needs the handle that Close
// gives up.
ChildProcess::~ChildProcess() {
    Terminate();
    Close();
}

// The source is emptied, or its destructor would kill the child that now belongs here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : process_(other.process_), pid_(other.pid_) {
    other.process_ = nullptr;
    other.pid_ = 0;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended, not merely released, before the other one is taken over.
        Terminate();
        Close();
        process_ = other.process_;
        pid_ = other.pid_;
        other.process_ = nullptr;
        other.pid_ = 0;
    }
    return *this;
}

namespace {

// This process's environment with the given "NAME=value" entries set,
// as a sorted double-terminated block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& extra) {
    std::map<std::wstring, std::wstring> entries;  // upper-case name -> "NAME=value"
    auto add = [&entries](const std::wstring& entry) {
        // The search starts at index 1 because Windows keeps per-drive current directories in
        // entries whose names begin with an equals sign: "=C:=C:\work" is split at index 3, giving
        // the key "=C:".
        size_t equals = entry.find(L'=', 1);
        if (equals == std::wstring::npos) return;
        std::wstring key = entry.substr(0, equals);
        // Variable names ignore case in Windows, so "Path" and "PATH" must share one key; the
        // entry itself keeps its spelling.
        CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
        entries[key] = entry;
    };
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; p && *p; p += wcslen(p) + 1) add(p);
    if (block) FreeEnvironmentStringsW(block);
    // Added last, so that a caller's entry replaces the inherited one of the same name.
    for (const std::wstring& entry : extra) add(entry);
    std::wstring result;
    for (const auto& item : entries) {
        result += item.second;
        result += L'\0';
    }
    result += L'\0';
    return result;
}

}  // namespace

// Ends any child still held, then starts the new one. On failure the object stays empty, so
// running and Wait return false and ExitCode gives STILL_ACTIVE. An empty application lets the
// command line name the program, and an empty directory means the caller's own.
bool ChildProcess::Start(const std::wstring& application, const std::wstring& commandLine,
                         const std::wstring& currentDirectory, const std::vector<std::wstring>& extraEnvironment) {
    Terminate();
    Close();
    std::wstring command = commandLine;  // CreateProcessW may write into it
    std::wstring environment = EnvironmentBlock(extraEnvironment);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // No handles are inherited, so the child cannot keep this process's files open. The Unicode
    // flag is required because the environment block is made of wide characters.
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), &command[0], nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, &environment[0],
                        currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup, &info)) {
        return false;
    }
    // Only the process handle is used later; the thread handle would leak if kept open.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    return true;
}

bool ChildProcess::running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

bool ChildProcess::Wait(DWORD timeoutMs) { return process_ && WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0; }

// STILL_ACTIVE stands both for a child that is still running and for no child at all, so call Wait
// first when the code matters.
DWORD ChildProcess::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_) GetExitCodeProcess(process_, &code);
    return code;
}

void ChildProcess::Terminate() {
    if (running()) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone; waiting lets its open files and
        // current directory be released before a scratch folder is removed.
        WaitForSingleObject(process_, 5000);
    }
}

void ChildProcess::Close() {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
    pid_ = 0;
}

namespace {

struct OwnerSearch {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindowOfOwner(HWND window, LPARAM parameter) {
    OwnerSearch* search = reinterpret_cast<OwnerSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid) search->windows.push_back(window);
    // TRUE continues the enumeration, since one process can own several top-level windows.
    return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindowsOf(DWORD pid) {
    OwnerSearch search{pid, {}};
    EnumWindows(CollectWindowOfOwner, reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

// Compares the bare executable name, without a path and with case significant, against one
// snapshot; processes started afterwards do not appear.
std::vector<DWORD> ProcessesNamed(const std::wstring& name) {
    std::vector<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return pids;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (name == entry.szExeFile) pids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return pids;
}

bool ProcessAlive(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    // Opening alone proves nothing: an ended process keeps its id while someone holds a handle to
    // it, so the handle's signaled state decides.
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// A process that has already ended is not terminated again, and an id that cannot be opened gives
// true. Otherwise the result tells whether the process ended within five seconds.
bool KillProcess(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) return true;
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    bool gone = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}

ProcessHandle::~ProcessHandle() {
    if (process_) CloseHandle(process_);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept : process_(other.process_) { other.process_ = nullptr; }

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (process_) CloseHandle(process_);
        process_ = other.process_;
        other.process_ = nullptr;
    }
    return *this;
}

bool ProcessHandle::running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

bool ProcessHandle::Wait(DWORD timeoutMs) const {
    return process_ && WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

// Unlike ChildProcess, a ProcessHandle only closes its handle on destruction, so ending the
// process takes this explicit call. An empty handle counts as success.
bool ProcessHandle::Kill() const {
    if (!process_) return true;
    if (running()) TerminateProcess(process_, 1);
    return Wait(5000);
}

// The copy stays valid after the original handle is closed and carries the same access rights, so
// Kill works on it only if the original allowed termination. A failed duplication gives an empty
// handle.
ProcessHandle DuplicateProcess(HANDLE process) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return ProcessHandle();
    }
    return ProcessHandle(copy);
}

ULONGLONG CreationTime(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    // Joins the halves into one number: high 1 and low 5 give 4294967301. The launcher computes
    // its recorded value the same way, so the two compare directly.
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// The id alone could belong to a later process, hence the creation time. A zero time is refused
// because it means the query failed, and two failures would otherwise look like a match.
bool IsRecordedProcess(HANDLE process, const LauncherRecord& record) {
    return process && GetProcessId(process) == record.pid && record.created != 0 &&
           CreationTime(process) == record.created;
}

// The check comes after opening because an open handle keeps the id from being reused. If another
// process has the id by now, the local handle closes itself and an empty one is returned. The
// limited query right is what the id and time lookups need.
ProcessHandle OpenRecordedProcess(const LauncherRecord& record) {
    ProcessHandle process(
        OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, record.pid));
    if (!IsRecordedProcess(process.get(), record)) return ProcessHandle();
    return process;
}

// Records come back in file name order; the launcher names them by GUID, so the order says nothing
// about which started first.
std::vector<LauncherRecord> ReadLauncherRecords(const std::wstring& recordDir) {
    std::vector<LauncherRecord> records;
    for (const std::wstring& name : ListFolder(recordDir)) {
        // Skips the ".part" files that the launcher renames once they are completely written. The
        // minimum of 5 asks for at least one character before the extension.
        if (name.size() < 5 || name.compare(name.size() - 4, 4, L".txt") != 0) continue;
        LauncherRecord record;
        record.file = recordDir + L"\\" + name;
        std::string text = ReadFileBytes(record.file);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline is still read to the end of the text.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (line.compare(0, 4, "pid=") == 0) {
                record.pid = static_cast<DWORD>(std::strtoul(line.c_str() + 4, nullptr, 10));
            }
            if (line.compare(0, 8, "created=") == 0) record.created = std::strtoull(line.c_str() + 8, nullptr, 10);
            if (line.compare(0, 8, "cmdline=") == 0) record.commandLine = line.substr(8);
            if (line.compare(0, 4, "cwd=") == 0) record.currentDirectory = line.substr(4);
            start = end + 1;
        }
        records.push_back(record);
    }
    return records;
}

// Meant as an extraEnvironment entry for ChildProcess::Start. The fake launcher writes no record
// when the variable is absent.
std::wstring LauncherRecordEnvironment(const std::wstring& recordDir) {
    return L"FAKE_LAUNCHER_RECORD_DIR=" + recordDir;
}

}  // namespace testing_support
