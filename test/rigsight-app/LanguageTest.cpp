// The dialog in the user's language. ctest runs this program once per
// language with LC_ALL set (see CMakeLists.txt): under Wine a process takes
// its interface language from the locale it was started with, and so do the
// processes it starts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Languages.h"
#include "RigsightUi.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

std::wstring RigsightExe() { return BinPath(L"Rigsight.exe"); }

std::wstring Cut(const std::wstring& text, size_t room) { return text.substr(0, room - 1); }

const Language* LanguageOfThisRun() {
    const char* lcAll = std::getenv("LC_ALL");
    for (const Language& language : kLanguages) {
        if (lcAll && std::strcmp(lcAll, language.lcAll) == 0) return &language;
    }
    return nullptr;
}

TEST(Language, DialogMenuAndVersionBoxShowTheUsersLanguage) {
    const Language* chosen = LanguageOfThisRun();
    if (!chosen) GTEST_SKIP() << "run with LC_ALL naming one of the languages";
    const Language& language = *chosen;
    auto table = [&](UINT id) { return TableText(RigsightExe(), language.table, id); };
    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path()));

    EXPECT_EQ(WindowText(app.dialog()), L"Rigsight");  // the caption in every language
    EXPECT_EQ(WindowText(app.Control(kRunTests)), language.runTests);
    EXPECT_EQ(WindowText(app.Control(kOpenReport)), table(113));
    EXPECT_EQ(WindowText(app.Control(kOpenLocation)), table(112));
    EXPECT_EQ(WindowText(app.ControlOfClass(L"SysLink")), table(111));

    MenuBar bar;
    ASSERT_TRUE(ReadMenuBar(app, dir.path(), &bar));
    ASSERT_EQ(bar.titles.size(), 1u);
    EXPECT_EQ(bar.titles[0], table(110));
    ASSERT_EQ(bar.firstPopup.size(), 3u);
    EXPECT_EQ(bar.firstPopup[0].text, table(108));
    EXPECT_EQ(bar.firstPopup[1].text, table(109));
    EXPECT_EQ(bar.firstPopup[2].text, table(107));

    PostCommand(app.dialog(), kVersion);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text, Cut(table(105) + L"1.5" + table(106), 150));
    EXPECT_EQ(box.caption, table(117));
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

}  // namespace
