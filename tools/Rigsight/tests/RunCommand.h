#pragma once
// Running the command interpreter hidden in the current directory and
// waiting for its end.

#include <windows.h>
#include <shellapi.h>

#include <string>

// Returned when no command interpreter could be started: any value but 0 is
// a failure, and this one tells it apart from the interpreter's own codes.
constexpr DWORD kInterpreterNotStarted = 0xFFFFFFFF;

// SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC, plus SEE_MASK_WAITFORINPUTIDLE
// when asked: 0x2000140 or 0x140.
ULONG CommandMask(bool waitForInputIdle);

// The request RunCommand hands to ShellExecuteExW.
SHELLEXECUTEINFOW CommandRequest(const wchar_t* interpreter, const wchar_t* parameters, bool waitForInputIdle);

// cmd.exe in the system folder; empty when the folder cannot be determined.
std::wstring CommandInterpreterPath();

// Runs the system's command interpreter with parameters (" /C ..." or
// "/C ...") and returns its exit code once it has ended. Polls once a second,
// so every command takes at least one second.
DWORD RunCommand(const std::wstring& parameters, bool waitForInputIdle);

// RunCommand with the interpreter given by full path.
DWORD RunCommandWith(const std::wstring& interpreter, const std::wstring& parameters, bool waitForInputIdle);

// What one command was started with and how it went, for the benchmark and
// the project's tests; a run reports nothing unless an observer is set.
struct CommandRecord {
    std::wstring file;
    std::wstring parameters;
    ULONG mask;
    int show;
    DWORD exitCode;
    // From the interpreter's start to its end, as the system measured it
    // (0 when it was not started).
    double ownSeconds;
};
using CommandObserver = void (*)(void* context, const CommandRecord& record);
// Set while no command runs; called on the thread that ran the command.
void SetCommandObserver(CommandObserver observer, void* context);

// Converts narrow text in the ANSI code page to UTF-16 and runs it with
// waitForInputIdle true. A line longer than the interpreter accepts is not
// started (it would run cut): the result is then kInterpreterNotStarted.
DWORD RunBuiltCommand(const std::string& parameters);

std::wstring AnsiToWide(const std::string& text);
