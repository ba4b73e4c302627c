#include "HostlinkTestSupport.h"

#include <psapi.h>
#include <wincrypt.h>
#include <winternl.h>

#include <algorithm>

namespace hostlink_test {

namespace {

SIZE_T BusyHeapBytes() {
    std::vector<HANDLE> heaps(64);
    DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        heaps.resize(count);
        count = GetProcessHeaps(count, heaps.data());
    }
    SIZE_T total = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

typedef NTSTATUS(NTAPI* QueryObjectFn)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

// NtQueryObject's answer as text: the type's name (class 2) or the
// object's (class 1), both a UNICODE_STRING at the start of the buffer.
std::wstring QueryObjectText(HANDLE handle, int informationClass) {
    static const QueryObjectFn query = reinterpret_cast<QueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (!query) return std::wstring();
    alignas(8) unsigned char buffer[2048];
    ULONG length = 0;
    if (query(handle, static_cast<OBJECT_INFORMATION_CLASS>(informationClass), buffer, sizeof buffer, &length) != 0) {
        return std::wstring();
    }
    const UNICODE_STRING* text = reinterpret_cast<const UNICODE_STRING*>(buffer);
    if (!text->Buffer) return std::wstring();
    return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

bool IsSystemKey(HANDLE handle, const std::vector<std::wstring>& systemKeys) {
    if (systemKeys.empty()) return false;
    const std::wstring key = KeyName(handle);
    return !key.empty() && std::find(systemKeys.begin(), systemKeys.end(), key) != systemKeys.end();
}

bool Contains(const std::vector<HANDLE>& handles, HANDLE handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

}  // namespace

// Handle values are multiples of 4, and GetHandleInformation succeeds
// exactly for the open ones. The search ends 256 values past the last open
// one (Wine hands out the lowest free value, so the table is dense).
std::vector<HANDLE> OpenHandles() {
    std::vector<HANDLE> open;
    DWORD_PTR lastOpen = 0;
    for (DWORD_PTR value = 4; value < lastOpen + 4 * 256 + 4; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            open.push_back(reinterpret_cast<HANDLE>(value));
            lastOpen = value;
        }
    }
    return open;
}

DWORD HandleCount() { return static_cast<DWORD>(OpenHandles().size()); }

bool HandleCountMoves() {
    const DWORD before = HandleCount();
    HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!probe) return false;
    const bool moved = HandleCount() == before + 1;
    CloseHandle(probe);
    return moved;
}

// Only a key's name is asked for: a name query on some other kinds (a
// synchronous pipe, on Windows) can block.
std::wstring KeyName(HANDLE handle) {
    if (QueryObjectText(handle, 2) != L"Key") return std::wstring();
    return QueryObjectText(handle, 1);
}

// Wine's provider keeps a handle to the user's key container open, one more
// on every acquire (Windows none). Without a container the acquire fails
// and leaves nothing, so one is made first, as the hash method does; only
// keys that every one of three pairs leaves count.
std::vector<std::wstring> ProviderKeys(const wchar_t* provider) {
    HCRYPTPROV context = 0;
    if (!CryptAcquireContextW(&context, nullptr, provider, PROV_RSA_AES, CRYPT_SILENT) &&
        !CryptAcquireContextW(&context, nullptr, provider, PROV_RSA_AES, CRYPT_SILENT | CRYPT_NEWKEYSET)) {
        ADD_FAILURE() << "no key container: " << GetLastError();
        return {};
    }
    CryptReleaseContext(context, 0);
    std::vector<std::wstring> keys;
    for (int pair = 0; pair < 3; ++pair) {
        const std::vector<HANDLE> before = OpenHandles();
        if (!CryptAcquireContextW(&context, nullptr, provider, PROV_RSA_AES, CRYPT_SILENT)) {
            ADD_FAILURE() << "the provider: " << GetLastError();
            return {};
        }
        CryptReleaseContext(context, 0);
        std::vector<std::wstring> left;
        for (HANDLE handle : OpenHandles()) {
            if (Contains(before, handle)) continue;
            const std::wstring key = KeyName(handle);
            if (key.empty() || std::find(left.begin(), left.end(), key) != left.end()) continue;
            if (pair == 0 || std::find(keys.begin(), keys.end(), key) != keys.end()) left.push_back(key);
        }
        keys = left;
    }
    return keys;
}

size_t SystemKeysOpened(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after,
                        const std::vector<std::wstring>& systemKeys) {
    size_t count = 0;
    for (HANDLE handle : after) {
        if (!Contains(before, handle) && IsSystemKey(handle, systemKeys)) ++count;
    }
    return count;
}

std::vector<std::string> OwnNewHandles(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after,
                                       const std::vector<std::wstring>& systemKeys, size_t most) {
    std::vector<std::string> own;
    for (HANDLE handle : after) {
        if (Contains(before, handle) || IsSystemKey(handle, systemKeys)) continue;
        if (own.size() == most) {
            own.emplace_back("...");
            break;
        }
        const std::wstring key = KeyName(handle);
        own.push_back(std::to_string(reinterpret_cast<DWORD_PTR>(handle)) + " " +
                      testing_support::Narrow(QueryObjectText(handle, 2) + (key.empty() ? L"" : L" " + key)));
    }
    return own;
}

ResourceUse MeasureResources() {
    ResourceUse use;
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    use.privateBytes = memory.PrivateUsage;
    use.heapBytes = BusyHeapBytes();
    // Walked last: the list's own heap block stays out of this measurement.
    use.open = OpenHandles();
    use.handles = static_cast<DWORD>(use.open.size());
    return use;
}

bool MakeFolders(const std::wstring& path) {
    if (testing_support::DirectoryExists(path)) return true;
    size_t slash = path.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 2) MakeFolders(path.substr(0, slash));
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace hostlink_test
