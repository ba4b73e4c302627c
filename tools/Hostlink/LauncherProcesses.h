#pragma once
// Ending the launcher's processes.

namespace hostlink {

// Ends (exit code 0) every process whose main module's base name equals
// launcherName exactly, letter case included. The calling process, when it
// bears that name, is ended last, so that none of the others is left running;
// the call then does not return.
void EndProcessesNamed(const char* launcherName);

}  // namespace hostlink
