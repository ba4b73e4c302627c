// The tests that read the launcher's registry key, with a key and a launcher
// folder of the test's own. The key is shared by every test of the prefix
// (RESOURCE_LOCK launcher_registry). On 64-bit Windows the key is looked for
// under Wow6432Node.
#include <gtest/gtest.h>

#include "DiagnosticTests.h"
#include "Is64BitWindows.h"
#include "RigDiagSupport.h"

using namespace testing_support;
using namespace rigdiag_testing;

namespace {

std::string RegistryHeader(bool is64) {
    return Header(kDashes14, is64 ? "64BIT REGISTRY QUERY RESULTS" : "32BIT REGISTRY QUERY RESULTS");
}

const char kSettingsTitle[] =
    "LAUNCHER SETTINGS FILE (Where customer is connecting to, default language, and PTS Client status)";

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

}  // namespace

TEST(RegistryTest, ListsTheKeyOfThisWindowsKind) {
    ScratchDir folder;
    LauncherKey key(folder.path());
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    EXPECT_TRUE(RunTest<RegistryTest>(""));
    std::string report = ReadLocal();
    EXPECT_TRUE(StartsWith(report, RegistryHeader(Is64BitWindows()))) << report;
    EXPECT_EQ(report.find(RegistryHeader(!Is64BitWindows())), std::string::npos);
    std::string keyName = Is64BitWindows() ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Quillon_Online\\Launcher"
                                           : "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon_Online\\Launcher";
    EXPECT_NE(report.find(keyName), std::string::npos) << report;
    EXPECT_NE(report.find("    InstallPath    REG_SZ    " + Narrow(folder.path(), CP_ACP)), std::string::npos);
}

TEST(RegistryTest, MissingKeyFailsAfterItsHeader) {
    LauncherKey::Remove();
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    EXPECT_FALSE(RunTest<RegistryTest>(""));
    EXPECT_TRUE(StartsWith(ReadLocal(), RegistryHeader(Is64BitWindows())));
}

TEST(LauncherSettingsTest, TypesTheSettingsFileAndLeavesTheListing) {
    ScratchDir folder;
    std::wstring installPath = folder / L"Launcher Folder";
    MakeLauncherFolder(installPath, "region=eu\r\nlanguage=de\r\n", "log\r\n");
    LauncherKey key(installPath);
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    EXPECT_TRUE(RunTest<LauncherSettingsTest>(""));
    EXPECT_EQ(ReadLocal(), Header(kDashes19, kSettingsTitle) + "region=eu\r\nlanguage=de\r\n#  \r\n");
    std::string listing = ReadLocal("tempRegInfo.txt");
    EXPECT_NE(listing.find("    InstallPath    REG_SZ    " + Narrow(installPath, CP_ACP) + "\r\n"), std::string::npos)
        << listing;

    // The next run lists the key afresh: the earlier listing is gone and the
    // key's new path is the one typed.
    ScratchDir other;
    MakeLauncherFolder(other.path(), "other settings\r\n", "");
    LauncherKey otherKey(other.path());
    EXPECT_TRUE(RunTest<LauncherSettingsTest>(""));
    EXPECT_EQ(ReadLocal(), Header(kDashes19, kSettingsTitle) + "region=eu\r\nlanguage=de\r\n#  \r\n" +
                               Header(kDashes19, kSettingsTitle) + "other settings\r\n#  \r\n");
    EXPECT_EQ(ReadLocal("tempRegInfo.txt").find(listing), std::string::npos);
}

TEST(LauncherSettingsTest, MissingSettingsFileFailsAfterItsHeader) {
    ScratchDir folder;
    LauncherKey key(folder.path());
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    EXPECT_FALSE(RunTest<LauncherSettingsTest>(""));
    EXPECT_TRUE(StartsWith(ReadLocal(), Header(kDashes19, kSettingsTitle)));
}

// Without the key the listing fails: no section, and the Log test of the
// same run finds nothing, writes nothing and removes the listing file.
TEST(LauncherSettingsTest, MissingKeyFailsAndTheLogTestCleansUp) {
    LauncherKey::Remove();
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    EXPECT_FALSE(RunTest<LauncherSettingsTest>(""));
    EXPECT_FALSE(LocalExists("report.txt"));
    EXPECT_TRUE(RunTest<TreeTest>(""));
    EXPECT_TRUE(RunTest<LogTest>(""));
    EXPECT_FALSE(LocalExists("report.txt"));
    EXPECT_FALSE(LocalExists("tempRegInfo.txt"));
}
