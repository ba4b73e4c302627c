// Presses "Run Tests" in a Rigsight it starts, for the demonstration:
//   RigsightDriver.exe RIGSIGHT.EXE FOLDER READYFILE GOFILE
// starts RIGSIGHT.EXE in FOLDER, presses "Run Tests", waits for the
// completion box, writes the box's caption and text to READYFILE (UTF-8),
// waits until GOFILE exists (a screenshot is taken meanwhile), presses OK and
// closes the dialog. Exit code 0 when all of it happened.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "RigsightUi.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace rigsight_ui;

int wmainDriver(int argc, wchar_t** argv) {
    if (argc != 5) {
        (void)fwprintf(stderr, L"usage: RigsightDriver RIGSIGHT.EXE FOLDER READYFILE GOFILE\n");
        return 2;
    }
    const std::wstring exe = argv[1], folder = argv[2], ready = argv[3], go = argv[4];
    Rigsight app;
    if (!app.Start(folder, {}, exe)) {
        (void)fwprintf(stderr, L"Rigsight did not show its dialog\n");
        return 1;
    }
    PostCommand(app.dialog(), kRunTests);
    Box box;
    // A whole run takes minutes under Wine (ping and the other commands).
    if (!WaitForBox(app.pid(), 30 * 60 * 1000, &box)) {
        (void)fwprintf(stderr, L"no completion box\n");
        return 1;
    }
    WriteFileBytes(ready, Narrow(box.caption + L"\n" + box.text + L"\n"));
    if (!WaitFor([&] { return FileExists(go); }, 10 * 60 * 1000)) return 1;
    if (!CloseBox(app.pid(), box.window)) return 1;
    WaitFor([&] { return ButtonEnabled(app.dialog(), kRunTests); }, 20000);
    PostCommand(app.dialog(), IDCANCEL);
    return app.process().Wait(30000) ? 0 : 1;
}

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    int code = wmainDriver(argc, argv);
    LocalFree(argv);
    return code;
}
