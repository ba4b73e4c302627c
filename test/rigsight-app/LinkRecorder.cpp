// Stands in for the browser in tests: the shell starts it for the test
// build's web site address. It writes its command line to
// %RIGSIGHT_LINK_RECORD_DIR%\<pid>.txt (UTF-8) and ends.

#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    wchar_t dir[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"RIGSIGHT_LINK_RECORD_DIR", dir, ARRAYSIZE(dir));
    if (length == 0 || length >= ARRAYSIZE(dir)) return 1;
    const wchar_t* commandLine = GetCommandLineW();
    int bytes = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    if (!utf8.empty()) WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, &utf8[0], bytes, nullptr, nullptr);
    std::wstring base = std::wstring(dir) + L"\\" + std::to_wstring(GetCurrentProcessId());
    std::wstring partial = base + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
    // The record appears whole or not at all.
    MoveFileW(partial.c_str(), (base + L".txt").c_str());
    return 0;
}
