// The completion box of a whole run shows the information icon (read inside
// Rigsight by IconProbe.dll). A run copies the report into the prefix's one
// Documents folder, hence a program of its own under that lock.

#include <gtest/gtest.h>

#include "IconRead.h"
#include "RigsightUi.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace rigsight_ui;

TEST(DoneBoxIcon, CompletionBoxShowsTheInformationIcon) {
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}));
    PostCommand(app.dialog(), kRunTests);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 480000, &box));
    EXPECT_EQ(box.caption, L"Success!");
    const DWORD icon = IconOf(app, box.window);
    EXPECT_EQ(icon, static_cast<DWORD>(Icon::Information)) << "the completion box shows " << IconName(icon);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}
