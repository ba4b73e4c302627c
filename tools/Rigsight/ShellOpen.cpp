#include "ShellOpen.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

namespace {

// From the system's Windows folder: on a terminal server GetWindowsDirectoryW
// may give a folder of the user's own.
std::wstring ExplorerPath() {
    UINT length = GetSystemWindowsDirectoryW(nullptr, 0);
    if (length == 0) return std::wstring();
    std::vector<wchar_t> folder(length + 1, L'\0');
    length = GetSystemWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= folder.size()) return std::wstring();
    std::wstring path(folder.data(), length);
    if (path.back() != L'\\') path += L'\\';
    return path + L"explorer.exe";
}

}  // namespace

void OpenFolderInExplorer(const std::wstring& folder) {
    if (folder.empty()) return;
    std::wstring explorer = ExplorerPath();
    if (explorer.empty()) return;
    ShellExecuteW(nullptr, L"open", explorer.c_str(), folder.c_str(), nullptr, SW_SHOW);
}

void OpenDocument(const std::wstring& path) {
    if (path.empty()) return;
    ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOW);
}

void OpenAddress(const wchar_t* address) {
    ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOW);
}
