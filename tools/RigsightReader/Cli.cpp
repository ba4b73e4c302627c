#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <fstream>
#include <mutex>
#include <condition_variable>
#include <sstream>
#include <thread>

#include "Cpus.h"
#include "Reader.h"
#include "ReportFile.h"
#include "Writers.h"

namespace rigsight_reader {

namespace {

const char kUsage[] =
    "usage: RigsightReader [--codepage N] [--ansi-codepage N] [--html FILE] [--json] REPORT\n"
    "       RigsightReader --json [--jobs N] [--codepage N] FILE... | -\n"
    "Reads a report.txt of Rigsight and prints a support triage: facts and findings (fail, warn, info).\n"
    "  --json           one JSON document per report, one per line (JSON Lines for several files)\n"
    "  --html FILE      also write a self-contained HTML page with charts and the raw sections\n"
    "  --codepage N     the console code page of the player's machine (default 437)\n"
    "  --ansi-codepage N  the ANSI code page (default: the one that goes with --codepage)\n"
    "  --jobs N         reports read at once with several files (default: every core it may use)\n"
    "  -                read the file names from standard input, one per line\n"
    "Exit status: 0 no fail finding, 1 at least one fail finding, 2 unreadable file or no report.\n";

struct Options {
    ReadOptions read;
    bool json = false;
    std::string html;
    unsigned jobs = 0;
    bool namesFromInput = false;
    std::vector<std::string> files;
};

bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

// Empty when the command line is good; else what is wrong with it.
std::string Parse(const std::vector<std::string>& args, Options& o, bool& help, bool& version) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--html") {
            if (!value(o.html) || o.html.empty()) return "--html needs a file name";
        } else if (a == "--codepage" || a == "--ansi-codepage") {
            if (!value(v) || !ParseNumber(v, 1, 65535, n)) return a + " needs a code page number";
            (a == "--codepage" ? o.read.oemCodePage : o.read.ansiCodePage) = static_cast<int>(n);
        } else if (a == "--jobs") {
            if (!value(v) || !ParseNumber(v, 1, 1024, n)) return "--jobs needs a number from 1 to 1024";
            o.jobs = static_cast<unsigned>(n);
        } else if (a == "-") {
            o.namesFromInput = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            return "unknown option " + a;
        } else if (a == "--") {
            for (++i; i < args.size(); ++i) o.files.push_back(args[i]);
        } else {
            o.files.push_back(a);
        }
    }
    return std::string();
}

struct Outcome {
    int status = 2;
    std::string error;
};

