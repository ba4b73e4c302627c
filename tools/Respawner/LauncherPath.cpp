/*
 * Joins and checks plain strings: "C:\a\r.exe" with "m.exe" gives "C:\a\m.exe", the backslash
 * being kept.
 */
#include "LauncherPath.h"

std::string BuildLauncherPath(const std::string& ownPath, const std::string& moduleName) {
    size_t slash = ownPath.rfind('\\');
    if (slash == std::string::npos) return moduleName;
    return ownPath.substr(0, slash + 1) + moduleName;
}

std::string BuildLauncherCommandLine(const std::string& launcherPath, const std::string& extraArguments) {
    return "\"" + launcherPath + "\" " + extraArguments;
}

// With a room of 2048, lengths 1 to 2047 pass.
bool OwnPathReadWhole(size_t length, size_t room) { return length > 0 && length < room; }
