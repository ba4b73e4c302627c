// One whole run with the real sixteen tests, as "Run Tests" starts it: the
// worker thread entry with a RunParameters record, a progress bar and a
// dialog window of the test's own, a launcher key and folder of the test's
// own, and the loopback host list of the test build.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DiagnosticRun.h"
#include "Is64BitWindows.h"
#include "RigDiagSupport.h"
#include "RigsightSettings.h"
#include "RunCommand.h"
#include "ToolVersion.h"

using namespace testing_support;
using namespace rigdiag_testing;

namespace {

// Each command with the test it belongs to: the run steps the bar once
// before the first test and once after each test, and every message is sent,
// so the steps counted when a command runs tell its test.
struct RunCommands {
    const RunHarness* harness;
    struct Entry {
        CommandRecord record;
        size_t test;  // index into kRunTable
    };
    std::vector<Entry> entries;
};

void Record(void* context, const CommandRecord& record) {
    auto* commands = static_cast<RunCommands*>(context);
    size_t steps = 0;
    for (const RunHarness::Event& event : commands->harness->events()) steps += event.what == "PBM_STEPIT" ? 1 : 0;
    commands->entries.push_back({record, steps > 0 ? steps - 1 : 0});
}

// The line a failure notice writes (the echo's text up to ">>").
std::string NoticeLine(const RunTableRow& row) {
    std::string notice = Narrow(row.failureNotice);
    notice = notice.substr(std::string(" /C echo ").size());
    return notice.substr(0, notice.size() - std::string(">> report.txt").size());
}

std::vector<std::string> Hosts() {
    std::vector<std::string> hosts;
    std::istringstream list(RIGSIGHT_HOST_LIST);
    std::string host;
    while (list >> host) hosts.push_back(host);
    return hosts;
}

const char kSettingsTitle[] =
    "LAUNCHER SETTINGS FILE (Where customer is connecting to, default language, and PTS Client status)";
const char kBhoTail[] = "BIT User Toolbar List (Browser Helper Objects) Many entries could mean Malware!";

// Section titles and the per-host lines of each test, in the order the report
// holds them under this Windows (it has no browser helper objects, so the
// 64-bit listing fails and the 32-bit one is not run).
std::vector<std::pair<std::string, std::string>> ExpectedTitles(bool is64) {
    // Titles and host lines come from echos followed by " & ": two blanks.
    std::vector<std::pair<std::string, std::string>> titles = {
        {"Tasklist", "TASKLIST RESULTS  "},
        {"Sysinfo", "SYSTEM INFO RESULTS  "},
        {"Registry", is64 ? "64BIT REGISTRY QUERY RESULTS  " : "32BIT REGISTRY QUERY RESULTS  "},
        {"LauncherSettings", std::string(kSettingsTitle) + "  "},
        {"Tree", "TREE LIST RESULTS  "},
        {"Bholist", std::string(is64 ? "64" : "32") + kBhoTail + "  "},
        {"Uac", "UAC RESULTS  "},
        {"Ipconfig", "IPCONFIG RESULTS  "},
        {"Antivirus", "HAS ANTIVIRUS RESULTS  "},
        {"Hostfile", "HOSTS FILE RESULTS  "},
        {"Log", "LAUNCHER LOG  "},
        {"Netstat", "NETSTAT RESULTS  "},
        {"Ping", "PING RESULTS  "}};
    for (const std::string& host : Hosts()) titles.emplace_back("Ping", "pinging: " + host + "  ");
    titles.emplace_back("Pathping", "Pathping RESULTS  ");
    for (const std::string& host : Hosts()) titles.emplace_back("Pathping", "pathing: " + host + "  ");
    titles.emplace_back("Version", "VERSION  ");
    return titles;
}

// The titles, each failed test's notice after its own lines.
std::vector<std::string> ExpectedMarkers(bool is64, const std::vector<bool>& failed) {
    std::vector<std::pair<std::string, std::string>> titles = ExpectedTitles(is64);
    std::vector<std::string> markers;
    for (size_t i = 0; i < kRunLength; ++i) {
        for (const auto& title : titles) {
            if (title.first == kRunTable[i].testName) markers.push_back(title.second);
        }
        if (failed[i]) markers.push_back(NoticeLine(kRunTable[i]));
    }
    return markers;
}

// Every line of the report that is a title, a notice or a host line.
std::vector<std::string> Markers(const std::string& report) {
    std::set<std::string> known;
    const char* titles[] = {"TASKLIST RESULTS", "SYSTEM INFO RESULTS", "64BIT REGISTRY QUERY RESULTS",
                            "32BIT REGISTRY QUERY RESULTS", kSettingsTitle, "TREE LIST RESULTS", "UAC RESULTS",
                            "IPCONFIG RESULTS", "HAS ANTIVIRUS RESULTS", "HOSTS FILE RESULTS", "LAUNCHER LOG",
                            "NETSTAT RESULTS", "PING RESULTS", "Pathping RESULTS", "VERSION"};
    for (const char* title : titles) known.insert(std::string(title) + "  ");
    known.insert(std::string("64") + kBhoTail + "  ");
    known.insert(std::string("32") + kBhoTail + "  ");
    for (const RunTableRow& row : kRunTable) known.insert(NoticeLine(row));
    std::vector<std::string> markers;
    for (const std::string& line : Lines(report)) {
        if (known.count(line) || line.compare(0, 9, "pinging: ") == 0 || line.compare(0, 9, "pathing: ") == 0) {
            markers.push_back(line);
        }
    }
    return markers;
}

}  // namespace

