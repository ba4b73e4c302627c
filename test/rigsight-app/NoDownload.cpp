// Stands in for the download service (loaded as urlmon.dll by a copy of
// Rigsight that Wine is told to give the native DLL): the download reports
// success but leaves no file. Beside this DLL, NoDownload-loaded.txt gets the
// id of the process that loaded it, and NoDownload-calls.txt one line
// "<url>|<file name>" per call, so the test knows it was used.

#include <windows.h>

#include <string>

namespace {

HMODULE g_self = nullptr;

std::string Utf8(const wchar_t* text) {
    if (!text) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size) - 1);
    return result;
}

// Appends text to the file of that name in this DLL's folder.
void Record(const wchar_t* name, const std::string& text) {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(g_self, path, ARRAYSIZE(path));
    if (length == 0 || length >= ARRAYSIZE(path)) return;
    std::wstring record(path, length);
    record.erase(record.find_last_of(L'\\') + 1);
    record += name;
    HANDLE file = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        // Wine names a built-in DLL that it loads instead of this one by
        // this file's path, so only the DLL itself can tell that it is here.
        Record(L"NoDownload-loaded.txt", std::to_string(GetCurrentProcessId()));
    }
    return TRUE;
}

// The download service's entry as Rigsight calls it (five arguments,
// __stdcall); the caller and the progress callback are not used.
extern "C" HRESULT WINAPI URLDownloadToFileW(void* caller, const wchar_t* url, const wchar_t* fileName,
                                             DWORD reserved, void* callback) {
    (void)caller;
    (void)reserved;
    (void)callback;
    Record(L"NoDownload-calls.txt", Utf8(url) + "|" + Utf8(fileName) + "\n");
    return S_OK;
}
