#pragma once
// The update check of command 1005: downloads the version file, compares its
// first line with ToolVersion and tells the user with one message box. Runs
// on the dialog's thread and blocks it while it downloads and waits.

#include <string>

#include "StartupPaths.h"

void CheckForUpdate(const StartupPaths& paths);

// True when the first line of the version file names this very version:
// the same bytes, the same length.
bool IsCurrentVersion(const std::string& firstLine, const char* toolVersion);
