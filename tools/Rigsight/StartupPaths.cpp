#include "StartupPaths.h"

#include <shlobj.h>

#include <direct.h>

#include <utility>

namespace {

StartupPaths g_paths;

// Room of the Documents folder path and of the current directory.
constexpr int kPathRoom = 260;

std::wstring WidenAnsi(const std::string& narrow) {
    // The terminating zero is converted along with the text.
    int count = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, &wide[0], count);
    wide.resize(static_cast<size_t>(count - 1));
    return wide;
}

}  // namespace

StartupPaths FixStartupPaths() {
    StartupPaths paths;

    wchar_t documents[kPathRoom] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)) &&
        documents[0] != L'\0') {
        paths.documentsFolder = documents;
        paths.documentsReport = paths.documentsFolder + L"\\report.txt";
    }

    char current[kPathRoom] = {};
    if (_getcwd(current, kPathRoom) != nullptr) {
        paths.currentDirectory = current;
        paths.versionFileNarrow = paths.currentDirectory + "\\version.txt";
    } else {
        // A current directory too long for its room: the relative name still
        // lies in the current directory.
        paths.versionFileNarrow = "version.txt";
    }
    paths.versionFileWide = WidenAnsi(paths.versionFileNarrow);
    return paths;
}

const StartupPaths& Paths() { return g_paths; }

void SetPaths(StartupPaths paths) { g_paths = std::move(paths); }
