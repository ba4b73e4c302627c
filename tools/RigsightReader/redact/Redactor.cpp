#include "redact/Redactor.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_set>

#include "input/Decode.h"
#include "input/LineSplitter.h"
#include "input/TextUtil.h"
#include "redact/PersonalText.h"
#include "triage/Sections.h"

namespace rigsight_reader {

namespace {

// ---- lines -----------------------------------------------------------------

// A line as the reader splits it, with the pieces of an over-long line
// joined again (up to a bound) so that nothing is missed at a cut.
struct Line {
    std::string bytes;      // without mark and line end, where the report is not in memory
    std::string_view view;  // the bytes looked at: `bytes`, or where they stand in the report in memory
    std::size_t at = 0;     // where the bytes begin in the stream
    LineEncoding encoding = LineEncoding::Bytes8;
    bool mark = false;
    std::size_t endBytes = 0;  // 0, 1 ("\n") or 2 (UTF-16 "\n")
    bool nextStartsWithNul = false;
    bool overLong = false;  // the line goes on past the join limit
};

class Lines {
public:
    // With the report's bytes in memory (memory, the very bytes source
    // gives) a line is a view of them: each piece the splitter gives stands
    // there at the place it was read from, and the pieces of a line follow
    // each other, so nothing is copied.
    explicit Lines(ByteSource& source, std::string_view memory = std::string_view())
        : splitter_(source), memory_(memory), inMemory_(memory.data() != nullptr) {}

    bool Next(Line& out) {
        if (!havePeek_ && !Fetch()) return false;
        out.at = peekAt_;
        std::size_t size = peekView_.size();
        if (!inMemory_) out.bytes.swap(peekBytes_);  // the next Fetch fills peekBytes_ anew
        out.encoding = peek_.encoding;
        out.mark = peek_.byteOrderMark;
        out.endBytes = EndBytes();
        bool terminated = peek_.terminated;
        havePeek_ = false;
        const std::size_t kJoinLimit = std::size_t{16} * 1024 * 1024;
        while (!terminated && size < kJoinLimit && Fetch()) {
            if (peek_.encoding != out.encoding || peek_.byteOrderMark) break;
            if (!inMemory_) out.bytes += peekBytes_;
            size += peekView_.size();
            out.endBytes = EndBytes();
            terminated = peek_.terminated;
            havePeek_ = false;
        }
        if (!havePeek_) Fetch();
        out.overLong = !terminated && size >= kJoinLimit && havePeek_ && peek_.encoding == out.encoding &&
                       !peek_.byteOrderMark;
        out.nextStartsWithNul = havePeek_ && FirstByte() == '\0';
        out.view = inMemory_ ? memory_.substr(out.at, size) : std::string_view(out.bytes);
        return true;
    }

private:
    bool Fetch() {
        havePeek_ = splitter_.Next(peek_);
        if (havePeek_) {
            peekAt_ = position_ + (peek_.byteOrderMark ? 2 : 0);
            position_ += peek_.consumed;
            if (inMemory_) {
                peekView_ = memory_.substr(peekAt_, peek_.bytes.size());
            } else {
                peekBytes_.assign(peek_.bytes.data(), peek_.bytes.size());
                peekView_ = peekBytes_;
            }
        }
        return havePeek_;
    }
    std::size_t EndBytes() const { return peek_.consumed - peek_.bytes.size() - (peek_.byteOrderMark ? 2 : 0); }
    char FirstByte() const {
        if (peek_.byteOrderMark) return peek_.encoding == LineEncoding::Utf16LE ? '\xFF' : '\xFE';
        if (!peekView_.empty()) return peekView_[0];
        if (EndBytes() == 0) return '\n';
        return peek_.encoding == LineEncoding::Utf16BE ? '\0' : '\n';
    }

    LineSplitter splitter_;
    std::string_view memory_;
    bool inMemory_;
    RawLine peek_;
    std::string peekBytes_;       // the fetched piece, copied where the report is not in memory
    std::string_view peekView_;   // the fetched piece's bytes
    bool havePeek_ = false;
    std::size_t position_ = 0;  // bytes of the stream taken by the pieces fetched
    std::size_t peekAt_ = 0;    // where the fetched piece's bytes begin
};

// ---- decoding with a map back to the bytes ------------------------------------

class Decoder {
public:
    explicit Decoder(const ReadOptions& options)
        : oem_(FindCodePage(options.oemCodePage)),
          ansi_(FindCodePage(options.ansiCodePage != 0 ? options.ansiCodePage : AnsiCodePageFor(options.oemCodePage))) {
        if (oem_ == nullptr) oem_ = FindCodePage(437);
        if (ansi_ == nullptr) ansi_ = FindCodePage(1252);
        Table(*oem_, oemTable_);
        Table(*ansi_, ansiTable_);
    }

