// The string tables and resources of the real Rigsight.exe, and the language
// the dialog picks from the user's interface language.

#include <gtest/gtest.h>

#include <cwchar>
#include <algorithm>

#include "RigsightSettings.h"
#include "RigsightUi.h"
#include "Languages.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace rigsight_ui;

namespace {

std::wstring RigsightExe() { return BinPath(L"Rigsight.exe"); }

// Identifier and room (characters including the terminating zero).
struct TextRoom {
    UINT id;
    size_t room;
};
// The identifiers run from 104 to 126 without a gap. A room of 50 leaves 49 characters for the
// text, one of 150 leaves 149.
const TextRoom kRooms[] = {{104, 50},  {105, 150}, {106, 50},  {107, 50},  {108, 50},  {109, 50},
                           {110, 50},  {111, 150}, {112, 50},  {113, 50},  {114, 50},  {115, 150},
                           {116, 50},  {117, 50},  {118, 150}, {119, 100}, {120, 50},  {121, 150},
                           {122, 50},  {123, 150}, {124, 50},  {125, 150}, {126, 50}};

// The text as it fits a buffer of room characters: 60 characters in a room of 50 become 49, and a
// shorter text is unchanged. The room must be at least 1, since 0 - 1 wraps around and would cut
// nothing.
std::wstring Cut(const std::wstring& text, size_t room) { return text.substr(0, room - 1); }

// Each entry of kLanguages becomes one run of the TEST_P below, with the entry as GetParam().
class Languages : public ::testing::TestWithParam<Language> {};

TEST_P(Languages, TableIsCompleteWithinItsRoomsWithIntactLink) {
    const Language& language = GetParam();
    for (const TextRoom& text : kRooms) {
        // Adds the identifier to failure messages, which would otherwise not tell which text
        // failed.
        SCOPED_TRACE(text.id);
        bool exists = false;
        std::wstring value = TableText(RigsightExe(), language.table, text.id, &exists);
        EXPECT_TRUE(exists);
        EXPECT_FALSE(value.empty());
        EXPECT_LE(value.size(), text.room - 1);
    }
    EXPECT_EQ(TableText(RigsightExe(), language.table, 114), language.runTests);
    // The version text's first piece ends with a blank before the version.
    std::wstring prefix = TableText(RigsightExe(), language.table, 105);
    // Must stop the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(prefix.empty());
    EXPECT_EQ(prefix.back(), L' ');

    std::wstring link = TableText(RigsightExe(), language.table, 111);
    std::wstring href = std::wstring(RIGSIGHT_SITE_URL) + language.linkSuffix;
    std::wstring head = L"<A HREF=\"" + href + L"\">";
    // Also fails for a link shorter than its head, so the substr below cannot start past the end
    // and throw.
    ASSERT_EQ(link.compare(0, head.size(), head), 0) << link;
    std::wstring content = link.substr(head.size());
    // Five characters for the closing tag with its blank and at least one of content. The check
    // also keeps size() - 5 from wrapping below zero.
    ASSERT_GE(content.size(), 6u);
    EXPECT_EQ(content.substr(content.size() - 5), L"</A> ") << link;
    content = content.substr(0, content.size() - 5);
    EXPECT_FALSE(content.empty());
    // A bracket or quote in the visible words could break the markup around them.
    EXPECT_EQ(content.find_first_of(L"<>\""), std::wstring::npos) << link;
    // English is left out because it would be compared with itself. Elsewhere the link's words and
    // text 115 must differ from the English ones, which shows up a table that was merely copied.
    if (language.table != MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL)) {
        EXPECT_NE(content, L"Vaelmoor Online Website") << "content not translated";
        EXPECT_NE(TableText(RigsightExe(), language.table, 115),
                  TableText(RigsightExe(), MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), 115));
    }
}

// The entry's name becomes the suffix of the test's name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rigsight, Languages, ::testing::ValuesIn(kLanguages, kLanguages + kLanguageCount),
                         [](const ::testing::TestParamInfo<Language>& info) { return info.param.name; });

