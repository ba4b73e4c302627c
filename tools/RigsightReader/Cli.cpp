#include "Cli.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <fstream>
#include <map>
#include <mutex>
#include <condition_variable>
#include <sstream>
#include <thread>

#include "Reader.h"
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
    "  --jobs N         reports read at once with several files (default: every core)\n"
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> handle(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!handle) {
        // generic_category's message is safe on the reading threads; strerror is not.
        outcome.error = "cannot open: " + std::generic_category().message(errno);
        return outcome;
    }
    FileSource source(handle.get());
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
    handle.reset();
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

// Several reports: workers on every core take the next name, results are
// printed in the order of the names. A worker does not run further ahead
// than a window of names, so memory stays bounded for any number of files.
int ReadMany(const Options& o, std::istream& in, std::ostream& out) {
    unsigned jobs = o.jobs != 0 ? o.jobs : std::thread::hardware_concurrency();
    if (jobs == 0) jobs = 1;
    const std::size_t window = static_cast<std::size_t>(jobs) * 64;

    std::mutex lock;
    std::condition_variable changed;
    std::size_t nextName = 0, nextSeq = 0, printed = 0;
    bool namesDone = false;
    std::map<std::size_t, std::pair<std::string, int>> ready;
    bool anyFail = false, anyError = false, writing = false;

    auto nextFile = [&](std::string& name) {
        if (nextName < o.files.size()) {
            name = o.files[nextName++];
            return true;
        }
        while (o.namesFromInput && std::getline(in, name)) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) return true;
        }
        return false;
    };

    // Names are taken a few at a time, so that the threads meet at the lock
    // less often than once per report.
    const std::size_t batchSize = 8;
    auto work = [&]() {
        std::vector<std::string> names;
        std::vector<std::pair<std::string, int>> results;
        for (;;) {
            std::size_t first;
            names.clear();
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return namesDone || nextSeq < printed + window; });
                std::string name;
                while (!namesDone && names.size() < batchSize && nextSeq + names.size() < printed + window) {
                    if (nextFile(name)) {
                        names.push_back(name);
                    } else {
                        namesDone = true;
                        changed.notify_all();
                    }
                }
                if (names.empty()) return;
                first = nextSeq;
                nextSeq += names.size();
            }
            results.clear();
            for (const std::string& name : names) {
                std::string json;
                Outcome outcome = ReadOne(name, o, &json, nullptr);
                if (!outcome.error.empty()) json = ErrorJson(name, outcome.error);
                results.emplace_back(std::move(json), outcome.status);
            }
            std::unique_lock<std::mutex> guard(lock);
            for (std::size_t i = 0; i < results.size(); ++i) ready[first + i] = std::move(results[i]);
            // One thread at a time writes what is ready, in order, outside
            // the lock; the others go on reading reports meanwhile.
            if (writing) continue;
            writing = true;
            while (!ready.empty() && ready.begin()->first == printed) {
                std::string batch;
                while (!ready.empty() && ready.begin()->first == printed) {
                    batch += ready.begin()->second.first;
                    batch += '\n';
                    int status = ready.begin()->second.second;
                    anyFail = anyFail || status == 1;
                    anyError = anyError || status == 2;
                    ready.erase(ready.begin());
                    ++printed;
                }
                changed.notify_all();
                guard.unlock();
                out.write(batch.data(), static_cast<std::streamsize>(batch.size()));
                guard.lock();
            }
            writing = false;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < jobs; ++i) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    out.flush();
    return anyError ? 2 : anyFail ? 1 : 0;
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
