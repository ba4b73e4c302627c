// Benchmark of RigsightReader (native Linux build), run by bench/reader.sh:
//  1. throughput on a 200 MB report against `wc -l` of the same file, and
//     the reader's peak memory on it (JSON and HTML views);
//  2. reports per second over 2,000 reports of about 60 KB, on one core
//     (--jobs 1) and on all cores, and how close that is to linear; beside
//     it, what the machine's cores give in the same run: the same reports
//     split over one process per core, and plain arithmetic on every core;
//  3. the summary of 10,000 such reports against --json of the same files,
//     and its peak memory for 10,000 and 40,000 reports;
//  4. --redact against --json of the same report, on the shapes that cost
//     most (one name beside a game host's on every line, 32,000 profile
//     names, a line of 16 MiB of one name or of addresses) and on 60 MB of
//     the personal fixture's lines, with the goal redact <= 3 x json + C
//     checked, and the peak memory of the largest.
// Each measurement checks the reader's output first (line count equal to
// wc's, the facts of the report, one result per report) and fails with a
// reason instead of printing a ratio when the work did not happen.
//   reader-bench READER FIXTURES SCRATCH
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& why) {
    static_cast<void>(std::fprintf(stderr, "reader-bench: FAILED: %s\n", why.c_str()));
    std::exit(1);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Result {
    int status = -1;
    double seconds = 0;
    double worstSeconds = 0;  // of the runs of Best
    double cpuSeconds = 0;
    long peakKiB = 0;
    std::string out;
};

// Starts argv with stdin from inputFile (or /dev/null), stdout to a file.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outFile, const std::string& inputFile = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) Fail("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs argv as Spawn starts it and waits for it.
Result Run(const std::vector<std::string>& argv, const std::string& outFile, const std::string& inputFile = "") {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn(argv, outFile, inputFile);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) Fail("wait4 failed for " + argv[0]);
    Result r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peakKiB = usage.ru_maxrss;
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.out = ReadAll(outFile);
    return r;
}

// Keeps in best the faster of best and run number `round`'s result r, with
// the slowest time and the highest peak of all.
void Merge(Result& best, Result r, int round) {
    double worst = std::max(best.worstSeconds, r.seconds);
    long peak = std::max(best.peakKiB, r.peakKiB);
    if (round == 0 || r.seconds < best.seconds) best = std::move(r);
    best.peakKiB = peak;
    best.worstSeconds = worst;
}

// The best of `times` runs (the first one also warms the page cache).
Result Best(int times, const std::vector<std::string>& argv, const std::string& outFile,
            const std::string& inputFile = "") {
    Result best;
    for (int i = 0; i < times; ++i) Merge(best, Run(argv, outFile, inputFile), i);
    return best;
}

const int kRounds = 5;  // of one core and all cores, taking turns

