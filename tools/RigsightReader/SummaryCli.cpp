// --summary: reads the reports on as many threads as --json would, each
// thread into its own aggregate (nothing shared but the list of names), and
// joins the aggregates at the end.
#include "SummaryCli.h"

#include <exception>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "CliOptions.h"
#include "Reader.h"
#include "ReportFile.h"
#include "ReportPaths.h"
#include "Summary.h"
#include "SummaryWriters.h"

namespace rigsight_reader {

namespace {

const char kUsage[] =
    "usage: RigsightReader --summary [--json] [--html FILE] [--jobs N] [--codepage N] [--ansi-codepage N] PATH...\n"
    "A PATH is a report, a folder (every *.txt below it) or - (names on standard input, one a line).\n";

struct SummaryOptions : CommonOptions {
    std::vector<std::string> paths;
};

std::string Parse(const std::vector<std::string>& args, SummaryOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string problem;
        if (a == "--summary") continue;
        if (TakeCommonOption(args, i, o, problem)) {
            if (!problem.empty()) return problem;
        } else if (a == "--") {
            for (++i; i < args.size(); ++i) o.paths.push_back(args[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option for --summary: " + a;
        } else {
            o.paths.push_back(a);
        }
    }
    if (o.paths.empty()) return "no report, folder or - named";
    std::string message;
    if (!CheckOptions(o.read, message)) return message;
    return std::string();
}

// A report as the summary counts it; why not, when it is none.
SummaryInput ReadForSummary(const std::string& name, const ReadOptions& read, std::string& problem) {
    SummaryInput unreadable;
    unreadable.kind = SummaryInput::Kind::Unreadable;
    ReportFile source(name);
    if (!source.isOpen()) {
        problem = "cannot open: " + std::generic_category().message(source.openError());
        return unreadable;
    }
    Triage triage = ReadReport(source, read);
    if (source.failed()) {
        problem = "read error";
        return unreadable;
    }
    if (triage.facts.bytes == 0 || !triage.facts.isReport) {
        SummaryInput none;
        none.kind = SummaryInput::Kind::NotReport;
        problem = "no report";
        return none;
    }
    return SummaryInputFrom(triage);
}

// The shared part: the names, and the messages about files that were no
// report (the first few of them).
class SummaryRun {
public:
    SummaryRun(const SummaryOptions& o, std::istream& in, std::ostream& err) : o_(o), paths_(o.paths, in), err_(err) {}

    void Work(Summary& summary) {
        std::vector<std::string> names;
        std::string problem;
        for (;;) {
            names.clear();
            {
                std::lock_guard<std::mutex> guard(lock_);
                Take(names);
            }
            if (names.empty()) return;
            for (const std::string& name : names) {
                problem.clear();
                SummaryInput input;
                try {
                    input = ReadForSummary(name, o_.read, problem);
                } catch (const std::exception& e) {  // out of memory on one hostile file ends only its reading
                    input = SummaryInput();
                    input.kind = SummaryInput::Kind::Unreadable;
                    problem = e.what();
                }
                summary.Add(input);
                if (!problem.empty()) Tell(name, problem);
            }
        }
    }

    void Finish() {
        if (told_ > kTold) err_ << "RigsightReader: " << told_ - kTold << " more files unreadable or no report\n";
    }

private:
    static constexpr std::size_t kBatch = 4, kTold = 20;

    // A few names at a time; a name from standard input goes at once.
    void Take(std::vector<std::string>& names) {
        std::string name;
        bool fromInput = false;
        while (names.size() < kBatch) {
            bool more = false;
            try {
                more = paths_.Next(name, fromInput);
            } catch (const std::exception&) {  // a folder entry whose name this system cannot convert
                continue;
            }
            if (!more) return;
            names.push_back(name);
            if (fromInput) return;
        }
    }

    void Tell(const std::string& name, const std::string& problem) {
        std::lock_guard<std::mutex> guard(lock_);
        if (++told_ <= kTold) err_ << "RigsightReader: " << name << ": " << problem << '\n';
    }

    const SummaryOptions& o_;
    std::mutex lock_;
    ReportPaths paths_;
    std::ostream& err_;
    std::size_t told_ = 0;
};

}  // namespace

int RunSummary(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    SummaryOptions o;
    std::string problem = Parse(args, o);
    if (!problem.empty()) {
        err << "RigsightReader: " << problem << "\n" << kUsage;
        return 2;
    }
    unsigned jobs = JobsOf(o);
    SummaryRun run(o, in, err);
    std::vector<Summary> parts(jobs);
    {
        std::vector<std::thread> threads;
        threads.reserve(jobs - 1);
        for (unsigned i = 1; i < jobs; ++i) threads.emplace_back([&run, &parts, i] { run.Work(parts[i]); });
        run.Work(parts[0]);
        for (std::thread& t : threads) t.join();
    }
    for (unsigned i = 1; i < jobs; ++i) {
        parts[0].Merge(parts[i]);
        parts[i] = Summary();
    }
    run.Finish();
    const Summary& summary = parts[0];

    if (o.json) out << SummaryJson(summary) << '\n';
    else WriteSummaryText(out, summary);
    out.flush();
    bool failed = !out;
    if (failed) err << "RigsightReader: cannot write the summary to standard output\n";
    if (!o.html.empty()) {
        std::ofstream page(o.html, std::ios::binary | std::ios::trunc);
        WriteSummaryHtml(page, summary);
        page.close();
        if (!page) {
            err << "RigsightReader: cannot write " << o.html << '\n';
            failed = true;
        } else {
            err << "RigsightReader: summary page written to " << o.html << '\n';
        }
    }
    if (failed || summary.unreadable() > 0 || summary.notReports() > 0) return 2;
    return summary.failReports() > 0 ? 1 : 0;
}

}  // namespace rigsight_reader
