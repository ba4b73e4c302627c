#pragma once
// The paths the program fixes once at start-up, before the dialog exists.
// The program never changes its current directory afterwards.

#include <windows.h>

#include <string>

struct StartupPaths {
    std::wstring documentsFolder;  // empty when it cannot be determined
    std::wstring documentsReport;  // documentsFolder + "\report.txt"
    std::string currentDirectory;  // ANSI code page
    std::string versionFileNarrow; // currentDirectory + "\version.txt"
    std::wstring versionFileWide;  // the narrow path converted with CP_ACP
};

// Obtains the Documents folder and the current directory and builds the
// paths from them.
StartupPaths FixStartupPaths();

// The paths fixed at start-up (set once by the program entry).
const StartupPaths& Paths();
void SetPaths(StartupPaths paths);
