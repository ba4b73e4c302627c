#include "ProcessWindow.h"

#include <string.h>

namespace hostlink {

namespace {

struct WindowSearch {
    DWORD processId;
    const char* title;
    HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId) return TRUE;
    // The room decides what can match: a longer title is cut to 99
    // characters and then differs from any wanted text of 100 or more.
    char text[100] = {};
    if (GetWindowTextA(window, text, ARRAYSIZE(text)) <= 0) return TRUE;
    if (strcmp(text, search->title) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

HWND FindProcessWindow(const char* title) {
    WindowSearch search = {GetCurrentProcessId(), title, nullptr};
    EnumDesktopWindows(nullptr, VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace hostlink
