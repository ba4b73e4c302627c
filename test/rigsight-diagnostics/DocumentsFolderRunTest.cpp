// A whole run of the real sixteen tests from the Documents folder, as for a
// player who keeps Rigsight.exe there: the report the commands write is the
// Documents copy itself, and the copy must not empty it.
#include <gtest/gtest.h>

#include "DiagnosticRun.h"
#include "RigDiagSupport.h"

using namespace testing_support;
using namespace rigdiag_testing;

TEST(DocumentsFolderRun, TheReportIsItsOwnCopyAndStaysWhole) {
    const std::wstring copy = DocumentsReportPath();
    CurrentDirectory cwd(copy.substr(0, copy.rfind(L'\\')));
    ASSERT_TRUE(WriteFileBytes(copy, "an earlier run's report\r\n"));

    RunHarness harness;
    RunParameters* parameters = new RunParameters{harness.progressBar(), harness.dialog(), "1.5"};
    ASSERT_TRUE(harness.RunWorker(DiagnosticWorker, parameters, 480000));

    // The whole report when the completion message arrives and after: the
    // dxdiag report that began it anew, the sections, the Version one last.
    const std::string report = harness.documentsAtCompletion;
    EXPECT_EQ(report.find("System Information\r\n"), report.find("\r\n") + 2);
    EXPECT_NE(report.find(Header(kDashes14, "TASKLIST RESULTS")), std::string::npos);
    EXPECT_NE(report.find(Header(kDashes14, "PING RESULTS")), std::string::npos);
    const std::string version = Header("-------", "VERSION") + "1.5\r\n";
    ASSERT_GT(report.size(), version.size());
    EXPECT_EQ(report.substr(report.size() - version.size()), version);
    EXPECT_TRUE(ReadFileBytes(copy) == report);
    EXPECT_FALSE(LocalExists("tempRegInfo.txt"));
}
