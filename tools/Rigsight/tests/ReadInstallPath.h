#pragma once
// The launcher's install path from the registry listing file that the
// LauncherSettings test writes and the Tree and Log tests read.

#include <string>

#include "UniqueHandle.h"

struct InstallPathListing {
    bool opened = false;
    bool found = false;
    std::string installPath;
    // Stays open until the test has run its command.
    UniqueFile file;
};

// Opens "tempRegInfo.txt" in the current directory as text, shared with
// other readers and writers, and looks up the first "InstallPath" line.
// Neither creates nor deletes the file.
InstallPathListing ReadInstallPath();