// A child's peak memory as wait4 gives it counts the memory of the process
// that started it as well: posix_spawn shares the parent's memory until the
// exec, and the kernel keeps the larger high-water mark. Once this benchmark
// holds large outputs, a child's own peak is measured by a fresh copy of
// the benchmark (--peak FILE COMMAND...) that forks the command from its own
// small memory and writes the command's peak in KiB to FILE.
int PeakOf(char** argv) {
    pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 127;
    std::ofstream(argv[0]) << usage.ru_maxrss << "\n";
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result RunMeasured(const std::vector<std::string>& argv, const std::string& outFile, const std::string& inputFile,
                   const std::string& peakFile) {
    std::vector<std::string> measured = {"/proc/self/exe", "--peak", peakFile};
    measured.insert(measured.end(), argv.begin(), argv.end());
    Result r = Run(measured, outFile, inputFile);
    r.peakKiB = std::strtol(ReadAll(peakFile).c_str(), nullptr, 10);
    return r;
}

long long JsonNumber(const std::string& json, const std::string& key) {
    std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    return std::strtoll(json.c_str() + at + key.size() + 3, nullptr, 10);
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The real run's report with its launcher log grown to logBytes.
void WriteReport(const std::string& path, const std::string& run, std::size_t logBytes) {
    std::size_t log = run.find("-------------------  \r\nLAUNCHER LOG");
    std::size_t body = run.find("2026", log);
    std::size_t tail = run.find("#  \r\n", body);
    if (log == std::string::npos || body == std::string::npos || tail == std::string::npos) Fail("fixture layout");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << run.substr(0, body);
    std::string block;
    std::size_t written = 0;
    for (std::size_t line = 1; written < logBytes; ++line) {
        block += "2026-12-19 05:27:52 [" + std::string(line % 1000 == 0 ? "ERROR" : "INFO ") + "] patch stream frame " +
                 std::to_string(line) + " received from 127.0.0.1, 65536 bytes\r\n";
        if (block.size() > (1 << 20)) {
            out << block;
            written += block.size();
            block.clear();
        }
    }
    out << block << run.substr(tail);
    if (!out) Fail("cannot write " + path);
}

// Seconds that `threads` threads take for the same fixed arithmetic each (no
// memory, no locks): `chains` independent chains of multiply, add, shift and
// xor, the same instructions in all. One chain waits on each result before
// the next step (a core's latency, little of its width); eight chains keep
// the core's units busy, as the reader's scanning and copying do. Where the
// machine's cores share execution units (host hyperthreads of a virtual
// machine), eight chains slow down when every core is busy and one chain
// does not.
double SpinSeconds(unsigned threads, unsigned chains) {
    std::vector<std::thread> pool;
    std::vector<unsigned long long> sink(static_cast<std::size_t>(threads) * 8u);
    const long steps = chains == 1 ? 100000000 : 50000000;  // about a tenth of a second on one thread
    auto start = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([t, chains, steps, &sink] {
            unsigned long long x[8];
            for (unsigned k = 0; k < 8; ++k) x[k] = t + k + 1;
            if (chains == 1) {
                for (long i = 0; i < steps; ++i) x[0] = (x[0] * 6364136223846793005ULL + 1442695040888963407ULL) ^ (x[0] >> 17);
            } else {
                for (long i = 0; i < steps; ++i) {
                    for (unsigned k = 0; k < 8; ++k) {
                        x[k] = (x[k] * 6364136223846793005ULL + 1442695040888963407ULL) ^ (x[k] >> 17);
                    }
                }
            }
            unsigned long long sum = 0;
            for (unsigned long long v : x) sum += v;
            sink[static_cast<std::size_t>(t) * 8u] = sum;
        });
    }
    for (std::thread& t : pool) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink[0] == 0) Fail("the arithmetic did not run");
    return seconds;
}

// Fraction of linear that `threads` threads reach on the arithmetic: one
// thread and all taking turns, the best of each.
double SpinLinear(unsigned threads, unsigned chains, double& one, double& all) {
    for (int round = 0; round < kRounds; ++round) {
        double a = SpinSeconds(1, chains), b = SpinSeconds(threads, chains);
        one = round == 0 ? a : std::min(one, a);
        all = round == 0 ? b : std::min(all, b);
    }
    return one / all;
}

// The names split into `parts` runs of consecutive names, each read by a
// reader process of its own on one thread, all at once: the same work as
// the reader's threads, with nothing shared but the machine. Returns the
// best wall time of `times`; out gets the outputs joined in order.
double ProcessesSeconds(int times, const std::string& reader, const std::string& list, unsigned parts,
                        const std::string& scratch, std::string& out) {
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name);) names.push_back(name);
    std::vector<std::string> inputs(parts), outputs(parts);
    for (unsigned p = 0; p < parts; ++p) {
        inputs[p] = scratch + "/part" + std::to_string(p) + ".txt";
        outputs[p] = scratch + "/part" + std::to_string(p) + ".jsonl";
        std::ofstream part(inputs[p], std::ios::binary);
        for (std::size_t n = names.size() * p / parts; n < names.size() * (p + 1) / parts; ++n) part << names[n] << '\n';
    }
    double best = 0;
    for (int round = 0; round < times; ++round) {
        std::vector<pid_t> pids;
        auto start = std::chrono::steady_clock::now();
        for (unsigned p = 0; p < parts; ++p) {
            pids.push_back(Spawn({reader, "--json", "--jobs", "1", "-"}, outputs[p], inputs[p]));
        }
        for (pid_t pid : pids) {
            int status = 0;
            if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 1) {
                Fail("a reader process of the split run did not end with 1");
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round == 0 || seconds < best) best = seconds;
    }
    out.clear();
    for (unsigned p = 0; p < parts; ++p) {
        out += ReadAll(outputs[p]);
        static_cast<void>(std::remove(inputs[p].c_str()));  // scratch: removed with its folder anyway
        static_cast<void>(std::remove(outputs[p].c_str()));
    }
    return best;
}

}  // namespace

