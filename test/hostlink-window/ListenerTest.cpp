// The monitor listener through the real Hostlink.dll and the stand-in host:
// its reports, its one thread, and its end after Interop_Unload, also when
// the library is freed right away. The tests that change the display mode
// are in ListenerModesTest.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ListenerTestSupport.h"
#include "PluginHost.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace testing_support;
using namespace listener_test;
using window_test::UiThread;
using listener_test::PassProbe;

namespace {

// Each test starts with the library unmapped (no listener of an earlier
// test left) and no notifications recorded.
class Listener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitFor([] { return !window_test::ModuleLoaded(kLibrary); }, 5000));
        host::ClearNotifications();
        deletedBefore = host::DeletedServiceDictionaries();
    }
    int deletedBefore = 0;
};

}  // namespace

TEST_F(Listener, SecondStartWhileRunningGivesZero) {
    UiThread ui;
    ui.CreateTitled("hlw-second-a");
    ui.CreateTitled("hlw-second-b");
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    ASSERT_EQ(p.Start("hlw-second-a"), 1);
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));
    EXPECT_EQ(p.Start("hlw-second-a"), 0);
    EXPECT_EQ(p.Start("hlw-second-b"), 0);
    // A second instance shares the one listener.
    host::Instance other = p.plugin.Create();
    host::CallResult call = p.plugin.Call(other, "startMonitorListener", std::string("hlw-second-b"));
    int64_t success = -1;
    EXPECT_TRUE(call.result->GetInteger("bSuccess", host::ValueType::Boolean, &success));
    EXPECT_EQ(success, 0);
    EXPECT_FALSE(host::WaitForNotifications(2, 1200)) << "a second listener reported";
}

// Holds the process's loader lock for its lifetime. A new thread takes that
// lock to attach the loaded DLLs before its start routine runs, so a thread
// started while it is held cannot reach its own code until it is released.
class LoaderLockHold {
public:
    LoaderLockHold() {
        using Lock = LONG(WINAPI*)(ULONG, ULONG*, ULONG_PTR*);
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        auto lock = ntdll ? reinterpret_cast<Lock>(reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock")))
                          : nullptr;
        held_ = lock && lock(0, nullptr, &cookie_) == 0;
    }
    ~LoaderLockHold() {
        using Unlock = LONG(WINAPI*)(ULONG, ULONG_PTR);
        if (!held_) return;
        auto unlock = reinterpret_cast<Unlock>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrUnlockLoaderLock")));
        if (unlock) unlock(0, cookie_);
    }
    LoaderLockHold(const LoaderLockHold&) = delete;
    LoaderLockHold& operator=(const LoaderLockHold&) = delete;
    bool held() const { return held_; }

private:
    ULONG_PTR cookie_ = 0;
    bool held_ = false;
};

TEST_F(Listener, TwoQuickStartsLeaveOneThread) {
    UiThread ui;
    ui.CreateTitled("hlw-quick");
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    std::vector<DWORD> before = window_test::ProcessThreads();
    int64_t first = -1;
    int64_t second = -1;
    {
        // Neither thread can claim the listener before both starts returned.
        LoaderLockHold hold;
        ASSERT_TRUE(hold.held()) << "LdrLockLoaderLock failed";
        first = p.Start("hlw-quick");
        second = p.Start("hlw-quick");
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "the second start came before the first thread claimed the listener";
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));
    EXPECT_FALSE(host::WaitForNotifications(2, 1600)) << "two listeners reported";
    DWORD listener = host::Notifications()[0].threadId;
    EXPECT_TRUE(WaitFor([&] { return NewThreads(before) == std::vector<DWORD>{listener}; }, 5000))
        << "threads beside the listener: " << NewThreads(before).size();
    p.plugin.Unload();
    EXPECT_TRUE(window_test::ThreadEnded(listener, 5000));
}

TEST_F(Listener, UnboundServiceGivesZeroAndNoThread) {
    const char* services[] = {"Dictionary_Create", "Dictionary_Delete", "NotificationCenter_FireAfterDelay"};
    UiThread ui;
    ui.CreateTitled("hlw-unbound");
    for (const char* service : services) {
        std::vector<DWORD> before = window_test::ProcessThreads();
        {
            LoadedPlugin p({service});
            ASSERT_TRUE(p.loaded) << p.plugin.error();
            EXPECT_EQ(p.Start("hlw-unbound"), 0) << service;
            EXPECT_TRUE(NewThreads(before).empty()) << service;
            EXPECT_FALSE(host::WaitForNotifications(1, 700)) << service;
            EXPECT_EQ(host::LiveServiceDictionaries(), 0) << service;
        }
        EXPECT_FALSE(window_test::ModuleLoaded(kLibrary)) << service;
    }
    // Bound later, the same start succeeds.
    LoadedPlugin p({"Dictionary_Create"});
    ASSERT_TRUE(p.loaded);
    EXPECT_EQ(p.Start("hlw-unbound"), 0);
    p.plugin.Bind("Dictionary_Create", reinterpret_cast<void*>(&host::StandIn_DictionaryCreate));
    EXPECT_EQ(p.Start("hlw-unbound"), 1);
    EXPECT_TRUE(host::WaitForNotifications(1, 5000));
}

