// Stand-in for the game's launcher in tests. It records how it was started
// and then stays for as long as its command line says (see TestSupport.h).

#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Token(const std::string& commandLine, const char* prefix) {
    size_t length = std::strlen(prefix);
    size_t start = 0;
    while (start < commandLine.size()) {
        size_t end = commandLine.find(' ', start);
        if (end == std::string::npos) end = commandLine.size();
        if (end - start >= length && commandLine.compare(start, length, prefix) == 0) {
            return commandLine.substr(start + length, end - start - length);
        }
        start = end + 1;
    }
    return std::string();
}

// A name no other record ever has: a process id goes to a new process once
// the old one has ended, so the id is only a field of the record.
std::string UniqueName() {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) return std::string();
    char text[40] = {};
    (void)wsprintfA(text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2, guid.Data3,
                    guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                    guid.Data4[6], guid.Data4[7]);
    return text;
}

// The process's creation time, which tells it from a later process that is
// given the same id.
ULONGLONG CreationTime() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

void Record(const char* commandLine) {
    char dir[MAX_PATH * 4] = {};
    DWORD length = GetEnvironmentVariableA("FAKE_LAUNCHER_RECORD_DIR", dir, ARRAYSIZE(dir));
    if (length == 0 || length >= ARRAYSIZE(dir)) return;
    char cwd[MAX_PATH * 4] = {};
    GetCurrentDirectoryA(ARRAYSIZE(cwd), cwd);
    std::string text = "pid=" + std::to_string(GetCurrentProcessId()) + "\ncreated=" + std::to_string(CreationTime()) +
                       "\ncmdline=" + commandLine + "\ncwd=" + cwd + "\n";

    std::string name = UniqueName();
    if (name.empty()) return;
    std::string base = std::string(dir) + "\\" + name;
    std::string partial = base + ".part";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // The record appears whole or not at all.
    MoveFileExA(partial.c_str(), (base + ".txt").c_str(), 0);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const char* commandLine = GetCommandLineA();
    // --single=NAME: one instance at a time, as a launcher that guards itself
    // with a named mutex; a second one refuses to start (no record, exit 3).
    std::string single = Token(commandLine, "--single=");
    HANDLE guard = nullptr;
    if (!single.empty()) {
        guard = CreateMutexA(nullptr, FALSE, single.c_str());
        if (!guard || GetLastError() == ERROR_ALREADY_EXISTS) return 3;
    }
    Record(commandLine);

    DWORD stayMs = 120000;
    std::string stay = Token(commandLine, "--stay=");
    if (!stay.empty()) stayMs = static_cast<DWORD>(std::strtoul(stay.c_str(), nullptr, 10));

    std::string title = Token(commandLine, "--window=");
    if (!title.empty()) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = "FakeLauncherWindow";
        RegisterClassA(&windowClass);
        CreateWindowExA(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                        400, 300, nullptr, nullptr, instance, nullptr);
    }

    ULONGLONG deadline = GetTickCount64() + stayMs;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        DWORD wait = MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) return 0;
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }
    return 0;
}
