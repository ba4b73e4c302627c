#include "IconRead.h"

#include <string>

#include "TestSupport.h"

namespace rigsight_ui {

namespace {

bool RunRemote(HANDLE process, LPTHREAD_START_ROUTINE function, const void* argument, size_t size, DWORD* result) {
    void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return false;
    bool ok = WriteProcessMemory(process, remote, argument, size, nullptr) != FALSE;
    HANDLE thread = ok ? CreateRemoteThread(process, nullptr, 0, function, remote, 0, nullptr) : nullptr;
    ok = thread && WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, result);
    if (thread) CloseHandle(thread);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ok;
}

}  // namespace

const char* IconName(DWORD code) {
    static const char* const kNames[] = {"probe failed", "warning", "information", "error", "question", "other",
                                         "none"};
    return code < 7 ? kNames[code] : "probe failed";
}

// The icon the box shows, as IconProbe.dll names it (0 when it cannot be read).
DWORD IconOf(Rigsight& app, HWND box) {
    const std::wstring dll = testing_support::BinPath(L"IconProbe.dll");
    HMODULE local = LoadLibraryW(dll.c_str());
    if (!local) return 0;
    FARPROC probe = GetProcAddress(local, "BoxIcon");
    if (!probe) return 0;
    const DWORD_PTR offset = reinterpret_cast<DWORD_PTR>(probe) - reinterpret_cast<DWORD_PTR>(local);
    // kernel32 lies at the same address in every process of a session.
    LPTHREAD_START_ROUTINE loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    DWORD remoteBase = 0;
    if (!RunRemote(app.process().handle(), loadLibrary, dll.c_str(), (dll.size() + 1) * sizeof(wchar_t),
                   &remoteBase) ||
        remoteBase == 0) {
        return 0;
    }
    DWORD icon = 0;
    LPTHREAD_START_ROUTINE remoteProbe =
        reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<DWORD_PTR>(remoteBase) + offset);
    // The probe takes the box's handle value itself.
    const DWORD_PTR boxValue = reinterpret_cast<DWORD_PTR>(box);
    if (!RunRemote(app.process().handle(), remoteProbe, &boxValue, sizeof boxValue, &icon)) return 0;
    return icon;
}

}  // namespace rigsight_ui
