// Any bytes in: reports cut anywhere, empty files, files that are no report,
// and a 200 MB report streamed through the reader. Every byte read reaches
// the raw view (the HTML page's sections).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "ReaderTestSupport.h"
#include "Writers.h"

using namespace rigsight_reader;
using namespace reader_testing;

namespace {

// Counts what reaches the raw view.
class CountingSink : public RawSink {
public:
    void BeginSection(const std::string&, std::int64_t) override { ++sections; }
    // Sums consumed, not the length of the text view, so the bytes of line ends count too and the
    // total can be compared with the size of the input.
    void Line(const RawLine& line, std::string_view, bool) override { bytes += line.consumed; }
    void EndSection(const SectionSummary&) override {}
    std::size_t bytes = 0;
    int sections = 0;
};

}  // namespace

TEST(Robustness, ReportsCutAnywhere) {
    struct Case {
        const char* fixture;
        int codePage;
        // Distance from one cut to the next: 1 tries every prefix of the report, 3 every third
        // one.
        std::size_t step;
    } cases[] = {{"de-win11.txt", 850, 1}, {"wine64-real.txt", 437, 1}, {"en-win10.txt", 437, 3}};
    for (const Case& c : cases) {
        std::string report = Fixture(c.fixture);
        std::size_t firstHeader = report.find("TASKLIST RESULTS  \r\n-");
        ASSERT_NE(firstHeader, std::string::npos) << c.fixture;
        // Moves from the title to the end of the separator below it: 20 bytes for the title line
        // with its blanks and line end, then 14 dashes. From this cut on a complete header has
        // been read, even without the separator's own line end.
        firstHeader += std::string("TASKLIST RESULTS  \r\n").size() + 14;
        ReadOptions options;
        options.oemCodePage = c.codePage;
        // Starts at 0, the empty report, and lets cut reach the full size, so with a step of 1 the
        // uncut report is read as well.
        for (std::size_t cut = 0; cut <= report.size(); cut += c.step) {
            CountingSink sink;
            Triage t = Read(report.substr(0, cut), options, &sink);
            ASSERT_EQ(sink.bytes, cut) << c.fixture << " cut at " << cut;
            ASSERT_EQ(t.facts.bytes, static_cast<std::int64_t>(cut)) << c.fixture << " cut at " << cut;
            // Shorter prefixes are held to the byte counts alone. From here on the input must
            // count as a report, with status 0 or 1.
            if (cut >= firstHeader) {
                ASSERT_TRUE(t.facts.isReport) << c.fixture << " cut at " << cut;
                ASSERT_NE(t.status, 2) << c.fixture << " cut at " << cut;
            }
        }
    }
}

TEST(Robustness, NoReports) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // A std::string because the binary case holds NULs: its s suffix keeps what follows the
        // first NUL, where a char pointer would end there.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "Dear support,\r\nthe game does not start.\r\n"},
        {"dxdiag's own report", Lines({std::string(18, '-'), "System Information", std::string(18, '-'),
                                       "Time of this report: 12/19/2026"})},
        {"binary", "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"s + std::string(3000, '\xC3')},
        {"NULs", std::string(100000, '\0')},
        {"one endless line", std::string(300000, 'a')},
        {"a header cut before its last separator", Lines({std::string(14, '-'), "UAC RESULTS"})},
    };
    for (const Case& c : cases) {
        Triage t = Read(c.bytes);
        EXPECT_EQ(t.status, 2) << c.name;
        EXPECT_FALSE(t.facts.isReport) << c.name;
        EXPECT_EQ(t.facts.bytes, static_cast<std::int64_t>(c.bytes.size())) << c.name;
    }
}