// Reads one report; the views that were asked for go to out (and the page).
Outcome ReadOne(const std::string& file, const Options& o, std::string* json, std::ostream* text) {
    Outcome outcome;
    ReportFile source(file);
    if (!source.isOpen()) {
        // generic_category's message is safe on the reading threads; strerror is not.
        outcome.error = "cannot open: " + std::generic_category().message(source.openError());
        return outcome;
    }
    std::string spoolName;
    std::fstream spool;
    std::unique_ptr<HtmlSectionSpool> sink;
    if (!o.html.empty()) {
        // The raw sections wait in a file beside the page until the findings
        // above them are known.
        spoolName = o.html + ".sections.tmp";
        spool.open(spoolName, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
        if (!spool) {
            outcome.error = "cannot write " + spoolName;
            return outcome;
        }
        sink = std::make_unique<HtmlSectionSpool>(spool);
    }
    Triage triage = ReadReport(source, o.read, sink.get());
    bool failed = source.failed();
    source.Close();
    if (failed) {
        outcome.error = "read error";
    } else if (triage.facts.bytes == 0) {
        outcome.error = "empty file, no report";
    } else if (!triage.facts.isReport) {
        outcome.error = "not a report of Rigsight (no section header or failure notice of the tool in it)";
    }
    if (!o.html.empty()) {
        if (outcome.error.empty()) {
            spool.flush();
            spool.seekg(0);
            std::ofstream page(o.html, std::ios::binary | std::ios::trunc);
            WriteHtmlPage(page, triage, file, spool);
            page.close();
            if (!page) outcome.error = "cannot write " + o.html;
        }
        spool.close();
        static_cast<void>(std::remove(spoolName.c_str()));  // nothing more to do when it cannot go
    }
    if (!outcome.error.empty()) return outcome;
    outcome.status = triage.status;
    if (json != nullptr) *json = TriageJson(triage, file);
    if (text != nullptr) WriteTextTriage(*text, triage, file);
    return outcome;
}

// Several reports, read by `jobs` threads (the calling one among them). The
// names and their results go through a ring of `window` slots: the slot of
// name number n is n % window, and a name only goes in once the result
// `window` names before it is printed, so memory stays bounded for any
// number of files. Results are printed in the order of the names.
//
// Every thread reads reports and, in turn, does the two jobs that have to be
// done one at a time: putting the next names into the ring (when few are
// left) and printing the results that are done (when the next one in order
// is). Both happen outside the lock, on slots nobody else touches then; under
// the lock a thread only takes a few slot numbers or marks its slots done.
// No thread of its own does these jobs: with a thread on every core it would
// wait for a core just when the others need it.
class Fleet {
public:
    Fleet(const Options& o, std::istream& in, unsigned jobs)
        : o_(o), in_(in), jobs_(jobs), window_(static_cast<std::size_t>(jobs) * 32), slots_(window_) {}

    int Run(std::ostream& out) {
        std::vector<std::thread> threads;
        threads.reserve(jobs_ - 1);
        for (unsigned i = 1; i < jobs_; ++i) threads.emplace_back([this, &out] { Work(out); });
        Work(out);
        for (std::thread& t : threads) t.join();
        out.flush();
        return anyError_ ? 2 : anyFail_ ? 1 : 0;
    }

private:
    struct Slot {
        std::string name;
        std::string json;  // kept between uses: its room serves the next result of the slot
        int status = 2;
        bool done = false;
    };

    // Up to `room` more names into the slots from fed_ on; false once there
    // are no more. Only the feeding thread calls it, outside the lock.
    bool Feed(std::size_t room, std::size_t& added) {
        added = 0;
        while (added < room) {
            std::string& name = slots_[(fed_ + added) % window_].name;
            if (nextArg_ < o_.files.size()) {
                name.assign(o_.files[nextArg_++]);
                ++added;
                continue;
            }
            if (!o_.namesFromInput || !std::getline(in_, name)) return false;
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) ++added;
        }
        return true;
    }

    // Prints the results that are done, in order, while there are any.
    void Print(std::unique_lock<std::mutex>& guard, std::ostream& out) {
        printing_ = true;
        for (;;) {
            std::size_t until = printed_;
            while (until < fed_ && slots_[until % window_].done) ++until;
            if (until == printed_) break;
            guard.unlock();
            batch_.clear();
            for (std::size_t n = printed_; n < until; ++n) {
                const Slot& slot = slots_[n % window_];
                batch_ += slot.json;
                batch_ += '\n';
                anyFail_ = anyFail_ || slot.status == 1;
                anyError_ = anyError_ || slot.status == 2;
            }
            out.write(batch_.data(), static_cast<std::streamsize>(batch_.size()));
            guard.lock();
            for (std::size_t n = printed_; n < until; ++n) slots_[n % window_].done = false;
            printed_ = until;
            if (idle_ > 0) wake_.notify_all();  // room in the ring for more names
        }
        printing_ = false;
    }

    // Reports a few at a time, so that the threads meet at the lock less
    // often than once per report; few enough that the last ones end together.
    // A claimed slot is the thread's alone until it is marked done, so it is
    // filled outside the lock. Its name and result strings keep their room:
    // memory one thread's malloc arena gave out and another frees makes the
    // two take that arena's lock.
    void Work(std::ostream& out) {
        const std::size_t batchSize = 4;
        std::string json;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            std::size_t room = printed_ + window_ - fed_;
            if (!feeding_ && !namesDone_ && fed_ - claimed_ < window_ / 2 && room >= window_ / 4) {
                feeding_ = true;
                guard.unlock();
                std::size_t added = 0;
                bool more = Feed(room, added);
                guard.lock();
                fed_ += added;
                feeding_ = false;
                if (!more) namesDone_ = true;
                if (idle_ > 0) wake_.notify_all();
                continue;
            }
            if (claimed_ == fed_) {
                if (namesDone_ && !feeding_) return;
                // Another thread feeds, or the ring is full until the
                // result in front of it is printed.
                ++idle_;
                wake_.wait(guard);
                --idle_;
                continue;
            }
            std::size_t first = claimed_;
            std::size_t count = std::min(batchSize, fed_ - claimed_);
            claimed_ += count;
            guard.unlock();
            for (std::size_t n = first; n < first + count; ++n) {
                Slot& slot = slots_[n % window_];
                json.clear();
                Outcome outcome = ReadOne(slot.name, o_, &json, nullptr);
                if (!outcome.error.empty()) json = ErrorJson(slot.name, outcome.error);
                slot.json.assign(json);
                slot.status = outcome.status;
            }
            guard.lock();
            for (std::size_t n = first; n < first + count; ++n) slots_[n % window_].done = true;
            if (!printing_ && first <= printed_ && printed_ < first + count) Print(guard, out);
        }
    }

    const Options& o_;
    std::istream& in_;
    const unsigned jobs_;
    const std::size_t window_;

    std::mutex lock_;  // guards what follows, but for the slots a thread has to itself
    std::condition_variable wake_;
    std::vector<Slot> slots_;
    std::size_t fed_ = 0;      // names put in slots
    std::size_t claimed_ = 0;  // names taken by threads
    std::size_t printed_ = 0;  // results printed
    bool namesDone_ = false;
    bool feeding_ = false;
    bool printing_ = false;
    unsigned idle_ = 0;
    // The feeding thread's alone:
    std::size_t nextArg_ = 0;
    // The printing thread's alone:
    std::string batch_;
    bool anyFail_ = false, anyError_ = false;
};

