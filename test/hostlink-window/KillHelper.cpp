// A host process for the killTheLauncher test, copied under the launcher's
// name: loads Hostlink.dll from beside itself, waits until the file
// <dir>\go exists, then calls killTheLauncher. Exit code 3 means the call
// returned, which it must not for a process of the launcher's name.
//   HostlinkKillHelper.exe DIR
#include <windows.h>

#include <string>

#include "PluginHost.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Touch(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    std::wstring dir = argv[1];
    host::PluginHost plugin;
    if (!plugin.Load()) return 4;
    plugin.BindStandardServices();
    host::Instance instance = plugin.Create();
    if (!instance.valid()) return 5;
    Touch(dir + L"\\ready");
    for (int i = 0; i < 6000 && !Exists(dir + L"\\go"); ++i) Sleep(10);
    plugin.Call(instance, "killTheLauncher");
    Touch(dir + L"\\returned");
    return 3;
}
