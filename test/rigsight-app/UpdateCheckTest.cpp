// The update check (command 1005) of the real Rigsight.exe against a version
// file served on 127.0.0.1, where the test build's setting points.

#include <gtest/gtest.h>

#include <cwchar>

#include "RigsightSettings.h"
#include "RigsightUi.h"
#include "TestSupport.h"
#include "VersionServer.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

struct VersionCase {
    const char* name;
    const char* body;
    size_t size;
    bool upToDate;
};

#define VERSION_CASE(name, literal, upToDate) {name, literal, sizeof(literal) - 1, upToDate}

const VersionCase kCases[] = {
    VERSION_CASE("EndedByLineFeed", "1.5\n", true),
    VERSION_CASE("EndedByCarriageReturnLineFeed", "1.5\r\nwhatever follows\r\n", true),
    VERSION_CASE("NoLineEnd", "1.5", true),
    VERSION_CASE("TrailingBlank", "1.5 \n", false),
    VERSION_CASE("LongerNumber", "1.50\n", false),
    VERSION_CASE("Older", "1.4\n", false),
    VERSION_CASE("Newer", "1.6\n", false),
    VERSION_CASE("EmptyFile", "", false),
    VERSION_CASE("EmptyFirstLine", "\n1.5\n", false),
    VERSION_CASE("ByteOrderMark", "\xEF\xBB\xBF" "1.5\n", false),
    VERSION_CASE("CarriageReturnAlone", "1.5\r", false),
};

class VersionFile : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFile, ComparedByteForByteWithTheToolVersion) {
    if (!LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served on this machine";
    const VersionCase& version = GetParam();
    VersionServer server;
    ASSERT_TRUE(server.Start(VersionPort()));
    server.SetBody(std::string(version.body, version.size));

    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    ULONGLONG started = GetTickCount64();
    PostCommand(app.dialog(), kCheckUpdates);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 60000, &box));
    // The check waits two seconds after the download before it reads.
    EXPECT_GE(GetTickCount64() - started, 1900u);
    EXPECT_EQ(server.requests(), 1);
    if (version.upToDate) {
        EXPECT_EQ(box.text, L"Rigsight is up to date");
        EXPECT_EQ(box.caption, L"Up To Date");
    } else {
        EXPECT_EQ(box.text, L"A new version of Rigsight is available.");
        EXPECT_EQ(box.caption, L"Update Available");
    }
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(FileExists(dir / L"version.txt"));
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

INSTANTIATE_TEST_SUITE_P(Rigsight, VersionFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// A version file that cannot be read counts as an empty line, so it never
// matches, and it is deleted all the same. The test holds the downloaded file
// open without sharing it for reading (deleting stays allowed) during the
// check's two-second wait; "1.5" would otherwise be up to date.
TEST(UpdateCheck, UnreadableVersionFileGivesNewVersionAndIsDeleted) {
    if (!LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served on this machine";
    VersionServer server;
    ASSERT_TRUE(server.Start(VersionPort()));
    server.SetBody("1.5\n");
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    const std::wstring versionFile = dir / L"version.txt";
    PostCommand(app.dialog(), kCheckUpdates);
    HANDLE held = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(WaitFor(
        [&] {
            held = CreateFileW(versionFile.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
            return held != INVALID_HANDLE_VALUE;
        },
        60000))
        << "the version file did not arrive";
    Box box;
    bool shown = WaitForBox(app.pid(), 60000, &box);
    CloseHandle(held);
    ASSERT_TRUE(shown);
    EXPECT_EQ(box.text, L"A new version of Rigsight is available.");
    EXPECT_EQ(box.caption, L"Update Available");
    EXPECT_FALSE(FileExists(versionFile)) << "not deleted";
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

TEST(UpdateCheck, EveryCheckDownloadsAfresh) {
    if (!LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served on this machine";
    VersionServer server;
    ASSERT_TRUE(server.Start(VersionPort()));
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));

    server.SetBody("1.6\n");
    PostCommand(app.dialog(), kCheckUpdates);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 60000, &box));
    EXPECT_EQ(box.caption, L"Update Available");
    ASSERT_TRUE(CloseBox(app.pid(), box.window));

    // A second check in the same program sees the new file, not a cached one.
    server.SetBody("1.5\n");
    PostCommand(app.dialog(), kCheckUpdates);
    ASSERT_TRUE(WaitForBox(app.pid(), 60000, &box));
    EXPECT_EQ(box.caption, L"Up To Date");
    EXPECT_EQ(server.requests(), 2);
    std::string path = Narrow(RIGSIGHT_VERSION_URL).substr(Narrow(RIGSIGHT_VERSION_URL).find('/', 7));
    EXPECT_EQ(server.lastRequestLine(), "GET " + path + " HTTP/1.1");
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    EXPECT_FALSE(FileExists(dir / L"version.txt"));
}

TEST(UpdateCheck, ClosedPortFailsAtOnce) {
    if (!LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served on this machine";
    // The lock on the version server keeps the port closed meanwhile.
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    // The first check also loads the download service; the second one, timed,
    // is the failed download alone. A check that ran its attempt loop or slept
    // once before the box takes at least 2000 ms.
    for (int check = 0; check < 2; ++check) {
        SCOPED_TRACE(check == 0 ? "first check" : "second check");
        ULONGLONG started = GetTickCount64();
        PostCommand(app.dialog(), kCheckUpdates);
        Box box;
        ASSERT_TRUE(WaitForBox(app.pid(), 60000, &box));
        if (check == 1) {
            EXPECT_LT(GetTickCount64() - started, 1950u);
        }
        EXPECT_EQ(box.text, L"Unable to begin version file download.");
        EXPECT_EQ(box.caption, L"Error!");
        EXPECT_EQ(box.owner, nullptr);
        ASSERT_TRUE(CloseBox(app.pid(), box.window));
    }
    EXPECT_FALSE(FileExists(dir / L"version.txt"));
    EXPECT_TRUE(app.process().running());
}

}  // namespace
