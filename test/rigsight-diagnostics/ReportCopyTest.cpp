// The report's copy into the Documents folder and the run's protocol over
// stand-in tests: progress steps, failure notices in their places, the copy
// and the completion message. Documents\report.txt is the prefix user's,
// shared by every test (RESOURCE_LOCK documents_report).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DiagnosticRun.h"
#include "ReportCopy.h"
#include "RigDiagSupport.h"

using namespace testing_support;
using namespace rigdiag_testing;

TEST(CopyReportToDocuments, CopiesEveryByteAndReplacesTheOldCopy) {
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    std::string bytes = "line\r\nbare LF\nCR\r\x1a\xff\xe4";
    bytes += std::string(1, '\0') + "after zero\r\n";
    for (int i = 0; i < 5000; ++i) bytes += "a longer report than the copy buffer holds\r\n";
    WriteLocal("report.txt", bytes);
    ASSERT_TRUE(WriteFileBytes(DocumentsReportPath(), std::string(300000, 'o')));
    CopyReportToDocuments();
    EXPECT_TRUE(ReadFileBytes(DocumentsReportPath()) == bytes);
    EXPECT_EQ(ReadFileBytes(DocumentsReportPath()).size(), bytes.size());
    EXPECT_EQ(ReadLocal(), bytes);  // the source stays
}

TEST(CopyReportToDocuments, WithoutReportTheCopyIsEmptied) {
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    ASSERT_TRUE(WriteFileBytes(DocumentsReportPath(), "an earlier run's report\r\n"));
    CopyReportToDocuments();
    EXPECT_TRUE(FileExists(DocumentsReportPath()));
    EXPECT_EQ(ReadFileBytes(DocumentsReportPath()), "");
}

// A folder whose name the ANSI code page cannot spell: the report is still
// found, through the relative name.
TEST(CopyReportToDocuments, CurrentDirectoryOutsideTheAnsiCodePage) {
    ScratchDir work;
    std::wstring folder = work / L"\x4e2d\x6587-\x0416";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    CurrentDirectory cwd(folder);
    WriteLocal("report.txt", "report in a folder of another script\r\n");
    ASSERT_TRUE(WriteFileBytes(DocumentsReportPath(), "old\r\n"));
    CopyReportToDocuments();
    EXPECT_EQ(ReadFileBytes(DocumentsReportPath()), "report in a folder of another script\r\n");
}

// Rigsight kept in the Documents folder: the report the commands wrote is
// the copy itself. However the folder is spelled, or through a hard link from
// another folder, the report stays whole instead of being emptied.
TEST(CopyReportToDocuments, ReportThatIsTheCopyItselfStays) {
    const std::wstring copy = DocumentsReportPath();
    const std::wstring documents = copy.substr(0, copy.rfind(L'\\'));
    std::wstring capitals = documents;
    CharUpperBuffW(&capitals[0], static_cast<DWORD>(capitals.size()));
    wchar_t shortName[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(documents.c_str(), shortName, MAX_PATH), 0u);
    ScratchDir linked;
    const struct {
        const char* what;
        std::wstring folder;
    } cases[] = {{"the Documents folder", documents},
                 {"its name in capitals", capitals},
                 {"its short name", shortName},
                 {"another folder with a hard link to the copy", linked.path()}};
    std::string bytes = "this run's report\r\n";
    for (int i = 0; i < 3000; ++i) bytes += "a longer report than the copy buffer holds\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(copy, bytes));
        if (c.folder == linked.path()) {
            ASSERT_TRUE(CreateHardLinkW((linked / L"report.txt").c_str(), copy.c_str(), nullptr));
        }
        CurrentDirectory cwd(c.folder);
        CopyReportToDocuments();
        const std::string after = ReadFileBytes(copy);
        EXPECT_TRUE(after == bytes) << after.size() << " bytes";
    }
}

