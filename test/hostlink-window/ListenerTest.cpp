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

TEST_F(Listener, TwoQuickStartsLeaveOneThread) {
    UiThread ui;
    ui.CreateTitled("hlw-quick");
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    std::vector<DWORD> before = window_test::ProcessThreads();
    int64_t first = p.Start("hlw-quick");
    int64_t second = p.Start("hlw-quick");
    EXPECT_EQ(first, 1);
    // 1 when the first thread had not yet claimed the listener, else 0.
    EXPECT_TRUE(second == 1 || second == 0) << second;
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));
    EXPECT_FALSE(host::WaitForNotifications(2, 1600)) << "two listeners reported";
    DWORD listener = host::Notifications()[0].threadId;
    EXPECT_TRUE(WaitFor([&] { return NewThreads(before) == std::vector<DWORD>{listener}; }, 5000))
        << "threads beside the listener: " << NewThreads(before).size() << " (second start gave " << second << ")";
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
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    std::vector<DWORD> before = window_test::ProcessThreads();
    ASSERT_EQ(p.Start("hlw-late-window"), 1);
    std::vector<DWORD> added;
    ASSERT_TRUE(WaitFor([&] { return (added = NewThreads(before)).size() == 1; }, 5000));
    DWORD listener = added[0];
    EXPECT_FALSE(host::WaitForNotifications(1, 1200)) << "a report without the window";

    // The window appears: the next pass reports for the first time.
    HWND window = ui.CreateTitled("hlw-late-window");
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));
    EXPECT_EQ(host::Notifications()[0].threadId, listener);

    // Gone again: no report, and Interop_Unload still ends the thread.
    ui.Destroy(window);
    EXPECT_FALSE(host::WaitForNotifications(2, 1200));
    p.plugin.Unload();
    ULONGLONG unloaded = GetTickCount64();
    ASSERT_TRUE(window_test::ThreadEnded(listener, 5000));
    EXPECT_LE(GetTickCount64() - unloaded, 1000u);
    EXPECT_EQ(host::LiveServiceDictionaries(), 0);
}

TEST_F(Listener, UnloadThenFreeLibraryAtOnceWhileRunning) {
    UiThread ui;
    ui.CreateTitled("hlw-free");
    DWORD listener = 0;
    ULONGLONG freed = 0;
    {
        LoadedPlugin p;
        ASSERT_TRUE(p.loaded) << p.plugin.error();
        ASSERT_EQ(p.Start("hlw-free"), 1);
        ASSERT_TRUE(host::WaitForNotifications(1, 5000));
        listener = host::Notifications()[0].threadId;
        p.instance.Destroy();
        EXPECT_EQ(p.plugin.Unload(), 1);
        freed = GetTickCount64();
    }  // FreeLibrary right after Interop_Unload
    // The thread's own reference keeps the code mapped until it has ended.
    ASSERT_TRUE(window_test::ThreadEnded(listener, 5000));
    EXPECT_LE(GetTickCount64() - freed, 1000u) << "about 500 ms and one pass";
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
