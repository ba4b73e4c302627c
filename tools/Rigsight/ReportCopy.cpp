#include "ReportCopy.h"

#include <windows.h>
#include <direct.h>
#include <io.h>
#include <share.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <cstddef>
#include <cstdint>

#include "UniqueHandle.h"

namespace {

constexpr std::size_t kPathRoom = MAX_PATH + 16;

// Documents\report.txt in a buffer of its own, so that finding it allocates
// nothing: false without a Documents folder (an empty path would put the
// copy at the root of the current drive).
bool DocumentsReportPath(wchar_t (&path)[kPathRoom]) {
    wchar_t documents[MAX_PATH] = {};
    HRESULT result = SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents);
    if (FAILED(result) || documents[0] == L'\0') return false;
    return wcscpy_s(path, kPathRoom, documents) == 0 && wcscat_s(path, kPathRoom, L"\\report.txt") == 0;
}

// Opened for writing in binary, created or emptied.
UniqueFile OpenEmptied(const wchar_t* path) { return UniqueFile(_wfsopen(path, L"wb", _SH_DENYNO)); }

// The report the commands wrote, by the current directory's path in the ANSI
// code page. When that path cannot be had (longer than its 260 bytes, or
// holding characters the code page lacks) the relative name reaches the same
// file through the process's own current directory.
UniqueFile OpenReportSource() {
    char path[kPathRoom] = {};
    UniqueFile source;
    if (_getcwd(path, MAX_PATH) != nullptr && strcat_s(path, kPathRoom, "\\report.txt") == 0) {
        source.reset(_fsopen(path, "rb", _SH_DENYNO));
    }
    if (!source) source.reset(_fsopen("report.txt", "rb", _SH_DENYNO));
    return source;
}

// Whether path names the file that `file` has open: the same volume and the
// same file index, however either was spelled (case, short names, links).
// A path that names no file yet cannot be it.
bool NamesOpenFile(const wchar_t* path, FILE* file) {
    UniqueHandle named(CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::intptr_t open = _get_osfhandle(_fileno(file));
    if (!named || open == -1) return false;
    BY_HANDLE_FILE_INFORMATION a = {};
    BY_HANDLE_FILE_INFORMATION b = {};
    if (!GetFileInformationByHandle(named.get(), &a) ||
        !GetFileInformationByHandle(reinterpret_cast<HANDLE>(open), &b)) {
        return false;
    }
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

void CopyReportToDocuments() noexcept {
    wchar_t destinationPath[kPathRoom];
    if (!DocumentsReportPath(destinationPath)) return;
    UniqueFile source = OpenReportSource();
    // Run from the Documents folder, the commands wrote the copy itself:
    // opening it for writing would empty this run's report.
    if (source && NamesOpenFile(destinationPath, source.get())) return;
    // Emptied even without a source, so that no earlier run's report is left
    // to be taken for this one.
    UniqueFile destination = OpenEmptied(destinationPath);
    if (!destination || !source) return;

    char buffer[65536];
    std::size_t count;
    bool whole = true;
    while ((count = fread(buffer, 1, sizeof(buffer), source.get())) > 0) {
        if (fwrite(buffer, 1, count, destination.get()) != count) {
            whole = false;
            break;
        }
    }
    if (ferror(source.get()) || fflush(destination.get()) != 0) whole = false;
    // Part of the report would read as all of it: empty rather than cut.
    if (!whole) {
        destination.reset();
        destination = OpenEmptied(destinationPath);
    }
}

void EmptyDocumentsCopy() noexcept {
    wchar_t path[kPathRoom];
    if (DocumentsReportPath(path)) OpenEmptied(path).reset();
}