    void Decode(const Line& line, TextKind kind, Decoded& d) const {
        d.own.clear();
        d.offset.clear();
        const std::string_view b = line.view;
        if (line.encoding != LineEncoding::Bytes8) {
            DecodeWide(b, line.encoding == LineEncoding::Utf16BE, d);
        } else if (IsAscii(b) || (ReadsUtf8Lines(kind) && IsValidUtf8(b))) {
            d.text = b;  // the text is the bytes: no copy, no offsets
            FoldCaseInto(d.text, d.folded);
            return;
        } else if ((kind == TextKind::TypedFile || Utf8Page(kind)) && !IsDoubleByte(kind == TextKind::Oem ? *oem_ : *ansi_)) {
            DecodeMixed(b, kind == TextKind::Oem ? oemTable_ : ansiTable_, d);
        } else if (IsDoubleByte(kind == TextKind::Oem ? *oem_ : *ansi_)) {
            DecodeByCharacter(b, kind == TextKind::Oem ? *oem_ : *ansi_, d);
        } else {
            const std::array<std::string, 256>& table = kind == TextKind::Oem ? oemTable_ : ansiTable_;
            for (std::size_t i = 0; i < b.size(); ++i) {
                const std::string& s = table[static_cast<unsigned char>(b[i])];
                d.own += s;
                d.offset.insert(d.offset.end(), s.size(), static_cast<std::uint32_t>(i));
            }
        }
        d.offset.push_back(static_cast<std::uint32_t>(b.size()));
        d.text = d.own;
        FoldCaseInto(d.text, d.folded);
    }

private:
    // Code page 65001: a line that is valid UTF-8 is read as such.
    bool Utf8Page(TextKind kind) const { return CodePageNumber(kind == TextKind::Oem ? *oem_ : *ansi_) == 65001; }
    // Whether a line that is valid UTF-8 is read as UTF-8: in typed files,
    // on page 65001, and on every single-byte page, as a console set to
    // UTF-8 (chcp 65001, or Windows' "Use Unicode UTF-8 for worldwide
    // language support") writes command output in UTF-8 whatever the
    // locale's pages. Command output is read so only as a whole line: one
    // console writes a line in one encoding, and 866 text holds runs that
    // are valid UTF-8 by chance ("тов" is E2 AE A2). On a double-byte page
    // such bytes are as likely its own characters.
    bool ReadsUtf8Lines(TextKind kind) const {
        return kind == TextKind::TypedFile || Utf8Page(kind) || !IsDoubleByte(kind == TextKind::Oem ? *oem_ : *ansi_);
    }
    static void Table(const CodePage& page, std::array<std::string, 256>& table) {
        for (int i = 0; i < 256; ++i) {
            char byte = static_cast<char>(i);
            DecodeBytes(std::string_view(&byte, 1), page, table[static_cast<std::size_t>(i)]);
        }
    }
    // Code page 936, the one double-byte page read, one character at a time
    // (a lead byte 0x81..0xFE and its trail byte; another double-byte page
    // would need ranges of its own), each with the offset of its first byte:
    // byte by byte a name would be a run of U+FFFD, and a trail byte such as
    // 0x5C ('\\') would be read as a character of its own.
    static void DecodeByCharacter(std::string_view b, const CodePage& page, Decoded& d) {
        std::string piece;
        for (std::size_t i = 0; i < b.size();) {
            auto lead = static_cast<unsigned char>(b[i]);
            std::size_t length = 1;
            if (lead >= 0x81 && lead <= 0xFE && i + 1 < b.size()) {
                auto trail = static_cast<unsigned char>(b[i + 1]);
                if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) length = 2;
            }
            if (lead < 0x80) {
                piece.assign(1, static_cast<char>(lead));
            } else {
                DecodeBytes(b.substr(i, length), page, piece);
            }
            d.own += piece;
            d.offset.insert(d.offset.end(), piece.size(), static_cast<std::uint32_t>(i));
            i += length;
        }
    }
    // A line that is UTF-8 but for a byte or two of the ANSI page (a
    // settings file edited by two programs): each run of valid UTF-8 is read
    // as UTF-8, every other byte through the page.
    static void DecodeMixed(std::string_view b, const std::array<std::string, 256>& table, Decoded& d) {
        for (std::size_t i = 0; i < b.size();) {
            auto c = static_cast<unsigned char>(b[i]);
            std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
            if (c >= 0x80 && n > 1 && i + n <= b.size() && IsValidUtf8(b.substr(i, n))) {
                d.own.append(b.data() + i, n);
                d.offset.insert(d.offset.end(), n, static_cast<std::uint32_t>(i));
                i += n;
                continue;
            }
            const std::string& piece = c < 0x80 ? std::string(1, static_cast<char>(c)) : table[c];
            d.own += piece;
            d.offset.insert(d.offset.end(), piece.size(), static_cast<std::uint32_t>(i));
            ++i;
        }
    }
    static void DecodeWide(std::string_view b, bool bigEndian, Decoded& d) {
        auto unit = [&](std::size_t i) {
            unsigned char lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
            unsigned char hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
            return static_cast<char32_t>(hi << 8 | lo);
        };
        std::size_t i = 0;
        for (; i + 1 < b.size();) {
            char32_t u = unit(i);
            std::size_t used = 2;
            char32_t cp = u;
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
                char32_t v = unit(i + 2);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                    used = 4;
                }
            }
            if (used == 2 && u >= 0xD800 && u <= 0xDFFF) cp = 0xFFFD;
            std::size_t before = d.own.size();
            AppendUtf8(d.own, cp);
            d.offset.insert(d.offset.end(), d.own.size() - before, static_cast<std::uint32_t>(i));
            i += used;
        }
        if (i < b.size()) {
            std::size_t before = d.own.size();
            AppendUtf8(d.own, 0xFFFD);
            d.offset.insert(d.offset.end(), d.own.size() - before, static_cast<std::uint32_t>(i));
        }
    }

    const CodePage* oem_;
    const CodePage* ansi_;
    std::array<std::string, 256> oemTable_, ansiTable_;
};

