#pragma once
// The diagnostic run that "Run Tests" starts on a worker thread of its own.

#include <windows.h>

#include <cstddef>
#include <string>

class BaseTest;

// What the dialog hands to the worker thread; the thread owns it (allocated
// with new) and deletes it when it ends.
struct RunParameters {
    HWND progressBar;
    HWND dialog;
    std::string versionText;
};

// The completion message sent to the dialog when a run has ended.
constexpr UINT kRunCompleteMessage = WM_USER;
constexpr WPARAM kRunCompleteWParam = 1;

// Worker thread entry for CreateThread: takes a RunParameters*, runs
// RunDiagnostics with its fields, deletes it and returns 0.
DWORD WINAPI DiagnosticWorker(LPVOID parameters);

// Runs the sixteen tests in order with the progress protocol, copies the
// report into the Documents folder and sends the completion message.
bool RunDiagnostics(HWND progressBar, HWND dialog, const std::string& versionText);

// --- the parts of a run ------------------------------------------------------

// What a test of the run gets as its argument.
enum class RunArgument { Empty, HostList, VersionText };

struct RunTableRow {
    const char* testName;
    RunArgument argument;
    // Interpreter parameters that append the test's failure notice.
    const wchar_t* failureNotice;
};

// The sixteen positions of a run, in the order they run.
constexpr std::size_t kRunLength = 16;
extern const RunTableRow kRunTable[kRunLength];

struct RunStep {
    BaseTest* test;
    std::string argument;
    const wchar_t* failureNotice;
};

// The run over the given steps: range 0..170 and step 10, one step before the
// first test and after each test but the last, a failed test's notice before
// its step, the report's copy, the last step, the bar emptied, and the
// completion message. Every message is sent (SendMessageW).
void RunTestSequence(const RunStep* steps, std::size_t count, HWND progressBar, HWND dialog);