int ReadMany(const Options& o, std::istream& in, std::ostream& out) {
    unsigned jobs = o.jobs != 0 ? o.jobs : UsableCpus();
    Fleet fleet(o, in, jobs);
    return fleet.Run(out);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Options o;
    bool help = false, version = false;
    std::string problem = Parse(args, o, help, version);
    if (help) {
        out << kUsage;
        return 0;
    }
    if (version) {
        out << "RigsightReader " << kReaderVersion << '\n';
        return 0;
    }
    std::string message;
    if (problem.empty() && !CheckOptions(o.read, message)) problem = message;
    bool many = o.namesFromInput || o.files.size() > 1;
    if (problem.empty() && o.files.empty() && !o.namesFromInput) problem = "no report named";
    if (problem.empty() && many && !o.json) problem = "several reports need --json";
    if (problem.empty() && many && !o.html.empty()) problem = "--html takes one report";
    if (!problem.empty()) {
        err << "RigsightReader: " << problem << "\n" << kUsage;
        return 2;
    }
    if (many) return ReadMany(o, in, out);

    const std::string& file = o.files.front();
    std::string json;
    std::ostringstream text;
    Outcome outcome = ReadOne(file, o, o.json ? &json : nullptr, o.json ? nullptr : &text);
    if (!outcome.error.empty()) {
        err << "RigsightReader: " << file << ": " << outcome.error << '\n';
        if (o.json) out << ErrorJson(file, outcome.error) << '\n';
        return 2;
    }
    if (o.json) out << json << '\n';
    else out << text.str();
    if (!o.html.empty()) err << "RigsightReader: HTML page written to " << o.html << '\n';
    return outcome.status;
}

}  // namespace rigsight_reader
