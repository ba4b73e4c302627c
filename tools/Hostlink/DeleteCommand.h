#pragma once
// The command-interpreter parameters of deleteFolder. The path is outside
// input put into a command line, so anything that could end the quoted
// argument, expand a variable or end or split the line is refused. No Win32
// here.

#include <stddef.h>

#include <string>

namespace hostlink {

// Room for the parameters and their terminator, in bytes.
const size_t kDeleteParametersRoom = 1024;

// False for a path holding a double quote, a percent sign or any control
// character below 0x20 (CR and LF among them).
bool IsAcceptedDeletePath(const std::string& path);

// " /C RMDIR \"<path>\" /S /Q"; false when the path is refused or the
// parameters do not fit their room (never a cut path).
bool BuildDeleteParameters(const std::string& path, std::string* parameters);

}  // namespace hostlink
