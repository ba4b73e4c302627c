#pragma once
// The launcher's path and command line. Pure logic: no Win32 calls.

#include <cstddef>
#include <string>

// Whether the own path, read into a buffer of room bytes by a query that
// returned length, arrived whole: a failed query gives 0, and a path that
// fills the buffer may have been cut. Only a whole path may be used: a cut
// one points into some other folder, and a bare module name would be looked
// up in the current directory, which comes from whoever started Respawner.
bool OwnPathReadWhole(size_t length, size_t room);

// The own path with its file name replaced by moduleName: everything up to
// and including the last backslash, then moduleName. Without a backslash (or
// with an empty own path) the result is moduleName alone. A forward slash is
// no separator.
std::string BuildLauncherPath(const std::string& ownPath, const std::string& moduleName);

// The command line the launcher is started with: the path in double quotes,
// one space (also when there are no extra arguments), the extra arguments.
std::string BuildLauncherCommandLine(const std::string& launcherPath, const std::string& extraArguments);
