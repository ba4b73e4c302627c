// The registry listing starts fresh in every run: a "tempRegInfo.txt" left
// in the tool's folder beforehand (by an earlier run, or planted there) never
// decides the path that the LauncherSettings, Tree and Log tests type. Holds
// the launcher_registry lock, as it seeds the launcher's key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DiagnosticRun.h"
#include "DiagnosticTests.h"
#include "FreshListing.h"
#include "RigDiagSupport.h"
#include "RunCommand.h"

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

// ListingHolder.exe holding a file open without delete sharing until the
// object goes.
class HeldOpen {
public:
    explicit HeldOpen(const std::wstring& path) {
        const std::wstring readyName = EventName(L"ready");
        const std::wstring releaseName = EventName(L"release");
        ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
        const std::wstring holder = BinPath(L"ListingHolder.exe");
        if (!ready_ || !release_ ||
            !child_.Start(holder, L"\"" + holder + L"\" \"" + path + L"\" " + readyName + L" " + releaseName)) {
            return;
        }
        HANDLE both[2] = {ready_, child_.handle()};
        holding_ = WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    ~HeldOpen() {
        if (release_) SetEvent(release_);
        child_.Wait(30000);
        if (ready_) CloseHandle(ready_);
        if (release_) CloseHandle(release_);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool holding() const { return holding_; }

private:
    static std::wstring EventName(const wchar_t* what) {
        return L"Local\\RigsightListingHolder-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what;
    }
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    ChildProcess child_;
    bool holding_ = false;
};

// What the run does at one position: the test, and its notice if it failed.
bool RunAt(BaseTest& test) {
    for (const RunTableRow& row : kRunTable) {
        if (test.name != row.testName) continue;
        const bool passed = test.Run("");
        if (!passed) RunCommand(row.failureNotice, false);
        return passed;
    }
    ADD_FAILURE() << "not in the run table: " << test.name;
    return false;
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

// A planted listing that another program holds open without delete sharing
// for the whole run cannot be removed: the LauncherSettings, Tree and Log
// tests each fail with their notice, and no command names the planted
// folder. The run before it, with the same listing not held, types the
// registered folder's files, so no state of one run carries into the next.
TEST(FreshListing, ListingHeldOpenByAnotherProgramIsNeverRead) {
    ScratchDir folders;
    const std::wstring registered = folders / L"Registered";
    const std::wstring planted = folders / L"Planted";
    MakeLauncherFolder(registered, "registered settings\r\n", "registered log\r\n");
    MakeLauncherFolder(planted, "planted settings\r\n", "planted log\r\n");
    LauncherKey key(registered);
    const std::string plantedPath = Narrow(planted, CP_ACP);
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    LauncherSettingsTest settings;
    TreeTest tree;
    LogTest log;
    BaseTest* const run[] = {&settings, &tree, &log};

    CommandLog commands;
    for (int held = 0; held <= 1; ++held) {
        SCOPED_TRACE(held ? "listing held open" : "listing not held");
        DeleteFileW((work / L"report.txt").c_str());
        WriteLocal(kListing, PlantedListing(plantedPath));
        std::unique_ptr<HeldOpen> holder;
        if (held) {
            holder.reset(new HeldOpen(work / L"tempRegInfo.txt"));
            ASSERT_TRUE(holder->holding());
            ASSERT_FALSE(DeleteFileW((work / L"tempRegInfo.txt").c_str()));
        }
        ForgetListing();  // as every run begins
        const bool results[3] = {RunAt(*run[0]), RunAt(*run[1]), RunAt(*run[2])};
        if (held) {
            EXPECT_FALSE(results[0] || results[1] || results[2]);
            EXPECT_EQ(ReadLocal(),
                      "Launcher Settings test failed! \r\nTree Listing test failed! \r\nLog test failed! \r\n");
            EXPECT_EQ(ReadLocal(kListing), PlantedListing(plantedPath));
        } else {
            // tree is missing under Wine: its header, its end and its notice.
            EXPECT_TRUE(results[0] && !results[1] && results[2]);
            EXPECT_NE(ReadLocal().find("registered settings\r\n"), std::string::npos) << ReadLocal();
            EXPECT_NE(ReadLocal().find("registered log\r\n"), std::string::npos) << ReadLocal();
            EXPECT_FALSE(LocalExists(kListing));
        }
    }
    EXPECT_FALSE(commands.parameters().empty());
    for (const std::string& parameters : commands.parameters()) {
        EXPECT_EQ(parameters.find(plantedPath), std::string::npos) << parameters;
    }
}
