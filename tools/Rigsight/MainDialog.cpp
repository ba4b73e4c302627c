#include "MainDialog.h"

#include <commctrl.h>

#include "DiagnosticRun.h"
#include "MessageBoxes.h"
#include "ShellOpen.h"
#include "StartupPaths.h"
#include "TextRoom.h"
#include "ToolVersion.h"
#include "UpdateCheck.h"
#include "resource.h"

namespace {

// Window state of the dialog. The worker handle belongs to the run that is
// going on and is closed when its completion message has been handled.
HWND g_progressBar = nullptr;
HWND g_link = nullptr;
HANDLE g_worker = nullptr;

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;

HWND CreateChild(HWND dialog, const wchar_t* windowClass, const wchar_t* text, DWORD style, int x, int y,
                 int width, int height, UINT id) {
    // No font is set: the controls draw with the system's default font.
    return CreateWindowExW(0, windowClass, text, style, x, y, width, height, dialog,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

void BuildMenu(HWND dialog) {
    RoomText<kSmallRoom> checkUpdates(IDS_CHECK_UPDATES);
    RoomText<kSmallRoom> about(IDS_MENU_ABOUT);
    RoomText<kSmallRoom> version(IDS_MENU_VERSION);
    RoomText<kSmallRoom> title(IDS_MENU_TITLE);
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, IDM_ABOUT, about.c_str());
    AppendMenuW(popup, MF_STRING, IDM_VERSION, version.c_str());
    // Where a user looks for it: the update check beside the version.
    AppendMenuW(popup, MF_STRING, IDM_CHECK_UPDATES, checkUpdates.c_str());
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title.c_str());
    SetMenu(dialog, bar);
}

void Initialise(HWND dialog) {
    BuildMenu(dialog);
    g_progressBar = CreateChild(dialog, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 16, 216, 230, 39, 0);
    {
        RoomText<kLargeRoom> link(IDS_SITE_LINK);
        g_link = CreateChild(dialog, WC_LINK, link.c_str(), WS_CHILD | WS_VISIBLE, 16, 13, 240, 20, 0);
    }
    {
        RoomText<kSmallRoom> text(IDS_OPEN_LOCATION);
        CreateChild(dialog, L"BUTTON", text.c_str(), kButtonStyle, 275, 13, 150, 40, IDC_OPEN_LOCATION);
    }
    {
        RoomText<kSmallRoom> text(IDS_OPEN_REPORT);
        CreateChild(dialog, L"BUTTON", text.c_str(), kButtonStyle, 275, 66, 150, 40, IDC_OPEN_REPORT);
    }
    {
        RoomText<kSmallRoom> text(IDS_RUN_TESTS);
        CreateChild(dialog, L"BUTTON", text.c_str(), kButtonStyle, 275, 215, 150, 40, IDC_RUN_TESTS);
    }
    EnableWindow(GetDlgItem(dialog, IDC_OPEN_REPORT), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_OPEN_LOCATION), FALSE);
}

void StartRun(HWND dialog) {
    // "Run Tests" is disabled while a run goes on; a command sent past it
    // must not start a second run writing the same report.
    if (g_worker) return;
    RunParameters* run = new RunParameters{g_progressBar, dialog, ToolVersion};
    HANDLE worker = CreateThread(nullptr, 0, DiagnosticWorker, run, 0, nullptr);
    if (!worker) {
        delete run;  // no thread took it over
        return;
    }
    g_worker = worker;
    EnableWindow(GetDlgItem(dialog, IDC_RUN_TESTS), FALSE);
}

void FinishRun(HWND dialog) {
    // The worker waits in its SendMessage until this handler returns.
    ShowTableBox<kLargeRoom, kSmallRoom>(IDS_DONE_TEXT, IDS_DONE_CAPTION, MB_ICONINFORMATION);
    if (g_worker) CloseHandle(g_worker);
    g_worker = nullptr;
    EnableWindow(GetDlgItem(dialog, IDC_RUN_TESTS), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_OPEN_REPORT), TRUE);
    EnableWindow(GetDlgItem(dialog, IDC_OPEN_LOCATION), TRUE);
}

void ShowVersionInformation() {
    wchar_t text[kLargeRoom];
    LoadStringW(GetModuleHandleW(nullptr), IDS_VERSION_PREFIX, text, static_cast<int>(kLargeRoom));
    wchar_t version[16] = {};
    MultiByteToWideChar(CP_ACP, 0, ToolVersion, -1, version, ARRAYSIZE(version));
    AppendCut(text, kLargeRoom, version);
    RoomText<kSmallRoom> suffix(IDS_VERSION_SUFFIX);
    AppendCut(text, kLargeRoom, suffix.c_str());
    RoomText<kSmallRoom> caption(IDS_VERSION_CAPTION);
    MessageBoxW(nullptr, text, caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

INT_PTR OnCommand(HWND dialog, WPARAM command) {
    // The whole wParam: menus and clicks carry notification code 0.
    switch (command) {
    case IDCANCEL:
        EndDialog(dialog, 0);
        DestroyWindow(dialog);
        PostQuitMessage(0);
        return TRUE;
    case IDC_OPEN_LOCATION:
        OpenFolderInExplorer(Paths().documentsFolder);
        return TRUE;
    case IDC_OPEN_REPORT:
        OpenDocument(Paths().documentsReport);
        return TRUE;
    case IDC_RUN_TESTS:
        StartRun(dialog);
        return TRUE;
    case IDM_CHECK_UPDATES:
        CheckForUpdate(Paths());
        return TRUE;
    case IDM_ABOUT:
        ShowTableBox<kLargeRoom, kSmallRoom>(IDS_ABOUT_TEXT, IDS_ABOUT_CAPTION, MB_ICONINFORMATION);
        return TRUE;
    case IDM_VERSION:
        ShowVersionInformation();
        return TRUE;
    default:
        return FALSE;
    }
}

void OnNotify(const NMHDR* header) {
    if (!header || header->hwndFrom != g_link || !g_link) return;
    if (header->code != NM_CLICK && header->code != NM_RETURN) return;
    const NMLINK* link = reinterpret_cast<const NMLINK*>(header);
    if (link->item.iLink == 0) OpenAddress(link->item.szUrl);
}

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    case WM_NOTIFY:
        OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        return FALSE;
    case kRunCompleteMessage:
        if (wParam == kRunCompleteWParam) FinishRun(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

// Nothing may leave a dialog procedure: an exception would end the program
// inside the system's dialog loop. A message whose handling could not
// allocate (a run's parameters, the update check's paths) is left undone.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleMessage(dialog, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

void ShowMainDialog(HINSTANCE instance) {
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc, 0);
}
