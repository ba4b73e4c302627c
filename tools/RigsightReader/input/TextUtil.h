#pragma once
// Small text helpers on UTF-8 views.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rigsight_reader {

std::string_view TrimRight(std::string_view text);  // blanks, tabs, CR
std::string_view Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
// ASCII letters compared without case; needle in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);
bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle);
bool Contains(std::string_view text, std::string_view needle);
std::string LowerAscii(std::string_view text);
// "error" in any case. The launcher's log can be most of a report, so this
// looks eight bytes at a time for the "rr" that every spelling has.
bool ContainsErrorWord(std::string_view text);
// In one pass over bytes: whether a byte has its high bit set, whether one
// is NUL, and whether two neighbouring bytes are 'r' in any case (as in
// "error"), so that most lines need no search for the word.
struct ByteScan {
    bool high = false;
    bool nul = false;
    bool doubleR = false;
};
ByteScan ScanBytes(std::string_view bytes);
// Whether text holds a digit, ':' or '-': a line without any holds no
// address and no MAC. One loop without early exits, as ScanBytes.
bool HasDigitColonOrDash(std::string_view bytes);
// Text without its NUL bytes, which the reading of 8-bit text skips as
// damaged bytes: text itself when it holds none, else room.
std::string_view WithoutNuls(std::string_view text, std::string& room);
// A decimal number at the start of text (after blanks); the digits read go to used.
std::optional<std::int64_t> LeadingNumber(std::string_view text, std::size_t* used = nullptr);
// The first dotted IPv4 address in text, or empty.
std::string FirstIpv4(std::string_view text);
// Text as it may reach a terminal or a page: C0 controls and DEL become
// their control pictures (ESC ␛, BEL ␇, CR ␍, DEL ␡), C1 controls \x80..\x9F,
// direction marks, overrides, isolates and the line and paragraph separators
// \u200E, \u202E, \u2066, \u2028 ...; tabs stay. So no text of a report can
// move a cursor, retitle, clear, or reorder what is shown around it.
std::string VisibleText(std::string_view text);
// text cut to at most max bytes at a character boundary.
std::string CutUtf8(std::string_view text, std::size_t max);

}  // namespace rigsight_reader
