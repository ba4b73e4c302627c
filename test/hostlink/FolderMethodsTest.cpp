// renameFolder, checkFolderExists, isPathDirectory, deleteFolder and
// listFolder on real folders of the Wine prefix.
#include <algorithm>

#include "HostlinkTestSupport.h"

using namespace hostlink_test;
using testing_support::ChildProcess;
using testing_support::DirectoryExists;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// The full path comes from the system directory, so no search through the current folder or PATH
// decides which interpreter runs.
std::wstring SystemCmd() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\cmd.exe";
}

// The exit code that the command interpreter itself gives for the command.
DWORD CmdExitCode(const std::wstring& parameters) {
    // The parameters are glued straight onto "cmd.exe", so they must begin with a space, as " /C
    // RMDIR ..." does.
    ChildProcess child;
    if (!child.Start(SystemCmd(), L"cmd.exe" + parameters)) return 0xFFFFFFFF;
    child.Wait(60000);
    return child.ExitCode();
}

// The order in which a folder lists its entries is not part of what the tests check, so both sides
// of a comparison are sorted. Duplicates stay in, so an entry listed twice still fails the
// comparison.
std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

// Googletest builds a new fixture object for each test, so every test has its own dir and may use
// names such as "source" or "folder" again.
class FolderMethods : public HostlinkTest {
protected:
    // A folder holding one file, so that a move shows where the content went.
    void MakeFolderWithFile(const std::wstring& folder, const std::string& content) {
        // CreateDirectoryW fails on an existing folder, so a test can pass each folder here only
        // once. A failed ASSERT leaves just this helper: the test is marked as failed but carries
        // on after the call.
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(folder + L"\\content.txt", content));
    }
    ScratchDir dir;
};

TEST_F(FolderMethods, RenameMovesTheFirstPartToTheSecond) {
    // The split skips leading and doubled separators and ignores a third part.
    const char* const layouts[] = {"%s&%s", "&%s&&%s&%s\\third", "&&%s&%s&"};
    // Each layout needs new names, because the target of the round before still exists and a
    // rename onto an existing folder is refused.
    int round = 0;
    for (const char* layout : layouts) {
        const std::wstring source = dir / (L"source" + std::to_wstring(round));
        const std::wstring target = dir / (L"target" + std::to_wstring(round));
        ++round;
        MakeFolderWithFile(source, "moved");
        // All three texts are passed for every layout; a layout with two %s simply leaves the last
        // one unused. The second layout becomes "&source&&target&dir\third", where the empty parts
        // must be skipped and dir\third must play no role.
        char value[1024];
        (void)snprintf(value, sizeof value, layout, Ansi(source).c_str(), Ansi(target).c_str(),
                       Ansi(dir.path()).c_str());
        host::CallResult call = Call("renameFolder", value);
        EXPECT_EQ(call.status, 1);
        EXPECT_FALSE(BoolAt(call, "returnValue")) << value << " (false means moved)";
        // The missing source and the content under the new name together show a move, not a copy
        // or a newly made empty folder.
        EXPECT_FALSE(DirectoryExists(source)) << value;
        EXPECT_EQ(ReadFileBytes(target + L"\\content.txt"), "moved") << value;
    }
    EXPECT_FALSE(DirectoryExists(dir / L"third"));
}

// The two files differ in content, so a merge, an overwrite or a swap would show in one of the
// reads at the end.
TEST_F(FolderMethods, RenameOntoAnExistingTargetMovesNothing) {
    MakeFolderWithFile(dir / L"source", "source");
    MakeFolderWithFile(dir / L"target", "target");
    host::CallResult call = Call("renameFolder", Ansi(dir / L"source") + "&" + Ansi(dir / L"target"));
    EXPECT_TRUE(BoolAt(call, "returnValue"));
    EXPECT_EQ(ReadFileBytes(dir / L"source\\content.txt"), "source");
    EXPECT_EQ(ReadFileBytes(dir / L"target\\content.txt"), "target");
}

