#pragma once
// The comparison of the update check (no Win32 here, so it builds natively).

#include <string>

// True when the first line of the version file names this very version:
// the same bytes, the same length.
bool IsCurrentVersion(const std::string& firstLine, const char* toolVersion);
