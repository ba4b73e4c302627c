// Rigsight: the support diagnostics program. Its whole user interface is one
// modal dialog; the diagnostic run works on a thread of its own.

#include <windows.h>
#include <commctrl.h>

#include "MainDialog.h"
#include "StartupPaths.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The link control and the progress bar come from common controls 6.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LINK_CLASS | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    // The paths are texts of their own; without room for them there is no
    // dialog to show, but no exception leaves the program either.
    try {
        SetPaths(FixStartupPaths());
        ShowMainDialog(GetModuleHandleW(nullptr));
    } catch (...) {
    }
    return 0;
}
