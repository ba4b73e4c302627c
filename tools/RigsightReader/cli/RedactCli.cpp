#include "cli/RedactCli.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "cli/CliOptions.h"
#include "cli/OutputFile.h"
#include "input/ReportFile.h"
#include "redact/PersonalText.h"
#include "redact/Redactor.h"
#include "triage/Reader.h"

namespace rigsight_reader {

namespace {

const char kRedactUsage[] =
    "usage: RigsightReader --redact OUT [--redact-key KEY] [--codepage N] [--ansi-codepage N] REPORT\n"
    "Writes a copy of REPORT to OUT with the user and computer names, machine and product ids, the registered\n"
    "owner and organisation, MAC and IP addresses replaced (the game hosts' addresses are kept), and prints how\n"
    "many of each kind were replaced. With --redact-key the pseudonyms come from the key, so that reports of\n"
    "one player get the same ones.\n";

struct RedactArgs {
    std::string out, key, report;
    ReadOptions read;
};

// Up to five digits; whether the reader knows the code page is checked after.
bool ParseCodePage(const std::string& text, int& value) {
    long long n = 0;
    if (text.size() > 5 || !ParseNumber(text, 1, 99999, n)) return false;
    value = static_cast<int>(n);
    return true;
}

std::string Parse(const std::vector<std::string>& args, RedactArgs& a) {
    bool haveKey = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "--redact") {
            if (!hasValue || args[i + 1].empty()) return "--redact needs the name of the copy";
            a.out = args[++i];
        } else if (arg == "--redact-key") {
            if (!hasValue || args[i + 1].empty()) return "--redact-key needs a key";
            a.key = args[++i];
            haveKey = true;
        } else if (arg == "--codepage" || arg == "--ansi-codepage") {
            int n = 0;
            if (!hasValue || !ParseCodePage(args[++i], n)) return arg + " needs a code page number";
            (arg == "--codepage" ? a.read.oemCodePage : a.read.ansiCodePage) = n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return arg == "-" ? "--redact takes one report file" : "unknown option with --redact: " + ShownOption(arg);
        } else if (!a.report.empty()) {
            return "--redact takes one report";
        } else {
            a.report = arg;
        }
    }
    if (haveKey && a.out.empty()) return "--redact-key needs --redact";
    if (a.report.empty()) return "no report named";
    return std::string();
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    std::filesystem::path pa = std::filesystem::weakly_canonical(a, ec);
    std::filesystem::path pb = std::filesystem::weakly_canonical(b, ec);
    return !ec && pa == pb;
}

// The largest report a copy is made of: it is read into memory once (a
// FIFO or a pipe has no second reading), and the redaction's memory stays
// within bounds of it.
constexpr std::size_t kMaxReportBytes = std::size_t{64} << 20;

// Reads the whole report; the error for people when it cannot.
std::string ReadWhole(const std::string& path, std::string& bytes) {
    ReportFile file(path);
    if (!file.isOpen()) return "cannot open: " + std::generic_category().message(file.openError());
    bytes.clear();
    // A file's size known, the bytes go in without growing the string
    // (a FIFO's grow as they come).
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size <= kMaxReportBytes) bytes.reserve(static_cast<std::size_t>(size));
    std::vector<char> block(1 << 16);
    for (;;) {
        std::size_t n = file.Read(block.data(), block.size());
        if (n == 0) break;
        if (bytes.size() + n > kMaxReportBytes)
            return "larger than 64 MiB: too large to redact (nothing written)";
        bytes.append(block.data(), n);
    }
    if (file.failed()) return "read error";
    return std::string();
}

std::string CheckTriage(const Triage& triage) {
    if (triage.facts.bytes == 0) return "empty file, no report";
    if (!triage.facts.isReport)
        return "not a report of Rigsight (no section header or failure notice of the tool in it)";
    return std::string();
}

// Reads a report to its triage; the error for people when it is none.
std::string ReadTriage(const std::string& path, const ReadOptions& read, Triage& triage) {
    ReportFile file(path);
    if (!file.isOpen()) return "cannot open: " + std::generic_category().message(file.openError());
    triage = ReadReport(file, read);
    if (file.failed()) return "read error";
    return CheckTriage(triage);
}

bool SameFindings(const Triage& a, const Triage& b) {
    return std::equal(a.findings.begin(), a.findings.end(), b.findings.begin(), b.findings.end(),
                      [](const Finding& x, const Finding& y) { return x.rule == y.rule && x.level == y.level; });
}

bool SameSplit(std::string_view report, const std::string& copy) {
    MemorySource a(report);
    ReportFile b(copy);
    return b.isOpen() && SameLineSplit(a, b) && !b.failed();
}