// ---- sections ----------------------------------------------------------------

// The lines Rigsight itself writes into its UAC and VERSION sections: the
// UAC state in its three spellings, and the tool's version number. Any other
// line there (appended text, another run's) is read like the rest.
bool ToolLine(SectionId id, std::string_view trimmed) {
    if (id == SectionId::Uac) {
        return trimmed == "UAC is ENABLED" || trimmed == "UAC is DISABLED, Value could not be retreived" ||
               trimmed == "UAC is DIABLED, Registry value is 0";
    }
    if (id != SectionId::Version || trimmed.empty() || trimmed.size() > 32) return false;
    // Digits in up to three dotted groups: "1.5". Four are an IPv4 address.
    bool digit = false;
    int dots = 0;
    for (char c : trimmed) {
        if (c == '.' && !digit) return false;
        dots += c == '.';
        digit = c != '.';
        if (digit && (c < '0' || c > '9')) return false;
    }
    return digit && dots < 3;
}

// Follows the headers as the reader does: separator, title, separator.
class SectionTracker {
public:
    // Whether the line is part of the report's structure (a header line or a
    // failure notice): such lines are left as they are. A NUL in an 8-bit
    // line is a damaged byte the reader skips, and so is it here.
    bool Structural(std::string_view text, LineEncoding encoding) {
        if (encoding == LineEncoding::Bytes8) text = WithoutNuls(text, clean_);
        std::string_view trimmed = TrimRight(text);
        std::size_t dashes = SeparatorDashes(trimmed);
        if (state_ == 2 && dashes == dashes_) {
            state_ = 0;
            id_ = pendingId_;
            return true;
        }
        if (state_ == 1) {
            if (const SectionTitle* title = MatchTitle(trimmed, dashes_)) {
                state_ = 2;
                pendingId_ = title->id;
                return true;
            }
        }
        state_ = dashes != 0 ? 1 : 0;
        dashes_ = dashes;
        if (dashes != 0) return true;
        // Lines the tool writes itself, and those naming the game hosts in the
        // ping sections: never personal, and read as they are.
        if (ToolLine(id_, trimmed) || (id_ == SectionId::Ping && StartsWith(trimmed, "pinging: ")) ||
            (id_ == SectionId::Pathping && StartsWith(trimmed, "pathing: "))) {
            return true;
        }
        return MatchNotice(trimmed) != nullptr;
    }
    SectionId id() const { return id_; }

private:
    int state_ = 0;
    std::size_t dashes_ = 0;
    SectionId id_ = SectionId::DxDiag;
    SectionId pendingId_ = SectionId::DxDiag;
    std::string clean_;  // the text of a line without its NULs
};

using Replacement = Redactor::Replacement;

Replacement MakeReplacement(std::size_t begin, std::size_t end, PersonalKind kind, const std::string* text,
                            bool unresolved) {
    Replacement r;
    r.begin = static_cast<std::uint32_t>(begin);
    r.length = static_cast<std::uint32_t>(end - begin);
    r.kind = static_cast<std::uint32_t>(kind);
    r.unresolved = unresolved ? 1 : 0;
    r.text = text;
    return r;
}

// Drops the names (spans from `from` on) that stand inside a kept text:
// the kept texts' places are found once, then each name is looked up among
// them, so that a line full of both costs no more than its length.
void KeepNamesIn(const Decoded& d, const NameSearch& kept, std::size_t keptCount, std::vector<Replacement>& spans,
                 std::size_t from, std::vector<std::pair<std::size_t, std::size_t>>& places,
                 std::vector<std::size_t>& nextFrom) {
    places.clear();
    // Each kept text's places one after the other, as a search from the end
    // of the last one finds them (not those that overlap it).
    nextFrom.assign(keptCount, 0);
    kept.Find(d.folded, [&](std::size_t b, std::size_t e, std::size_t n) {
        if (b < nextFrom[n]) return;
        places.emplace_back(b, e);
        nextFrom[n] = e;
    });
    if (places.empty()) return;
    std::sort(places.begin(), places.end());
    // The furthest end up to each place, so that one search answers "overlaps any".
    for (std::size_t i = 1; i < places.size(); ++i) places[i].second = std::max(places[i].second, places[i - 1].second);
    auto inside = [&](const Replacement& s) {
        // The last place that begins before the span ends.
        auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(std::size_t{s.end()}, std::size_t{0}));
        if (it == places.begin()) return false;
        return std::prev(it)->second > s.begin;
    };
    spans.erase(std::remove_if(spans.begin() + static_cast<std::ptrdiff_t>(from), spans.end(), inside), spans.end());
}

}  // namespace

std::vector<std::string> GameHostNames(const Facts& facts) {
    std::vector<std::string> out;
    for (const PingHost& h : facts.hosts) {
        if (!h.host.empty()) out.push_back(h.host);
    }
    return out;
}

std::vector<std::string> GameHostAddresses(const Facts& facts) {
    std::vector<std::string> out;
    for (const PingHost& h : facts.hosts) {
        if (!h.address.empty()) out.push_back(h.address);
    }
    return out;
}

struct Redactor::State {
    explicit State(const ReadOptions& read) : decoder(read) {}
    Decoder decoder;
    SectionTracker sections;
    Line line;
    Decoded decoded;
    std::vector<Replacement> found;
    std::deque<std::string> unresolved;  // originals of this line the first pass did not see
    std::vector<std::pair<std::size_t, std::size_t>> places;
    std::vector<std::size_t> nextFrom;
};

Redactor::Redactor(RedactOptions options) : options_(std::move(options)), pseudonyms_(options_.key) {
    for (const std::string& name : options_.keptNames) keptNames_.Add(FoldCase(name));
    keptNames_.Build();
    for (const std::string& address : options_.keptAddresses) {
        Decoded d;
        d.text = address;
        d.folded = FoldCase(address);
        std::vector<Span> spans;
        ScanLine(d, spans);
        for (const Span& span : spans) {
            pseudonyms_.Reserve(span.canonical);
            kept_.insert(span.canonical);
        }
    }
}

Redactor::~Redactor() = default;

namespace {

// The other ways a learnt name is written in a report: percent-encoded in a
// URL ("j%c3%bcrgen", "jan%20kowalski", "jan+kowalski") and as JSON escapes
// ("j\u00fcrgen"), as folded text has them.
std::vector<std::string> EncodedForms(const std::string& name) {
    std::vector<std::string> out;
    if (IsAscii(name) && name.find(' ') == std::string::npos) return out;
    static const char kHex[] = "0123456789abcdef";
    std::string percent, plus, json;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c == ' ') {
            percent += "%20";
            plus += '+';
        } else if (c >= 0x80) {
            for (std::string* to : {&percent, &plus}) {
                *to += '%';
                *to += kHex[c >> 4];
                *to += kHex[c & 15];
            }
        } else {
            percent += static_cast<char>(c);
            plus += static_cast<char>(c);
        }
    }
    for (std::size_t i = 0; i < name.size();) {
        auto c = static_cast<unsigned char>(name[i]);
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (n == 1 || n == 4) {
            json += static_cast<char>(c);
            i += 1;
            continue;
        }
        char32_t cp = c & (0x7F >> n);
        for (std::size_t k = 1; k < n && i + k < name.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        json += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) json += kHex[(cp >> shift) & 15];
        i += n;
    }
    for (const std::string* form : {&percent, &plus, &json}) {
        if (*form != name) out.push_back(*form);
    }
    return out;
}

// A name added to a list of names found unless it is there already.
void AddDistinct(const std::string& name, std::vector<std::string>& list, std::unordered_set<std::string>& seen) {
    if (seen.insert(name).second) list.push_back(name);
}

// Owner and organisation values stand for a person too, but "N/A" and
// the like in any language do not, nor a value without a letter or digit
// ("...", dashes), which would be found in any text.
bool Placeholder(const std::string& value) {
    for (const char* p : {"n/a", "n/d", "н/д", "暂缺", "none", "unknown", "windows user", "usuario", "user"}) {
        if (value == p) return true;
    }
    return value.size() < 3 || !HasLetterOrDigit(value);
}

// The language a System Locale value names ("pl;Polski", "it;Italiano"),
// for the refusal's message.
std::string LocaleLanguage(std::string_view value) {
    std::size_t semi = value.find(';');
    if (semi == std::string_view::npos || semi < 2 || semi > 10) return std::string();
    for (char c : value.substr(0, semi)) {
        if (!((c >= 'a' && c <= 'z') || c == '-')) return std::string();
    }
    std::string_view name = value.substr(semi + 1);
    std::size_t paren = name.find('(');
    return std::string(Trim(name.substr(0, paren)));
}