namespace {

struct SequenceCall {
    std::vector<RunStep> steps;
    HWND progressBar;
    HWND dialog;
};

DWORD WINAPI RunSequence(LPVOID parameter) {
    SequenceCall* call = static_cast<SequenceCall*>(parameter);
    RunTestSequence(call->steps.data(), call->steps.size(), call->progressBar, call->dialog);
    return 0;
}

// Sixteen stand-ins named and noticed as the run table says; results and
// report lines by position (1-based), "" for a stand-in that writes nothing.
struct StandIns {
    std::vector<std::unique_ptr<StandInTest>> tests;
    SequenceCall call;
    StandIns(RunHarness& harness, const std::vector<bool>& results, const std::vector<std::string>& lines) {
        for (size_t i = 0; i < kRunLength; ++i) {
            tests.emplace_back(new StandInTest(harness, kRunTable[i].testName, results[i], lines[i]));
            std::string argument = kRunTable[i].argument == RunArgument::HostList      ? "h1 h2"
                                   : kRunTable[i].argument == RunArgument::VersionText ? "1.5"
                                                                                       : "";
            call.steps.push_back({tests.back().get(), argument, kRunTable[i].failureNotice});
        }
        call.progressBar = harness.progressBar();
        call.dialog = harness.dialog();
    }
};

std::vector<std::string> Summary(const std::vector<RunHarness::Event>& events) {
    std::vector<std::string> summary;
    for (const RunHarness::Event& event : events) {
        std::string line = event.what;
        if (event.position >= 0) line += " " + std::to_string(event.position);
        summary.push_back(line);
    }
    return summary;
}

}  // namespace

TEST(RunTestSequence, StepsNoticesInPlaceCopyAndCompletion) {
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    // What an earlier run left: the first test fails without writing the
    // report anew, so its notice follows this.
    WriteLocal("report.txt", "an earlier report\r\n");
    ASSERT_TRUE(WriteFileBytes(DocumentsReportPath(), std::string(5000, 'x')));

    RunHarness harness;
    std::vector<bool> results(kRunLength, true);
    std::vector<std::string> lines;
    for (size_t i = 0; i < kRunLength; ++i) lines.push_back("line " + std::to_string(i + 1));
    results[0] = false;
    lines[0] = "";
    results[6] = false;   // Bholist: fails after writing its line
    results[15] = false;  // Version: the last one
    StandIns standIns(harness, results, lines);
    ASSERT_TRUE(harness.RunWorker(RunSequence, &standIns.call, 120000));

    std::vector<std::string> expected = {"PBM_SETRANGE 0", "PBM_SETSTEP 0", "PBM_STEPIT 10"};
    for (size_t i = 0; i < kRunLength; ++i) {
        std::string argument = standIns.call.steps[i].argument;
        expected.push_back(std::string("run ") + kRunTable[i].testName + " [" + argument + "]");
        if (i + 1 < kRunLength) expected.push_back("PBM_STEPIT " + std::to_string(10 * (i + 2)));
    }
    expected.push_back("PBM_STEPIT 170");
    expected.push_back("PBM_SETPOS 0");
    expected.push_back("complete 0");
    EXPECT_EQ(Summary(harness.events()), expected);

    std::vector<RunHarness::Event> events = harness.events();
    EXPECT_EQ(events[0].wParam, 0u);
    EXPECT_EQ(events[0].lParam, 0x00AA0000);
    EXPECT_EQ(events[1].wParam, 10u);
    for (const RunHarness::Event& event : events) {
        if (event.what.compare(0, 4, "run ") != 0) {
            EXPECT_EQ(event.thread, GetCurrentThreadId()) << event.what;
        }
    }

    std::string report = "an earlier report\r\nDxdiag test failed! \r\n";
    for (size_t i = 1; i < kRunLength; ++i) {
        report += lines[i] + "\r\n";
        if (i == 6) report += "BHO listing test failed! \r\n";
    }
    report += "Version test failed! \r\n";
    EXPECT_EQ(ReadLocal(), report);
    EXPECT_EQ(harness.reportAtCompletion, report);
    EXPECT_EQ(harness.documentsAtCompletion, report);
}

TEST(RunTestSequence, NoReportGivesAnEmptyCopyAndStillCompletes) {
    ScratchDir work;
    CurrentDirectory cwd(work.path());
    ASSERT_TRUE(WriteFileBytes(DocumentsReportPath(), "an earlier run's copy\r\n"));
    RunHarness harness;
    StandIns standIns(harness, std::vector<bool>(kRunLength, true), std::vector<std::string>(kRunLength));
    ASSERT_TRUE(harness.RunWorker(RunSequence, &standIns.call, 60000));
    std::vector<std::string> summary = Summary(harness.events());
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary.back(), "complete 0");
    EXPECT_FALSE(LocalExists("report.txt"));
    EXPECT_TRUE(FileExists(DocumentsReportPath()));
    EXPECT_EQ(harness.documentsAtCompletion, "");
}
