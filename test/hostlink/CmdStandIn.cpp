// A stand-in for the system's cmd.exe, placed in the system folder of a
// private copy of the prefix by run-with-cmd-stand-in.sh: it writes its
// command line (UTF-8) to the file that GATEWRIGHT_CMD_RECORD names and ends
// with the exit code that GATEWRIGHT_CMD_EXIT_CODE gives, so a test sees both
// what deleteFolder started and whether its exit code comes back unchanged.
#include <windows.h>

#include <cwchar>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t record[2048] = {};
    wchar_t code[32] = {};
    DWORD recordLength = GetEnvironmentVariableW(L"GATEWRIGHT_CMD_RECORD", record, ARRAYSIZE(record));
    DWORD codeLength = GetEnvironmentVariableW(L"GATEWRIGHT_CMD_EXIT_CODE", code, ARRAYSIZE(code));
    if (recordLength > 0 && recordLength < ARRAYSIZE(record)) {
        const wchar_t* line = GetCommandLineW();
        int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(size > 0 ? static_cast<size_t>(size) : 1u, '\0');
        WideCharToMultiByte(CP_UTF8, 0, line, -1, &utf8[0], size, nullptr, nullptr);
        utf8.resize(utf8.size() - 1);
        HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
            CloseHandle(file);
        }
    }
    if (codeLength == 0 || codeLength >= ARRAYSIZE(code)) return 0;
    return static_cast<int>(wcstoul(code, nullptr, 10));
}
