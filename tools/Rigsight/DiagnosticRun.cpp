// Placeholder until the diagnostic run lands: the progress protocol and the
// completion message only.
#include "DiagnosticRun.h"

#include <commctrl.h>

DWORD WINAPI DiagnosticWorker(LPVOID parameters) {
    RunParameters* run = static_cast<RunParameters*>(parameters);
    RunDiagnostics(run->progressBar, run->dialog, run->versionText);
    delete run;
    return 0;
}

bool RunDiagnostics(HWND progressBar, HWND dialog, const std::string&) {
    SendMessageW(progressBar, PBM_SETRANGE, 0, 0x00AA0000);
    SendMessageW(progressBar, PBM_SETSTEP, 10, 0);
    SendMessageW(progressBar, PBM_STEPIT, 0, 0);
    SendMessageW(progressBar, PBM_SETPOS, 0, 0);
    SendMessageW(dialog, kRunCompleteMessage, kRunCompleteWParam, 0);
    return true;
}
