// What RunCommand hands to the shell, the run table, and the test classes.
#include <gtest/gtest.h>

#include "DiagnosticRun.h"
#include "DiagnosticTests.h"
#include "RunCommand.h"
#include "TestSupport.h"
#include "ToolVersion.h"

using namespace testing_support;

// The structure holds pointers and handles, so its size depends on the pointer width: 60 bytes is
// right for a 32-bit build only. The two masks differ in a single bit, 0x2000000, which is present
// when the last argument is true.
TEST(CommandRequest, FieldsAndMasks) {
    SHELLEXECUTEINFOW idle = CommandRequest(L"C:\\windows\\system32\\cmd.exe", L" /C exit", true);
    EXPECT_EQ(idle.cbSize, 60u);
    EXPECT_EQ(idle.fMask, 0x2000140u);
    EXPECT_EQ(idle.hwnd, nullptr);
    // Compares the text, not the pointers. The request is given string literals here, so what its
    // fields point to outlives the call.
    EXPECT_STREQ(idle.lpVerb, L"open");
    EXPECT_STREQ(idle.lpFile, L"C:\\windows\\system32\\cmd.exe");
    EXPECT_STREQ(idle.lpParameters, L" /C exit");
    EXPECT_EQ(idle.lpDirectory, nullptr);
    EXPECT_EQ(idle.nShow, 0);
    EXPECT_EQ(idle.hInstApp, nullptr);

    SHELLEXECUTEINFOW plain = CommandRequest(L"x", L"/C y", false);
    EXPECT_EQ(plain.fMask, 0x140u);
    EXPECT_EQ(CommandMask(true), 0x2000140u);
    EXPECT_EQ(CommandMask(false), 0x140u);
}

// The expected path is built from what Windows reports, so the test does not depend on the drive
// or folder name of the installation.
TEST(CommandInterpreter, FullPathInTheSystemFolder) {
    wchar_t system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(CommandInterpreterPath(), std::wstring(system) + L"\\cmd.exe");
    EXPECT_TRUE(FileExists(CommandInterpreterPath()));
}

// Compares the table row by row, so moving a row fails as surely as changing one. The blank before
// ">>" in a notice is echoed too: the first one writes "Dxdiag test failed! " with a blank at its
// end.
TEST(RunTable, OrderArgumentsAndNotices) {
    struct {
        const char* name;
        RunArgument argument;
        const wchar_t* notice;
    } expected[] = {
        {"Dxdiag", RunArgument::Empty, L" /C echo Dxdiag test failed! >> report.txt"},
        {"Tasklist", RunArgument::Empty, L" /C echo Tasklist test failed! >> report.txt"},
        {"Sysinfo", RunArgument::Empty, L" /C echo Sysinfo test failed! >> report.txt"},
        {"Registry", RunArgument::Empty, L" /C echo Registry listing test failed! >> report.txt"},
        {"LauncherSettings", RunArgument::Empty, L" /C echo Launcher Settings test failed! >> report.txt"},
        {"Tree", RunArgument::Empty, L" /C echo Tree Listing test failed! >> report.txt"},
        {"Bholist", RunArgument::Empty, L" /C echo BHO listing test failed! >> report.txt"},
        {"Uac", RunArgument::Empty, L" /C echo UAC test failed! >> report.txt"},
        {"Ipconfig", RunArgument::Empty, L" /C echo ipconfig test failed! >> report.txt"},
        {"Antivirus", RunArgument::Empty, L" /C echo Antivirus test failed! >> report.txt"},
        {"Hostfile", RunArgument::Empty, L" /C echo Hostfile test failed! >> report.txt"},
        {"Log", RunArgument::Empty, L" /C echo Log test failed! >> report.txt"},
        {"Netstat", RunArgument::Empty, L" /C echo Netstat test failed! >> report.txt"},
        {"Ping", RunArgument::HostList, L" /C echo Ping test failed! >> report.txt"},
        {"Pathping", RunArgument::HostList, L" /C echo Pathping test failed! >> report.txt"},
        {"Version", RunArgument::VersionText, L" /C echo Version test failed! >> report.txt"},
    };
    // Fatal, because the loop indexes both arrays up to kRunLength; a table of another length
    // would be read past the end of the shorter one. A new test therefore needs a row here as
    // well.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), kRunLength);
    for (size_t i = 0; i < kRunLength; ++i) {
        // The names are C strings, so STREQ compares their characters; the index printed on
        // failure tells which row is wrong.
        EXPECT_STREQ(kRunTable[i].testName, expected[i].name) << i;
        EXPECT_EQ(kRunTable[i].argument, expected[i].argument) << i;
        EXPECT_STREQ(kRunTable[i].failureNotice, expected[i].notice) << i;
    }
}

// These are the same sixteen names that the run table test expects, in another order. Renaming a
// class's test means changing both lists together with the table.
TEST(TestClasses, Names) {
    EXPECT_EQ(DxdiagTest().name, "Dxdiag");
    EXPECT_EQ(TasklistTest().name, "Tasklist");
    EXPECT_EQ(SysinfoTest().name, "Sysinfo");
    EXPECT_EQ(RegistryTest().name, "Registry");
    EXPECT_EQ(BholistTest().name, "Bholist");
    EXPECT_EQ(IpconfigTest().name, "Ipconfig");
    EXPECT_EQ(AntivirusTest().name, "Antivirus");
    EXPECT_EQ(HostfileTest().name, "Hostfile");
    EXPECT_EQ(NetstatTest().name, "Netstat");
    EXPECT_EQ(LauncherSettingsTest().name, "LauncherSettings");
    EXPECT_EQ(LogTest().name, "Log");
    EXPECT_EQ(PingTest().name, "Ping");
    EXPECT_EQ(PathpingTest().name, "Pathping");
    EXPECT_EQ(TreeTest().name, "Tree");
    EXPECT_EQ(UacTest().name, "Uac");
    EXPECT_EQ(VersionTest().name, "Version");
    EXPECT_STREQ(ToolVersion, "1.5");
}

// Covers the empty string, plain ASCII, which keeps its characters, and a byte whose meaning
// depends on the code page.
TEST(AnsiToWide, ConvertsInTheAnsiCodePage) {
    EXPECT_EQ(AnsiToWide(""), L"");
    EXPECT_EQ(AnsiToWide(" /C echo 1.5>> report.txt"), L" /C echo 1.5>> report.txt");
    std::string ansi = "C:\\Spiele\\\xe4";  // a byte above 0x7F, as the ANSI code page reads it
    // The expected text is converted with the machine's own ANSI code page instead of being
    // written out, so the test holds whichever character that page assigns to 0xE4.
    EXPECT_EQ(AnsiToWide(ansi), Widen(ansi, CP_ACP));
}
