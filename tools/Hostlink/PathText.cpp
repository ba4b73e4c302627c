/*
 * Each builder makes its path in a local string, measures it with its terminator and copies it out
 * only when it fits. A refused call therefore leaves the caller's output as it was.
 */
#include "PathText.h"

namespace hostlink {

bool JoinPath(const std::wstring& a, const std::wstring& b, size_t room, std::wstring* joined) {
    std::wstring built = a + L"\\" + b;
    // The added one is the terminator: with a room of 260, 259 characters fit and 260 do not.
    if (built.size() + 1 > room) return false;
    *joined = built;
    return true;
}

bool BuildSearchPattern(const std::string& path, std::string* pattern) {
    std::string built = path + "\\*";
    if (built.size() + 1 > kSearchPatternRoom) return false;
    *pattern = built;
    return true;
}

bool BuildModsPaths(const std::string& documents, ModsPaths* paths) {
    ModsPaths built;
    built.live = documents + "\\Vaelmoor Online\\live";
    built.liveArchive = built.live + "_archive";
    built.liveeu = documents + "\\Vaelmoor Online\\liveeu";
    built.liveeuArchive = built.liveeu + "_archive";
    // liveeu_archive is the longest of the four.
    if (built.liveeuArchive.size() + 1 > kModsPathRoom) return false;
    *paths = built;
    return true;
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    // The backslash itself is dropped, so "C:\a.txt" gives "C:" and not "C:\".
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::vector<std::wstring> DeveloperLogNames() {
    std::vector<std::wstring> names = {L"host.developer.log"};
    for (int i = 0; i <= 9; ++i) names.push_back(L"host.developer." + std::to_wstring(i) + L".log");
    return names;
}

}  // namespace hostlink
