#pragma once
// The update check of command 1005: downloads the version file, compares its
// first line with ToolVersion and tells the user with one message box. Runs
// on the dialog's thread and blocks it while it downloads and waits.

#include "StartupPaths.h"

void CheckForUpdate(const StartupPaths& paths);
