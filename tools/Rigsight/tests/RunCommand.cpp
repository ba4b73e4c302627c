#include "RunCommand.h"

#include "CommandTexts.h"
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

namespace {

CommandObserver g_observer = nullptr;
void* g_observerContext = nullptr;

double OwnSeconds(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0.0;
    ULARGE_INTEGER start, end;
    start.LowPart = created.dwLowDateTime;
    start.HighPart = created.dwHighDateTime;
    end.LowPart = exited.dwLowDateTime;
    end.HighPart = exited.dwHighDateTime;
    return end.QuadPart > start.QuadPart ? static_cast<double>(end.QuadPart - start.QuadPart) / 1e7 : 0.0;
}

DWORD Report(const SHELLEXECUTEINFOW& request, DWORD exitCode, HANDLE process) {
    if (g_observer) {
        CommandRecord record = {request.lpFile, request.lpParameters, request.fMask, request.nShow, exitCode,
                                process ? OwnSeconds(process) : 0.0};
        g_observer(g_observerContext, record);
    }
    return exitCode;
}

}  // namespace

void SetCommandObserver(CommandObserver observer, void* context) {
    g_observer = observer;
    g_observerContext = context;
}

DWORD RunCommandWith(const std::wstring& interpreter, const std::wstring& parameters, bool waitForInputIdle) {
    SHELLEXECUTEINFOW request = CommandRequest(interpreter.c_str(), parameters.c_str(), waitForInputIdle);
    // Nothing started is a failure, not the success a zero exit code means.
    if (!ShellExecuteExW(&request) || request.hProcess == nullptr) {
        return Report(request, kInterpreterNotStarted, nullptr);
    }
    UniqueHandle process(request.hProcess);

    // Polled once a second while the interpreter runs. Its end, seen on the
    // process handle, ends the loop even when the exit code is STILL_ACTIVE
    // (259), and cuts the pending second short; the full second after the
    // last query is kept, so every command still costs at least one second.
    DWORD exitCode = 0;
    for (;;) {
        bool ended = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
        exitCode = 0;
        GetExitCodeProcess(process.get(), &exitCode);
        if (ended || exitCode != STILL_ACTIVE) break;
        // A handle that cannot be waited on still gets the plain one-second poll.
        if (WaitForSingleObject(process.get(), 1000) == WAIT_FAILED) Sleep(1000);
    }
    Sleep(1000);
    return Report(request, exitCode, process.get());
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
