#include "HandleSet.h"

#include <winternl.h>

#include <algorithm>

#include "HostlinkTestSupport.h"

namespace faults_test {

namespace {

typedef NTSTATUS(NTAPI* QueryObjectFn)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

QueryObjectFn QueryObject() {
    static const QueryObjectFn query = reinterpret_cast<QueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    return query;
}

// ObjectBasicInformation (class 0) begins with the attributes and the
// access granted; the type's name (class 2) is a UNICODE_STRING at the start.
// Neither query blocks on any kind of handle (a name query may).
ACCESS_MASK GrantedAccess(HANDLE handle) {
    struct {
        ULONG attributes;
        ACCESS_MASK grantedAccess;
        ULONG rest[12];
    } basic = {};
    const QueryObjectFn query = QueryObject();
    if (!query || query(handle, static_cast<OBJECT_INFORMATION_CLASS>(0), &basic, sizeof basic, nullptr) != 0) {
        return 0;
    }
    return basic.grantedAccess;
}

std::wstring TypeName(HANDLE handle) {
    alignas(8) unsigned char buffer[1024];
    const QueryObjectFn query = QueryObject();
    if (!query || query(handle, static_cast<OBJECT_INFORMATION_CLASS>(2), buffer, sizeof buffer, nullptr) != 0) {
        return std::wstring();
    }
    const UNICODE_STRING* text = reinterpret_cast<const UNICODE_STRING*>(buffer);
    if (!text->Buffer) return std::wstring();
    return std::wstring(text->Buffer, text->Length / sizeof(wchar_t));
}

bool Same(const OpenHandle& a, const OpenHandle& b) {
    return a.value == b.value && a.type == b.type && a.access == b.access;
}

}  // namespace

std::vector<OpenHandle> OpenHandleSet() {
    std::vector<OpenHandle> set;
    for (HANDLE value : hostlink_test::OpenHandles()) set.push_back({value, TypeName(value), GrantedAccess(value)});
    return set;
}

std::vector<OpenHandle> OpenedSince(const std::vector<OpenHandle>& before, const std::vector<OpenHandle>& after) {
    std::vector<OpenHandle> opened;
    for (const OpenHandle& handle : after) {
        const bool wasOpen =
            std::any_of(before.begin(), before.end(), [&](const OpenHandle& old) { return Same(old, handle); });
        if (!wasOpen) opened.push_back(handle);
    }
    return opened;
}

std::vector<OpenHandle> NotTheSystems(const std::vector<OpenHandle>& opened,
                                      const std::vector<std::wstring>& systemKeys) {
    std::vector<OpenHandle> own;
    std::vector<std::wstring> allowed = systemKeys;
    for (const OpenHandle& handle : opened) {
        const std::wstring key = handle.type == L"Key" ? hostlink_test::KeyName(handle.value) : std::wstring();
        const auto match = key.empty() ? allowed.end() : std::find(allowed.begin(), allowed.end(), key);
        if (match != allowed.end()) {
            allowed.erase(match);
            continue;
        }
        own.push_back(handle);
    }
    return own;
}

std::string Describe(const std::vector<OpenHandle>& handles) {
    std::string text;
    for (const OpenHandle& handle : handles) {
        const std::wstring key = handle.type == L"Key" ? hostlink_test::KeyName(handle.value) : std::wstring();
        if (!text.empty()) text += ", ";
        text += std::to_string(reinterpret_cast<DWORD_PTR>(handle.value)) + " " +
                testing_support::Narrow(handle.type + (key.empty() ? L"" : L" " + key));
    }
    return text.empty() ? "none" : text;
}

}  // namespace faults_test