// Keeps where a line stands in bytes and what the first pass knew of it;
// false (and nothing kept) past the bound, or where the line's bytes do not
// stand as they are in the report.
template <typename Record>
bool RecordLine(std::vector<Record>& records, std::size_t most, const Line& line, TextKind kind, bool structural,
                std::string_view bytes) {
    // The pieces of an over-long line are joined from consecutive bytes, so
    // this holds but for a source that is not these bytes.
    const std::size_t size = line.view.size();
    if (records.size() >= most || line.at > bytes.size() || bytes.size() - line.at < size ||
        (line.view.data() != bytes.data() + line.at && bytes.compare(line.at, size, line.view) != 0)) {
        records.clear();
        records.shrink_to_fit();
        return false;
    }
    Record r;
    r.at = static_cast<std::uint32_t>(line.at);
    r.size = static_cast<std::uint32_t>(size);
    r.encoding = static_cast<std::uint8_t>(line.encoding);
    r.endBytes = static_cast<std::uint8_t>(line.endBytes);
    r.kind = static_cast<std::uint8_t>(kind);
    r.flags = static_cast<std::uint8_t>((line.mark ? Record::kMark : 0) |
                                        (line.nextStartsWithNul ? Record::kNextNul : 0) |
                                        (structural ? Record::kStructural : 0));
    records.push_back(r);
    return true;
}

}  // namespace

void Redactor::Learn(ByteSource& source) {
    learnt_ = std::string_view();
    LearnLines(source, std::string_view(), false);
}

void Redactor::Learn(std::string_view bytes) {
    MemorySource source(bytes);
    LearnLines(source, bytes, true);
    learnt_ = bytes;
}

bool Redactor::Write(ByteSource& source, const std::function<bool(std::string_view)>& write) {
    return WriteLines(source, std::string_view(), write, false);
}

bool Redactor::Write(std::string_view bytes, const std::function<bool(std::string_view)>& write) {
    MemorySource source(bytes);
    bool known = learnt_.data() == bytes.data() && learnt_.size() == bytes.size() && learnt_.data() != nullptr;
    return WriteLines(source, bytes, write, known);
}

