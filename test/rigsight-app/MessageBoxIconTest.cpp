// The icon of each of Rigsight's message boxes: the warning sign for the
// update check's two failures (texts 119 and 125), the information sign for
// every other box. Read inside Rigsight's process by IconProbe.dll.

#include <gtest/gtest.h>

#include <cwchar>

#include "IconRead.h"
#include "RigsightSettings.h"
#include "RigsightUi.h"
#include "TestSupport.h"
#include "VersionServer.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

struct BoxCase {
    const char* name;
    WPARAM command;
    const char* versionFile;  // served for the update check; null: the port stays closed
    const wchar_t* text;      // the box's English text
    Icon icon;
};

const BoxCase kBoxes[] = {
    {"About", kAbout, nullptr, nullptr, Icon::Information},
    {"Version", kVersion, nullptr, nullptr, Icon::Information},
    {"DownloadNotStarted", kCheckUpdates, nullptr, L"Unable to begin version file download.", Icon::Warning},
    {"NewVersion", kCheckUpdates, "1.6\n", L"A new version of Rigsight is available.", Icon::Information},
    {"UpToDate", kCheckUpdates, "1.5\n", L"Rigsight is up to date", Icon::Information},
};

// Names the case in a failure message and in the test's name.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBoxIcon : public ::testing::TestWithParam<BoxCase> {};

}  // namespace

TEST_P(MessageBoxIcon, ShowsTheIconOfItsKind) {
    const BoxCase& c = GetParam();
    if (c.command == kCheckUpdates && !LoopbackVersionUrl()) GTEST_SKIP() << "the version file is not served here";
    VersionServer server;
    if (c.versionFile) {
        ASSERT_TRUE(server.Start(VersionPort()));
        server.SetBody(c.versionFile);
    }
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    PostCommand(app.dialog(), c.command);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 60000, &box));
    if (c.text) {
        EXPECT_EQ(box.text.compare(0, wcslen(c.text), c.text), 0) << Narrow(box.text);
    }
    const DWORD icon = IconOf(app, box.window);
    EXPECT_EQ(icon, static_cast<DWORD>(c.icon)) << c.name << " shows " << IconName(icon);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

INSTANTIATE_TEST_SUITE_P(Rigsight, MessageBoxIcon, ::testing::ValuesIn(kBoxes),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });
