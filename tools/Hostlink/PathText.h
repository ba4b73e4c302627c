#pragma once
// Paths built in rooms of fixed size. A path that does not fit is never cut:
// the builder says false and the caller does not act on it. No Win32 here.

#include <stddef.h>

#include <string>
#include <vector>

namespace hostlink {

// a + "\" + b when it fits room characters with its terminator.
bool JoinPath(const std::wstring& a, const std::wstring& b, size_t room, std::wstring* joined);

// listFolder's search pattern: path + "\*" in 260 bytes.
const size_t kSearchPatternRoom = 260;
bool BuildSearchPattern(const std::string& path, std::string* pattern);

// The mods folders under the Documents folder, each path in 260 bytes.
const size_t kModsPathRoom = 260;
struct ModsPaths {
    std::string live;
    std::string liveArchive;
    std::string liveeu;
    std::string liveeuArchive;
};
bool BuildModsPaths(const std::string& documents, ModsPaths* paths);

// The folder of a file: the path cut before its last backslash; empty when
// it has none.
std::wstring FolderOf(const std::wstring& path);

// The launcher's developer logs in the order they are copied:
// host.developer.log, then host.developer.0.log to host.developer.9.log.
std::vector<std::wstring> DeveloperLogNames();

}  // namespace hostlink
