#include "UpdateCheck.h"

#include <windows.h>
#include <urlmon.h>

#include <cstdio>
#include <memory>
#include <string>

#include "MessageBoxes.h"
#include "RigsightSettings.h"
#include "ToolVersion.h"
#include "VersionCompare.h"
#include "resource.h"

namespace {

constexpr int kAttemptLimit = 16;
constexpr DWORD kAttemptWaitMs = 2000;

bool VersionFileFound(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
}

struct FileCloser {
    void operator()(FILE* file) const { (void)fclose(file); }
};

// Everything up to the first line feed, read in text mode so that a carriage
// return before it is not part of the line. An unreadable file gives "".
std::string ReadFirstLine(const std::wstring& path) {
    std::string line;
    FILE* raw = _wfopen(path.c_str(), L"r");
    if (!raw) return line;
    std::unique_ptr<FILE, FileCloser> file(raw);
    for (int c = fgetc(file.get()); c != EOF && c != '\n'; c = fgetc(file.get())) {
        line.push_back(static_cast<char>(c));
    }
    return line;
}

}  // namespace

void CheckForUpdate(const StartupPaths& paths) {
    int attempts = 0;
    if (URLDownloadToFileW(nullptr, RIGSIGHT_VERSION_URL, paths.versionFileWide.c_str(), 0, nullptr) != S_OK) {
        ShowTableBox<kMediumRoom, kSmallRoom>(IDS_DOWNLOAD_NOT_STARTED, IDS_DOWNLOAD_NOT_STARTED_CAPTION,
                                              MB_ICONWARNING);
        return;
    }
    for (;;) {
        bool found = VersionFileFound(paths.versionFileWide);
        ++attempts;
        // The wait comes before the check of the result, found or not.
        Sleep(kAttemptWaitMs);
        if (found) break;
        if (attempts >= kAttemptLimit) {
            ShowTableBox<kLargeRoom, kSmallRoom>(IDS_DOWNLOAD_NOT_FINISHED, IDS_DOWNLOAD_NOT_FINISHED_CAPTION,
                                                 MB_ICONWARNING);
            return;
        }
    }
    std::string line = ReadFirstLine(paths.versionFileWide);
    DeleteFileA(paths.versionFileNarrow.c_str());
    if (IsCurrentVersion(line, ToolVersion)) {
        ShowTableBox<kLargeRoom, kSmallRoom>(IDS_UP_TO_DATE, IDS_UP_TO_DATE_CAPTION, MB_ICONINFORMATION);
    } else {
        ShowTableBox<kLargeRoom, kSmallRoom>(IDS_NEW_VERSION, IDS_NEW_VERSION_CAPTION, MB_ICONINFORMATION);
    }
}
