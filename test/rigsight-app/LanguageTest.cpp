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

// The texts of the dialog's buttons and menu as a reader of each language
// expects them, written here rather than read from the binary, so that two
// texts swapped within one language's table show.
struct ExpectedTexts {
    WORD primaryLanguage;
    const wchar_t* openLocation;  // 112
    const wchar_t* openReport;    // 113
    const wchar_t* menuTitle;     // 110
    const wchar_t* aboutItem;     // 108
    const wchar_t* versionItem;   // 109
    const wchar_t* checkUpdates;  // 107
    const wchar_t* versionCaption;  // 117
};

const ExpectedTexts kExpected[] = {
    {LANG_ENGLISH, L"Open Report Location", L"Open Report", L"About", L"About Rigsight", L"Version Information",
     L"Check for Updates", L"Version Information"},
    {LANG_GERMAN, L"Speicherort des Berichts \u00f6ffnen", L"Bericht \u00f6ffnen", L"Info", L"\u00dcber Rigsight",
     L"Versionsinformationen", L"Nach Updates suchen", L"Versionsinformationen"},
    {LANG_SPANISH, L"Abrir ubicaci\u00f3n del informe", L"Abrir informe", L"Acerca de", L"Acerca de Rigsight",
     L"Informaci\u00f3n de la versi\u00f3n", L"Buscar actualizaciones", L"Informaci\u00f3n de la versi\u00f3n"},
    {LANG_FRENCH, L"Ouvrir le dossier du rapport", L"Ouvrir le rapport", L"\u00c0 propos", L"\u00c0 propos de Rigsight",
     L"Informations de version", L"Rechercher des mises \u00e0 jour", L"Informations de version"},
    {LANG_RUSSIAN, L"\u041e\u0442\u043a\u0440\u044b\u0442\u044c \u043f\u0430\u043f\u043a\u0443 \u0441 "
                   L"\u043e\u0442\u0447\u0451\u0442\u043e\u043c",
     L"\u041e\u0442\u043a\u0440\u044b\u0442\u044c \u043e\u0442\u0447\u0451\u0442",
     L"\u0421\u043f\u0440\u0430\u0432\u043a\u0430", L"\u041e \u043f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u0435 Rigsight",
     L"\u0421\u0432\u0435\u0434\u0435\u043d\u0438\u044f \u043e \u0432\u0435\u0440\u0441\u0438\u0438",
     L"\u041f\u0440\u043e\u0432\u0435\u0440\u0438\u0442\u044c \u043e\u0431\u043d\u043e\u0432\u043b\u0435\u043d\u0438\u044f",
     L"\u0421\u0432\u0435\u0434\u0435\u043d\u0438\u044f \u043e \u0432\u0435\u0440\u0441\u0438\u0438"},
    {LANG_CHINESE, L"\u6253\u5f00\u62a5\u544a\u6240\u5728\u4f4d\u7f6e", L"\u6253\u5f00\u62a5\u544a", L"\u5173\u4e8e",
     L"\u5173\u4e8e Rigsight", L"\u7248\u672c\u4fe1\u606f", L"\u68c0\u67e5\u66f4\u65b0", L"\u7248\u672c\u4fe1\u606f"},
};

const ExpectedTexts* ExpectedFor(const Language& language) {
    for (const ExpectedTexts& e : kExpected) {
        if (e.primaryLanguage == PRIMARYLANGID(language.table)) return &e;
    }
    return nullptr;
}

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

    const ExpectedTexts* expected = ExpectedFor(language);
    ASSERT_NE(expected, nullptr) << language.name;
    EXPECT_EQ(WindowText(app.dialog()), L"Rigsight");  // the caption in every language
    EXPECT_EQ(WindowText(app.Control(kRunTests)), language.runTests);
    EXPECT_EQ(WindowText(app.Control(kOpenReport)), expected->openReport);
    EXPECT_EQ(WindowText(app.Control(kOpenLocation)), expected->openLocation);
    EXPECT_EQ(WindowText(app.ControlOfClass(L"SysLink")), table(111));

    MenuBar bar;
    ASSERT_TRUE(ReadMenuBar(app, dir.path(), &bar));
    ASSERT_EQ(bar.titles.size(), 1u);
    EXPECT_EQ(bar.titles[0], expected->menuTitle);
    ASSERT_EQ(bar.firstPopup.size(), 3u);
    EXPECT_EQ(bar.firstPopup[0].text, expected->aboutItem);
    EXPECT_EQ(bar.firstPopup[1].text, expected->versionItem);
    EXPECT_EQ(bar.firstPopup[2].text, expected->checkUpdates);

    PostCommand(app.dialog(), kVersion);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text, Cut(table(105) + L"1.5" + table(106), 150));
    EXPECT_EQ(box.caption, expected->versionCaption);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

}  // namespace
