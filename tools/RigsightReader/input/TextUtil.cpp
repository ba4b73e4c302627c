#include "input/TextUtil.h"

#include <cstdio>
#include <cstring>

#include "input/Decode.h"

namespace rigsight_reader {

namespace {
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimRight(text);
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (Lower(text[i]) != lowerPrefix[i]) return false;
    }
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.empty()) return true;
    if (text.size() < lowerNeedle.size()) return false;
    const char first = lowerNeedle[0];
    const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
    for (std::size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
        if (text[i] != first && text[i] != firstUpper) continue;
        if (StartsWithNoCase(text.substr(i), lowerNeedle)) return true;
    }
    return false;
}

bool Contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

std::uint64_t Load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// 0x80 in every byte of w that is zero, 0 in the others (no false hits).
std::uint64_t ZeroBytes(std::uint64_t w) { return ~(((w & kLow7) + kLow7) | w | kLow7); }

bool ErrorAt(std::string_view t, std::size_t r) {  // t[r] and t[r + 1] are 'r' in some case
    return r > 0 && r + 3 < t.size() && (t[r - 1] | 0x20) == 'e' && (t[r + 2] | 0x20) == 'o' &&
           (t[r + 3] | 0x20) == 'r';
}

}  // namespace

bool ContainsErrorWord(std::string_view t) {
    std::size_t i = 0;
    // Words overlap by one byte, so a pair across two words is seen too.
    for (; i + 8 <= t.size(); i += 7) {
        std::uint64_t r = ZeroBytes((Load8(t.data() + i) | (kOnes * 0x20)) ^ (kOnes * 'r'));
        // Two neighbouring 'r' bytes, whichever way the bytes lie in the word.
        if ((r & ((r >> 8) | (r << 8))) == 0) continue;
        for (std::size_t j = i; j + 1 < i + 8; ++j) {
            if ((t[j] | 0x20) == 'r' && (t[j + 1] | 0x20) == 'r' && ErrorAt(t, j)) return true;
        }
    }
    for (std::size_t j = i > 0 ? i - 1 : 0; j + 1 < t.size(); ++j) {
        if ((t[j] | 0x20) == 'r' && (t[j + 1] | 0x20) == 'r' && ErrorAt(t, j)) return true;
    }
    return false;
}

// Plain loops without early exits, so that the compiler turns them into
// vector instructions.
ByteScan ScanBytes(std::string_view bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    unsigned char any = 0, zero = 0, pair = 0;
    for (std::size_t i = 0; i < n; ++i) {
        any |= p[i];
        zero |= static_cast<unsigned char>(p[i] == 0);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        pair |= static_cast<unsigned char>(((p[i] | 0x20) == 'r') & ((p[i + 1] | 0x20) == 'r'));
    }
    ByteScan scan;
    scan.high = any >= 0x80;
    scan.nul = zero != 0;
    scan.doubleR = pair != 0;
    return scan;
}

bool HasDigitColonOrDash(std::string_view bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    unsigned char hit = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        hit |= static_cast<unsigned char>((static_cast<unsigned char>(p[i] - '0') <= ':' - '0') | (p[i] == '-'));
    }
    return hit != 0;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

std::string_view WithoutNuls(std::string_view text, std::string& room) {
    if (text.find('\0') == std::string_view::npos) return text;
    room.clear();
    for (char c : text) {
        if (c != '\0') room.push_back(c);
    }
    return room;
}

std::optional<std::int64_t> LeadingNumber(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    std::int64_t value = 0;
    while (i < text.size() && Digit(text[i])) {
        if (value > 100000000000LL) return std::nullopt;  // no count in a report is this large
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i == start) return std::nullopt;
    if (used != nullptr) *used = i;
    return value;
}

std::string FirstIpv4(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!Digit(text[i]) || (i > 0 && (Digit(text[i - 1]) || text[i - 1] == '.'))) continue;
        std::size_t j = i;
        int parts = 0;
        bool ok = true;
        while (parts < 4) {
            std::size_t digits = 0;
            int value = 0;
            while (j < text.size() && Digit(text[j]) && digits < 4) {
                value = value * 10 + (text[j] - '0');
                ++j;
                ++digits;
            }
            if (digits == 0 || digits > 3 || value > 255) {
                ok = false;
                break;
            }
            ++parts;
            if (parts < 4) {
                if (j < text.size() && text[j] == '.') {
                    ++j;
                } else {
                    ok = false;
                    break;
                }
            }
        }
        if (ok && (j >= text.size() || (!Digit(text[j]) && text[j] != '.'))) return std::string(text.substr(i, j - i));
    }
    return std::string();
}

std::string CutUtf8(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "…";
}

namespace {

// The second and third bytes of U+200E, U+200F (direction marks), U+2028,
// U+2029 (line and paragraph separators), U+202A..U+202E and U+2066..U+2069
// (direction embeddings, overrides and isolates), each E2 xx yy in UTF-8.
bool IsBidiOrSeparator(char second, char third) {
    const auto b = static_cast<unsigned char>(second);
    const auto c = static_cast<unsigned char>(third);
    if (b == 0x80) return c == 0x8E || c == 0x8F || (c >= 0xA8 && c <= 0xAE);
    return b == 0x81 && c >= 0xA6 && c <= 0xA9;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            AppendUtf8(out, c == 0x7F ? 0x2421 : 0x2400 + c);  // the control pictures, ␡ for DEL
        } else if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
            char hex[8];  // a C1 control (U+0080..U+009F): a terminal may take U+009B for ESC [
            static_cast<void>(std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[++i])));
            out += hex;
        } else if (c == 0xE2 && i + 2 < text.size() && IsBidiOrSeparator(text[i + 1], text[i + 2])) {
            // Reorders or breaks what is shown around it: written as its name.
            char hex[8];
            const unsigned point = 0x2000u | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                                   (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            static_cast<void>(std::snprintf(hex, sizeof hex, "\\u%04X", point));
            out += hex;
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace rigsight_reader