TEST_F(FolderMethods, RenameWithFewerThanTwoPartsFails) {
    MakeFolderWithFile(dir / L"source", "source");
    const std::string source = Ansi(dir / L"source");
    // Empty parts do not count: the first three values hold no part at all and the last three hold
    // only the source. With no target, the result is true, which means not moved.
    for (const std::string& value : {std::string(), std::string("&"), std::string("&&&"), source, source + "&",
                                     "&&" + source + "&&"}) {
        host::CallResult call = Call("renameFolder", value);
        EXPECT_EQ(call.status, 1);
        EXPECT_TRUE(BoolAt(call, "returnValue")) << "'" << value << "'";
    }
    EXPECT_EQ(ReadFileBytes(dir / L"source\\content.txt"), "source");
}

TEST_F(FolderMethods, RenamePartsLongerThan319BytesAreRefusedNotCut) {
    // Long-path syntax, so that a target of 319 or 320 bytes is a real place.
    MakeFolderWithFile(dir / L"source", "source");
    const std::string source = Ansi(dir / L"source");
    const std::string prefix = "\\\\?\\" + Ansi(dir.path()) + "\\";
    // The sizes are unsigned, so a prefix above 319 bytes would make the subtraction below wrap to
    // a huge count. With a prefix of 100 bytes, 219 letters are added to reach 319.
    ASSERT_LT(prefix.size(), 200u);
    const std::string longest = prefix + std::string(319 - prefix.size(), 'a');
    const std::string tooLong = longest + "a";

    // The refused call comes first because it must leave the source in place for the second call.
    // Cutting the 320-byte target to 319 bytes would give exactly the longest name, so that folder
    // must not exist yet.
    host::CallResult refused = Call("renameFolder", source + "&" + tooLong);
    EXPECT_TRUE(BoolAt(refused, "returnValue"));
    EXPECT_TRUE(DirectoryExists(dir / L"source"));
    EXPECT_FALSE(DirectoryExists(testing_support::Widen(longest, CP_ACP))) << "acted on the cut target";

    host::CallResult moved = Call("renameFolder", source + "&" + longest);
    EXPECT_FALSE(BoolAt(moved, "returnValue"));
    EXPECT_TRUE(DirectoryExists(testing_support::Widen(longest, CP_ACP)));
}

TEST_F(FolderMethods, FolderTestsTellFoldersFromFiles) {
    ASSERT_TRUE(WriteFileBytes(dir / L"file.txt", "x"));
    ASSERT_TRUE(CreateDirectoryW((dir / L"folder").c_str(), nullptr));
    struct Case {
        std::wstring path;
        bool folder;
    };
    // A trailing backslash must not change the answer for a folder.
    const Case cases[] = {{dir / L"folder", true}, {dir / L"folder\\", true}, {dir / L"file.txt", false},
                          {dir / L"missing", false}};
    for (const Case& c : cases) {
        host::CallResult exists = Call("checkFolderExists", Ansi(c.path));
        EXPECT_EQ(BoolAt(exists, "returnValue"), c.folder) << Ansi(c.path);
        host::CallResult directory = Call("isPathDirectory", Ansi(c.path));
        // The result is the attribute bit itself, 16 for a folder, not 1. Windows reports the
        // attributes of a missing path as 0xFFFFFFFF, which has that bit set too, so masking
        // without a check for failure would give 16 for "missing".
        EXPECT_EQ(Int32At(directory, "returnValue"), c.folder ? FILE_ATTRIBUTE_DIRECTORY : 0) << Ansi(c.path);
    }
}

TEST_F(FolderMethods, DeleteRemovesAFolderTreeWithNonAnsiNames) {
    const std::wstring folder = dir / L"L\u00f6schen-\u03a9-\u65e5\u672c";
    MakeFolderWithFile(folder, "x");
    // RMDIR without /S fails on a folder that is not empty, so the nested folder and its file show
    // that the whole tree is removed.
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\sub\\deep.txt", "y"));
    host::CallResult call = Call("deleteFolder", Utf8(folder));
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(Int32At(call, "returnValue"), 0);
    EXPECT_FALSE(DirectoryExists(folder));
}

// Wine's cmd gives 0 here, so this holds the folder's neighbours and the
// agreement with the interpreter; DeleteCommandTest.cpp checks the exact line
// and non-zero codes against a stand-in interpreter.
TEST_F(FolderMethods, DeleteOfAMissingPathGivesTheCommandsOwnExitCode) {
    MakeFolderWithFile(dir / L"keep", "keep");
    const std::wstring missing = dir / L"missing";
    // This must stay the same command as the method's own, or the two exit codes are not
    // comparable. Running it beforehand changes nothing, as the path does not exist.
    const DWORD expected = CmdExitCode(L" /C RMDIR \"" + missing + L"\" /S /Q");
    host::CallResult call = Call("deleteFolder", Utf8(missing));
    EXPECT_EQ(static_cast<DWORD>(Int32At(call, "returnValue")), expected);
    EXPECT_EQ(testing_support::ListFolder(dir.path()), std::vector<std::wstring>({L"keep"}));
}

TEST_F(FolderMethods, DeleteRefusesTextsThatCouldChangeTheCommand) {
    MakeFolderWithFile(dir / L"victim", "victim");
    MakeFolderWithFile(dir / L"other", "other");
    const std::string victim = Utf8(dir / L"victim");
    const std::string other = Utf8(dir / L"other");
    // In the first text the quote would close the argument and the & would start a second rmdir on
    // the other folder. The control characters include 0x01 and 0x1f, the first after NUL and the
    // last below the space.
    const std::string refused[] = {
        victim + "\" & rmdir /s /q \"" + other,   // ends the quoted argument
        victim + "\"",
        Utf8(dir.path()) + "\\%HOSTLINK_TEST_DIR%",  // a variable that names the victim
        victim + "\r\n",
        victim + "\n",
        victim + "\r",
        victim + "\t",
        victim + "\x01",
        victim + "\x1f",
        std::string("\xff\xfe") + victim,  // not UTF-8
    };
    // Cmd expands %...% even inside double quotes, so with this variable set the third text would
    // become the path of the victim folder. It has to be set before the calls, or that case would
    // prove nothing.
    SetEnvironmentVariableW(L"HOSTLINK_TEST_DIR", L"victim");
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        host::CallResult call = Call("deleteFolder", refused[i]);
        EXPECT_EQ(Int32At(call, "returnValue"), 1) << "refused case " << i << " (from 0, in the order above)";
    }
    EXPECT_EQ(ReadFileBytes(dir / L"victim\\content.txt"), "victim");
    EXPECT_EQ(ReadFileBytes(dir / L"other\\content.txt"), "other");
}

TEST_F(FolderMethods, DeleteRunsTheSystemInterpreterNotOneInTheCurrentFolder) {
    // A "cmd.exe" in the current folder that would do nothing.
    ASSERT_TRUE(testing_support::CopyBinary(testing_support::LauncherExeName(), dir.path()));
    // If the method started a bare "cmd.exe" and the search found this one, the doomed folder
    // would still be there afterwards.
    ASSERT_TRUE(MoveFileW((dir / testing_support::LauncherExeName()).c_str(), (dir / L"cmd.exe").c_str()));
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    MakeFolderWithFile(dir / L"doomed", "x");
    host::CallResult call = Call("deleteFolder", Utf8(dir / L"doomed"));
    // Restored before the checks, since Windows does not remove a folder while it is a process's
    // current one.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(Int32At(call, "returnValue"), 0);
    EXPECT_FALSE(DirectoryExists(dir / L"doomed"));
}

TEST_F(FolderMethods, DeleteParametersBeyond1024BytesAreRefused) {
    // " /C RMDIR \"" + path + "\" /S /Q" and a terminator: a path of 1005
    // bytes fills the room exactly (the native tests check that boundary;
    // Wine's own cmd does not come back from RMDIR on a path that long).
    const std::string base = Utf8(dir.path()) + "\\";
    // The text before the path takes 11 bytes, the text after it 7 and the terminator 1: 1005 + 19
    // = 1024 fits, while 1006 gives 1025.
    const std::string tooLong = base + std::string(1006 - base.size(), 'a');
    host::CallResult refused = Call("deleteFolder", tooLong);
    EXPECT_EQ(Int32At(refused, "returnValue"), 1);
    host::CallResult farTooLong = Call("deleteFolder", base + std::string(70000, 'a'));
    EXPECT_EQ(Int32At(farTooLong, "returnValue"), 1);
}