TEST(Resources, DialogTemplateIsTheExtendedOneOfNineWithNoControls) {
    HMODULE module = LoadLibraryExW(RigsightExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // Type 5 is RT_DIALOG and 9 the dialog's identifier.
    HRSRC info = FindResourceExW(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(9),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
    ASSERT_NE(info, nullptr);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
    ASSERT_NE(data, nullptr);
    // Both helpers read at byte offsets from the start of the template, whose fields are packed
    // without padding.
    auto word = [&](size_t offset) { return *reinterpret_cast<const WORD*>(data + offset); };
    auto dword = [&](size_t offset) { return *reinterpret_cast<const DWORD*>(data + offset); };
    EXPECT_EQ(word(0), 1);       // dlgVer
    EXPECT_EQ(word(2), 0xFFFF);  // signature of DLGTEMPLATEEX
    EXPECT_EQ(dword(8), 0u);     // no extended style
    // Compared as a whole, so an additional style fails as much as a missing one.
    EXPECT_EQ(dword(12), DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS |
                               DS_CENTER));
    EXPECT_EQ(word(16), 0);                                   // no controls
    EXPECT_EQ(word(18), 0);                                   // x
    EXPECT_EQ(word(20), 0);                                   // y
    EXPECT_EQ(word(22), 293);                                 // width
    EXPECT_EQ(word(24), 178);                                 // height
    // Menu and class take one word each only when they are zero. The title's fixed offset of 30
    // rests on these two checks.
    EXPECT_EQ(word(26), 0);                                   // no menu
    EXPECT_EQ(word(28), 0);                                   // default class
    const wchar_t* title = reinterpret_cast<const wchar_t*>(data + 30);
    EXPECT_STREQ(title, L"Rigsight");
    // The font follows the title and its terminating zero: "Rigsight" takes 9 characters or 18
    // bytes, so the font starts at 30 + 18 = 48.
    size_t font = 30 + (wcslen(title) + 1) * 2;
    EXPECT_EQ(word(font), 8);           // points
    EXPECT_EQ(word(font + 2), 400);     // weight
    EXPECT_EQ(data[font + 4], 0);       // not italic
    EXPECT_EQ(data[font + 5], 1);       // character set
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(data + font + 6), L"MS Shell Dlg");
    FreeLibrary(module);
}

TEST(Resources, IconGroupHoldsFourteen32BitImagesUpTo256) {
    HMODULE module = LoadLibraryExW(RigsightExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(105), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(info, nullptr);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, info)));
    ASSERT_NE(data, nullptr);
    // The group starts with three words: reserved, type and count. The 14-byte entries follow from
    // offset 6, so the second one is at 20.
    WORD count = *reinterpret_cast<const WORD*>(data + 4);
    ASSERT_EQ(count, 14);
    // Start values outside the possible widths of 1 to 256, so the first image replaces both.
    int smallest = 1000, largest = 0;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 14 * i;  // GRPICONDIRENTRY
        // The width is a single byte, which cannot hold 256; the format writes 0 for it.
        int width = entry[0] ? entry[0] : 256;
        int height = entry[1] ? entry[1] : 256;
        EXPECT_EQ(width, height);
        EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32) << width;  // bits per pixel
        WORD id = *reinterpret_cast<const WORD*>(entry + 12);
        // The group only names its images by identifier; this makes sure that each one is really
        // in the file.
        EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3)), nullptr);  // RT_ICON
        smallest = std::min(smallest, width);
        largest = std::max(largest, width);
    }
    EXPECT_EQ(smallest, 16);
    EXPECT_EQ(largest, 256);
    FreeLibrary(module);
}

TEST(Resources, ManifestAsksForCommonControlsSixAsInvokerWithoutDpiAwareness) {
    HMODULE module = LoadLibraryExW(RigsightExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(info, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, info)));
    // The resource need not end with a zero, so its length comes from SizeofResource.
    std::string manifest(data, SizeofResource(module, info));
    // A plain text search: the order of the attributes and the blank between them count as well.
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
    FreeLibrary(module);
}

