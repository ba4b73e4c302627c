/*
 * Starts a program, works its dialog from outside and reads back what it shows, by way of window
 * handles and process ids. Rigsight::Start launches the process and stores the dialog handle that
 * the class's control lookups need. PostCommand then drives that dialog, while WaitForBox and
 * CloseBox follow the outcome by polling the process's windows. Process snapshots serve to find
 * and end what the program started. ReadMenuBar runs a DLL's function inside the started process,
 * whereas TableText needs only the executable file.
 */
#include "RigsightUi.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cwchar>

using namespace testing_support;

namespace rigsight_ui {

// Yields at most 1023 characters; the zeroed buffer turns a failed call into an empty string.
std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, ARRAYSIZE(name));
    return name;
}

std::vector<HWND> DialogWindowsOf(DWORD pid) {
    std::vector<HWND> dialogs;
    for (HWND window : TopLevelWindowsOf(pid)) {
        // #32770 is the system's window class for dialogs. Message boxes have it too, so
        // MainDialogOf and BoxesOf must tell the two apart by the "Run Tests" control.
        if (ClassOf(window) == L"#32770") dialogs.push_back(window);
    }
    return dialogs;
}

HWND MainDialogOf(DWORD pid) {
    for (HWND window : DialogWindowsOf(pid)) {
        if (GetDlgItem(window, kRunTests)) return window;
    }
    return nullptr;
}

std::vector<HWND> BoxesOf(DWORD pid) {
    std::vector<HWND> boxes;
    for (HWND window : DialogWindowsOf(pid)) {
        if (!GetDlgItem(window, kRunTests) && IsWindowVisible(window)) boxes.push_back(window);
    }
    return boxes;
}

Box ReadBox(HWND window) {
    Box box;
    box.window = window;
    wchar_t text[1024] = {};
    // 0xFFFF is the identifier of a message box's text control. Text beyond 1023 characters is
    // cut.
    GetDlgItemTextW(window, 0xFFFF, text, ARRAYSIZE(text));
    box.text = text;
    box.caption = WindowText(window);
    box.owner = GetWindow(window, GW_OWNER);
    box.hasCancel = GetDlgItem(window, IDCANCEL) != nullptr;
    return box;
}

// With two boxes open at once this keeps waiting, since it could not tell which one is meant. The
// output is written only on success, and a null box makes this a plain wait.
bool WaitForBox(DWORD pid, DWORD timeoutMs, Box* box) {
    HWND found = nullptr;
    bool ok = WaitFor(
        [&] {
            std::vector<HWND> boxes = BoxesOf(pid);
            // A box is read once its text is in place.
            if (boxes.size() != 1) return false;
            // Eight characters are enough to see whether there is text at all; ReadBox fetches the
            // whole of it later.
            wchar_t text[8] = {};
            if (!GetDlgItemTextW(boxes[0], 0xFFFF, text, ARRAYSIZE(text))) return false;
            found = boxes[0];
            return true;
        },
        timeoutMs);
    if (ok && box) *box = ReadBox(found);
    return ok;
}

bool CloseBox(DWORD pid, HWND box, DWORD timeoutMs) {
    // Posted rather than sent, so this thread does not hang on whatever the other process does
    // when its box closes.
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return WaitFor(
        [&] {
            // Looks for this one handle, so another box that opens meanwhile does not count as the
            // old one still being there.
            std::vector<HWND> boxes = BoxesOf(pid);
            return std::find(boxes.begin(), boxes.end(), box) == boxes.end();
        },
        timeoutMs);
}

// Returns before the command is handled; commands posted in turn are handled in that order. It
// goes to the dialog and not to the button, so it arrives even while the button is disabled.
void PostCommand(HWND dialog, WPARAM command) { PostMessageW(dialog, WM_COMMAND, command, 0); }

// A control that does not exist counts as disabled, because GetDlgItem then yields null.
bool ButtonEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

std::vector<DWORD> ChildrenOf(DWORD pid) {
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // A process listed as its own parent is left out, or KillDescendants would call itself
        // without end.
        if (entry.th32ParentProcessID == pid && entry.th32ProcessID != pid) children.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return children;
}

void KillDescendants(DWORD pid) {
    for (DWORD child : ChildrenOf(pid)) {
        KillDescendants(child);
        KillProcess(child);
    }
}

std::wstring ExeNameOf(DWORD pid) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return std::wstring();
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    std::wstring name;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == pid) name = entry.szExeFile;
    }
    CloseHandle(snapshot);
    return name;
}

// Follows three pointers, each valid only in the other process: to its environment block, from
// there to the parameters, and from there to the command line's characters. If one step fails, the
// result is empty.
std::wstring CommandLineOf(DWORD pid) {
    // The process parameters hang off the process environment block.
    typedef LONG(NTAPI * QueryFn)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    QueryFn query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (!query) return std::wstring();
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return std::wstring();
    std::wstring result;
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    if (query(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters), nullptr)) {
        // Length counts bytes without a terminating zero: 10 bytes make 5 characters.
        std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
        if (!text.empty() &&
            ReadProcessMemory(process, parameters.CommandLine.Buffer, &text[0], parameters.CommandLine.Length,
                              nullptr)) {
            result = text;
        }
    }
    CloseHandle(process);
    return result;
}

Rigsight::~Rigsight() {
    if (process_.pid()) {
        DWORD pid = process_.pid();
        KillDescendants(pid);
        process_.Terminate();
        // A second sweep catches children started between the first sweep and the end of the
        // process. They still carry its id as their parent, which is why pid was saved beforehand.
        KillDescendants(pid);
    }
}

