// The registry listing starts fresh in every run: a "tempRegInfo.txt" left
// in the tool's folder beforehand (by an earlier run, or planted there) never
// decides the path that the LauncherSettings and Log tests type. Holds the
// launcher_registry lock, as it seeds the launcher's key.
#include <gtest/gtest.h>

#include "DiagnosticTests.h"
#include "RigDiagSupport.h"

using namespace testing_support;
using namespace rigdiag_testing;

namespace {

const char kListing[] = "tempRegInfo.txt";
const char kSettingsTitle[] =
    "LAUNCHER SETTINGS FILE (Where customer is connecting to, default language, and PTS Client status)";

std::string SettingsSection(const std::string& settings) {
    return Header(kDashes19, kSettingsTitle) + settings + "#  \r\n";
}
std::string LogSection(const std::string& log) { return Header(kDashes19, "LAUNCHER LOG") + log + "#  \r\n"; }

std::string PlantedListing(const std::string& installPath) {
    return "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Quillon_Online\\Launcher\r\n    InstallPath    REG_SZ    " + installPath +
           "\r\n\r\n";
}

}  // namespace

TEST(FreshListing, PlantedListingsNeverDecideThePath) {
    ScratchDir folders;
    const std::wstring registered = folders / L"Registered";
    const std::wstring planted = folders / L"Planted";
    MakeLauncherFolder(registered, "registered settings\r\n", "registered log\r\n");
    MakeLauncherFolder(planted, "planted settings\r\n", "planted log\r\n");
    LauncherKey key(registered);
    const std::string plantedPath = Narrow(planted, CP_ACP);
    struct Case {
        const char* name;
        std::string listing;
        bool readOnly;
    };
    const Case cases[] = {
        {"another folder", PlantedListing(plantedPath), false},
        {"another folder, read-only", PlantedListing(plantedPath), true},
        // cmd expands %...% before it reads quotes.
        {"a path with %CMDCMDLINE%", PlantedListing(plantedPath + "\\%CMDCMDLINE%"), true},
    };
    for (const Case& c : cases) {
        ScratchDir work;
        CurrentDirectory cwd(work.path());
        WriteLocal(kListing, c.listing);
        const std::wstring listingPath = work / L"tempRegInfo.txt";
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(listingPath.c_str(), FILE_ATTRIBUTE_READONLY)) << c.name;
        }
        EXPECT_TRUE(RunTest<LauncherSettingsTest>("")) << c.name;
        EXPECT_EQ(ReadLocal(kListing).find(plantedPath), std::string::npos) << c.name << ": " << ReadLocal(kListing);
        EXPECT_TRUE(RunTest<LogTest>("")) << c.name;
        EXPECT_EQ(ReadLocal(), SettingsSection("registered settings\r\n") + LogSection("registered log\r\n"))
            << c.name;
        EXPECT_FALSE(LocalExists(kListing)) << c.name;
    }
}

// A listing file that cannot be removed (here a folder of that name): the
// test fails before its listing command, so nothing is typed.
TEST(FreshListing, ListingThatCannotBeRemovedFailsTheTest) {
    ScratchDir folders;
    MakeLauncherFolder(folders / L"Registered", "registered settings\r\n", "registered log\r\n");
    LauncherKey key(folders / L"Registered");
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    ASSERT_TRUE(CreateDirectoryW((work / L"tempRegInfo.txt").c_str(), nullptr));
    EXPECT_FALSE(RunTest<LauncherSettingsTest>(""));
    EXPECT_FALSE(LocalExists("report.txt"));
    EXPECT_TRUE(DirectoryExists(work / L"tempRegInfo.txt"));
}