// RigsightLongTexts.exe is the same program with an English table whose
// texts overflow their rooms (test/rigsight-app/LongTexts.rc.in).
TEST(Texts, LongerThanTheirRoomsAreShownCut) {
    std::wstring exe = BinPath(L"RigsightLongTexts.exe");
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL);
    // Expected texts come from the same file that is started below, so the test holds no copy of
    // them.
    auto table = [&](UINT id) { return TableText(exe, english, id); };
    // Unless the texts overflow their rooms, Cut changes nothing and the comparisons below would
    // prove nothing about cutting.
    ASSERT_GT(table(114).size(), 49u);
    ASSERT_GT(table(118).size(), 149u);
    ASSERT_GT(table(104).size(), 49u);
    // The 3 stands for the characters of the version "1.5", which follows text 105 in the box.
    ASSERT_GT(table(105).size() + 3, 149u);

    ScratchDir dir;
    Rigsight app;
    // Under Wine the locale variable sets the interface language, so the program picks the English
    // table that is read above.
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}, exe));
    EXPECT_EQ(WindowText(app.Control(kRunTests)), Cut(table(114), 50));
    EXPECT_EQ(WindowText(app.Control(kOpenReport)), Cut(table(113), 50));

    PostCommand(app.dialog(), kAbout);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text, Cut(table(118), 150));
    EXPECT_EQ(box.caption, Cut(table(104), 50));
    // The box has to be gone before the next command, since WaitForBox accepts only a single open
    // box.
    ASSERT_TRUE(CloseBox(app.pid(), box.window));

    // Text 105 fills its room but for two characters: the version is cut
    // after "1." and text 106 is left out.
    PostCommand(app.dialog(), kVersion);
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    // Text 105 has 147 characters, so with "1.5" it comes to 150. One more than fits, the "5"
    // drops out and 149 remain.
    EXPECT_EQ(box.text, Cut(table(105) + L"1.5" + table(106), 150));
    EXPECT_EQ(box.text.size(), 149u);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
}

// The completion message sent to the dialog directly: WM_USER with another
// wParam does nothing (handled in order, so the first box is the version
// box), and with wParam 1 it shows text 115 cut to its room of 150 and
// enables the buttons, with no run behind it.
TEST(Texts, CompletionMessageShowsText115CutAndOtherWParamsAreIgnored) {
    std::wstring exe = BinPath(L"RigsightLongTexts.exe");
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL);
    auto table = [&](UINT id) { return TableText(exe, english, id); };
    ASSERT_GT(table(115).size(), 149u);

    ScratchDir dir;
    Rigsight app;
    ASSERT_TRUE(app.Start(dir.path(), {L"LC_ALL=en_US.UTF-8"}, exe));
    // 0x10001 has 1 in its low word, so it would show up a handler that looks at only 16 bits of
    // wParam.
    for (WPARAM other : {WPARAM{0}, WPARAM{2}, WPARAM{0x10001}}) PostMessageW(app.dialog(), WM_USER, other, 0);
    PostCommand(app.dialog(), kVersion);
    Box box;
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.caption, Cut(table(117), 50)) << "a WM_USER with another wParam showed a box";
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    // Still disabled here, so when they are found enabled at the end, it is the message with
    // wParam 1 that did it.
    EXPECT_FALSE(ButtonEnabled(app.dialog(), kOpenReport));
    EXPECT_FALSE(ButtonEnabled(app.dialog(), kOpenLocation));

    PostMessageW(app.dialog(), WM_USER, 1, 0);
    ASSERT_TRUE(WaitForBox(app.pid(), 20000, &box));
    EXPECT_EQ(box.text, Cut(table(115), 150));
    // The full 149 characters show that the room is used to its last place and not cut earlier.
    EXPECT_EQ(box.text.size(), 149u);
    EXPECT_EQ(box.caption, Cut(table(116), 50));
    EXPECT_EQ(box.owner, nullptr);
    ASSERT_TRUE(CloseBox(app.pid(), box.window));
    // Enabled one after the other once the box is closed.
    EXPECT_TRUE(WaitFor(
        [&] {
            return ButtonEnabled(app.dialog(), kOpenReport) && ButtonEnabled(app.dialog(), kOpenLocation) &&
                   ButtonEnabled(app.dialog(), kRunTests);
        },
        20000));
}

}  // namespace
