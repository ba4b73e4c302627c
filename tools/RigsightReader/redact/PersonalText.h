#pragma once
// What a line of a report holds that a redacted copy replaces: addresses,
// MACs (also inside DHCPv6 DUIDs), the values of personal fields, and the
// names learnt from profile paths, fields and netstat. Lines are looked at
// as UTF-8 (decoded from the line's own encoding) with a copy folded to one
// letter case of the same length, so positions serve both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "redact/Pseudonyms.h"
#include "triage/Sections.h"

namespace rigsight_reader {

struct Decoded {
    std::string_view text;            // UTF-8: the line's bytes themselves, or `own`
    std::string own;                  // the decoded text where it is not the bytes
    std::string folded;               // the same, one letter case, same length
    // Byte of the line where text[i]'s character starts (size text+1); empty
    // where the text is the line's bytes themselves.
    std::vector<std::uint32_t> offset;
    std::size_t At(std::size_t i) const { return offset.empty() ? i : offset[i]; }
};

// A text to replace: where it stands in the decoded line, and its original
// in canonical form (see Pseudonyms.h).
struct Span {
    std::size_t begin = 0, end = 0;
    PersonalKind kind = PersonalKind::UserName;
    std::string canonical;
};
// Gets each text to replace as it is found, so that a line of a million
// addresses needs no record of each: where it stands and its original in
// canonical form (valid during the call).
using SpanFound = std::function<void(std::size_t begin, std::size_t end, PersonalKind kind, const std::string& canonical)>;

// Text folded to one letter case (ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic), with every character keeping its length in UTF-8.
std::string FoldCase(std::string_view utf8);
// The same into out, whose room is used again (a line after line).
void FoldCaseInto(std::string_view utf8, std::string& out);

// E-mail addresses (local@domain.tld) of a line, and whether a text is one.
void EmailAddresses(const Decoded& d, const SpanFound& found);
bool IsEmailAddress(std::string_view text);
// The addresses, MACs and e-mail addresses of a line, or the value of a
// personal field, in the order a copy resolves their overlaps by.
void ScanLine(const Decoded& d, const SpanFound& found);
void ScanLine(const Decoded& d, std::vector<Span>& spans);
// Whether a name found at [at, end) of folded text stands on its own (no
// letter or digit of any script goes on from it); CJK text around a name is
// no word of its own, as Chinese is written without blanks.
bool OnItsOwn(std::string_view folded, std::size_t at, std::size_t end);

// The languages of the labels below; Italian and Polish are known from
// ipconfig's host name only, which tells the language but is not enough to
// redact a report in it.
enum class ReportLanguage { English, German, French, Spanish, Russian, Chinese, Portuguese, Italian, Polish };
const char* LanguageName(ReportLanguage language);
// Whether a report in the language can be redacted.
bool RedactedLanguage(ReportLanguage language);
// The language of a report whose own evidence names it (a tag as the
// triage gives it: "pl", "de") when it is none the redactor redacts, for
// a refusal's message; empty for a redacted language or no tag.
std::string UnredactedReportLanguage(const std::string& tag);

enum class LabelKind { HostName, Owner, Organization, ProductId, LogonServer, MachineId, UserName };
// A label the redactor learns from (the key as KeyValue gives it).
bool FindLabel(std::string_view key, LabelKind& kind, ReportLanguage& language);

// Whether text holds a letter or a digit of any script (a byte beyond
// ASCII counts): a value of dashes or dots names no one.
bool HasLetterOrDigit(std::string_view text);

// Key and value of "Key . . . : value" (ipconfig), "Key:   value" (systeminfo,
// DxDiag); the key folded, without its dots.
bool KeyValue(const Decoded& d, std::string& key, std::size_t& valueBegin, std::size_t& valueEnd);
bool ComputerNameKey(const std::string& key);
bool UserNameKey(const std::string& key);
// A name as it may be used (trimmed, not empty, not a placeholder), or empty.
std::string UsableName(std::string_view folded);
// User names in profile paths: "C:\Users\NAME", "C:\Documents and Settings\NAME".
void ProfileNames(const Decoded& d, std::vector<std::string>& names);
// The local name of a netstat connection ("TCP  NAME:port ..."), or empty.
std::string NetstatLocalName(const Decoded& d);

}  // namespace rigsight_reader
