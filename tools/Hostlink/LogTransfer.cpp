#include "LogTransfer.h"

#include <windows.h>

#include <string>
#include <vector>

#include "Handles.h"
#include "HostlinkSettings.h"
#include "PathText.h"
#include "TextConversion.h"
#include "TimeName.h"

namespace hostlink {

namespace {

// Every path of the transfer lives in this many characters.
const size_t kPathRoom = 1024;

// Opened for reading beside the launcher, which keeps writing its logs.
HANDLE OpenForReading(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::wstring ShareRoot() {
    std::wstring root;
    AnsiToWide(HOSTLINK_LOG_SHARE_ROOT, &root);
    return root;
}

// The same bytes as the source, in blocks; 0 when all were copied, -1 when
// a file could not be opened or a read or write failed.
int32_t CopyFileBytes(const std::wstring& source, const std::wstring& target) {
    UniqueHandle from(OpenForReading(source));
    if (!from.valid()) return -1;
    UniqueHandle to(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!to.valid()) return -1;
    std::vector<char> block(256 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return -1;
        if (read == 0) return 0;
        DWORD written = 0;
        if (!WriteFile(to.get(), block.data(), read, &written, nullptr) || written != read) return -1;
    }
}

}  // namespace

void TransferLog() {
    wchar_t computer[kPathRoom] = {};
    DWORD computerLength = ARRAYSIZE(computer);
    if (!GetComputerNameW(computer, &computerLength)) return;

    SYSTEMTIME now;
    GetLocalTime(&now);
    std::wstring timeName;
    AnsiToWide(FormatTimeName(now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMonth,
                              now.wYear),
               &timeName);

    // A folder path that does not fit is not created cut short; without the
    // transfer folder there is nowhere to copy to.
    std::wstring computerFolder, transferFolder;
    if (!JoinPath(ShareRoot(), computer, kPathRoom, &computerFolder)) return;
    if (!JoinPath(computerFolder, timeName, kPathRoom, &transferFolder)) return;
    CreateDirectoryW(computerFolder.c_str(), nullptr);
    CreateDirectoryW(transferFolder.c_str(), nullptr);

    wchar_t executable[kPathRoom] = {};
    const DWORD length = GetModuleFileNameW(nullptr, executable, ARRAYSIZE(executable));
    if (length == 0 || length >= ARRAYSIZE(executable)) return;  // a cut path names another folder
    const std::wstring sourceFolder = FolderOf(std::wstring(executable, length));

    for (const std::wstring& name : DeveloperLogNames()) {
        std::wstring source, target;
        if (!JoinPath(sourceFolder, name, kPathRoom, &source) || !JoinPath(transferFolder, name, kPathRoom, &target)) {
            continue;
        }
        {
            UniqueHandle probe(OpenForReading(source));
            if (!probe.valid()) continue;
        }
        CopyFileBytes(source, target);
    }
}

}  // namespace hostlink