// Reads the copy back twice at once, each reading on its own thread: its
// triage (unreadable says why it is no report), and whether it splits into
// the report's lines (the result). Each opens the file itself.
bool CheckCopy(std::string_view report, const std::string& copy, const ReadOptions& read, Triage& triage,
               std::string& unreadable) {
    bool same = false;
    std::exception_ptr failure;
    std::thread splitter;
    try {
        splitter = std::thread([&] {
            try {
                same = SameSplit(report, copy);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        same = SameSplit(report, copy);  // no thread to be had: one after the other
    }
    try {
        unreadable = ReadTriage(copy, read, triage);
    } catch (...) {
        if (splitter.joinable()) splitter.join();
        throw;
    }
    if (splitter.joinable()) splitter.join();
    if (failure) std::rethrow_exception(failure);
    return same;
}

// Writes the copy into its temporary file and closes it; the error when it
// could not.
std::string WriteCopy(Redactor& redactor, std::string_view report, OutputFile& copy) {
    std::ostream& out = copy.stream();
    bool complete = redactor.Write(report, [&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return static_cast<bool>(out);
    });
    if (!copy.Close() || !complete) return copy.error().empty() ? "cannot write " + copy.temporaryName() : copy.error();
    return std::string();
}

}  // namespace

bool IsRedactCommand(const std::vector<std::string>& args) {
    auto end = std::find(args.begin(), args.end(), "--");  // after it every argument is a report's name
    return std::any_of(args.begin(), end, [](const std::string& a) { return a == "--redact" || a == "--redact-key"; });
}

int RunRedact(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RedactArgs a;
    std::string problem = Parse(args, a);
    std::string message;
    if (problem.empty() && !CheckOptions(a.read, message)) problem = message;
    if (problem.empty() && SameFile(a.out, a.report)) problem = "the copy would overwrite the report itself";
    std::error_code ec;
    if (problem.empty() && std::filesystem::is_directory(a.out, ec))
        problem = "cannot write " + a.out + ": it is a folder";
    if (!problem.empty()) {
        err << "RigsightReader: " << problem << "\n" << kRedactUsage;
        return 2;
    }
    auto fail = [&](const std::string& what) {
        err << "RigsightReader: " << a.report << ": " << what << '\n';
        return 2;
    };

    // The report is read once, whatever it is (a FIFO, a pipe, a file that
    // changes meanwhile): the triage, both passes and the check of the copy
    // all work on these bytes.
    std::string bytes;
    std::string error = ReadWhole(a.report, bytes);
    if (!error.empty()) return fail(error);
    Triage original;
    {
        MemorySource source(bytes);
        original = ReadReport(source, a.read);
    }
    error = CheckTriage(original);
    if (!error.empty()) return fail(error);

    RedactOptions options;
    // The pages the triage read the report in (its own evidence's, when no
    // --codepage named them): in any other the labels of a Russian or a
    // Chinese report are not found and its names would stay in the copy.
    options.read.oemCodePage = original.facts.encoding.oemCodePage;
    options.read.ansiCodePage = original.facts.encoding.ansiCodePage;
    options.key = a.key;
    options.keptAddresses = GameHostAddresses(original.facts);
    options.keptNames = GameHostNames(original.facts);
    Redactor redactor(options);
    redactor.Learn(std::string_view(bytes));
    if (redactor.refusal() == "too many") {
        return fail("more different names and addresses than a copy is made of (" +
                    std::to_string(Redactor::kMaxOriginals) + "); nothing written");
    }
    if (redactor.refusal() == "too long") {
        return fail("a line too long to redact (more than 16 MiB); nothing written");
    }
    // The report says its own language (DxDiag's Language line, the
    // locale): one whose labels the redactor does not know keeps its names.
    if (redactor.refusal().empty()) {
        const std::string language = UnredactedReportLanguage(original.facts.reportLanguage);
        if (!language.empty()) return fail("cannot redact a report in " + language + " yet; nothing written");
    }
    if (!redactor.refusal().empty()) {
        // Its personal fields cannot be found: a copy would keep them.
        return fail("cannot redact a report in " + redactor.refusal() + " yet; nothing written");
    }

    // Through a file of its own beside the copy, read back and only then
    // renamed onto OUT; every failure (a throw included) removes it.
    OutputFile file(a.out, "redact");
    if (!file.isOpen()) return fail(file.error());
    const std::string& temp = file.temporaryName();
    error = WriteCopy(redactor, bytes, file);
    Triage copy;
    if (error.empty()) {
        std::string unreadable;
        bool sameSplit = CheckCopy(bytes, temp, options.read, copy, unreadable);
        if (!unreadable.empty()) {
            error = "the copy does not read as a report (" + unreadable + "); nothing written";
        } else if (copy.facts.lines != original.facts.lines || !sameSplit) {
            error = "the copy would not split into the same lines (a pseudonym's length changes how the reader "
                    "tells UTF-16 from 8-bit text); nothing written";
        } else if (!SameFindings(original, copy)) {
            error =
                "the copy would not give the same findings (a replaced name is a word the reader needs); nothing "
                "written";
        }
    }
    if (error.empty() && !file.Commit()) error = file.error();
    if (!error.empty()) {
        file.Discard();
        return fail(error);
    }

    const RedactionCounts& counts = redactor.counts();
    out << "Redacted copy of " << a.report << " written to " << a.out << " (" << copy.facts.bytes << " bytes, "
        << copy.facts.lines << " lines, the same findings)\n";
    for (std::size_t k = 0; k < kPersonalKinds; ++k) {
        char row[96];
        static_cast<void>(std::snprintf(row, sizeof row, "  %-24s %6lld replaced, %4lld different\n",
                                        PersonalKindName(static_cast<PersonalKind>(k)),
                                        static_cast<long long>(counts.replaced[k]),
                                        static_cast<long long>(counts.distinct[k])));
        out << row;
    }
    out << "  kept: loopback, masks, multicast and the game hosts' addresses (" << options.keptAddresses.size()
        << ")\n";
    return 0;
}

}  // namespace rigsight_reader
