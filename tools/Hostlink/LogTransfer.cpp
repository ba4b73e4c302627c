#include "LogTransfer.h"

#include <windows.h>

#include <cstdint>
#include <new>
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
// a file could not be opened, a read or write failed or the block could not
// be allocated (then the target is not even created).
int32_t CopyFileBytes(const std::wstring& source, const std::wstring& target) {
    std::vector<char> block;
    try {
        block.resize(256 * 1024);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    UniqueHandle from(OpenForReading(source));
    if (!from.valid()) return -1;
    UniqueHandle to(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!to.valid()) return -1;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from.get(), block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return -1;
        if (read == 0) return 0;
        DWORD written = 0;
        if (!WriteFile(to.get(), block.data(), read, &written, nullptr) || written != read) return -1;
    }
}

// Where the transfer reads and writes; false when the transfer cannot go on
// (no computer name, a path that does not fit, or no room for the paths).
struct TransferPlan {
    std::wstring transferFolder;
    std::wstring sourceFolder;
    std::vector<std::wstring> logNames;
};

bool PlanTransfer(TransferPlan* plan) {
    wchar_t computer[kPathRoom] = {};
    DWORD computerLength = ARRAYSIZE(computer);
    if (!GetComputerNameW(computer, &computerLength)) return false;

    SYSTEMTIME now;
    GetLocalTime(&now);
    try {
        std::wstring timeName;
        AnsiToWide(FormatTimeName(now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMonth,
                                  now.wYear),
                   &timeName);

        // A folder path that does not fit is not created cut short; without the
        // transfer folder there is nowhere to copy to.
        std::wstring computerFolder;
        if (!JoinPath(ShareRoot(), computer, kPathRoom, &computerFolder)) return false;
        if (!JoinPath(computerFolder, timeName, kPathRoom, &plan->transferFolder)) return false;
        CreateDirectoryW(computerFolder.c_str(), nullptr);
        CreateDirectoryW(plan->transferFolder.c_str(), nullptr);

        wchar_t executable[kPathRoom] = {};
        const DWORD length = GetModuleFileNameW(nullptr, executable, ARRAYSIZE(executable));
        if (length == 0 || length >= ARRAYSIZE(executable)) return false;  // a cut path names another folder
        plan->sourceFolder = FolderOf(std::wstring(executable, length));
        plan->logNames = DeveloperLogNames();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Copies one log when it can be opened; a log whose paths have no room is
// left out like one that does not exist.
void TransferOne(const TransferPlan& plan, const std::wstring& name) {
    try {
        std::wstring source, target;
        if (!JoinPath(plan.sourceFolder, name, kPathRoom, &source) ||
            !JoinPath(plan.transferFolder, name, kPathRoom, &target)) {
            return;
        }
        {
            UniqueHandle probe(OpenForReading(source));
            if (!probe.valid()) return;
        }
        CopyFileBytes(source, target);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void TransferLog() {
    TransferPlan plan;
    if (!PlanTransfer(&plan)) return;
    for (const std::wstring& name : plan.logNames) TransferOne(plan, name);
}

}  // namespace hostlink
