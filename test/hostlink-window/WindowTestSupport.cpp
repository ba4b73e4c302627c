/*
 * Gives tests a thread that owns windows and pumps their messages, plus queries on threads,
 * modules and display modes. The constructor starts Loop and waits for its ready event, which
 * comes after the message queue exists. From then on Run posts a pointer to a Work in its own
 * stack frame, Loop calls it and signals its event, and Run returns. Windows are created and
 * destroyed through Run because they belong to the thread that made them.
 */
#include "WindowTestSupport.h"

#include <tlhelp32.h>


namespace window_test {

namespace {

const UINT kRunMessage = WM_APP + 1;
const wchar_t kWindowClass[] = L"HostlinkWindowTestWindow";

// Both members refer to Run's frame, so a Work is valid only while Run waits for done.
struct Work {
    const std::function<void()>* work;
    HANDLE done;
};

void RegisterWindowClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    registered = true;
}

}  // namespace

UiThread::UiThread() {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Loop, this, 0, &threadId_);
    WaitForSingleObject(ready_, 20000);
}

UiThread::~UiThread() {
    if (thread_) {
        // WM_QUIT makes GetMessageW return 0, which ends Loop; the system destroys the thread's
        // remaining windows when it ends.
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_, 20000);
        CloseHandle(thread_);
    }
    if (ready_) CloseHandle(ready_);
}

DWORD WINAPI UiThread::Loop(void* self) {
    MSG message;
    // PostThreadMessageW fails for a thread without a queue, so this must come before ready_ is
    // set.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    RegisterWindowClass();
    SetEvent(static_cast<UiThread*>(self)->ready_);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Thread messages carry no window, so DispatchMessageW would drop them; they are handled
        // here.
        if (message.hwnd == nullptr && message.message == kRunMessage) {
            Work* work = reinterpret_cast<Work*>(message.lParam);
            (*work->work)();
            SetEvent(work->done);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// Call it from another thread: on the UI thread itself the wait would block the loop that has to
// run the work.
void UiThread::Run(const std::function<void()>& work) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Work item = {&work, done};
    if (PostThreadMessageW(threadId_, kRunMessage, 0, reinterpret_cast<LPARAM>(&item))) {
        WaitForSingleObject(done, INFINITE);
    }
    CloseHandle(done);
}

HWND UiThread::CreateTitled(const std::string& title, int x, int y, int width, int height) {
    HWND window = nullptr;
    Run([&] {
        window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"", WS_POPUP | WS_VISIBLE, x, y, width, height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // The title is set as ANSI text, as the methods read it.
        if (window) SetWindowTextA(window, title.c_str());
    });
    return window;
}

void UiThread::Destroy(HWND window) {
    Run([&] { DestroyWindow(window); });
}

std::vector<DWORD> ProcessThreads() {
    std::vector<DWORD> threads;
    // A thread snapshot covers the whole system whatever process id is passed, hence the owner
    // check below.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

bool ThreadEnded(DWORD threadId, DWORD timeoutMs) {
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (!thread) return true;
    bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

bool ModuleLoaded(const wchar_t* name) { return GetModuleHandleW(name) != nullptr; }

DEVMODEW CurrentMode() {
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode;
}

LONG ChangeMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    // Starting from the current mode keeps the present colour depth when bitsPerPixel is 0.
    DEVMODEW mode = CurrentMode();
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    if (bitsPerPixel) mode.dmBitsPerPel = bitsPerPixel;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
}

}  // namespace window_test
