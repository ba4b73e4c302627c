// The dialog of the real Rigsight.exe: its state right after start, its
// controls, menu, commands and link.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cwchar>

#include "RigsightSettings.h"
#include "RigsightUi.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

const std::vector<std::wstring> kEnglish = {L"LC_ALL=en_US.UTF-8"};

struct ControlLayout {
    const wchar_t* windowClass;
    int id;
    const wchar_t* text;
    int x, y, width, height;
    DWORD style;
};

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;

POINT ClientPosition(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    POINT corner = {rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    return corner;
}

TEST(Dialog, FreshStateControlsAndPositions) {
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), kEnglish));
    HWND dialog = app.dialog();

    EXPECT_EQ(WindowText(dialog), L"Rigsight");
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    DWORD dialogStyle = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    for (DWORD bit : {DWORD(WS_POPUP), DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(DS_MODALFRAME)}) {
        EXPECT_EQ(dialogStyle & bit, bit) << std::hex << bit;
    }

    // Fresh: only "Run Tests" can be pressed.
    EXPECT_TRUE(ButtonEnabled(dialog, kRunTests));
    EXPECT_FALSE(ButtonEnabled(dialog, kOpenReport));
    EXPECT_FALSE(ButtonEnabled(dialog, kOpenLocation));

    std::wstring link = std::wstring(L"<A HREF=\"") + RIGSIGHT_SITE_URL + L"\">Vaelmoor Online Website</A> ";
    const ControlLayout expected[] = {
        {L"SysLink", 0, link.c_str(), 16, 13, 240, 20, WS_CHILD | WS_VISIBLE},
        {L"msctls_progress32", 0, L"", 16, 216, 230, 39, WS_CHILD | WS_VISIBLE},
        {L"Button", kOpenLocation, L"Open Report Location", 275, 13, 150, 40, kButtonStyle},
        {L"Button", kOpenReport, L"Open Report", 275, 66, 150, 40, kButtonStyle},
        {L"Button", kRunTests, L"Run Tests", 275, 215, 150, 40, kButtonStyle},
    };
    int children = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
    EXPECT_EQ(children, 5);
    for (const ControlLayout& control : expected) {
        SCOPED_TRACE(control.windowClass + std::wstring(L" ") + std::to_wstring(control.id));
        HWND window = control.id ? app.Control(control.id) : app.ControlOfClass(control.windowClass);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(_wcsicmp(ClassOf(window).c_str(), control.windowClass), 0) << ClassOf(window);
        EXPECT_EQ(GetDlgCtrlID(window), control.id);
        EXPECT_EQ(WindowText(window), control.text);
        POINT corner = ClientPosition(dialog, window);
        RECT rect;
        GetWindowRect(window, &rect);
        EXPECT_EQ(corner.x, control.x);
        EXPECT_EQ(corner.y, control.y);
        EXPECT_EQ(rect.right - rect.left, control.width);
        EXPECT_EQ(rect.bottom - rect.top, control.height);
        // Disabled buttons carry WS_DISABLED besides their own styles.
        DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~DWORD(WS_DISABLED);
        EXPECT_EQ(style, control.style) << std::hex << style;
        EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE), 0);
    }

    // The progress bar keeps the control's default range until a run sets it.
    HWND bar = app.ControlOfClass(L"msctls_progress32");
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_TRUE(BoxesOf(app.pid()).empty());
}

TEST(Dialog, MenuHoldsAboutVersionAndUpdateCheck) {
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), kEnglish));
    MenuBar bar;
    ASSERT_TRUE(ReadMenuBar(app, dir.path(), &bar));
    ASSERT_EQ(bar.titles.size(), 1u);
    EXPECT_EQ(bar.titles[0], L"About");
    ASSERT_EQ(bar.firstPopup.size(), 3u);
    EXPECT_EQ(bar.firstPopup[0].id, 1007u);
    EXPECT_EQ(bar.firstPopup[0].text, L"About Rigsight");
    EXPECT_EQ(bar.firstPopup[1].id, 1008u);
    EXPECT_EQ(bar.firstPopup[1].text, L"Version Information");
    EXPECT_EQ(bar.firstPopup[2].id, 1005u);
    EXPECT_EQ(bar.firstPopup[2].text, L"Check for Updates");
}

TEST(Dialog, AboutAndVersionBoxesInEnglish) {
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), kEnglish));

    PostCommand(app.dialog(), kAbout);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text, L"Rigsight is designed to determine if your machine can connect properly to The Vaelmoor Online");
    EXPECT_EQ(box.caption, L"Rigsight");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(box.hasCancel);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));

    PostCommand(app.dialog(), kVersion);
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text, L"Rigsight is version 1.5; which was built on May,2022");
    EXPECT_EQ(box.caption, L"Version Information");
    EXPECT_EQ(box.owner, nullptr);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    EXPECT_TRUE(app.process().running());
}

