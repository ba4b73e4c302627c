// getWindowPosition, bringWindowToTop, getProcessDpiAwareness and
// getCurrentProcessId through the real Hostlink.dll in this process, with
// windows of this process (and of another one) on the Xvfb desktop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace testing_support;
using window_test::UiThread;

namespace {

class WindowMethods : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Load()) << plugin.error();
        plugin.BindStandardServices();
        instance = plugin.Create();
        ASSERT_TRUE(instance.valid());
    }

    host::CallResult Call(const std::string& method, const std::string& value) {
        return plugin.Call(instance, method, value);
    }
    host::CallResult Call(const std::string& method) { return plugin.Call(instance, method); }

    // Declared in this order so that the instance goes before the library.
    host::PluginHost plugin;
    host::Instance instance;
    UiThread ui;
};

struct Position {
    int64_t x, y, rawX, rawY;
};

// The four position keys and "bSuccess" 1, in their order, or a failure.
::testing::AssertionResult ReadPosition(const host::CallResult& call, Position* position) {
    if (call.status != 1) return ::testing::AssertionFailure() << "dispatch gave " << call.status;
    const host::Dictionary& result = *call.result;
    std::vector<std::string> keys = {"windowX", "windowY", "windowX_raw", "windowY_raw", "bSuccess"};
    if (result.Keys() != keys) return ::testing::AssertionFailure() << call.json();
    int64_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!result.GetInteger(keys[i], host::ValueType::Int64, &values[i])) {
            return ::testing::AssertionFailure() << keys[i] << " is not a 64-bit integer: " << call.json();
        }
    }
    int64_t success = 0;
    if (!result.GetInteger("bSuccess", host::ValueType::Boolean, &success) || success != 1) {
        return ::testing::AssertionFailure() << call.json();
    }
    *position = {values[0], values[1], values[2], values[3]};
    return ::testing::AssertionSuccess();
}

// Only "bSuccess", a boolean, with this value.
::testing::AssertionResult OnlySuccessFlag(const host::CallResult& call, int64_t expected) {
    if (call.status != 1) return ::testing::AssertionFailure() << "dispatch gave " << call.status;
    int64_t success = -1;
    if (call.result->Keys() != std::vector<std::string>{"bSuccess"} ||
        !call.result->GetInteger("bSuccess", host::ValueType::Boolean, &success) || success != expected) {
        return ::testing::AssertionFailure() << call.json();
    }
    return ::testing::AssertionSuccess();
}

RECT MonitorRectOf(HWND window) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
}

// The first window of this process with this title, in the system's order.
HWND FirstOwnWindowTitled(const std::string& title) {
    for (HWND window : TopLevelWindowsOf(GetCurrentProcessId())) {
        char text[512] = {};
        if (GetWindowTextA(window, text, sizeof text) > 0 && title == text) return window;
    }
    return nullptr;
}

struct OrderSearch {
    HWND first;
    HWND second;
    HWND seen;
};

BOOL CALLBACK VisitInOrder(HWND window, LPARAM parameter) {
    OrderSearch* search = reinterpret_cast<OrderSearch*>(parameter);
    if (window != search->first && window != search->second) return TRUE;
    search->seen = window;
    return FALSE;
}

// Whether window a stands above window b (comes first in the system's order).
// Other processes' windows may come between, but not change these two.
bool Above(HWND a, HWND b) {
    OrderSearch search = {a, b, nullptr};
    EnumDesktopWindows(nullptr, VisitInOrder, reinterpret_cast<LPARAM>(&search));
    return search.seen == a;
}

// Wine may still reorder new windows for a while (late activation): waits
// until the order of a and b has held for 200 ms, then tells it.
bool SettledAbove(HWND a, HWND b) {
    bool last = Above(a, b);
    int same = 0;
    for (int i = 0; i < 250 && same < 10; ++i) {
        Sleep(20);
        bool now = Above(a, b);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// The foreground window's title and owner, for messages.
std::string ForegroundText() {
    HWND window = GetForegroundWindow();
    if (!window) return "no window";
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return std::string("\"") + text + "\" of " +
           (owner == GetCurrentProcessId() ? std::string("this process") : "process " + std::to_string(owner));
}

HWND WindowOfProcessTitled(DWORD pid, const std::string& title) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, nullptr, title.c_str())) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == pid) return window;
    }
    return nullptr;
}

}  // namespace

