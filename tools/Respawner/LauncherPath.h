#pragma once
// The launcher's path and command line. Pure logic: no Win32 calls.

#include <string>

// The own path with its file name replaced by moduleName: everything up to
// and including the last backslash, then moduleName. Without a backslash (or
// with an empty own path) the result is moduleName alone. A forward slash is
// no separator.
std::string BuildLauncherPath(const std::string& ownPath, const std::string& moduleName);

// The command line the launcher is started with: the path in double quotes,
// one space (also when there are no extra arguments), the extra arguments.
std::string BuildLauncherCommandLine(const std::string& launcherPath, const std::string& extraArguments);
