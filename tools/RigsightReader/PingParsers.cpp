// The ping and pathping sections: a "pinging: HOST" (or "pathing: HOST")
// line from the diagnostics, then the tool's output in the user's language.
// Numbers and addresses are read the same way in every language; the
// phrases (host not found, the statistics) are known in English, German and
// French. For other languages only numbers and addresses are taken.
#include <algorithm>
#include <vector>

#include "SectionParsers.h"
#include "TextUtil.h"

namespace rigsight_reader {

namespace {

struct Phrase {
    const char* language;
    const char* text;
    bool atStart;
};

bool Matches(std::string_view t, const Phrase& p) { return p.atStart ? StartsWith(t, p.text) : Contains(t, p.text); }

// Phrases that show ping's language.
const Phrase kPingPhrases[] = {
    {"en", "Pinging ", true},
    {"en", "Reply from ", true},
    {"en", "Request timed out", true},
    {"en", "Ping statistics for", true},
    {"en", "could not find host", false},
    {"en", "Destination host unreachable", false},
    {"en", "Packets: Sent", true},
    {"de", "Ping wird ausgeführt", true},
    {"de", "Antwort von ", true},
    {"de", "Zeitüberschreitung der Anforderung", true},
    {"de", "Ping-Statistik für", true},
    {"de", "Ping-Anforderung konnte Host", true},
    {"de", "Zielhost nicht erreichbar", false},
    {"de", "Pakete: Gesendet", true},
    {"fr", "Envoi d", true},
    {"fr", "Réponse de ", true},
    {"fr", "Délai d", true},
    {"fr", "Statistiques Ping pour", true},
    {"fr", "pas pu trouver l", false},
    {"fr", "Impossible de joindre l", false},
    {"fr", "Paquets : envoyés", true},
};

bool HostNotFound(std::string_view t) {
    return Contains(t, "could not find host") || (StartsWith(t, "Ping-Anforderung konnte Host") &&
                                                  Contains(t, "nicht finden")) ||
           Contains(t, "pas pu trouver l");
}

// "Pinging NAME [ADDR] with ...", "Ping wird ausgeführt für NAME [ADDR] ...",
// "Envoi d'une requête 'Ping' NAME [ADDR] ...".
bool TargetLine(std::string_view t) {
    return StartsWith(t, "Pinging ") || StartsWith(t, "Ping wird ausgeführt") ||
           (StartsWith(t, "Envoi d") && Contains(t, "Ping"));
}

// The address in brackets, or else the first IPv4 address.
std::string TargetAddress(std::string_view t) {
    std::size_t open = t.find('[');
    std::size_t close = open == std::string_view::npos ? open : t.find(']', open);
    if (close != std::string_view::npos) return CutUtf8(t.substr(open + 1, close - open - 1), 100);
    return FirstIpv4(t);
}

// The numbers after "=" on a line, with whether each is followed by "ms".
struct Value {
    std::int64_t number;
    bool ms;
};
std::vector<Value> EqualsValues(std::string_view t) {
    std::vector<Value> values;
    for (std::size_t at = t.find('='); at != std::string_view::npos; at = t.find('=', at + 1)) {
        std::size_t used = 0;
        std::string_view rest = t.substr(at + 1);
        auto n = LeadingNumber(rest, &used);
        if (!n) continue;
        // "35ms", or "35 ms" as French replies write it.
        std::string_view unit = rest.substr(used);
        if (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        values.push_back({*n, StartsWith(unit, "ms")});
        if (values.size() > 8) break;
    }
    return values;
}

const char* LanguageOf(std::string_view t, const Phrase* phrases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (Matches(t, phrases[i])) return phrases[i].language;
    }
    return nullptr;
}

// The tool writes a marker line ("pinging: HOST", "pathing: HOST") before
// each host's output; it opens that host's block. At most 256 hosts are kept:
// later blocks are skipped. True when the line was a marker.
template <typename Host>
bool OpenHostBlock(std::string_view t, std::string_view marker, std::vector<Host>& hosts, Host*& current) {
    if (!StartsWith(t, marker)) return false;
    if (hosts.size() >= 256) {
        current = nullptr;
        return true;
    }
    hosts.emplace_back();
    current = &hosts.back();
    current->host = CutUtf8(Trim(t.substr(marker.size())), 255);
    return true;
}

// The output language of a host's block, from the first line that names one.
template <typename Host, std::size_t N>
void NoteBlockLanguage(Host& h, std::string_view t, const Phrase (&phrases)[N]) {
    if (!h.language.empty()) return;
    if (const char* language = LanguageOf(t, phrases, N)) h.language = language;
}

void NoteLanguage(std::string& language, bool anyOutput, Facts& facts, SectionSummary& summary, bool& noted) {
    if (summary.language.empty() && !language.empty()) summary.language = language;
    if (anyOutput && language.empty() && !noted) {
        noted = true;
        facts.unrecognisedLanguage.push_back(summary.title);
    }
}

class PingParser : public SectionParser {
public:
    void Line(std::string_view text) override {
        std::string_view t = Trim(text);
        if (OpenHostBlock(t, "pinging:", hosts_, current_)) return;
        if (current_ == nullptr || t.empty()) return;
        PingHost& h = *current_;
        h.anyOutput = true;
        NoteBlockLanguage(h, t, kPingPhrases);
        if (HostNotFound(t)) {
            h.resolved = false;
            return;
        }
        if (TargetLine(t) || (t.find('[') != std::string_view::npos && !h.sent)) {
            std::string address = TargetAddress(t);
            if (!address.empty() && h.address.empty()) {
                h.address = address;
                h.resolved = true;
            }
        }
        // A reply ("bytes=32 time=31ms TTL=54") is never a statistics line.
        if (Contains(t, "TTL=")) return;
        std::vector<Value> values = EqualsValues(t);
        if (values.size() != 3) return;
        bool allMs = std::all_of(values.begin(), values.end(), [](const Value& v) { return v.ms; });
        bool noMs = std::none_of(values.begin(), values.end(), [](const Value& v) { return v.ms; });
        // "Sent = 4, Received = 4, Lost = 0" and "Minimum = 0ms, Maximum =
        // 2ms, Average = 1ms": the same order in every language ping has.
        if (noMs && !h.sent) {
            h.sent = values[0].number;
            h.received = values[1].number;
            h.lost = values[2].number;
            if (!h.resolved) h.resolved = true;
        } else if (allMs && !h.minMs) {
            h.minMs = values[0].number;
            h.maxMs = values[1].number;
            h.avgMs = values[2].number;
        }
    }
    void Finish(Facts& facts, SectionSummary& summary) override {
        bool noted = false;
        for (PingHost& h : hosts_) NoteLanguage(h.language, h.anyOutput, facts, summary, noted);
        if (noted && summary.language.empty()) summary.language = "unrecognised";
        facts.hosts = hosts_;
    }

private:
    std::vector<PingHost> hosts_;
    PingHost* current_ = nullptr;
};

const Phrase kPathpingPhrases[] = {
    {"en", "Tracing route to", true},
    {"en", "Computing statistics", true},
    {"en", "Trace complete", true},
    {"en", "Unable to resolve target system name", true},
    {"de", "Routenverfolgung zu", true},
    {"de", "Route-Verfolgung zu", true},
    {"de", "Berechnung der Statistiken", true},
    {"de", "Ablaufverfolgung beendet", true},
    {"de", "konnte nicht aufgelöst werden", false},
    {"fr", "Détermination de l", true},
    {"fr", "Traitement des statistiques", true},
    {"fr", "Itinéraire déterminé", true},
    {"fr", "Impossible de résoudre", true},
};

bool PathNotResolved(std::string_view t) {
    return StartsWith(t, "Unable to resolve target system name") || Contains(t, "konnte nicht aufgelöst werden") ||
           StartsWith(t, "Impossible de résoudre");
}

bool LooksLikeAddress(std::string_view token) {
    if (!FirstIpv4(token).empty()) return true;
    return std::count(token.begin(), token.end(), ':') >= 2;  // IPv6
}

class PathpingParser : public SectionParser {
public:
    void Line(std::string_view text) override {
        std::string_view t = Trim(text);
        if (OpenHostBlock(t, "pathing:", hosts_, current_)) return;
        if (current_ == nullptr || t.empty()) return;
        PathpingHost& h = *current_;
        h.anyOutput = true;
        NoteBlockLanguage(h, t, kPathpingPhrases);
        if (PathNotResolved(t)) {
            h.resolved = false;
            return;
        }
        // A hop: its number, then (in the statistics) the round trip and
        // "lost/sent = pct%" twice, and the address last.
        std::size_t used = 0;
        auto hop = LeadingNumber(t, &used);
        if (!hop || used >= t.size() || (t[used] != ' ' && t[used] != '\t') || *hop > 255) return;
        std::size_t lastBlank = t.find_last_of(" \t");
        std::string_view address = t.substr(lastBlank + 1);
        if (!LooksLikeAddress(address)) return;
        if (!h.resolved) h.resolved = true;
        PathHop* entry = nullptr;
        for (PathHop& known : h.hops) {
            if (known.hop == *hop) entry = &known;
        }
        if (entry == nullptr) {
            if (h.hops.size() >= 64) return;
            h.hops.push_back(PathHop{*hop, std::string(), std::nullopt, std::nullopt});
            entry = &h.hops.back();
        }
        entry->address = CutUtf8(address, 100);
        std::string_view middle = t.substr(used);
        std::size_t percent = middle.find('%');
        if (percent != std::string_view::npos) {
            std::size_t start = percent;
            while (start > 0 && middle[start - 1] >= '0' && middle[start - 1] <= '9') --start;
            if (auto pct = LeadingNumber(middle.substr(start, percent - start))) entry->lostPercent = *pct;
            std::size_t ms = middle.find("ms");
            if (ms != std::string_view::npos && ms < percent) {
                std::size_t begin = ms;
                while (begin > 0 && middle[begin - 1] >= '0' && middle[begin - 1] <= '9') --begin;
                if (auto rtt = LeadingNumber(middle.substr(begin, ms - begin))) entry->rttMs = *rtt;
            }
        }
    }
    void Finish(Facts& facts, SectionSummary& summary) override {
        bool noted = false;
        for (PathpingHost& h : hosts_) {
            NoteLanguage(h.language, h.anyOutput, facts, summary, noted);
            for (const PathHop& hop : h.hops) {
                if (hop.lostPercent && (!h.worstLossPercent || *hop.lostPercent > *h.worstLossPercent)) {
                    h.worstLossPercent = hop.lostPercent;
                }
            }
        }
        if (noted && summary.language.empty()) summary.language = "unrecognised";
        facts.pathping = hosts_;
    }

private:
    std::vector<PathpingHost> hosts_;
    PathpingHost* current_ = nullptr;
};

}  // namespace

std::unique_ptr<SectionParser> MakePingParser() { return std::make_unique<PingParser>(); }
std::unique_ptr<SectionParser> MakePathpingParser() { return std::make_unique<PathpingParser>(); }

}  // namespace rigsight_reader