void Redactor::LearnLines(ByteSource& source, std::string_view bytes, bool record) {
    plainLines_.clear();
    records_.clear();
    recorded_ = record;
    spans_.clear();
    spansKept_ = record;
    // Room for lines of 24 bytes on average at once (pages are taken only as
    // they are written), rather than growing by copies.
    if (record) records_.reserve(std::min(kMaxLineRecords, bytes.size() / 24 + 16));
    State s(options_.read);
    Lines lines(source, bytes);
    std::vector<std::string> users, computers;
    std::vector<std::pair<std::string, PersonalKind>> values;
    // Each name once, so that the cap counts different names, not sightings.
    std::unordered_set<std::string> seenUsers, seenComputers;
    std::vector<std::string> lineNames;
    damaged_ = false;
    refusal_.clear();
    std::size_t sysinfoKeys = 0;
    bool sysinfoLabel = false;
    std::string locale;
    while (lines.Next(s.line)) {
        if (s.line.encoding == LineEncoding::Bytes8 && s.line.view.find('\0') != std::string_view::npos) damaged_ = true;
        // A name across the cut of such a line would be missed in both pieces.
        if (s.line.overLong) {
            refusal_ = "too long";
            return;
        }
        const TextKind textKind = TextKindOf(s.sections.id());
        s.decoder.Decode(s.line, textKind, s.decoded);
        const bool structural = s.sections.Structural(s.decoded.text, s.line.encoding);
        if (recorded_) recorded_ = RecordLine(records_, kMaxLineRecords, s.line, textKind, structural, bytes);
        if (recorded_) records_.back().firstSpan = static_cast<std::uint32_t>(spans_.size());
        if (structural) {
            if (record) plainLines_.push_back(false);
            continue;
        }
        SectionId id = s.sections.id();
        bool any = false;
        ScanLine(s.decoded, [&](std::size_t b, std::size_t e, PersonalKind kind, const std::string& canonical) {
            any = true;
            // Past the cap nothing more is kept (the line is refused below).
            if (pseudonyms_.size() > kMaxOriginals) return;
            // An original seen before is none of the kept ones (they are
            // never added): the one lookup that finds it tells both.
            const bool seen = pseudonyms_.Seen(kind, canonical);
            const bool kept = !seen && kept_.count(canonical) != 0;
            if (!kept && !seen) pseudonyms_.Add(kind, canonical);
            // Kept for the second pass with the place its pseudonym will be
            // in (null for a kept address), within the bound.
            if (spansKept_ && spans_.size() < kMaxKeptSpans) {
                spans_.push_back(MakeReplacement(b, e, kind, kept ? nullptr : pseudonyms_.AddedSlot(), false));
            } else if (spansKept_) {
                spansKept_ = false;
                spans_.clear();
                spans_.shrink_to_fit();
            }
            if (kept) return;
            // What a field names stands for the person wherever it appears
            // (once: a later sight of it adds nothing).
            if (pseudonyms_.Added() &&
                (kind == PersonalKind::RegisteredOwner || kind == PersonalKind::RegisteredOrganization ||
                 kind == PersonalKind::EmailAddress || kind == PersonalKind::MachineId ||
                 kind == PersonalKind::ProductId)) {
                values.emplace_back(canonical, kind);
            }
        });
        if (record) plainLines_.push_back(!any);
        lineNames.clear();
        ProfileNames(s.decoded, lineNames);
        for (std::string& name : lineNames) AddDistinct(name, users, seenUsers);
        // Past the caps nothing is copied: stop before the originals grow further.
        if (pseudonyms_.size() + users.size() + computers.size() > kMaxOriginals) {
            refusal_ = "too many";
            return;
        }
        std::string key;
        std::size_t vb = 0, ve = 0;
        // UAC and VERSION hold nothing of their own beyond the tool's lines:
        // what else stands there may be anything, a pasted DxDiag too.
        if ((id == SectionId::DxDiag || id == SectionId::Sysinfo || id == SectionId::Ipconfig ||
             id == SectionId::Uac || id == SectionId::Version) &&
            KeyValue(s.decoded, key, vb, ve)) {
            std::string_view raw = std::string_view(s.decoded.folded).substr(vb, ve - vb);
            while (!raw.empty() && raw.front() == '\\') raw.remove_prefix(1);  // logon server "\\PC"
            std::string value = UsableName(raw);
            LabelKind label = LabelKind::HostName;
            ReportLanguage language = ReportLanguage::English;
            bool known = FindLabel(key, label, language);
            if (known && !RedactedLanguage(language) && refusal_.empty()) refusal_ = LanguageName(language);
            if (id == SectionId::Sysinfo) {
                ++sysinfoKeys;
                sysinfoLabel = sysinfoLabel || (known && label == LabelKind::HostName);
                if (locale.empty()) locale = LocaleLanguage(std::string_view(s.decoded.text).substr(vb, ve - vb));
            }
            if (!value.empty() && ComputerNameKey(key)) AddDistinct(value, computers, seenComputers);
            if (!value.empty() && UserNameKey(key)) AddDistinct(value, users, seenUsers);
        }
        if (id == SectionId::Netstat) {
            std::string local = NetstatLocalName(s.decoded);
            if (!local.empty()) AddDistinct(local, computers, seenComputers);
        }
    }
    // systeminfo in a language whose labels are not known: its owner and
    // host name cannot be found, so nothing of the report is handed out.
    if (refusal_.empty() && sysinfoKeys >= 3 && !sysinfoLabel) refusal_ = locale.empty() ? "an unknown language" : locale;

    std::unordered_set<std::string> known;
    auto addName = [&](const std::string& name, PersonalKind kind, const std::string& canonical) {
        if (!known.insert(name).second) return;
        names_.push_back(Name{name, kind, canonical});
        search_.Add(name);
    };
    auto addNames = [&](const std::vector<std::string>& found, PersonalKind kind) {
        for (const std::string& name : found) {
            if (known.count(name) != 0) continue;
            pseudonyms_.Add(kind, name);
            addName(name, kind, name);
            for (const std::string& form : EncodedForms(name)) addName(form, kind, name);
        }
    };
    addNames(computers, PersonalKind::ComputerName);
    addNames(users, PersonalKind::UserName);
    for (const auto& value : values) {
        if (Placeholder(value.first) || known.count(value.first) != 0) continue;
        addName(value.first, value.second, value.first);
        // An owner or organisation in a URL or JSON ("Jean%20Dupont", "Dupont+Consulting").
        if (value.second == PersonalKind::RegisteredOwner || value.second == PersonalKind::RegisteredOrganization) {
            for (const std::string& form : EncodedForms(value.first)) addName(form, value.second, value.first);
        }
    }
    search_.Build();
    if (refusal_.empty() && (pseudonyms_.size() > kMaxOriginals || search_.bytes() > kMaxNameBytes))
        refusal_ = "too many";
    pseudonyms_.Assign();
    for (Name& name : names_) {
        name.unresolved = false;
        name.replacement = nullptr;
        if (kept_.count(name.canonical) != 0) continue;
        name.replacement = pseudonyms_.Find(name.kind, name.canonical);
        if (name.replacement == nullptr) {
            name.replacement = &name.canonical;
            name.unresolved = true;
        }
    }
}