TEST_F(WindowMethods, PositionIsTheOffsetFromTheMonitorEvenLeftOfIt) {
    struct Case {
        int x, y;
    };
    const Case cases[] = {{300, 200}, {-120, 40}, {50, -30}, {0, 0}, {-299, -199}};
    HWND probe = ui.CreateTitled("hlw-position-probe", 10, 10, 300, 200);
    RECT monitor = MonitorRectOf(probe);
    DEVMODEW mode = window_test::CurrentMode();
    // Wine scales no process, so scaled and raw positions agree here; the
    // scaled arithmetic is covered by the native tests.
    ASSERT_EQ(mode.dmPelsWidth, static_cast<DWORD>(monitor.right - monitor.left));
    ASSERT_EQ(mode.dmPelsHeight, static_cast<DWORD>(monitor.bottom - monitor.top));

    for (const Case& c : cases) {
        std::string title = "hlw-position-" + std::to_string(c.x) + "-" + std::to_string(c.y);
        HWND window = ui.CreateTitled(title, c.x, c.y, 300, 200);
        ASSERT_NE(window, nullptr);
        RECT rect = {};
        GetWindowRect(window, &rect);
        Position p = {};
        ASSERT_TRUE(ReadPosition(Call("getWindowPosition", title), &p)) << title;
        EXPECT_EQ(p.rawX, rect.left - monitor.left) << title;
        EXPECT_EQ(p.rawY, rect.top - monitor.top) << title;
        EXPECT_EQ(p.rawX, c.x) << title;
        EXPECT_EQ(p.rawY, c.y) << title;
        EXPECT_EQ(p.x, p.rawX) << title;
        EXPECT_EQ(p.y, p.rawY) << title;
    }
}

TEST_F(WindowMethods, MissingWindowGivesOnlyFailure) {
    ui.CreateTitled("hlw-present");
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", "hlw-absent"), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", "hlw-presen"), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", "HLW-PRESENT"), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", ""), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("bringWindowToTop", "hlw-absent"), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("bringWindowToTop", ""), 0));
}

TEST_F(WindowMethods, TitlesAreReadUpTo99Characters) {
    std::string title99(99, 'n');
    std::string title100 = "l" + std::string(99, 'o');
    std::string title150 = "w" + std::string(149, 'i');
    HWND window99 = ui.CreateTitled(title99, 111, 122);
    ui.CreateTitled(title100, 133, 144);
    ui.CreateTitled(title150, 155, 166);
    ASSERT_NE(window99, nullptr);

    Position p = {};
    ASSERT_TRUE(ReadPosition(Call("getWindowPosition", title99), &p));
    EXPECT_EQ(p.rawX, 111);
    EXPECT_EQ(p.rawY, 122);
    // A title of 100 or more characters is read cut to 99 and never equals
    // itself; what is read is its first 99 characters.
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", title100), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", title150), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("bringWindowToTop", title100), 0));
    ASSERT_TRUE(ReadPosition(Call("getWindowPosition", title100.substr(0, 99)), &p));
    EXPECT_EQ(p.rawX, 133);
    ASSERT_TRUE(ReadPosition(Call("getWindowPosition", title150.substr(0, 99)), &p));
    EXPECT_EQ(p.rawX, 155);
}

TEST_F(WindowMethods, OfTwoWindowsWithOneTitleTheFirstEnumeratedIsUsed) {
    HWND a = ui.CreateTitled("hlw-twin", 210, 220);
    HWND b = ui.CreateTitled("hlw-twin", 430, 440);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int round = 0; round < 2; ++round) {
        // Wine may still reorder the new windows while the call runs: a
        // reading counts when the order was the same before and after it.
        HWND first = nullptr;
        Position p = {};
        for (int attempt = 0; attempt < 50; ++attempt) {
            first = FirstOwnWindowTitled("hlw-twin");
            ASSERT_TRUE(ReadPosition(Call("getWindowPosition", "hlw-twin"), &p));
            if (FirstOwnWindowTitled("hlw-twin") == first) break;
            Sleep(20);
        }
        ASSERT_NE(first, nullptr);
        RECT rect = {};
        GetWindowRect(first, &rect);
        EXPECT_EQ(p.rawX, rect.left);
        EXPECT_EQ(p.rawY, rect.top);
        // With the first gone the other one is found.
        ui.Destroy(first);
    }
    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", "hlw-twin"), 0));
}

TEST_F(WindowMethods, WindowOfAnotherProcessIsNeverFound) {
    ScratchDir dir;
    // A copy under a name of its own: the launcher tests end every process
    // of the launcher's name.
    std::wstring other = dir / L"HlwOtherOwner.exe";
    ASSERT_TRUE(CopyFileW(BinPath(LauncherExeName()).c_str(), other.c_str(), FALSE));
    ChildProcess child;
    ASSERT_TRUE(child.Start(other, L"\"" + other + L"\" --window=hlw-foreign --stay=60000", dir.path()));
    ASSERT_TRUE(WaitFor([&] { return WindowOfProcessTitled(child.pid(), "hlw-foreign") != nullptr; }, 20000));

    EXPECT_TRUE(OnlySuccessFlag(Call("getWindowPosition", "hlw-foreign"), 0));
    EXPECT_TRUE(OnlySuccessFlag(Call("bringWindowToTop", "hlw-foreign"), 0));

    // Beside it, this process's own window of that title is the one found.
    ui.CreateTitled("hlw-foreign", 321, 123);
    Position p = {};
    ASSERT_TRUE(ReadPosition(Call("getWindowPosition", "hlw-foreign"), &p));
    EXPECT_EQ(p.rawX, 321);
    EXPECT_EQ(p.rawY, 123);
    EXPECT_TRUE(OnlySuccessFlag(Call("bringWindowToTop", "hlw-foreign"), 1));
}

