// The command line in-process: exit codes and messages, JSON Lines over many
// files in parallel (in the order given, an unreadable file on a line of its
// own), and the HTML page.
#include <gtest/gtest.h>
#include <sched.h>

#include <regex>

#include "Cli.h"
#include "Cpus.h"
#include "ReaderTestSupport.h"
#include "ReportFile.h"

using namespace rigsight_reader;
using namespace reader_testing;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Cli(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    int status = RunCli(args, in, out, err);
    return CliRun{status, out.str(), err.str()};
}

std::vector<std::string> OutputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string FileOf(const std::string& jsonLine) {
    std::smatch m;
    return std::regex_search(jsonLine, m, std::regex("^\\{\"file\":\"([^\"]*)\"")) ? m[1].str() : "?";
}

}  // namespace

TEST(Cli, ExitCodesAndMessages) {
    ScratchDir dir;
    WriteFile(dir / "empty.txt", "");
    WriteFile(dir / "letter.txt", "Dear support,\r\nit does not start.\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"nothing named", {}, 2, "", "no report named"},
        {"unknown option", {"--bogus", FixturePath("en-win10.txt")}, 2, "", "unknown option --bogus"},
        {"unknown code page", {"--codepage", "932", FixturePath("en-win10.txt")}, 2, "", "code page 932 is not known"},
        {"code page not a number", {"--codepage", "x", FixturePath("en-win10.txt")}, 2, "", "needs a code page"},
        {"missing file", {dir / "missing.txt"}, 2, "", "cannot open"},
        {"empty file", {dir / "empty.txt"}, 2, "", "empty file"},
        {"no report", {dir / "letter.txt"}, 2, "", "not a report of Rigsight"},
        {"no report, JSON", {"--json", dir / "letter.txt"}, 2, "\"error\":\"not a report", "not a report"},
        {"report without fail findings", {FixturePath("wine32-real.txt")}, 0, "Findings: 0 fail, 6 warn, 1 info", ""},
        {"report with fail findings", {FixturePath("en-win10.txt")}, 1, "FAIL  hosts-file-redirect", ""},
        {"JSON", {"--json", FixturePath("en-win10.txt")}, 1, "\"rule\":\"host-unreachable\",\"level\":\"fail\"", ""},
        {"several without --json", {FixturePath("en-win10.txt"), FixturePath("fr-win10.txt")}, 2, "",
         "several reports need --json"},
        {"help", {"--help"}, 0, "usage: RigsightReader", ""},
    };
    for (const Case& c : cases) {
        CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.name << ": " << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST(Cli, JsonLinesInOrderWithErrorsOnTheirOwnLine) {
    ScratchDir dir;
    std::vector<std::string> names;
    const char* fixtures[] = {"wine32-real.txt", "en-win10.txt", "de-win11.txt", "fr-win10.txt", "es-ping.txt"};
    for (int i = 0; i < 60; ++i) {
        std::string name = dir / ("r" + std::to_string(i) + ".txt");
        if (i == 17) {
            names.push_back(dir / "missing.txt");  // cannot be opened
            continue;
        }
        WriteFile(name, Fixture(fixtures[i % 5]));
        names.push_back(name);
    }
    std::vector<std::string> args = {"--json", "--jobs", "1"};
    args.insert(args.end(), names.begin(), names.end());
    CliRun one = Cli(args);
    args[2] = "8";
    CliRun many = Cli(args);
    std::string list;
    for (const std::string& n : names) list += n + "\n";
    CliRun fromInput = Cli({"--json", "--jobs", "3", "-"}, list);

    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(fromInput.out, one.out);
    EXPECT_EQ(many.status, 2);
    std::vector<std::string> lines = OutputLines(many.out);
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(FileOf(lines[i]), names[i]) << i;
    EXPECT_NE(lines[17].find("\"error\":\"cannot open"), std::string::npos);
    EXPECT_NE(lines[18].find("\"facts\""), std::string::npos);

    // More names than the threads hold at once (32 each): the ring of names and
    // results goes round several times, with blank lines in between, and the
    // results still come in the order of the names.
    std::string rounds, expected;
    for (int round = 0; round < 4; ++round) {
        rounds += list + "\n";
        expected += one.out;
    }
    CliRun many2 = Cli({"--json", "--jobs", "2", "-"}, rounds);
    EXPECT_EQ(many2.status, 2);
    EXPECT_TRUE(many2.out == expected) << "2 threads, 240 names: " << OutputLines(many2.out).size() << " lines";

    // Without the unreadable file the worst status is that of the fail findings.
    CliRun good = Cli({"--json", names[0], names[1]});
    EXPECT_EQ(good.status, 1);
    EXPECT_EQ(OutputLines(good.out).size(), 2u);
}

// Several files are read on as many threads as there are CPUs the reader may
// run on (taskset, a container's cpuset), not on every CPU of the machine.
TEST(Cli, DefaultJobsAreTheCpusItMayRunOn) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) cpus.push_back(cpu);
    }
    EXPECT_EQ(UsableCpus(), cpus.size());
    for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        if (count > cpus.size()) break;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(UsableCpus(), count);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(Cli, HtmlPage) {
    ScratchDir dir;
    std::string page = dir / "triage.html";
    CliRun r = Cli({"--html", page, "--codepage", "850", FixturePath("de-win11.txt")});
    EXPECT_EQ(r.status, 1);
    std::string html = ReadFile(page);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_NE(html.find("host-unreachable"), std::string::npos);
    EXPECT_NE(html.find("Größe geprüft"), std::string::npos);        // typed in code page 1252
    EXPECT_NE(html.find("Zeitüberschreitung"), std::string::npos);   // ping in code page 850
    EXPECT_NE(html.find("Kartenname: AMD Radeon"), std::string::npos);  // dxdiag in UTF-16
    EXPECT_NE(html.find("<span class=\"c\">␍</span>"), std::string::npos);  // wmic's second CR shows
    // Every section folded below, once.
    std::size_t folds = 0;
    for (std::size_t at = html.find("<details>"); at != std::string::npos; at = html.find("<details>", at + 1)) ++folds;
    EXPECT_EQ(folds, 17u);
    // Nothing from elsewhere: no script, no reference to any other file.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_FALSE(std::regex_search(html, std::regex("(src|href)\\s*=|url\\(|@import|https?:")));
    EXPECT_FALSE(std::filesystem::exists(page + ".sections.tmp"));
}