// A report that holds an earlier run: dxdiag failed and the run appended.
TEST(Robustness, SectionsOfTwoRuns) {
    std::string run = Fixture("wine32-real.txt");
    Triage once = Read(run);
    Triage twice = Read(run + Notice("Dxdiag test failed!") + run);
    // Six hosts, not twelve: the second run's pings replace those of the first.
    EXPECT_EQ(twice.facts.hosts.size(), 6u);
    EXPECT_EQ(twice.facts.repeatedSections, 15);
    EXPECT_EQ(twice.status, once.status);
    EXPECT_EQ(twice.facts.installPath, once.facts.installPath);
}

namespace {

// A report of any size: the real run's sections around a launcher log of
// `logBytes` bytes, made while it is read.
class HugeReport : public ByteSource {
public:
    // Cuts the fixture's own log lines out: head_ ends before the first "2026" after the log's
    // title, tail_ starts at the "#" line that closes the log. The fixture must hold these marks,
    // as substr throws when the closing one is not found.
    explicit HugeReport(std::size_t logBytes) : remaining_(logBytes) {
        std::string run = Fixture("wine32-real.txt");
        std::size_t log = run.find("-------------------  \r\nLAUNCHER LOG");
        std::size_t logBody = run.find("2026", log);
        head_ = run.substr(0, logBody);
        tail_ = run.substr(run.find("#  \r\n", logBody));
    }
    // Produces just enough to fill the buffer, so pending_ never grows beyond room plus one piece
    // and the 200 MB are never in memory at once. Returns 0 when the tail has been handed out.
    std::size_t Read(char* buffer, std::size_t room) override {
        while (pending_.size() < room && part_ < 3) Produce();
        std::size_t n = std::min(room, pending_.size());
        pending_.copy(buffer, n);
        pending_.erase(0, n);
        return n;
    }
    std::size_t lines = 0;
    std::size_t lastErrorFrame = 0;

private:
    void Produce() {
        if (part_ == 0) {
            pending_ += head_;
            part_ = 1;
        } else if (part_ == 1 && remaining_ > 0) {
            ++lines;
            std::string line = "2026-12-19 05:27:52 [" + std::string(lines % 1000 == 0 ? "ERROR" : "INFO") +
                               "] frame " + std::to_string(lines) + " of the patch stream received\r\n";
            // The last line is cut to fit: with 30 bytes left it becomes 28 x and a line end. It
            // holds no frame number, so it must not set lastErrorFrame.
            if (line.size() > remaining_) {
                line = std::string(remaining_ > 2 ? remaining_ - 2 : 0, 'x') + "\r\n";
            } else if (lines % 1000 == 0) {
                lastErrorFrame = lines;
            }
            // With 1 byte left the line is still 2 bytes long. Without the min the unsigned
            // subtraction would wrap and the log would hardly end.
            remaining_ -= std::min(remaining_, line.size());
            pending_ += line;
        } else if (part_ == 1) {
            pending_ += tail_;
            part_ = 3;
        }
    }
    std::string head_, tail_, pending_;
    std::size_t remaining_;
    // 0 before the head, 1 during the log, 3 once the tail is queued, which stops Read from
    // producing more.
    int part_ = 0;
};

}  // namespace

TEST(Robustness, Report200MB) {
    const std::size_t logBytes = std::size_t{200} * 1000 * 1000;
    HugeReport source(logBytes);
    Triage t = ReadReport(source, ReadOptions());
    EXPECT_GT(t.facts.bytes, static_cast<std::int64_t>(logBytes));
    EXPECT_EQ(t.facts.hosts.size(), 6u);
    EXPECT_EQ(t.facts.toolVersion, "1.5");
    // About 2,800 ERROR lines go in and five stay, the last of them from the very end of the log.
    ASSERT_EQ(t.facts.logErrorLines.size(), 5u);
    // The blank after the number keeps frame 2800 from matching frame 28000.
    EXPECT_NE(t.facts.logErrorLines.back().find("frame " + std::to_string(source.lastErrorFrame) + " "),
              std::string::npos);
    EXPECT_EQ(t.status, 0);
}
