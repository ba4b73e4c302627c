// Loaded into a running Rigsight by the tests: tells which system icon one of
// its message boxes shows. Icon handles cannot be compared across processes,
// so the comparison with the system's icons happens inside the box's process.

#include <windows.h>

namespace {

struct IconSearch {
    HICON icon;
};

BOOL CALLBACK FindIconControl(HWND child, LPARAM parameter) {
    IconSearch* search = reinterpret_cast<IconSearch*>(parameter);
    wchar_t windowClass[16] = {};
    GetClassNameW(child, windowClass, ARRAYSIZE(windowClass));
    if (lstrcmpiW(windowClass, L"Static") != 0) return TRUE;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return TRUE;
    search->icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    return search->icon == nullptr;
}

}  // namespace

// The parameter points at the box's window handle. Returns 1 for the warning
// icon, 2 information, 3 error, 4 question, 5 another icon, 6 none.
extern "C" DWORD WINAPI BoxIcon(LPVOID boxHandle) {
    HWND box = *static_cast<HWND*>(boxHandle);
    IconSearch search{nullptr};
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&search));
    if (!search.icon) return 6;
    if (search.icon == LoadIconW(nullptr, IDI_WARNING)) return 1;
    if (search.icon == LoadIconW(nullptr, IDI_INFORMATION)) return 2;
    if (search.icon == LoadIconW(nullptr, IDI_ERROR)) return 3;
    if (search.icon == LoadIconW(nullptr, IDI_QUESTION)) return 4;
    return 5;
}
