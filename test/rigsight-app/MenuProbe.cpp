// Loaded into a running Rigsight by the tests: writes the items of its menu
// bar to a file, since Wine lets no other process read a menu.

#include <windows.h>

#include <string>

namespace {

struct Search {
    DWORD pid;
    HWND dialog;
};

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->pid && GetMenu(window)) {
        search->dialog = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, ARRAYSIZE(text), MF_BYPOSITION);
    return text;
}

}  // namespace

extern "C" DWORD WINAPI DumpMenuBar(LPVOID outputPath) {
    Search search{GetCurrentProcessId(), nullptr};
    EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.dialog) return 2;
    HMENU bar = GetMenu(search.dialog);
    std::wstring text;
    int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) text += L"T\t" + MenuText(bar, i) + L"\n";
    HMENU popup = GetSubMenu(bar, 0);
    int items = popup ? GetMenuItemCount(popup) : 0;
    for (int i = 0; i < items; ++i) {
        text += L"I\t" + std::to_wstring(GetMenuItemID(popup, i)) + L"\t" + MenuText(popup, i) + L"\n";
    }
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
    HANDLE file = CreateFileW(static_cast<const wchar_t*>(outputPath), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
    return 1;
}