TEST(FullRun, ReportProgressCopyAndCompletion) {
    ScratchDir folder;
    std::wstring installPath = folder / L"Vaelmoor Launcher";
    MakeLauncherFolder(installPath, "server=127.0.0.1\r\nlanguage=en\r\n", "host log line 1\r\nhost log line 2\r\n");
    LauncherKey key(installPath);
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    ASSERT_TRUE(WriteFileBytes(DocumentsReportPath(), std::string(200000, 's')));

    RunHarness harness;
    RunCommands run{&harness, {}};
    SetCommandObserver(Record, &run);
    RunParameters* parameters = new RunParameters{harness.progressBar(), harness.dialog(), ToolVersion};
    ASSERT_TRUE(harness.RunWorker(DiagnosticWorker, parameters, 480000));
    SetCommandObserver(nullptr, nullptr);

    // The progress bar: 10 before the first test, +10 after each of the
    // first fifteen, 170 after the copy, then empty before the completion box.
    std::vector<std::string> progress;
    for (const RunHarness::Event& event : harness.events()) {
        progress.push_back(event.what + " " + std::to_string(event.position));
        EXPECT_EQ(event.thread, GetCurrentThreadId());
    }
    std::vector<std::string> expectedProgress = {"PBM_SETRANGE 0", "PBM_SETSTEP 0"};
    for (int position = 10; position <= 160; position += 10) expectedProgress.push_back("PBM_STEPIT " + std::to_string(position));
    expectedProgress.push_back("PBM_STEPIT 170");
    expectedProgress.push_back("PBM_SETPOS 0");
    expectedProgress.push_back("complete 0");
    EXPECT_EQ(progress, expectedProgress);

    // Which tests failed is this system's answer: in this fixture each test
    // runs its commands until one fails, and fails exactly when its last
    // command did; a failed test's notice follows at once.
    std::set<std::wstring> notices;
    for (const RunTableRow& row : kRunTable) notices.insert(row.failureNotice);
    std::vector<bool> failed(kRunLength, false), noticed(kRunLength, false), ran(kRunLength, false);
    for (const RunCommands::Entry& entry : run.entries) {
        ASSERT_LT(entry.test, kRunLength);
        if (notices.count(entry.record.parameters)) {
            EXPECT_EQ(entry.record.parameters, kRunTable[entry.test].failureNotice) << kRunTable[entry.test].testName;
            noticed[entry.test] = true;
        } else {
            EXPECT_FALSE(noticed[entry.test]) << kRunTable[entry.test].testName << ": a command after its notice";
            failed[entry.test] = entry.record.exitCode != 0;
            ran[entry.test] = true;
        }
    }
    size_t noticeCount = 0;
    for (size_t i = 0; i < kRunLength; ++i) {
        EXPECT_TRUE(ran[i]) << kRunTable[i].testName << " ran no command";
        EXPECT_EQ(noticed[i], failed[i]) << kRunTable[i].testName;
        noticeCount += failed[i] ? 1 : 0;
    }

    std::string report = ReadLocal();
    bool is64 = Is64BitWindows();
    EXPECT_EQ(Markers(report), ExpectedMarkers(is64, failed));

    // The dxdiag report comes first, without a section header of its own.
    EXPECT_LT(report.find("System Information\r\n"), report.find(Header(kDashes14, "TASKLIST RESULTS")));
    EXPECT_EQ(report.find("System Information\r\n"), report.find("\r\n") + 2);
    EXPECT_NE(report.find(Header(kDashes19, kSettingsTitle) + "server=127.0.0.1\r\nlanguage=en\r\n#  \r\n"),
              std::string::npos);
    EXPECT_NE(report.find(Header(kDashes19, "LAUNCHER LOG") + "host log line 1\r\nhost log line 2\r\n#  \r\n"),
              std::string::npos);
    const std::string version = Header("-------", "VERSION") + "1.5\r\n";
    EXPECT_EQ(report.substr(report.size() - version.size()), version);
    EXPECT_FALSE(LocalExists("tempRegInfo.txt"));

    // The copy is the report byte for byte, replacing the longer old one.
    EXPECT_TRUE(harness.documentsAtCompletion == report);
    EXPECT_TRUE(harness.reportAtCompletion == report);

    // Every command through the system's interpreter, hidden; only the dxdiag
    // command and the failure notices without waiting for input idle.
    for (const RunCommands::Entry& entry : run.entries) {
        const CommandRecord& command = entry.record;
        EXPECT_EQ(command.file, CommandInterpreterPath());
        EXPECT_EQ(command.show, SW_HIDE);
        bool plain = command.parameters == L" /C dxdiag /t report.txt" || notices.count(command.parameters);
        EXPECT_EQ(command.mask, plain ? 0x140u : 0x2000140u) << Narrow(command.parameters);
    }
    EXPECT_EQ(run.entries.size(), 16u + 1u /* registry listing */ + noticeCount);
}
