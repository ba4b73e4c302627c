// HostlinkHost.exe: a console host for Hostlink.dll, for the launcher's
// engineers and for tests that need a process of their own.
//
//   HostlinkHost.exe [--dll PATH] [--out FILE] [--repeat N] METHOD [VALUE]
//       calls METHOD (N times) and prints the last result dictionary as JSON,
//       then "dispatch: <result>"; with N > 1 also the process's handle count
//       and private bytes after the first and after the last call. --out
//       writes these lines to FILE instead of the console.
//   HostlinkHost.exe [--dll PATH] --listen TITLE SECONDS
//       shows a window titled TITLE, starts the monitor listener on it, prints
//       each notification as one JSON line as it arrives, and unloads after
//       SECONDS.
//
// VALUE is passed as UTF-8 to the methods that take UTF-8 paths
// (deleteFolder, listFolder, getFileSHA256Hash) and in the ANSI code page to
// the others; --utf8 or --ansi chooses the other way.

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "PluginHost.h"

namespace {

std::mutex outputLock;
FILE* output = stdout;

void Print(const std::string& line) {
    std::lock_guard<std::mutex> guard(outputLock);
    (void)fwrite(line.data(), 1, line.size(), output);
    (void)fputc('\n', output);
    (void)fflush(output);
}

std::string ResourceUse() {
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    return std::to_string(handles) + " handles, " + std::to_string(memory.PrivateUsage) + " private bytes";
}

std::string Narrow(const std::wstring& text, UINT codePage) {
    if (text.empty()) return std::string();
    int count = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string narrow(static_cast<size_t>(count > 0 ? count : 0), '\0');
    if (count > 0) {
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &narrow[0], count, nullptr,
                            nullptr);
    }
    return narrow;
}

bool TakesUtf8(const std::string& method) {
    return method == "deleteFolder" || method == "listFolder" || method == "getFileSHA256Hash";
}

int Usage() {
    (void)fprintf(stderr,
            "usage: HostlinkHost.exe [--dll PATH] [--out FILE] [--repeat N] [--utf8|--ansi] METHOD [VALUE]\n"
            "       HostlinkHost.exe [--dll PATH] --listen TITLE SECONDS\n");
    return 2;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND ShowWindowTitled(const std::wstring& title) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"HostlinkHostWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 400,
                                  300, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window) ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// Pumps the window's messages until the deadline: the listener reads the
// window's title, which the window's own thread has to answer.
void PumpUntil(ULONGLONG deadline) {
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

int Listen(host::PluginHost& plugin, const host::Instance& instance, const std::wstring& title, double seconds) {
    HWND window = ShowWindowTitled(title);
    if (!window) {
        (void)fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    host::SetNotificationObserver([](const host::Notification& n) {
        std::string line = "{\"source\":" + host::JsonString(n.source) + ",\"name\":" + host::JsonString(n.name) +
                           ",\"payload\":" + (n.payload ? host::ToJson(*n.payload) : std::string("null")) + "}";
        Print(line);
    });
    std::string titleText = Narrow(title, CP_ACP);
    host::CallResult started = plugin.Call(instance, "startMonitorListener", titleText);
    Print(started.json());
    Print("dispatch: " + std::to_string(started.status));
    PumpUntil(GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0));
    plugin.Unload();
    host::SetNotificationObserver(nullptr);
    DestroyWindow(window);
    return started.status == 1 ? 0 : 1;
}

}  // namespace

int wmain() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 2;
    std::vector<std::wstring> args(argv + 1, argv + argc);
    LocalFree(argv);

    std::wstring dll = host::DefaultPluginPath();
    long repeat = 1;
    int encoding = 0;  // 0: by method, 1: UTF-8, 2: ANSI
    size_t i = 0;
    bool listen = false;
    for (; i < args.size(); ++i) {
        if (args[i] == L"--dll" && i + 1 < args.size()) {
            dll = args[++i];
        } else if (args[i] == L"--out" && i + 1 < args.size()) {
            FILE* file = _wfopen(args[++i].c_str(), L"wb");
            if (!file) return Usage();
            output = file;
        } else if (args[i] == L"--repeat" && i + 1 < args.size()) {
            repeat = wcstol(args[++i].c_str(), nullptr, 10);
            if (repeat < 1) return Usage();
        } else if (args[i] == L"--utf8") {
            encoding = 1;
        } else if (args[i] == L"--ansi") {
            encoding = 2;
        } else if (args[i] == L"--listen") {
            listen = true;
        } else {
            break;
        }
    }
    std::vector<std::wstring> rest(args.begin() + static_cast<long>(i), args.end());
    if (listen ? rest.size() != 2 : (rest.empty() || rest.size() > 2)) return Usage();

    host::PluginHost plugin;
    if (!plugin.Load(dll)) {
        (void)fprintf(stderr, "cannot load %ls: %s\n", dll.c_str(), plugin.error().c_str());
        return 1;
    }
    plugin.BindStandardServices();
    host::Instance instance = plugin.Create();
    if (!instance.valid()) {
        (void)fprintf(stderr, "Interop_CreateInstance failed (%d); the id service was asked %u times\n",
                static_cast<int>(instance.created), static_cast<unsigned>(host::IdRequests().size()));
        return 1;
    }

    if (listen) return Listen(plugin, instance, rest[0], wcstod(rest[1].c_str(), nullptr));

    std::string method = Narrow(rest[0], CP_UTF8);
    bool utf8 = encoding == 1 || (encoding == 0 && TakesUtf8(method));
    std::string value;
    if (rest.size() == 2) value = Narrow(rest[1], utf8 ? CP_UTF8 : CP_ACP);
    host::CallResult call;
    std::string afterFirst;
    for (long n = 0; n < repeat; ++n) {
        call = plugin.Call(instance, method, rest.size() == 2 ? &value : nullptr);
        if (n == 0) afterFirst = ResourceUse();
    }
    Print(call.json());
    Print("dispatch: " + std::to_string(call.status));
    if (repeat > 1) {
        Print("after the first call: " + afterFirst);
        Print("after the last call: " + ResourceUse());
    }
    return call.status == 1 ? 0 : 1;
}
