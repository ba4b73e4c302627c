#pragma once
// Helpers for the window and listener tests and the benchmark: top-level
// windows owned by a thread that pumps their messages (the methods read
// titles with GetWindowTextA, which sends WM_GETTEXT to that thread), the
// threads of this process, and display modes.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace window_test {

// A thread with a message loop that creates and owns top-level windows.
class UiThread {
public:
    UiThread();
    ~UiThread();  // destroys its windows and ends the thread
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // A visible popup window (no frame, so its rectangle is exactly x, y,
    // width, height) with an ANSI title.
    HWND CreateTitled(const std::string& title, int x = 100, int y = 100, int width = 300, int height = 200);
    void Destroy(HWND window);
    // Runs work on the UI thread and waits for it.
    void Run(const std::function<void()>& work);
    DWORD threadId() const { return threadId_; }

private:
    static DWORD WINAPI Loop(void* self);
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HANDLE ready_ = nullptr;
};

// Ids of this process's threads (Toolhelp32).
std::vector<DWORD> ProcessThreads();
// True once the thread has ended (or when it does not exist).
bool ThreadEnded(DWORD threadId, DWORD timeoutMs);
// Whether a module of that file name is mapped into this process.
bool ModuleLoaded(const wchar_t* name);

// ChangeDisplaySettingsExW on the primary display; DISP_CHANGE_SUCCESSFUL is 0.
LONG ChangeMode(DWORD width, DWORD height, DWORD bitsPerPixel = 0);
DEVMODEW CurrentMode();

}  // namespace window_test