// The foreground window is the whole desktop's, and tests beside this one
// make, raise and end windows too, so the raise shows in the order of the two
// windows. Called from a thread that owns no window, the input of the
// foreground window's thread is attached for the two calls only; called from
// the windows' own thread, nothing needs attaching.
//
// On a loaded 2-core machine the two windows were once found in the old order
// after the call, with the windows of the tests beside this one coming and
// going. A round whose order is wrong in the end is made again from the
// starting order, three rounds at most: a method that does not raise fails
// all three, and the rounds that failed are printed either way.
TEST_F(WindowMethods, BringWindowToTopRaisesItFromAnotherThreadOrItsOwn) {
    struct Case {
        const char* name;
        bool fromOwnThread;
    };
    for (const Case& c : {Case{"another thread", false}, Case{"the windows' own thread", true}}) {
        SCOPED_TRACE(c.name);
        const std::string title = std::string("hlw-raise-target-") + (c.fromOwnThread ? "own" : "other");
        HWND target = ui.CreateTitled(title, 100, 100);
        HWND other = ui.CreateTitled(title + "-above", 150, 150);
        std::string failedRounds;
        bool raised = false;
        for (int round = 1; round <= 3 && !raised; ++round) {
            // The starting order, made again while windows of the tests
            // beside this one (other processes) take the foreground.
            bool arranged = false;
            for (int attempt = 0; attempt < 5 && !arranged; ++attempt) {
                ui.Run([&] {
                    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                    SetForegroundWindow(other);
                });
                arranged = SettledAbove(other, target);
            }
            ASSERT_TRUE(arranged);
            host::CallResult call;
            if (c.fromOwnThread) {
                ui.Run([&] { call = Call("bringWindowToTop", title); });
            } else {
                call = Call("bringWindowToTop", title);
            }
            const bool aboveRightAfter = Above(target, other);
            const std::string foregroundRightAfter = ForegroundText();
            EXPECT_TRUE(OnlySuccessFlag(call, 1));
            raised = SettledAbove(target, other);
            if (!raised) {
                failedRounds += "round " + std::to_string(round) + ": right after the call the target was " +
                                (aboveRightAfter ? "above" : "below") + " and the foreground was " +
                                foregroundRightAfter + "; in the end the foreground is " + ForegroundText() + "\n";
            }
            if (!c.fromOwnThread) {
                // Still attached, this thread would share the other thread's
                // active and focus windows.
                EXPECT_EQ(GetActiveWindow(), nullptr);
                EXPECT_EQ(GetFocus(), nullptr);
            }
        }
        EXPECT_TRUE(raised) << failedRounds;
        if (raised && !failedRounds.empty()) {
            std::printf("raised in a later round (%s):\n%s", c.name, failedRounds.c_str());
        }
        ui.Destroy(other);
        ui.Destroy(target);
    }
}

TEST_F(WindowMethods, ProcessDpiAwarenessIsTheSystemsAnswer) {
    host::CallResult call = Call("getProcessDpiAwareness");
    ASSERT_EQ(call.status, 1);
    ASSERT_EQ(call.result->Keys(), (std::vector<std::string>{"result", "value"})) << call.json();
    std::string result, value;
    ASSERT_TRUE(call.result->GetText("result", &result));
    ASSERT_TRUE(call.result->GetText("value", &value));

    typedef HRESULT(WINAPI * GetAwarenessFn)(HANDLE, int*);
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    ASSERT_NE(shcore, nullptr);
    GetAwarenessFn query = reinterpret_cast<GetAwarenessFn>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    ASSERT_NE(query, nullptr);
    int awareness = -1;
    HRESULT code = query(GetCurrentProcess(), &awareness);
    FreeLibrary(shcore);
    // The system's own answer for this process, in the method's texts (every
    // other value and error code is mapped by the native tests).
    const char* const kAwareness[] = {"PROCESS_DPI_UNAWARE", "PROCESS_SYSTEM_DPI_AWARE",
                                      "PROCESS_PER_MONITOR_DPI_AWARE"};
    ASSERT_EQ(code, S_OK);
    ASSERT_GE(awareness, 0);
    ASSERT_LE(awareness, 2);
    EXPECT_EQ(result, "S_OK");
    EXPECT_EQ(value, kAwareness[awareness]);
}

TEST_F(WindowMethods, CurrentProcessIdIsThisProcess) {
    host::CallResult call = Call("getCurrentProcessId", "ignored");
    ASSERT_EQ(call.status, 1);
    ASSERT_EQ(call.result->Keys(), std::vector<std::string>{"returnValue"});
    int64_t pid = 0;
    ASSERT_TRUE(call.result->GetInteger("returnValue", host::ValueType::Int32, &pid)) << call.json();
    EXPECT_EQ(pid, static_cast<int64_t>(GetCurrentProcessId()));
}