// 3. The summary of 10,000 reports of about 60 KB against --json of the same
// files on the same cores, and its peak memory for 10,000 and for 40,000
// reports (the 10,000 and 30,000 more files, each the report without its
// grown log: the summary counts a file once, however often it is named):
// it must not grow with their number.
void SummaryBench(const std::string& reader, const std::string& en, const std::string& scratch, unsigned cores) {
    const int reports = 10000, days = 20;
    const std::string stamp = "12/19/2026";
    std::size_t stampAt = en.find(stamp);
    std::size_t logAt = en.find("#  \r\n", en.find("LAUNCHER LOG"));
    if (stampAt == std::string::npos || logAt == std::string::npos) Fail("fixture layout");
    std::string names;
    for (int i = 0; i < reports; ++i) {
        std::string name = scratch + "/s" + std::to_string(i) + ".txt";
        std::string text = en.substr(0, logAt);
        // Twenty days of December, as the DirectX report dates them.
        char day[16];
        static_cast<void>(std::snprintf(day, sizeof day, "12/%02d/2026", 1 + i % days));
        text.replace(stampAt, stamp.size(), day);
        std::ofstream out(name, std::ios::binary);
        out << text;
        for (std::size_t n = en.size(); n < 60000; n += 60) out << "2026-12-19 07:55:20 [INFO] report " << i << " keeps on\r\n";
        out << en.substr(logAt);
        if (!out) Fail("cannot write " + name);
        names += name + "\n";
    }
    std::ofstream(scratch + "/summary-names.txt", std::ios::binary) << names;
    std::string four = names;
    for (int i = 0; i < 3 * reports; ++i) {
        std::string name = scratch + "/t" + std::to_string(i) + ".txt";
        std::string text = en;
        char day[16];
        static_cast<void>(std::snprintf(day, sizeof day, "12/%02d/2026", 1 + i % days));
        text.replace(stampAt, stamp.size(), day);
        std::ofstream out(name, std::ios::binary);
        out << text;
        if (!out) Fail("cannot write " + name);
        four += name + "\n";
    }
    std::ofstream(scratch + "/summary-names4.txt", std::ios::binary) << four;
    const std::string jobs = std::to_string(cores);
    Result json, summary;
    for (int round = 0; round < kRounds; ++round) {
        Merge(json, Run({reader, "--json", "--jobs", jobs, "-"}, scratch + "/s.jsonl", scratch + "/summary-names.txt"),
              round);
        Merge(summary,
              Run({reader, "--summary", "--json", "--jobs", jobs, "-"}, scratch + "/s.json", scratch + "/summary-names.txt"),
              round);
    }
    // Peak memory from a clean process (RunMeasured), for 10,000 and 40,000.
    Result peak = RunMeasured({reader, "--summary", "--json", "--jobs", jobs, "-"}, scratch + "/s.json",
                              scratch + "/summary-names.txt", scratch + "/peak");
    if (peak.out != summary.out) Fail("the measured summary differs from the timed one");
    Result many = RunMeasured({reader, "--summary", "--json", "--jobs", jobs, "-"}, scratch + "/s4.json",
                              scratch + "/summary-names4.txt", scratch + "/peak");
    Result jsonPeak = RunMeasured({reader, "--json", "--jobs", jobs, "-"}, scratch + "/s.jsonl",
                                  scratch + "/summary-names.txt", scratch + "/peak");
    // The work happened: one JSON line per report, and a summary that counts
    // every report, its redirect, and each of the twenty days.
    if (json.status != 1 || Count(json.out, "\"rule\":\"hosts-file-redirect\"") != static_cast<std::size_t>(reports)) {
        Fail("--json did not give the " + std::to_string(reports) + " reports' results");
    }
    for (const auto& [r, n] : {std::pair<const Result*, long long>{&summary, reports}, {&many, 4LL * reports}}) {
        const std::string expect = "{\"reports\":" + std::to_string(n) + ",\"unreadable\":0,\"notReports\":0,";
        const std::string redirect = "\"hosts-file-redirect\":{\"fail\":" + std::to_string(n) + ",";
        char lastDay[64];
        static_cast<void>(std::snprintf(lastDay, sizeof lastDay, "{\"day\":\"2026-12-%02d\",\"reports\":%lld,", days,
                                        n / days));
        if (r->status != 1 || r->out.rfind(expect, 0) != 0 || r->out.find(redirect) == std::string::npos ||
            r->out.find(lastDay) == std::string::npos) {
            Fail("the summary of " + std::to_string(n) + " reports does not count them: " + r->out.substr(0, 200));
        }
    }
    std::printf("reader, summary of %d reports of about 60 KB on %u cores:\n", reports, cores);
    std::printf("  --json           %.3f s   (best of %d)\n", json.seconds, kRounds);
    std::printf("  --summary --json %.3f s   ratio to --json: %.2f (goal <= 1.2)   (best of %d; slowest %.3f s)\n",
                summary.seconds, summary.seconds / json.seconds, kRounds, summary.worstSeconds);
    std::printf("  peak memory      %.1f MiB for %d reports, %.1f MiB for %d (--json %.1f MiB)   goal < 128 MiB\n",
                static_cast<double>(peak.peakKiB) / 1024.0, reports, static_cast<double>(many.peakKiB) / 1024.0,
                4 * reports, static_cast<double>(jsonPeak.peakKiB) / 1024.0);
    if (peak.peakKiB <= 0 || many.peakKiB <= 0) Fail("no peak memory measured");
    for (int i = 0; i < reports; ++i) static_cast<void>(std::remove((scratch + "/s" + std::to_string(i) + ".txt").c_str()));
    for (int i = 0; i < 3 * reports; ++i)
        static_cast<void>(std::remove((scratch + "/t" + std::to_string(i) + ".txt").c_str()));
}

