/*
 * Carries out the folder methods through Win32 and turns their failures into status numbers.
 * Renaming and the two folder checks work on ANSI paths, while deletion and listing convert UTF-8
 * to UTF-16 first. Deletion runs a hidden command interpreter and waits for its exit code; listing
 * sorts the entries into two host lists in a single pass. The helpers that build strings for these
 * two catch std::bad_alloc themselves, so running out of memory becomes an ordinary failure or a
 * skipped entry.
 */
#include "FolderMethods.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <new>
#include <string>

#include "DeleteCommand.h"
#include "Handles.h"
#include "PathText.h"
#include "RenameValue.h"
#include "TextConversion.h"

namespace hostlink {

namespace {

std::wstring SystemCommandInterpreter() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, ARRAYSIZE(folder));
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more means that folder holds no path.
    if (length == 0 || length >= ARRAYSIZE(folder)) return std::wstring();
    return std::wstring(folder, length) + L"\\cmd.exe";
}

void AddTextItem(HostDictionary* list, const std::string& text) {
    // Starts as null so that an AddItem that hands back no item is noticed, and the name is then
    // dropped.
    void* item = nullptr;
    list->ops->AddItem(list, nullptr, &item);
    if (!item) return;
    list->ops->SetItemType(list, item, HOSTLINK_ITEM_TYPE_STRING);
    list->ops->SetItemString(list, item, text.c_str());
}

bool IsDotEntry(const wchar_t* name) {
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.');
}

}  // namespace

int32_t MoveFolder(const std::string& source, const std::string& target) {
    std::wstring from, to;
    if (!AnsiToWide(source, &from) || !AnsiToWide(target, &to)) return -1;
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) ? 0 : -1;
}

int32_t RenameFolder(const char* value) {
    // Without room for the two parts nothing is moved: the rename failed.
    try {
        std::string source, target;
        if (SplitRenameValue(value, &source, &target) != RenameSplit::Ok) return -1;
        return MoveFolder(source, target);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int32_t CheckFolderExists(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out before that bit is tested.
    return (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? 1 : 0;
}

// The nonzero result is passed on as it is, so it need not be 1 as in CheckFolderExists.
int32_t IsPathDirectory(const char* path) { return static_cast<int32_t>(PathIsDirectoryA(path)); }

namespace {

// The deletion command's parameters and the interpreter's full path; false
// when either cannot be had (the room for them included).
bool PrepareDelete(const char* utf8Path, std::wstring* wideParameters, std::wstring* interpreter) {
    try {
        std::string parameters;
        // The room limit is applied here to the UTF-8 bytes, before the text is widened.
        if (!BuildDeleteParameters(utf8Path, &parameters)) return false;
        if (!Utf8ToWide(parameters, wideParameters)) return false;
        // By full path: the shell would take a "cmd.exe" in the current folder first.
        *interpreter = SystemCommandInterpreter();
        return !interpreter->empty();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The entry's name as a list item; an entry whose name has no room is left out.
void AddEntry(HostDictionary* files, HostDictionary* folders, const WIN32_FIND_DATAW& entry) {
    // Catching per entry lets the enumeration go on after one name fails.
    try {
        std::string name;
        if (!WideToUtf8(entry.cFileName, &name)) return;
        // Either list can be null if the host did not supply it; entries of that kind are then
        // passed over.
        HostDictionary* list = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files;
        if (list) AddTextItem(list, name);
    } catch (const std::bad_alloc&) {
    }
}

bool WidePattern(const char* utf8Path, std::wstring* widePattern) {
    try {
        std::string pattern;
        return BuildSearchPattern(utf8Path, &pattern) && Utf8ToWide(pattern, widePattern);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

int32_t DeleteFolder(const char* utf8Path) {
    std::wstring wideParameters, interpreter;
    if (!PrepareDelete(utf8Path, &wideParameters, &interpreter)) return 1;

    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof execute;
    // Without this flag hProcess is not filled in, and there would be nothing to wait on.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.hwnd = nullptr;
    execute.lpVerb = L"open";
    execute.lpFile = interpreter.c_str();
    execute.lpParameters = wideParameters.c_str();
    execute.lpDirectory = nullptr;
    execute.nShow = SW_HIDE;
    if (!ShellExecuteExW(&execute)) return 1;
    UniqueHandle process(execute.hProcess);
    // The shell can report success without having started a new process, which leaves no exit code
    // to read.
    if (!process.valid()) return 1;
    // Blocks the caller for as long as the deletion runs, so the exit code read next is the final
    // one.
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) return 1;
    return static_cast<int32_t>(exitCode);
}

void ListFolder(const char* utf8Path, HostDictionary* result) {
    std::wstring widePattern;
    if (!WidePattern(utf8Path, &widePattern)) {
        result->ops->SetInt32(result, "returnValue", 0, nullptr);
        return;
    }
    WIN32_FIND_DATAW entry;
    UniqueFind find(FindFirstFileW(widePattern.c_str(), &entry));
    if (!find.valid()) {
        result->ops->SetInt32(result, "returnValue", 0, nullptr);
        return;
    }
    HostDictionary* files = nullptr;
    HostDictionary* folders = nullptr;
    result->ops->SetList(result, "fileList", &files, nullptr);
    result->ops->SetList(result, "directoryList", &folders, nullptr);
    // FindFirstFileW has already filled in the first entry, so the body runs once before
    // FindNextFileW is asked for more.
    do {
        if (!IsDotEntry(entry.cFileName)) AddEntry(files, folders, entry);
    } while (FindNextFileW(find.get(), &entry));
    // Read straight after the failed FindNextFileW, before a host call can overwrite the thread's
    // last error.
    const DWORD error = GetLastError();
    // Reaching the end normally gives 0; a listing broken off by error 5 returns 5 and keeps the
    // entries added so far.
    result->ops->SetInt32(result, "returnValue", error == ERROR_NO_MORE_FILES ? 0 : static_cast<int32_t>(error),
                          nullptr);
}

}  // namespace hostlink
