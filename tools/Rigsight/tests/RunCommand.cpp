#include "RunCommand.h"

#include "HostChain.h"
#include "UniqueHandle.h"

ULONG CommandMask(bool waitForInputIdle) {
    ULONG mask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    if (waitForInputIdle) mask |= SEE_MASK_WAITFORINPUTIDLE;
    return mask;
}

SHELLEXECUTEINFOW CommandRequest(const wchar_t* interpreter, const wchar_t* parameters, bool waitForInputIdle) {
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof(request);
    request.fMask = CommandMask(waitForInputIdle);
    request.hwnd = nullptr;
    request.lpVerb = L"open";
    request.lpFile = interpreter;
    request.lpParameters = parameters;
    // No directory: the interpreter inherits ours, where report.txt lies.
    request.lpDirectory = nullptr;
    request.nShow = SW_HIDE;
    request.hInstApp = nullptr;
    return request;
}

std::wstring CommandInterpreterPath() {
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(folder, length) + L"\\cmd.exe";
}

DWORD RunCommand(const std::wstring& parameters, bool waitForInputIdle) {
    // By full path: the bare name "cmd" would also find a cmd.exe lying in
    // the current directory or beside the program.
    std::wstring interpreter = CommandInterpreterPath();
    if (interpreter.empty()) return kInterpreterNotStarted;
    return RunCommandWith(interpreter, parameters, waitForInputIdle);
}

DWORD RunCommandWith(const std::wstring& interpreter, const std::wstring& parameters, bool waitForInputIdle) {
    SHELLEXECUTEINFOW request = CommandRequest(interpreter.c_str(), parameters.c_str(), waitForInputIdle);
    if (!ShellExecuteExW(&request) || request.hProcess == nullptr) return kInterpreterNotStarted;
    UniqueHandle process(request.hProcess);

    DWORD exitCode = 0;
    for (;;) {
        // Asked before the exit code, so a process that has ended is seen
        // with its final code, even when that code is STILL_ACTIVE (259).
        bool ended = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
        exitCode = 0;
        GetExitCodeProcess(process.get(), &exitCode);
        Sleep(1000);
        if (ended || exitCode != STILL_ACTIVE) break;
    }
    return exitCode;
}

DWORD RunBuiltCommand(const std::string& parameters) {
    std::wstring wide = AnsiToWide(parameters);
    if (wide.size() > kMaxCommandLineLength) return kInterpreterNotStarted;
    return RunCommand(wide, true);
}

std::wstring AnsiToWide(const std::string& text) {
    // The terminating zero is converted too and dropped afterwards.
    int count = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], count);
    wide.resize(static_cast<size_t>(count) - 1);
    return wide;
}
