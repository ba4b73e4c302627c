// The monitor listener against display-mode changes. Wine changes modes only
// inside a virtual desktop, and its server fails once a process that changed
// the mode ends, so run-in-desktop.sh runs this program in a virtual desktop
// of a private copy of the prefix; it is no ordinary test program. The
// program writes its outcome to the file that HOSTLINK_WINDOW_DESKTOP_RESULT
// names before it ends.
#include <gtest/gtest.h>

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

// "passed" or "failed" and the failure messages, written when all tests ran.
class ResultFileWriter : public ::testing::EmptyTestEventListener {
public:
    explicit ResultFileWriter(const std::wstring& path) : path_(path) {}
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.failed()) {
            failures_ += std::string(result.file_name() ? result.file_name() : "?") + ":" +
                         std::to_string(result.line_number()) + ": " + result.summary() + "\n";
        }
    }
    void OnTestProgramEnd(const ::testing::UnitTest& unitTest) override {
        bool passed = unitTest.Passed() && unitTest.test_to_run_count() > 0;
        std::string text = (passed ? "passed\n" : "failed\n") + failures_;
        std::wstring partial = path_ + L".part";
        WriteFileBytes(partial, text);
        MoveFileExW(partial.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
    }

private:
    std::wstring path_;
    std::string failures_;
};

struct ResultFileRegistration {
    ResultFileRegistration() {
        wchar_t path[2048] = {};
        DWORD length = GetEnvironmentVariableW(L"HOSTLINK_WINDOW_DESKTOP_RESULT", path, ARRAYSIZE(path));
        if (length == 0 || length >= ARRAYSIZE(path)) return;
        ::testing::UnitTest::GetInstance()->listeners().Append(new ResultFileWriter(path));
    }
} resultFileRegistration;

// The window's thread stays until the process ends: Wine's server fails when
// a thread that owned windows ends after a mode change.
UiThread& Ui() {
    static UiThread* ui = new UiThread();
    return *ui;
}

class ListenerModes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitFor([] { return !window_test::ModuleLoaded(kLibrary); }, 5000));
        ASSERT_EQ(window_test::ChangeMode(1024, 768, 32), DISP_CHANGE_SUCCESSFUL);
        host::ClearNotifications();
    }
};

}  // namespace

TEST_F(ListenerModes, FirstPassReportsThenOnlyResolutionChanges) {
    Ui().CreateTitled("hlw-listen-first");
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    ASSERT_EQ(p.Start("hlw-listen-first"), 1);

    // The first pass that finds the window reports, with nothing changed.
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));
    std::vector<host::Notification> seen = host::Notifications();
    EXPECT_TRUE(ReportsMode(seen[0], 1024, 768));
    EXPECT_NE(seen[0].threadId, GetCurrentThreadId());

    // Another mode of the same resolution (Wine's virtual desktop offers one
    // refresh rate, so the bit depth changes here): no report.
    ASSERT_EQ(window_test::ChangeMode(1024, 768, 16), DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(window_test::CurrentMode().dmBitsPerPel, 16u);
    EXPECT_FALSE(host::WaitForNotifications(2, 1600)) << "a report without a change";

    // A resolution change: reported once, by the same thread.
    ASSERT_EQ(window_test::ChangeMode(800, 600, 32), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(host::WaitForNotifications(2, 5000));
    EXPECT_FALSE(host::WaitForNotifications(3, 1200)) << "reported twice";
    seen = host::Notifications();
    EXPECT_TRUE(ReportsMode(seen[1], 800, 600));
    EXPECT_EQ(seen[1].threadId, seen[0].threadId);
    p.plugin.Unload();
    EXPECT_TRUE(window_test::ThreadEnded(seen[0].threadId, 5000));
}

TEST_F(ListenerModes, ChangeAndChangeBackGiveTwoReportsEachInTheNextPass) {
    HWND window = Ui().CreateTitled("hlw-listen-back");
    PassProbe probe(Ui(), window);
    LoadedPlugin p;
    ASSERT_TRUE(p.loaded) << p.plugin.error();
    ASSERT_EQ(p.Start("hlw-listen-back"), 1);
    ASSERT_TRUE(host::WaitForNotifications(1, 5000));

    struct Step {
        DWORD width, height;
    };
    const Step steps[] = {{1280, 1024}, {1024, 768}, {640, 480}, {1024, 768}};
    size_t expected = 1;
    // Each change is made while a pass is held before it reads the monitor;
    // that pass must report it before the next pass begins.
    ASSERT_TRUE(probe.HoldNextPass(5000));
    for (const Step& step : steps) {
        ASSERT_EQ(window_test::ChangeMode(step.width, step.height), DISP_CHANGE_SUCCESSFUL);
        ++expected;
        ASSERT_TRUE(probe.ReleaseAndHoldNext(5000)) << "no pass after " << step.width << " x " << step.height;
        ASSERT_EQ(host::NotificationCount(), expected)
            << step.width << " x " << step.height << ": not reported by the pass that followed the change";
        EXPECT_TRUE(ReportsMode(host::Notifications()[expected - 1], step.width, step.height));
    }
    // Passes without a change report nothing, and come one 500 ms pause
    // apart: four intervals take about 2 s, 4 s with a pause or a skipped
    // pass too many.
    probe.Open();
    long from = probe.passes();
    ASSERT_TRUE(probe.WaitForPasses(from + 5, 10000));
    std::vector<ULONGLONG> ticks = probe.passTicks();
    ULONGLONG fourIntervals = ticks[static_cast<size_t>(from + 4)] - ticks[static_cast<size_t>(from)];
    EXPECT_GE(fourIntervals, 1900u);
    EXPECT_LT(fourIntervals, 3000u);
    EXPECT_EQ(host::NotificationCount(), expected);
    p.plugin.Unload();
    EXPECT_TRUE(window_test::ThreadEnded(host::Notifications()[0].threadId, 5000));
}