bool Redactor::WriteLines(ByteSource& source, std::string_view memory,
                          const std::function<bool(std::string_view)>& write, bool known) {
    if (!refusal_.empty()) return false;
    std::size_t lineNumber = 0;
    State s(options_.read);
    Lines lines(source, memory);
    // Learn kept where each line of these very bytes stands, its section's
    // text kind and whether it is structural or holds nothing: the lines are
    // taken from there, not split and copied again.
    const bool replay = known && recorded_;
    const bool spans = replay && spansKept_;
    std::unordered_set<const std::string*> distinct;  // one pseudonym per original
    const std::string* lastCounted = nullptr;
    // The copy goes out in blocks of about this size, a long line in several.
    const std::size_t kBlock = std::size_t{1} << 20;
    std::string out;
    out.reserve(kBlock + (kBlock >> 2));
    auto resolve = [&](std::size_t b, std::size_t e, PersonalKind kind, const std::string& canonical) {
        const std::string* text = nullptr;
        bool unresolved = false;
        if (kept_.count(canonical) == 0) {
            text = pseudonyms_.Find(kind, canonical);
            if (text == nullptr) {
                s.unresolved.push_back(canonical);
                text = &s.unresolved.back();
                unresolved = true;
            }
        }
        s.found.push_back(MakeReplacement(b, e, kind, text, unresolved));
    };
    auto lineEnd = [&](const Line& line) {
        if (line.endBytes == 1) out += '\n';
        if (line.endBytes == 2) out.append(line.encoding == LineEncoding::Utf16BE ? "\0\n" : "\n\0", 2);
    };
    for (;;) {
        bool structural = false;
        bool names = true;  // whether the line may hold a name
        if (replay) {
            if (lineNumber == records_.size()) break;
            const LineRecord& r = records_[lineNumber];
            Line& line = s.line;
            line.view = learnt_.substr(r.at, r.size);
            line.encoding = static_cast<LineEncoding>(r.encoding);
            line.endBytes = r.endBytes;
            line.mark = (r.flags & LineRecord::kMark) != 0;
            line.nextStartsWithNul = (r.flags & LineRecord::kNextNul) != 0;
            structural = (r.flags & LineRecord::kStructural) != 0;
            // A line of ASCII that holds no name is not folded; one that
            // the first pass found nothing in either goes out as it is.
            names = line.encoding != LineEncoding::Bytes8 || !search_.AsciiWithoutName(line.view);
            if (structural || (plainLines_[lineNumber] && !names)) {
                ++lineNumber;
                if (line.mark) out += line.encoding == LineEncoding::Utf16BE ? "\xFE\xFF" : "\xFF\xFE";
                out.append(line.view.data(), line.view.size());
                lineEnd(line);
                if (out.size() >= kBlock) {
                    if (!write(out)) return false;
                    out.clear();
                }
                continue;
            }
            if (names) {
                s.decoder.Decode(line, static_cast<TextKind>(r.kind), s.decoded);
            } else {
                s.decoded.text = line.view;  // ASCII: what Decode gives but the folded copy
                s.decoded.offset.clear();
            }
        } else {
            if (!lines.Next(s.line)) break;
            s.decoder.Decode(s.line, TextKindOf(s.sections.id()), s.decoded);
            structural = s.sections.Structural(s.decoded.text, s.line.encoding);
        }
        const Line& line = s.line;
        if (line.mark) out += line.encoding == LineEncoding::Utf16BE ? "\xFE\xFF" : "\xFF\xFE";
        s.found.clear();
        s.unresolved.clear();
        // Learn read these very bytes: a line it found nothing in holds nothing now.
        bool plain = known && lineNumber < plainLines_.size() && plainLines_[lineNumber];
        ++lineNumber;
        if (!structural && spans && !plain) {
            const std::size_t first = records_[lineNumber - 1].firstSpan;
            const std::size_t last = lineNumber < records_.size() ? records_[lineNumber].firstSpan : spans_.size();
            s.found.insert(s.found.end(), spans_.begin() + static_cast<std::ptrdiff_t>(first),
                           spans_.begin() + static_cast<std::ptrdiff_t>(last));
        } else if (!structural && !plain) {
            ScanLine(s.decoded, resolve);
        }
        if (!structural && names) {
            std::size_t before = s.found.size();
            const std::string& f = s.decoded.folded;
            search_.Find(f, [&](std::size_t b, std::size_t e, std::size_t n) {
                if (!OnItsOwn(f, b, e)) return;
                const Name& name = names_[n];
                s.found.push_back(MakeReplacement(b, e, name.kind, name.replacement, name.unresolved));
            });
            if (s.found.size() > before)
                KeepNamesIn(s.decoded, keptNames_, keptNames_.size(), s.found, before, s.places, s.nextFrom);
        }
        // The earliest, then the longest, of overlapping texts wins. Texts
        // found in order already (a line of one name a million times) are
        // not sorted again: with no two alike, the sort would leave them so.
        auto before = [](const Replacement& a, const Replacement& b) {
            return a.begin != b.begin ? a.begin < b.begin : a.end() > b.end();
        };
        bool ordered = true;
        for (std::size_t i = 1; i < s.found.size() && ordered; ++i) ordered = before(s.found[i - 1], s.found[i]);
        if (!ordered) std::sort(s.found.begin(), s.found.end(), before);
        std::size_t from = 0, done = 0;  // line bytes written; decoded text covered
        std::size_t delta = 0;
        bool wide = line.encoding != LineEncoding::Bytes8;
        std::size_t lastEnd = 0;
        bool any = false;
        for (const Replacement& r : s.found) {
            if (r.begin < done) continue;
            if (r.text == nullptr) continue;  // a kept address
            const auto kind = static_cast<PersonalKind>(r.kind);
            const std::string* pseudonym = r.text;
            if (r.unresolved) {
                // Not there in the first pass (the bytes changed in between):
                // replaced all the same, with a pseudonym of its own.
                pseudonym = pseudonyms_.Find(kind, *r.text);
                if (pseudonym == nullptr) {
                    pseudonyms_.Add(kind, *r.text);
                    pseudonyms_.Assign();
                    pseudonym = pseudonyms_.Find(kind, *r.text);
                }
            }
            if (out.size() >= kBlock) {
                if (!write(out)) return false;
                out.clear();
            }
            std::size_t b = s.decoded.At(r.begin), e = s.decoded.At(r.end());
            out.append(line.view.data() + from, b - from);
            if (wide) {
                for (char c : *pseudonym) {
                    if (line.encoding == LineEncoding::Utf16BE) out += '\0';
                    out += c;
                    if (line.encoding == LineEncoding::Utf16LE) out += '\0';
                }
            } else {
                out += *pseudonym;
            }
            delta += (e - b) + pseudonym->size();  // only its parity matters
            from = e;
            done = r.end();
            lastEnd = out.size();
            any = true;
            std::size_t k = static_cast<std::size_t>(kind);
            ++counts_.replaced[k];
            // A run of the same pseudonym (a line of one name) is counted once without a lookup each.
            if (pseudonym != lastCounted && distinct.insert(pseudonym).second) ++counts_.distinct[k];
            lastCounted = pseudonym;
        }
        // The reader tells UTF-16 from 8-bit text by byte parity: an 8-bit
        // line that ends at an even length and is followed by a NUL would be
        // taken for UTF-16; and for a line holding NULs it looks for a "\n\0"
        // at an even offset past the first 0x0A, into the lines after. The
        // line keeps its length parity then, in a report with such lines any
        // 8-bit line does, so that every later byte keeps its own.
        if (any && !wide && (damaged_ || (line.endBytes == 1 && line.nextStartsWithNul)) && delta % 2 == 1) {
            out.insert(lastEnd, 1, ' ');
        }
        out.append(line.view.data() + from, line.view.size() - from);
        lineEnd(line);
        if (out.size() >= kBlock) {
            if (!write(out)) return false;
            out.clear();
        }
    }
    return out.empty() || write(out);
}

