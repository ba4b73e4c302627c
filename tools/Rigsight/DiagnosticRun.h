#pragma once
// The diagnostic run that "Run Tests" starts on a worker thread of its own.

#include <windows.h>

#include <string>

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