TEST(Dialog, CommandsAreRecognisedByTheWholeWParam) {
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), kEnglish));
    // Handled in order: a notification code other than 0 and unknown
    // identifiers do nothing, so the first box is the version box.
    PostCommand(app.dialog(), MAKEWPARAM(kAbout, 1));
    PostCommand(app.dialog(), MAKEWPARAM(kRunTests, BN_SETFOCUS));
    PostCommand(app.dialog(), 1003);
    PostCommand(app.dialog(), 1006);
    PostCommand(app.dialog(), kVersion);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.caption, L"Version Information");
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    EXPECT_TRUE(ButtonEnabled(app.dialog(), kRunTests));
    EXPECT_FALSE(ButtonEnabled(app.dialog(), kOpenReport));
}

TEST(Dialog, CancelEndsTheProgramWithExitCodeZero) {
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), kEnglish));
    PostCommand(app.dialog(), IDCANCEL);
    ASSERT_TRUE(app.process().Wait(20000));
    EXPECT_EQ(app.process().ExitCode(), 0u);
}

// --- the link -----------------------------------------------------------

// The test build's web site address has a scheme of its own, handled in the
// test prefix by LinkRecorder.exe, so no browser is ever started.
std::wstring SiteScheme() {
    std::wstring url = RIGSIGHT_SITE_URL;
    return url.substr(0, url.find(L':'));
}

bool RegisterRecorder() {
    std::wstring scheme = SiteScheme();
    if (scheme == L"http" || scheme == L"https") return false;
    std::wstring command = L"\"" + BinPath(L"LinkRecorder.exe") + L"\" \"%1\"";
    HKEY key = nullptr;
    bool ok = RegCreateKeyExW(HKEY_CLASSES_ROOT, scheme.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS;
    if (ok) {
        RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
        RegCloseKey(key);
    }
    ok = ok && RegCreateKeyExW(HKEY_CLASSES_ROOT, (scheme + L"\\shell\\open\\command").c_str(), 0, nullptr, 0,
                               KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (ok) {
        ok = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    return ok;
}

// Addresses the recorder was started with, once every recorder that
// Rigsight started has ended.
std::vector<std::wstring> RecordedAddresses(DWORD rigsightPid, const std::wstring& recordDir, size_t atLeast) {
    std::vector<std::wstring> addresses;
    WaitFor(
        [&] {
            size_t records = 0;
            for (const std::wstring& name : ListFolder(recordDir)) {
                if (name.size() > 4 && name.compare(name.size() - 4, 4, L".txt") == 0) ++records;
            }
            bool recordersRunning = false;
            for (DWORD child : ChildrenOf(rigsightPid)) {
                if (_wcsicmp(ExeNameOf(child).c_str(), L"LinkRecorder.exe") == 0) recordersRunning = true;
            }
            return records >= atLeast && !recordersRunning;
        },
        30000);
    for (const std::wstring& name : ListFolder(recordDir)) {
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, L".txt") != 0) continue;
        std::wstring line = Widen(ReadFileBytes(recordDir + L"\\" + name));
        // "<recorder>" "<address>": the last quoted piece.
        size_t close = line.rfind(L'"');
        size_t open = close == std::wstring::npos || close == 0 ? std::wstring::npos : line.rfind(L'"', close - 1);
        addresses.push_back(open == std::wstring::npos ? line : line.substr(open + 1, close - open - 1));
    }
    return addresses;
}

void Click(HWND window, int x, int y) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TEST(Link, ClickAndEnterOpenTheSiteAddress) {
    if (!RegisterRecorder()) GTEST_SKIP() << "the site address is a web address; no browser is started in tests";
    ScratchDir dir;
    ScratchDir records;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8", L"RIGSIGHT_LINK_RECORD_DIR=" + records.path()}));
    HWND link = app.ControlOfClass(L"SysLink");
    ASSERT_NE(link, nullptr);
    Click(link, 4, 8);
    std::vector<std::wstring> addresses = RecordedAddresses(app.pid(), records.path(), 1);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], RIGSIGHT_SITE_URL);

    // Enter while the link has the focus opens it too.
    SetForegroundWindow(app.dialog());
    PostMessageW(link, WM_SETFOCUS, 0, 0);
    PostMessageW(link, WM_KEYDOWN, VK_RETURN, 0);
    addresses = RecordedAddresses(app.pid(), records.path(), 2);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[1], RIGSIGHT_SITE_URL);
}

// A build of the same program whose text 111 holds two links ("A" first, a
// wide second one), whose other texts overflow their rooms.
std::wstring LongTextsExe() { return BinPath(L"RigsightLongTexts.exe"); }

TEST(Link, OnlyTheFirstLinkOfTheMarkupOpens) {
    if (!RegisterRecorder()) GTEST_SKIP() << "the site address is a web address; no browser is started in tests";
    ScratchDir dir;
    ScratchDir records;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8", L"RIGSIGHT_LINK_RECORD_DIR=" + records.path()},
                          LongTextsExe()));
    HWND link = app.ControlOfClass(L"SysLink");
    ASSERT_NE(link, nullptr);
    Click(link, 80, 8);  // the second link
    Click(link, 3, 8);   // the first link
    std::vector<std::wstring> addresses = RecordedAddresses(app.pid(), records.path(), 1);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], SiteScheme() + L"://first");
}

}  // namespace