namespace {
// The next line with the pieces of an over-long one taken together (where
// a length changed, they are cut elsewhere): its marks, encodings and end.
bool WholeLine(LineSplitter& splitter, std::string& shape) {
    shape.clear();
    RawLine piece;
    while (splitter.Next(piece)) {
        shape += static_cast<char>('0' + static_cast<int>(piece.encoding) + (piece.byteOrderMark ? 4 : 0));
        if (piece.terminated) {
            shape += 'e';
            return true;
        }
    }
    return !shape.empty();
}
// Runs of the same character squeezed to one: the shape of a line whatever its pieces.
std::string Squeezed(const std::string& shape) {
    std::string out;
    for (char c : shape) {
        if (out.empty() || out.back() != c) out += c;
    }
    return out;
}
}  // namespace

bool SameLineSplit(ByteSource& a, ByteSource& b) {
    LineSplitter left(a), right(b);
    std::string x, y;
    for (;;) {
        bool more = WholeLine(left, x);
        if (more != WholeLine(right, y)) return false;
        if (!more) return true;
        if (Squeezed(x) != Squeezed(y)) return false;
    }
}

std::string RedactBytes(std::string_view report, const RedactOptions& options, RedactionCounts* counts,
                        bool* sameLines, std::string* refusal) {
    Redactor redactor(options);
    redactor.Learn(report);
    if (refusal != nullptr) *refusal = redactor.refusal();
    if (!redactor.refusal().empty()) {
        if (sameLines != nullptr) *sameLines = true;
        return std::string();
    }
    std::string out;
    redactor.Write(report, [&](std::string_view piece) {
        out.append(piece.data(), piece.size());
        return true;
    });
    if (counts != nullptr) *counts = redactor.counts();
    MemorySource original(report), copy(out);
    bool same = SameLineSplit(original, copy);
    if (sameLines != nullptr) *sameLines = same;
    return same ? out : std::string();
}

}  // namespace rigsight_reader