// 4. --redact against --json of the same report. The report is the English
// one with personal data in it (fixtures/personal), its launcher log grown
// in one of the shapes below. The goal is redact <= 3 x json + C, with C the
// fixed cost of a redaction: the best --redact time of that fixture as it
// is (14 KB), measured in this run, which is the process start, the code
// page tables, the triage of the report and of its copy and the writing of
// a file through a temporary one, all of which a --json run does not do or
// does once. Each copy must exist, have the report's line count and hold no
// original of its shape (in any letter case), or the benchmark fails.
void RedactBench(const std::string& reader, const std::string& fixtures, const std::string& scratch) {
    const std::string base = ReadAll(fixtures + "/personal/en-personal.txt");
    std::size_t log = base.find("LAUNCHER LOG");
    std::size_t tail = log == std::string::npos ? log : base.find("#  \r\n", log);
    if (tail == std::string::npos) Fail("personal fixture layout");
    struct Shape {
        const char* name;
        std::string log;
        std::vector<std::string> originals;  // folded; none may be in the copy
        bool peak;                           // measure the peak memory
    };
    // The fixture's own lines but its section headers, over and over: every
    // kind of personal text on ~60 MB of lines that --json reads too.
    std::string fixtureLines;
    {
        std::string lines;
        bool afterSeparator = false;
        for (std::size_t at = 0; at < base.size();) {
            std::size_t end = base.find('\n', at);
            end = end == std::string::npos ? base.size() : end + 1;
            bool separator = base.compare(at, 5, "-----") == 0;
            if (!separator && !afterSeparator) lines.append(base, at, end - at);
            afterSeparator = separator;
            at = end;
        }
        while (fixtureLines.size() < std::size_t{60} * 1000 * 1000) fixtureLines += lines;
    }
    std::string hostLines, manyNames, longLine, addressLine;
    for (int i = 0; i < 100000; ++i) hostLines += "JKowalski patch.vaelmoor.invalid \r\n";
    for (int i = 0; i < 32000; ++i) manyNames += "C:\\Users\\player" + std::to_string(100000 + i) + "\\x\r\n";
    longLine.reserve(std::size_t{16} << 20);
    while (longLine.size() < (std::size_t{16} << 20) - 16) longLine += "JKowalski x ";
    longLine += "\r\n";
    // 50,000 different private addresses, 1.4 million of them on one line.
    for (unsigned i = 0; addressLine.size() < (std::size_t{16} << 20) - 16; ++i) {
        unsigned a = i % 50000;
        addressLine += "10." + std::to_string(a >> 16) + "." + std::to_string((a >> 8) & 255) + "." +
                       std::to_string(a & 255) + " ";
    }
    addressLine += "\r\n";
    const Shape shapes[] = {
        {"the fixture as it is (C)", "", {"jkowalski", "gamer-pc"}, false},
        {"a name beside a game host's, 100,000 lines", hostLines, {"jkowalski patch", "gamer-pc"}, false},
        {"32,000 profile names", manyNames, {"player100123\\", "player131999\\"}, false},
        {"one line of 16 MiB of a name", longLine, {"jkowalski x"}, true},
        {"one line of 16 MiB of addresses", addressLine, {" 10.0.195.80 ", "10.0.0.1 "}, true},
        {"the fixture's lines, 60 MB", fixtureLines, {"jkowalski", "gamer-pc"}, true},
    };
    std::printf("redaction (--redact) against --json of the same report, goal: redact <= 3 x json + C:\n");
    double constant = 0;
    bool allMet = true;
    for (const Shape& shape : shapes) {
        const std::string report = scratch + "/redact-in.txt", copy = scratch + "/redact-out.txt";
        {
            std::ofstream out(report, std::ios::binary | std::ios::trunc);
            out << base.substr(0, tail) << shape.log << base.substr(tail);
            if (!out) Fail("cannot write " + report);
        }
        const std::string input = ReadAll(report);
        static_cast<void>(std::remove(copy.c_str()));
        Result json = Best(5, {reader, "--json", "--codepage", "437", report}, scratch + "/redact.json");
        Result redact = Best(5, {reader, "--redact", copy, "--codepage", "437", report}, scratch + "/redact.txt");
        if (json.status > 1) Fail(std::string(shape.name) + ": --json ended with " + std::to_string(json.status));
        if (redact.status != 0) Fail(std::string(shape.name) + ": --redact ended with " + std::to_string(redact.status));
        std::string bytes = ReadAll(copy);
        if (bytes.empty()) Fail(std::string(shape.name) + ": no copy written");
        if (Count(bytes, "\n") != Count(input, "\n") || JsonNumber(json.out, "lines") < 0)
            Fail(std::string(shape.name) + ": the copy has " + std::to_string(Count(bytes, "\n")) + " lines, the report " +
                 std::to_string(Count(input, "\n")));
        std::string lower = bytes;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& original : shape.originals) {
            if (lower.find(original) != std::string::npos)
                Fail(std::string(shape.name) + ": the copy keeps \"" + original + "\"");
        }
        if (shape.log.empty()) constant = redact.seconds;
        double mib = static_cast<double>(input.size()) / 1048576.0;
        bool met = redact.seconds <= 3 * json.seconds + constant;
        allMet = allMet && met;
        std::printf("  %-42s %5.1f MiB  --json %.3f s, --redact %.3f s, ratio %5.2f   %s (3 x %.3f + %.3f = %.3f s)\n",
                    shape.name, mib, json.seconds, redact.seconds, redact.seconds / json.seconds,
                    met ? "met    " : "NOT met", json.seconds, constant, 3 * json.seconds + constant);
        // What a redaction does beside replacing, at the least: read and
        // triage the report (its --json), write a file of the copy's bytes
        // (cat of the copy) and read the copy as a report to check its
        // findings (--json of the copy). What the goal leaves of its time
        // is what the finding and replacing of the originals may take.
        const std::string written = scratch + "/redact-floor.txt";
        Result cat = Best(5, {"cat", copy}, written);
        if (cat.status != 0 || cat.out != bytes) Fail(std::string(shape.name) + ": cat did not write the copy");
        Result check = Best(5, {reader, "--json", "--codepage", "437", copy}, scratch + "/redact-floor.json");
        if (check.status > 1 || JsonNumber(check.out, "lines") != JsonNumber(json.out, "lines"))
            Fail(std::string(shape.name) + ": --json of the copy does not read its lines");
        static_cast<void>(std::remove(written.c_str()));
        double floor = json.seconds + cat.seconds + check.seconds;
        std::printf("  %-42s floor %.3f s (--json %.3f + cat of the copy %.3f + --json of the copy %.3f): "
                    "%.3f s left for the replacing\n",
                    "", floor, json.seconds, cat.seconds, check.seconds, 3 * json.seconds + constant - floor);
        if (shape.peak) {
            Result jsonPeak = RunMeasured({reader, "--json", "--codepage", "437", report}, scratch + "/redact.json", "",
                                          scratch + "/peak-json");
            Result redactPeak = RunMeasured({reader, "--redact", copy, "--codepage", "437", report},
                                            scratch + "/redact.txt", "", scratch + "/peak-redact");
            if (redactPeak.status != 0 || redactPeak.peakKiB <= 0) Fail(std::string(shape.name) + ": no peak measured");
            std::printf("  %-42s peak memory --redact %.1f MiB, --json %.1f MiB   goal < 256 MiB: %s\n", "",
                        static_cast<double>(redactPeak.peakKiB) / 1024.0, static_cast<double>(jsonPeak.peakKiB) / 1024.0,
                        redactPeak.peakKiB < 256L * 1024 ? "met" : "NOT met");
        }
        static_cast<void>(std::remove(report.c_str()));
        static_cast<void>(std::remove(copy.c_str()));
    }
    std::printf("  C = %.3f s (--redact of the fixture as it is, this run); goal %s on every shape\n", constant,
                allMet ? "met" : "NOT met");
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--peak") return PeakOf(argv + 2);
    static_cast<void>(std::setvbuf(stdout, nullptr, _IOLBF, 0));  // lines in order with a failure on stderr
    if (argc != 4) Fail("usage: reader-bench READER FIXTURES SCRATCH");
    const std::string reader = argv[1], fixtures = argv[2], scratch = argv[3];
    if (std::getenv("READER_BENCH_ONLY_REDACT") != nullptr) {
        RedactBench(reader, fixtures, scratch);
        return 0;
    }
    const std::string run = ReadAll(fixtures + "/wine32-real.txt");
    if (run.empty()) Fail("no fixture " + fixtures + "/wine32-real.txt");

    // 1. One 200 MB report.
    const std::string big = scratch + "/report-200MB.txt";
    WriteReport(big, run, std::size_t{200} * 1000 * 1000);
    Result wc = Best(5, {"wc", "-l", big}, scratch + "/wc.out");
    long long wcLines = std::strtoll(wc.out.c_str(), nullptr, 10);
    Result json = Best(5, {reader, "--json", big}, scratch + "/big.json");
    if (json.status != 0) Fail("the reader ended with " + std::to_string(json.status) + " on the 200 MB report");
    if (JsonNumber(json.out, "lines") != wcLines) {
        Fail("the reader counted " + std::to_string(JsonNumber(json.out, "lines")) + " lines, wc -l " +
             std::to_string(wcLines));
    }
    // Six ping and six pathping hosts, the version, the last five error lines.
    if (Count(json.out, "\"host\":\"127.0.0.") != 12 || json.out.find("\"toolVersion\":\"1.5\"") == std::string::npos ||
        Count(json.out, "[ERROR] patch stream frame") != 5) {
        Fail("the facts of the 200 MB report are not those of its run");
    }
    Result html = Run({reader, "--html", scratch + "/big.html", big}, scratch + "/big.txt");
    long long pageBytes = static_cast<long long>(ReadAll(scratch + "/big.html").size());
    // Every line is on the page; CR LF line ends become LF.
    if (html.status != 0 || pageBytes < 200LL * 1000 * 1000 - wcLines) {
        Fail("the HTML page of the 200 MB report is incomplete: status " + std::to_string(html.status) + ", " +
             std::to_string(pageBytes) + " bytes");
    }
    static_cast<void>(std::remove((scratch + "/big.html").c_str()));
    long long bytes = static_cast<long long>(std::ifstream(big, std::ios::binary | std::ios::ate).tellg());
    double mib = static_cast<double>(bytes) / 1048576.0;
    long peak = std::max(json.peakKiB, html.peakKiB);
    std::printf("reader, 200 MB report (%.0f MiB, %lld lines):\n", mib, wcLines);
    std::printf("  wc -l          %.3f s  %7.0f MiB/s\n", wc.seconds, mib / wc.seconds);
    std::printf("  reader --json  %.3f s  %7.0f MiB/s   ratio to wc -l: %.2f (goal >= 0.2)\n", json.seconds,
                mib / json.seconds, wc.seconds / json.seconds);
    std::printf("  peak memory    %.1f MiB (--json %.1f, --html %.1f)   goal < 64 MiB\n",
                static_cast<double>(peak) / 1024.0, static_cast<double>(json.peakKiB) / 1024.0,
                static_cast<double>(html.peakKiB) / 1024.0);
    static_cast<void>(std::remove(big.c_str()));

    // 2. 2,000 reports of about 60 KB, read several times over.
    const int reports = 2000, passes = 8;
    const std::string en = ReadAll(fixtures + "/en-win10.txt");
    std::string names;
    for (int i = 0; i < reports; ++i) {
        std::string name = scratch + "/r" + std::to_string(i) + ".txt";
        std::ofstream out(name, std::ios::binary);
        std::size_t logAt = en.find("#  \r\n", en.find("LAUNCHER LOG"));
        out << en.substr(0, logAt);
        for (std::size_t n = en.size(); n < 60000; n += 60) out << "2026-12-19 07:55:20 [INFO] report " << i << " keeps on\r\n";
        out << en.substr(logAt);
        names += name + "\n";
    }
    std::string list;
    for (int p = 0; p < passes; ++p) list += names;
    std::ofstream(scratch + "/names.txt", std::ios::binary) << list;
    // All cores: those this process may run on (taskset -c 0,1 makes a
    // machine of two), as for the reader's default --jobs.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) Fail("sched_getaffinity failed");
    const unsigned cores = static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    const std::string load = ReadAll("/proc/loadavg");
    const std::size_t total = static_cast<std::size_t>(reports) * passes;
    // One core and all cores take turns, so that a slow spell of the
    // machine falls on both alike; the best of each counts.
    Result one, all;
    for (int round = 0; round < kRounds; ++round) {
        Merge(one, Run({reader, "--json", "--jobs", "1", "-"}, scratch + "/one.jsonl", scratch + "/names.txt"), round);
        Merge(all, Run({reader, "--json", "--jobs", std::to_string(cores), "-"}, scratch + "/all.jsonl",
                       scratch + "/names.txt"),
              round);
    }
    if (one.status != 1 || all.status != 1) Fail("the reader did not end with 1 (fail findings) on the reports");
    // One line per report, in the order of the names, each with the report's
    // own name and its fail finding.
    {
        std::size_t at = 0, good = 0, lines = 0;
        std::istringstream nameList(list);
        std::string name;
        while (at < one.out.size()) {
            std::size_t end = one.out.find('\n', at);
            if (end == std::string::npos) end = one.out.size();
            std::string line = one.out.substr(at, end - at);
            ++lines;
            if (std::getline(nameList, name) && line.rfind("{\"file\":\"" + name + "\"", 0) == 0 &&
                line.find("\"rule\":\"hosts-file-redirect\"") != std::string::npos) {
                ++good;
            }
            at = end + 1;
        }
        if (lines != total || good != total) {
            Fail("one core: " + std::to_string(lines) + " lines, " + std::to_string(good) +
                 " of them the right result in the right place, for " + std::to_string(total) + " reports");
        }
    }
    if (all.out != one.out) Fail("all cores gave other results than one core");
    double rateOne = total / one.seconds, rateAll = total / all.seconds;
    double linear = rateAll / (rateOne * cores);
    std::printf("reader, %d reports of about 60 KB, read %d times over:\n", reports, passes);
    std::printf("  one core       %.3f s  %8.0f reports/s   (best of %d; slowest %.3f s)\n", one.seconds, rateOne,
                kRounds, one.worstSeconds);
    std::printf("  %2u cores       %.3f s  %8.0f reports/s   speed-up %.2f, %.2f of linear (goal >= 0.8)"
                "   (best of %d; slowest %.3f s)\n",
                cores, all.seconds, rateAll, rateAll / rateOne, linear, kRounds, all.worstSeconds);
    // Between one and all: where the curve bends.
    for (unsigned jobs = 2; jobs < cores; jobs *= 2) {
        Result some = Best(2, {reader, "--json", "--jobs", std::to_string(jobs), "-"}, scratch + "/some.jsonl",
                           scratch + "/names.txt");
        if (some.out != one.out) Fail(std::to_string(jobs) + " threads gave other results than one");
        double rate = total / some.seconds;
        std::printf("  %2u threads     %.3f s  %8.0f reports/s   speed-up %.2f, %.2f of linear\n", jobs, some.seconds,
                    rate, rate / rateOne, rate / (rateOne * jobs));
    }
    // The same reports split over as many separate processes as there are
    // cores: what this machine gives this work with nothing shared at all.
    std::string split;
    double splitSeconds = ProcessesSeconds(kRounds, reader, list, cores, scratch, split);
    if (split != one.out) Fail("the split run gave other results than one core");
    double rateSplit = total / splitSeconds;
    std::printf("  %2u processes   %.3f s  %8.0f reports/s   speed-up %.2f, %.2f of linear   (one thread each, "
                "1/%u of the names each; best of %d)\n",
                cores, splitSeconds, rateSplit, rateSplit / rateOne, rateSplit / (rateOne * cores), cores, kRounds);
    // The machine may be busy with other work, and a virtual machine's cores
    // may share execution units: the CPU time the reader spent shows whether
    // running in parallel cost it anything, and the arithmetic on as many
    // threads shows how much of the cores the machine gives, to work that
    // waits on its own results (one chain) and to work that keeps a core's
    // units busy (eight chains).
    double narrowOne = 0, narrowAll = 0, wideOne = 0, wideAll = 0;
    double narrow = SpinLinear(cores, 1, narrowOne, narrowAll);
    double wide = SpinLinear(cores, 8, wideOne, wideAll);
    std::printf("  machine        arithmetic on %u threads, one chain: %.2f of linear (1 thread %.3f s, %u threads %.3f s)\n",
                cores, narrow, narrowOne, cores, narrowAll);
    std::printf("  machine        arithmetic on %u threads, eight chains: %.2f of linear (1 thread %.3f s, %u threads %.3f s)\n",
                cores, wide, wideOne, cores, wideAll);
    std::printf("  reader         %.2f of linear on %u threads = %.2f of the eight-chain arithmetic's, %.2f of the "
                "split processes'\n",
                linear, cores, linear / wide, rateAll / rateSplit);
    std::printf("  CPU time       one core %.3f s, all cores %.3f s (ratio %.2f); load average before: %s", one.cpuSeconds,
                all.cpuSeconds, all.cpuSeconds / one.cpuSeconds, load.c_str());
    for (int i = 0; i < reports; ++i) static_cast<void>(std::remove((scratch + "/r" + std::to_string(i) + ".txt").c_str()));
    SummaryBench(reader, en, scratch, cores);
    RedactBench(reader, fixtures, scratch);
    return 0;
}