TEST_F(FolderMethods, ListGivesFilesAndFoldersAsUtf8) {
    // The names with leading dots probe the filter for the "." and ".." entries: ".x" must be
    // listed, while "..x" is absent from the expected list below. The same holds for the folders
    // ".config" and "..folder".
    const std::wstring files[] = {L"a.txt", L".x", L"..x", L"hidden.txt", L"system.txt",
                                  L"Gr\u00fc\u00dfe-\u03a9.txt"};
    for (const std::wstring& name : files) ASSERT_TRUE(WriteFileBytes(dir / name, "x"));
    SetFileAttributesW((dir / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((dir / L"system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    for (const wchar_t* name : {L"sub", L".config", L"..folder", L"\u65e5\u672c"}) {
        ASSERT_TRUE(CreateDirectoryW((dir / name).c_str(), nullptr));
    }
    host::CallResult call = Call("listFolder", Utf8(dir.path()));
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(call.result->Keys(), std::vector<std::string>({"fileList", "directoryList", "returnValue"}));
    // A null list ends the test here, before the lines below go through the pointer.
    ASSERT_NE(call.result->GetList("fileList"), nullptr);
    ASSERT_NE(call.result->GetList("directoryList"), nullptr);
    EXPECT_EQ(Sorted(call.result->GetList("fileList")->ItemTexts()),
              // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the split ends the hex escape before "e"
              Sorted({"a.txt", ".x", "hidden.txt", "system.txt", "Gr\xc3\xbc\xc3\x9f" "e-\xce\xa9.txt"}));
    EXPECT_EQ(Sorted(call.result->GetList("directoryList")->ItemTexts()),
              Sorted({"sub", ".config", "\xe6\x97\xa5\xe6\x9c\xac"}));
    EXPECT_EQ(Int32At(call, "returnValue"), 0);
}

TEST_F(FolderMethods, ListOfAnEmptyFolderHasBothListsEmpty) {
    ASSERT_TRUE(CreateDirectoryW((dir / L"empty").c_str(), nullptr));
    host::CallResult call = Call("listFolder", Utf8(dir / L"empty"));
    // Both keys must be present even with nothing to list, because their absence is what marks a
    // failed listing.
    EXPECT_EQ(call.json(), "{\"fileList\":[],\"directoryList\":[],\"returnValue\":0}");
}

// The returnValue is 0 for a successful listing as well, so a caller can tell failure only by the
// missing lists.
TEST_F(FolderMethods, ListOfWhatCannotBeListedGivesOnlyReturnValueZero) {
    ASSERT_TRUE(WriteFileBytes(dir / L"file.txt", "x"));
    // The last value is not valid UTF-8: 0xC3 opens a two-byte character, but 0x28 cannot continue
    // one.
    const std::string cases[] = {Utf8(dir / L"missing"), Utf8(dir / L"file.txt"), "\xc3\x28"};
    for (const std::string& value : cases) {
        host::CallResult call = Call("listFolder", value);
        EXPECT_EQ(call.status, 1);
        EXPECT_EQ(call.json(), "{\"returnValue\":0}") << value;
    }
}

TEST_F(FolderMethods, ListPatternMustFitIn260Bytes) {
    // Three-byte characters: a path of 258 UTF-8 bytes is far below the
    // system's own limit, so only the pattern's room decides.
    const std::string base = Utf8(dir.path()) + "\\";
    std::string fitsName;
    while (base.size() + fitsName.size() + 3 <= 257) fitsName += "\xe6\x97\xa5";
    // Fills the one or two bytes that a three-byte character cannot. With a base of 60 bytes the
    // loop stops at 255 and two letters bring the path to 257.
    fitsName += std::string(257 - base.size() - fitsName.size(), 'a');
    const std::string fits = base + fitsName;  // 257 bytes: pattern 259 + terminator
    ASSERT_EQ(fits.size(), 257u);
    const std::string tooLong = fits + "b";
    // Both folders exist and hold a file, so a missing folder cannot be the reason for the
    // refusal. One more byte makes the pattern 260 bytes, 261 with its terminator.
    ASSERT_TRUE(CreateDirectoryW(testing_support::Widen(fits).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(testing_support::Widen(tooLong).c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(testing_support::Widen(fits) + L"\\inside.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(testing_support::Widen(tooLong) + L"\\inside.txt", "x"));

    host::CallResult listed = Call("listFolder", fits);
    ASSERT_NE(listed.result->GetList("fileList"), nullptr) << listed.json();
    EXPECT_EQ(listed.result->GetList("fileList")->ItemTexts(), std::vector<std::string>({"inside.txt"}));
    host::CallResult refused = Call("listFolder", tooLong);
    EXPECT_EQ(refused.json(), "{\"returnValue\":0}");
}