bool Rigsight::Start(const std::wstring& folder, const std::vector<std::wstring>& environment,
                     const std::wstring& exe) {
    std::wstring program = exe.empty() ? BinPath(L"Rigsight.exe") : exe;
    if (!process_.Start(program, L"\"" + program + L"\"", folder, environment)) return false;
    DWORD pid = process_.pid();
    bool ready = WaitFor(
        [&] {
            // Looked up afresh on each poll, as the window may appear before its controls. After a
            // timeout dialog_ keeps the last result, which may be null.
            dialog_ = MainDialogOf(pid);
            return dialog_ && IsWindowVisible(dialog_) && GetDlgItem(dialog_, kOpenLocation) &&
                   GetDlgItem(dialog_, kOpenReport);
        },
        60000);
    return ready;
}

HWND Rigsight::ControlOfClass(const wchar_t* windowClass) const {
    for (HWND child = GetWindow(dialog_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_wcsicmp(ClassOf(child).c_str(), windowClass) == 0) return child;
    }
    return nullptr;
}

namespace {

// Runs function(argument) on a new thread inside process; yields its exit code.
bool RunRemote(HANDLE process, LPTHREAD_START_ROUTINE function, const void* argument, size_t argumentSize,
               DWORD* exitCode) {
    // The new thread sees only its own process's memory, so the argument has to be copied there
    // first.
    void* remote = VirtualAllocEx(process, nullptr, argumentSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return false;
    bool ok = WriteProcessMemory(process, remote, argument, argumentSize, nullptr) != FALSE;
    HANDLE thread = ok ? CreateRemoteThread(process, nullptr, 0, function, remote, 0, nullptr) : nullptr;
    if (thread) {
        ok = WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, exitCode);
        CloseHandle(thread);
    } else {
        ok = false;
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ok;
}

}  // namespace

bool ReadMenuBar(Rigsight& app, const std::wstring& scratchFolder, MenuBar* bar) {
    std::wstring dll = BinPath(L"MenuProbe.dll");
    HMODULE local = LoadLibraryW(dll.c_str());
    if (!local) return false;
    FARPROC dump = GetProcAddress(local, "DumpMenuBar");
    if (!dump) return false;
    // A function lies equally far from the start of its DLL wherever that is loaded. With a local
    // base of 0x10000000 and the function at 0x10001230 the offset is 0x1230; a remote base of
    // 0x6A000000 then gives 0x6A001230.
    DWORD_PTR offset = reinterpret_cast<DWORD_PTR>(dump) - reinterpret_cast<DWORD_PTR>(local);

    // kernel32 lies at the same address in every process of a session.
    LPTHREAD_START_ROUTINE loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    // LoadLibraryW's return value becomes the thread's exit code. That is a DWORD, so it holds the
    // whole module address only where pointers have 32 bits.
    DWORD remoteBase = 0;
    HANDLE process = app.process().handle();
    if (!RunRemote(process, loadLibrary, dll.c_str(), (dll.size() + 1) * sizeof(wchar_t), &remoteBase) ||
        remoteBase == 0) {
        return false;
    }
    std::wstring output = scratchFolder + L"\\menu.txt";
    DWORD result = 0;
    LPTHREAD_START_ROUTINE remoteDump =
        reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<DWORD_PTR>(remoteBase) + offset);
    if (!RunRemote(process, remoteDump, output.c_str(), (output.size() + 1) * sizeof(wchar_t), &result) ||
        result != 1) {
        return false;
    }
    // Lines: "T\t<title>" for each pop-up, "I\t<id>\t<text>" for the first one's items.
    std::wstring text = Widen(ReadFileBytes(output));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (line.compare(0, 2, L"T\t") == 0) bar->titles.push_back(line.substr(2));
        if (line.compare(0, 2, L"I\t") == 0) {
            // "I\t7\tOpen" gives id 7 and text "Open". Without a second tab the rest of the line
            // is the number and the text stays empty.
            size_t tab = line.find(L'\t', 2);
            MenuItem item;
            item.id = static_cast<UINT>(std::wcstoul(line.substr(2, tab - 2).c_str(), nullptr, 10));
            item.text = tab == std::wstring::npos ? L"" : line.substr(tab + 1);
            bar->firstPopup.push_back(item);
        }
        // After a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
    }
    return true;
}

std::wstring TableText(const std::wstring& exe, LANGID language, UINT id, bool* exists) {
    if (exists) *exists = false;
    // Mapped as data, so none of the program's code runs.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return std::wstring();
    std::wstring text;
    // Strings come in blocks of 16: block id / 16 + 1, entry id % 16, each
    // entry a length followed by that many UTF-16 units.
    HRSRC info = FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / 16 + 1), language);
    HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const WORD* entry = loaded ? static_cast<const WORD*>(LockResource(loaded)) : nullptr;
    if (entry) {
        // Each step skips a length word and its characters; an empty entry takes just the one
        // word. Text 114 is entry 2 of block 8, so two entries are skipped.
        for (UINT i = 0; i < id % 16; ++i) entry += 1 + *entry;
        // Length zero is how a block marks an identifier without text, so exists stays false.
        if (*entry != 0) {
            if (exists) *exists = true;
            text.assign(reinterpret_cast<const wchar_t*>(entry + 1), *entry);
        }
    }
    FreeLibrary(module);
    return text;
}

}  // namespace rigsight_ui
