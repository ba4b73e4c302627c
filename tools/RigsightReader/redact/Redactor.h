#pragma once
// A copy of a report with the player's personal data replaced by
// pseudonyms: the Windows user name and the computer name wherever they
// appear (any letter case), DxDiag's Machine Id, systeminfo's Registered
// Owner, Registered Organization and Product ID, MAC addresses (also inside
// DHCPv6 DUIDs) and IPv4/IPv6 addresses but loopback, masks, multicast and
// the game hosts' own addresses.
//
// Two passes over the bytes: the first learns the names and collects the
// originals, the second writes the copy. Each line keeps its encoding (code
// page, UTF-8 or UTF-16) and every byte outside a replaced text; header and
// failure-notice lines are never touched, so the copy reads as a report.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "input/ByteSource.h"
#include "redact/NameSearch.h"
#include "redact/Pseudonyms.h"
#include "triage/Facts.h"
#include "triage/Reader.h"

namespace rigsight_reader {

struct RedactOptions {
    ReadOptions read;
    std::string key;                         // empty: numbered pseudonyms
    std::vector<std::string> keptAddresses;  // as the report writes them
    std::vector<std::string> keptNames;      // texts no name is replaced in (the game hosts' names)
};

struct RedactionCounts {
    std::array<std::int64_t, kPersonalKinds> replaced{};  // texts replaced
    std::array<std::int64_t, kPersonalKinds> distinct{};  // different originals among them
};

// The addresses ping resolved the game hosts to: evidence, kept in the copy.
std::vector<std::string> GameHostAddresses(const Facts& facts);
// The game hosts' names: a user or computer name inside one ("patch" in
// patch.vaelmoor.invalid) stays there, so that the hosts file and the log
// still name the host.
std::vector<std::string> GameHostNames(const Facts& facts);

class Redactor {
public:
    explicit Redactor(RedactOptions options);
    ~Redactor();
    Redactor(const Redactor&) = delete;
    Redactor& operator=(const Redactor&) = delete;

    // First pass.
    void Learn(ByteSource& source);
    // Second pass, over the same bytes; write gets the copy piece by piece
    // and returns false to stop (a failed write). False when it stopped.
    bool Write(ByteSource& source, const std::function<bool(std::string_view)>& write);
    // Both passes over bytes in memory that do not change in between: the
    // second does not search again the lines in which the first found no
    // address, MAC, e-mail address or field (one bit a line). Given other
    // bytes than Learn's, Write searches every line.
    void Learn(std::string_view bytes);
    bool Write(std::string_view bytes, const std::function<bool(std::string_view)>& write);

    const RedactionCounts& counts() const { return counts_; }
    // Why the report cannot be redacted (set by Learn), or empty: the
    // language it is in when the redactor does not know its labels, or "too
    // many" past the caps below.
    const std::string& refusal() const { return refusal_; }
    // Beyond these the copy is refused rather than made in more memory.
    static constexpr std::size_t kMaxOriginals = 250000;
    static constexpr std::size_t kMaxNameBytes = std::size_t{4} << 20;
    // The pseudonym an original got (canonical form, see Pseudonyms.h), for tests.
    const Pseudonyms& pseudonyms() const { return pseudonyms_; }

    // A text to replace as the second pass keeps it, a million of them on a
    // long line: where it stands and its pseudonym, resolved when it is found.
    struct Replacement {
        std::uint32_t begin;
        std::uint32_t length : 27;  // a line is joined up to 16 MiB of bytes, at most 3 bytes of UTF-8 each
        std::uint32_t kind : 4;
        std::uint32_t unresolved : 1;  // text is the original: the first pass did not see it
        const std::string* text;       // the pseudonym; null for a kept address
        std::uint32_t end() const { return begin + length; }
    };

private:
    struct State;
    RedactOptions options_;
    Pseudonyms pseudonyms_;
    RedactionCounts counts_;
    struct Name {
        std::string text;  // folded, as it is looked for
        PersonalKind kind;
        std::string canonical;  // the original it stands for
        // Its pseudonym once Learn gave them (null for a kept text), or
        // &canonical with unresolved set when it has none yet.
        const std::string* replacement = nullptr;
        bool unresolved = false;
    };
    std::vector<Name> names_;  // found everywhere, by search_
    NameSearch search_;
    std::string refusal_;
    std::set<std::string> kept_;          // canonical kept addresses
    NameSearch keptNames_;                // folded, each found where it stands
    bool damaged_ = false;                // an 8-bit line of the report holds a NUL byte
    // Set by Learn(bytes): the bytes it read, and per line whether ScanLine
    // found nothing in it.
    std::string_view learnt_;
    std::vector<bool> plainLines_;
    // Where each line of learnt_ stands and what the first pass knew of it,
    // so that the second takes the lines from there (12 bytes a line, up to
    // 64 MiB of them; past that, or where the bytes of a line are not the
    // report's as they stand, the second pass splits the report again).
    struct LineRecord {
        static constexpr std::uint8_t kMark = 1, kNextNul = 2, kStructural = 4;
        std::uint32_t at = 0, size = 0;
        std::uint32_t firstSpan = 0;  // its texts in spans_ (up to the next line's first)
        std::uint8_t encoding = 0, endBytes = 0, kind = 0, flags = 0;
    };
    static constexpr std::size_t kMaxLineRecords = (std::size_t{64} << 20) / sizeof(LineRecord);
    std::vector<LineRecord> records_;
    bool recorded_ = false;
    // The addresses, MACs and fields the first pass found in learnt_, line
    // after line, so that the second does not scan for them again (up to
    // 64 MiB of them; past that it scans the lines with any again).
    static constexpr std::size_t kMaxKeptSpans = (std::size_t{64} << 20) / sizeof(Replacement);
    std::vector<Replacement> spans_;
    bool spansKept_ = false;
    // bytes/memory: what source gives, when it is in memory (else empty).
    void LearnLines(ByteSource& source, std::string_view bytes, bool record);
    bool WriteLines(ByteSource& source, std::string_view memory, const std::function<bool(std::string_view)>& write,
                    bool known);
};

// Whether two byte streams split into the same lines (count, encoding, line
// ends; an over-long line's pieces taken together): a copy must, to read as its report.
bool SameLineSplit(ByteSource& a, ByteSource& b);

// Both passes over bytes in memory. Empty, and *sameLines false, when the
// copy would not split into the same lines (a hostile input the length of
// a pseudonym changes the reader's split of).
// Empty too, with *refusal set, when Learn refused the report.
std::string RedactBytes(std::string_view report, const RedactOptions& options, RedactionCounts* counts = nullptr,
                        bool* sameLines = nullptr, std::string* refusal = nullptr);

}  // namespace rigsight_reader