TEST_F(Listener, MissingWindowCostsPassesOnlyAndUnloadStillEndsTheThread) {
    UiThread ui;
    // Read by every pass that looks for the missing title.
    PassProbe probe(ui, ui.CreateTitled("hlw-late-observer"));
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    std::vector<DWORD> before = window_test::ProcessThreads();
    ASSERT_EQ(p.Start("hlw-late-window"), 1);
    std::vector<DWORD> added;
    ASSERT_TRUE(WaitFor([&] { return (added = NewThreads(before)).size() == 1; }, 5000));
    DWORD listener = added[0];
    ASSERT_TRUE(probe.WaitForPasses(3, 5000)) << "the listener stopped polling";
    EXPECT_FALSE(host::WaitForNotifications(1, 600)) << "a report without the window";

    // The window appears: the next pass reports for the first time.
    HWND window = ui.CreateTitled("hlw-late-window");
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));
    EXPECT_EQ(host::Notifications()[0].threadId, listener);

    // Gone again: no report, and Interop_Unload during a pass that does not
    // find it still ends the thread after that pass's pause, with no pass more.
    ui.Destroy(window);
    long passes = probe.passes();
    ASSERT_TRUE(probe.WaitForPasses(passes + 2, 5000)) << "the listener stopped polling";
    EXPECT_FALSE(host::WaitForNotifications(2, 600));
    ASSERT_TRUE(probe.HoldNextPass(5000));
    p.plugin.Unload();
    passes = probe.passes();
    probe.Open();
    ASSERT_TRUE(window_test::ThreadEnded(listener, 5000));
    EXPECT_EQ(probe.passes(), passes) << "a pass after the one that saw the unload";
    EXPECT_EQ(host::LiveServiceDictionaries(), 0);
}

TEST_F(Listener, UnloadThenFreeLibraryAtOnceWhileRunning) {
    UiThread ui;
    PassProbe probe(ui, ui.CreateTitled("hlw-free"));
    DWORD listener = 0;
    long passes = 0;
    {
        LoadedPlugin p;
        ASSERT_TRUE(p.loaded) << p.plugin.error();
        ASSERT_EQ(p.Start("hlw-free"), 1);
        ASSERT_TRUE(host::WaitForNotifications(1, 5000));
        listener = host::Notifications()[0].threadId;
        // The listener is inside a pass when the library is unloaded and freed.
        ASSERT_TRUE(probe.HoldNextPass(5000));
        p.instance.Destroy();
        EXPECT_EQ(p.plugin.Unload(), 1);
        passes = probe.passes();
    }  // FreeLibrary right after Interop_Unload
    probe.Open();
    // The thread's own reference keeps the code mapped until it has ended,
    // which is after the pause that follows the held pass, with no pass more.
    ASSERT_TRUE(window_test::ThreadEnded(listener, 5000));
    EXPECT_EQ(probe.passes(), passes) << "a pass after the one that saw the unload";
    EXPECT_TRUE(WaitFor([] { return !window_test::ModuleLoaded(kLibrary); }, 2000));
    EXPECT_EQ(host::LiveServiceDictionaries(), 0);
    EXPECT_EQ(host::DeletedServiceDictionaries() - deletedBefore, 1);
    EXPECT_EQ(host::NotificationCount(), 1u);
}

TEST_F(Listener, HundredStartUnloadFreeCyclesLeakNothing) {
    UiThread ui;
    ui.CreateTitled("hlw-cycle");
    // One cycle first, so that what the system keeps after first use (shcore,
    // its handles) is in the baseline.
    auto cycle = [&](int round) {
        {
            LoadedPlugin p;
            ASSERT_TRUE(p.loaded) << p.plugin.error();
            size_t reports = host::NotificationCount();
            ASSERT_EQ(p.Start("hlw-cycle"), 1) << "round " << round;
            // Mostly the unload comes before the thread looks at the flag;
            // every fifth round the listener runs its loop first.
            if (round % 5 == 0) {
                ASSERT_TRUE(host::WaitForNotifications(reports + 1, 5000)) << "round " << round;
            }
            p.instance.Destroy();
            p.plugin.Unload();
        }
        ASSERT_TRUE(WaitFor([] { return !window_test::ModuleLoaded(kLibrary); }, 5000)) << "round " << round;
    };
    cycle(-1);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    size_t threads = window_test::ProcessThreads().size();
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);

    for (int round = 0; round < 100; ++round) {
        cycle(round);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_TRUE(WaitFor([&] { return window_test::ProcessThreads().size() <= threads; }, 5000))
        << window_test::ProcessThreads().size() << " threads, " << threads << " before";
    DWORD after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_LE(after, handles + 2) << "handles before " << handles;
    EXPECT_EQ(host::LiveServiceDictionaries(), 0);
}
