#include "FaultSweep.h"

#include <winternl.h>

#include <algorithm>
#include <vector>

namespace faults_test {

namespace {

// Far above any method's allocations; a sweep that gets here is broken.
const int kMostAllocations = 5000;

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
    const std::wstring key = FaultedPluginTest::KeyName(handle);
    return !key.empty() && std::find(systemKeys.begin(), systemKeys.end(), key) != systemKeys.end();
}

bool Contains(const std::vector<HANDLE>& handles, HANDLE handle) {
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

// How many of the handles opened since `before` are system keys.
size_t SystemKeysOpened(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after,
                        const std::vector<std::wstring>& systemKeys) {
    size_t count = 0;
    for (HANDLE handle : after) {
        if (!Contains(before, handle) && IsSystemKey(handle, systemKeys)) ++count;
    }
    return count;
}

// The handles opened since `before` that are not system keys, described.
std::vector<std::string> OwnNewHandles(const std::vector<HANDLE>& before, const std::vector<HANDLE>& after,
                                       const std::vector<std::wstring>& systemKeys) {
    std::vector<std::string> own;
    for (HANDLE handle : after) {
        if (Contains(before, handle) || IsSystemKey(handle, systemKeys)) continue;
        const std::wstring key = FaultedPluginTest::KeyName(handle);
        own.push_back(std::to_string(reinterpret_cast<DWORD_PTR>(handle)) + " " +
                      testing_support::Narrow(QueryObjectText(handle, 2) + (key.empty() ? L"" : L" " + key)));
    }
    return own;
}

}  // namespace

bool FaultControls::Bind(HMODULE module) {
    arm = reinterpret_cast<ArmFn>(reinterpret_cast<void*>(GetProcAddress(module, "HostlinkFaults_Arm")));
    disarm = reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(module, "HostlinkFaults_Disarm")));
    live = reinterpret_cast<CountFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "HostlinkFaults_LiveAllocations")));
    return arm && disarm && live;
}

std::wstring FaultPluginPath() { return testing_support::BinPath(L"Hostlink-faults.dll"); }

// Wine's GetProcessHandleCount gives 0, so the handles are counted one by
// one: handle values are multiples of 4, and GetHandleInformation succeeds
// exactly for the open ones. The search ends 256 values past the last open
// one (Wine hands out the lowest free value, so the table is dense).
std::vector<HANDLE> FaultedPluginTest::OpenHandles() {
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

DWORD FaultedPluginTest::Handles() { return static_cast<DWORD>(OpenHandles().size()); }

// Only a key's name is asked for: a name query on some other kinds (a
// synchronous pipe, on Windows) can block.
std::wstring FaultedPluginTest::KeyName(HANDLE handle) {
    if (QueryObjectText(handle, 2) != L"Key") return std::wstring();
    return QueryObjectText(handle, 1);
}

void FaultedPluginTest::SetUp() {
    // The handle checks mean something only where the count moves.
    const DWORD before = Handles();
    HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(Handles(), before + 1) << "GetProcessHandleCount does not count handles here";
    CloseHandle(probe);
    ASSERT_TRUE(plugin.Load(FaultPluginPath())) << plugin.error();
    ASSERT_TRUE(faults.Bind(plugin.module()));
    plugin.BindStandardServices();
    instance = plugin.Create();
    ASSERT_TRUE(instance.valid());
    // The first exception thrown in the plug-in sets up the unwinder's own
    // lock objects (two handles, kept for the process's life); one refused
    // allocation here keeps them out of every count that follows.
    faults.arm(1, 0);
    Call("renameFolder", "C:\\gatewright-none&C:\\gatewright-none-2");
    faults.disarm();
}

void FaultedPluginTest::TearDown() {
    if (faults.disarm) faults.disarm();
}

int FaultedPluginTest::Sweep(const SweepCase& c) {
    // Calls without faults: the normal result, and whatever the system keeps
    // after a first use (a loaded DLL, a cached key) is kept before the
    // handles are counted.
    // Twice: a first use may take another path than later ones (a key
    // container created, then opened).
    std::string normal;
    for (int warm = 0; warm < 2; ++warm) {
        if (c.reset) c.reset();
        const host::CallResult first = c.call();
        EXPECT_EQ(first.status, 1) << c.label;
        if (warm == 1) {
            EXPECT_EQ(first.json(), normal) << c.label << ": two normal calls differ";
        }
        normal = first.json();
        if (c.verify) c.verify(normal, false);
    }

    int calls = 0;
    for (int persistent = 0; persistent <= 1; ++persistent) {
        for (int n = 1;; ++n) {
            if (n > kMostAllocations) {
                ADD_FAILURE() << c.label << ": still refusing after " << kMostAllocations << " allocations";
                return calls;
            }
            if (c.reset) c.reset();
            const std::vector<HANDLE> handles = OpenHandles();
            const int32_t live = faults.live();
            faults.arm(n, persistent);
            const host::CallResult call = c.call();
            const int32_t refused = faults.disarm();
            ++calls;
            const std::string json = call.json();
            const std::string where = c.label + (persistent ? ", every allocation from the " : ", allocation ") +
                                      std::to_string(n) + (persistent ? "th on failing" : " failing");
            EXPECT_EQ(call.status, 1) << where;
            const bool failureForm =
                std::find(c.failureForms.begin(), c.failureForms.end(), json) != c.failureForms.end();
            if (refused == 0) {
                EXPECT_EQ(json, normal) << where << ": no allocation was refused";
            } else {
                EXPECT_TRUE(json == normal || failureForm || (c.alsoAccepted && c.alsoAccepted(json)))
                    << where << ": neither the normal result " << normal << " nor a failure form: " << json;
            }
            // Wine's own threads (a process start, a wait) may close a handle
            // of theirs a moment later; a handle of the method's stays.
            // Counted, not compared by value: a handle the call closed may
            // come back under another's value.
            std::vector<HANDLE> handlesAfter;
            auto counted = [&] {
                handlesAfter = OpenHandles();
                return handlesAfter.size() - SystemKeysOpened(handles, handlesAfter, c.systemKeys);
            };
            size_t count = counted();
            testing_support::WaitFor([&] { return (count = counted()) <= handles.size(); }, 3000);
            EXPECT_LE(count, handles.size())
                << where << ": handles; opened and not the system's: "
                << ::testing::PrintToString(OwnNewHandles(handles, handlesAfter, c.systemKeys));
            EXPECT_EQ(faults.live(), live) << where << ": live allocations of the plug-in";
            if (c.verify) c.verify(json, refused != 0);
            if (::testing::Test::HasFailure()) return calls;
            if (refused == 0) break;
        }
    }
    if (c.reset) c.reset();
    EXPECT_EQ(c.call().json(), normal) << c.label << ": after the sweep";
    return calls;
}

}  // namespace faults_test
