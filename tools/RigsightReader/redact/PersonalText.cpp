#include "redact/PersonalText.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "input/Decode.h"
#include "input/TextUtil.h"

namespace rigsight_reader {

namespace {

char32_t FoldCodePoint(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs upper/lower, with the odd runs in between.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (c == 0x178) return 0xFF;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;  // Greek
    if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

bool IsDigit(char c);

// Letters and digits of any script extend a word; punctuation, blanks,
// symbols and CJK text (written without blanks between words) do not.
bool IsWordCodePoint(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7) return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x2E00 && c <= 0x2E7F)) return false;
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)) return false;
    if (c >= 0xFF00 && c <= 0xFFFF) return false;
    if (c >= 0x20000 && c <= 0x3FFFF) return false;
    return true;
}

// The code point starting at byte i of UTF-8 text; U+FFFD where the bytes are none.
char32_t CodePointAt(std::string_view t, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) return c;
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > t.size() || !IsValidUtf8(t.substr(i, n))) return 0xFFFD;
    char32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    return cp;
}

// The code point that ends just before byte i.
char32_t CodePointBefore(std::string_view t, std::size_t i) {
    std::size_t b = i - 1;
    while (b > 0 && i - b < 4 && (static_cast<unsigned char>(t[b]) & 0xC0) == 0x80) --b;
    return CodePointAt(t, b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The bytes an address or a MAC may begin with: hex digits and ':'.
struct HexOrColonTable {
    bool set[256] = {};
    constexpr HexOrColonTable() {
        for (int c = 0; c < 256; ++c) {
            set[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':';
        }
    }
    bool operator[](unsigned char c) const { return set[c]; }
};
constexpr HexOrColonTable kHexOrColon;
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int HexDigit(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool ParseIpv4At(std::string_view t, std::size_t i, std::size_t& end, std::array<std::uint8_t, 4>& octets) {
    std::size_t at = i;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= t.size() || t[at] != '.') return false;
            ++at;
        }
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < t.size() && IsDigit(t[at]) && digits < 4) {
            value = value * 10 + static_cast<unsigned>(t[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        octets[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    if (at < t.size() && IsDigit(t[at])) return false;
    if (at + 1 < t.size() && t[at] == '.' && IsDigit(t[at + 1])) return false;
    end = at;
    return true;
}

// An IPv6 address (RFC 4291 text forms, a dotted IPv4 tail allowed).
bool ParseIpv6(std::string_view s, std::array<std::uint8_t, 16>& out) {
    std::array<std::uint16_t, 8> groups{};
    int count = 0, gap = -1;
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == ':' && s[1] == ':') {
        gap = 0;
        i = 2;
    } else if (!s.empty() && s[0] == ':') {
        return false;
    }
    while (i < s.size()) {
        if (count >= 8) return false;
        std::size_t start = i;
        unsigned value = 0;
        while (i < s.size() && IsHex(s[i]) && i - start < 5)
            value = value * 16 + static_cast<unsigned>(HexDigit(s[i++]));
        if (i < s.size() && s[i] == '.') {
            std::array<std::uint8_t, 4> v4{};
            std::size_t end = 0;
            if (count > 6 || !ParseIpv4At(s, start, end, v4) || end != s.size()) return false;
            groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
            groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
            i = s.size();
            break;
        }
        if (i == start || i - start > 4) return false;
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(value);
        if (i == s.size()) break;
        if (s[i] != ':') return false;
        ++i;
        if (i < s.size() && s[i] == ':') {
            if (gap >= 0) return false;
            gap = count;
            ++i;
        } else if (i == s.size()) {
            return false;
        }
    }
    if (gap < 0 && count != 8) return false;
    if (gap >= 0 && count > 7) return false;
    std::array<std::uint16_t, 8> full{};
    int tail = count - (gap < 0 ? count : gap);
    for (int k = 0; k < (gap < 0 ? count : gap); ++k)
        full[static_cast<std::size_t>(k)] = groups[static_cast<std::size_t>(k)];
    for (int k = 0; k < tail; ++k) {
        full[static_cast<std::size_t>(8 - tail + k)] = groups[static_cast<std::size_t>(gap + k)];
    }
    for (std::size_t k = 0; k < 8; ++k) {
        out[k * 2] = static_cast<std::uint8_t>(full[k] >> 8);
        out[k * 2 + 1] = static_cast<std::uint8_t>(full[k] & 0xFF);
    }
    return true;
}

// Not personal: loopback, unspecified, broadcast, masks, multicast.
bool KeepIpv4(const std::array<std::uint8_t, 4>& a) {
    std::uint32_t v = static_cast<std::uint32_t>(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3];
    bool mask = a[0] >= 128 && ((~v & (~v + 1)) == 0);
    return v == 0 || a[0] == 127 || mask || (a[0] >= 224 && a[0] <= 239);
}

bool KeepIpv6(const std::array<std::uint8_t, 16>& a) {
    bool zeroHead = std::all_of(a.begin(), a.begin() + 15, [](std::uint8_t x) { return x == 0; });
    return (zeroHead && a[15] <= 1) || a[0] == 0xFF;
}

bool MappedIpv4(const std::array<std::uint8_t, 16>& a) {
    return std::all_of(a.begin(), a.begin() + 10, [](std::uint8_t x) { return x == 0; }) && a[10] == 0xFF &&
           a[11] == 0xFF;
}

// The labels the redactor learns from, folded, with the typographic
// apostrophe read as the straight one (KeyValue does that to the key), as
// Windows prints them in each language the redactor knows: systeminfo's
// host name, registered owner and organisation, product id and logon
// server, ipconfig's host name, DxDiag's machine name and machine id.
struct Label {
    const char* key;
    LabelKind kind;
    ReportLanguage language;
};

const Label kLabels[] = {
    {"host name", LabelKind::HostName, ReportLanguage::English},
    {"hostname", LabelKind::HostName, ReportLanguage::English},
    {"machine name", LabelKind::HostName, ReportLanguage::English},
    {"computer name", LabelKind::HostName, ReportLanguage::English},
    {"computername", LabelKind::HostName, ReportLanguage::English},
    {"computer-name", LabelKind::HostName, ReportLanguage::English},
    {"registered owner", LabelKind::Owner, ReportLanguage::English},
    {"registered organization", LabelKind::Organization, ReportLanguage::English},
    {"product id", LabelKind::ProductId, ReportLanguage::English},
    {"logon server", LabelKind::LogonServer, ReportLanguage::English},
    {"machine id", LabelKind::MachineId, ReportLanguage::English},
    {"machine-id", LabelKind::MachineId, ReportLanguage::English},
    {"computer-id", LabelKind::MachineId, ReportLanguage::English},
    {"computer id", LabelKind::MachineId, ReportLanguage::English},
    {"user name", LabelKind::UserName, ReportLanguage::English},
    {"username", LabelKind::UserName, ReportLanguage::English},
    {"registrierter benutzer", LabelKind::Owner, ReportLanguage::German},
    {"registrierter besitzer", LabelKind::Owner, ReportLanguage::German},
    {"registrierte organisation", LabelKind::Organization, ReportLanguage::German},
    {"produkt-id", LabelKind::ProductId, ReportLanguage::German},
    {"benutzername", LabelKind::UserName, ReportLanguage::German},
    {"nom de l'hôte", LabelKind::HostName, ReportLanguage::French},
    {"nom d'hôte", LabelKind::HostName, ReportLanguage::French},
    {"nom de l'ordinateur", LabelKind::HostName, ReportLanguage::French},
    {"nom de la machine", LabelKind::HostName, ReportLanguage::French},
    {"propriétaire enregistré", LabelKind::Owner, ReportLanguage::French},
    {"organisation enregistrée", LabelKind::Organization, ReportLanguage::French},
    {"identificateur de produit", LabelKind::ProductId, ReportLanguage::French},
    {"serveur d'ouverture de session", LabelKind::LogonServer, ReportLanguage::French},
    {"id de produit", LabelKind::ProductId, ReportLanguage::French},
    {"id du produit", LabelKind::ProductId, ReportLanguage::French},
    {"id de l'ordinateur", LabelKind::MachineId, ReportLanguage::French},
    {"id machine", LabelKind::MachineId, ReportLanguage::French},
    {"id de la machine", LabelKind::MachineId, ReportLanguage::French},
    {"nom d'utilisateur", LabelKind::UserName, ReportLanguage::French},
    {"nom de l'utilisateur", LabelKind::UserName, ReportLanguage::French},
    {"nombre de host", LabelKind::HostName, ReportLanguage::Spanish},
    {"propietario registrado", LabelKind::Owner, ReportLanguage::Spanish},
    {"propiedad de", LabelKind::Owner, ReportLanguage::Spanish},
    {"organización registrada", LabelKind::Organization, ReportLanguage::Spanish},
    {"id. del producto", LabelKind::ProductId, ReportLanguage::Spanish},
    {"servidor de inicio de sesión", LabelKind::LogonServer, ReportLanguage::Spanish},
    {"имя узла", LabelKind::HostName, ReportLanguage::Russian},
    {"зарегистрированный владелец", LabelKind::Owner, ReportLanguage::Russian},
    {"зарегистрированная организация", LabelKind::Organization, ReportLanguage::Russian},
    {"код продукта", LabelKind::ProductId, ReportLanguage::Russian},
    {"сервер входа в сеть", LabelKind::LogonServer, ReportLanguage::Russian},
    {"主机名", LabelKind::HostName, ReportLanguage::Chinese},
    {"注册的所有人", LabelKind::Owner, ReportLanguage::Chinese},
    {"注册的组织", LabelKind::Organization, ReportLanguage::Chinese},
    {"产品 id", LabelKind::ProductId, ReportLanguage::Chinese},
    {"登录服务器", LabelKind::LogonServer, ReportLanguage::Chinese},
    {"nome do host", LabelKind::HostName, ReportLanguage::Portuguese},
    {"proprietário registrado", LabelKind::Owner, ReportLanguage::Portuguese},
    {"organização registrada", LabelKind::Organization, ReportLanguage::Portuguese},
    {"identificação do produto", LabelKind::ProductId, ReportLanguage::Portuguese},
    {"servidor de logon", LabelKind::LogonServer, ReportLanguage::Portuguese},
    // Known only from ipconfig: enough to tell the language, not to redact
    // its systeminfo, so such a report is refused.
    {"nome host", LabelKind::HostName, ReportLanguage::Italian},
    {"nazwa hosta", LabelKind::HostName, ReportLanguage::Polish},
};

}  // namespace

const char* LanguageName(ReportLanguage language) {
    switch (language) {
        case ReportLanguage::English: return "English";
        case ReportLanguage::German: return "German";
        case ReportLanguage::French: return "French";
        case ReportLanguage::Spanish: return "Spanish";
        case ReportLanguage::Russian: return "Russian";
        case ReportLanguage::Chinese: return "Chinese";
        case ReportLanguage::Portuguese: return "Portuguese";
        case ReportLanguage::Italian: return "Italian";
        case ReportLanguage::Polish: return "Polish";
    }
    return "";
}

bool RedactedLanguage(ReportLanguage language) {
    return language != ReportLanguage::Italian && language != ReportLanguage::Polish;
}

std::string UnredactedReportLanguage(const std::string& tag) {
    if (tag.empty()) return std::string();
    for (const char* redacted : {"en", "de", "fr", "es", "ru", "zh", "pt"}) {
        if (tag == redacted) return std::string();
    }
    if (tag == "it") return LanguageName(ReportLanguage::Italian);
    if (tag == "pl") return LanguageName(ReportLanguage::Polish);
    return "the language \"" + tag + "\"";
}

namespace {

// The labels by their length and first byte: most keys of a report ("Date",
// "Processor(s)", a log line's text before its colon) are no label, and are
// told so without a compare.
struct LabelIndex {
    std::array<bool, 256> first{};
    std::array<std::size_t, sizeof kLabels / sizeof kLabels[0]> length{};
    std::size_t longest = 0;
    LabelIndex() {
        for (std::size_t i = 0; i < length.size(); ++i) {
            length[i] = std::char_traits<char>::length(kLabels[i].key);
            first[static_cast<unsigned char>(kLabels[i].key[0])] = true;
            longest = std::max(longest, length[i]);
        }
    }
};

const LabelIndex& Labels() {
    static const LabelIndex index;
    return index;
}

}  // namespace

bool FindLabel(std::string_view key, LabelKind& kind, ReportLanguage& language) {
    const LabelIndex& index = Labels();
    if (key.empty() || key.size() > index.longest || !index.first[static_cast<unsigned char>(key[0])]) return false;
    for (std::size_t i = 0; i < index.length.size(); ++i) {
        const Label& l = kLabels[i];
        if (key.size() == index.length[i] && key.compare(0, key.size(), l.key, index.length[i]) == 0) {
            kind = l.kind;
            language = l.language;
            return true;
        }
    }
    return false;
}

namespace {

// Fields whose value is replaced where it stands.
bool FieldKind(std::string_view key, PersonalKind& kind) {
    LabelKind label = LabelKind::HostName;
    ReportLanguage language = ReportLanguage::English;
    if (!FindLabel(key, label, language)) return false;
    switch (label) {
        case LabelKind::MachineId: kind = PersonalKind::MachineId; return true;
        case LabelKind::Owner: kind = PersonalKind::RegisteredOwner; return true;
        case LabelKind::Organization: kind = PersonalKind::RegisteredOrganization; return true;
        case LabelKind::ProductId: kind = PersonalKind::ProductId; return true;
        default: return false;
    }
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    FoldCaseInto(utf8, out);
    return out;
}

void FoldCaseInto(std::string_view utf8, std::string& out) {
    // Every character keeps its length, so the copy is folded in place: a
    // run of ASCII costs a compare a byte, with no append.
    out.assign(utf8.data(), utf8.size());
    // ASCII letters first, in a loop without branches that the compiler
    // vectorizes (bytes above 0x7F stay as they are); the characters
    // beyond ASCII after it, where there are any.
    unsigned char high = 0;
    for (char& byte : out) {
        auto c = static_cast<unsigned char>(byte);
        high |= c;
        byte = static_cast<char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
    }
    if (high < 0x80) return;
    for (std::size_t i = 0; i < out.size();) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
            ++i;
            continue;
        }
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + n > utf8.size() || !IsValidUtf8(utf8.substr(i, n))) {
            ++i;
            continue;
        }
        char32_t cp = c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        char32_t folded = FoldCodePoint(cp);
        if (folded != cp && Utf8Length(folded) == n) {
            std::string bytes;
            AppendUtf8(bytes, folded);
            out.replace(i, n, bytes);
        }
        i += n;
    }
}

namespace {

// The length of the blank or dot that ends a key, or 0: French puts a
// no-break space (U+00A0) or a narrow one (U+202F) before the colon.
std::size_t TrailingBlank(std::string_view key) {
    char last = key.back();
    if (last == ' ' || last == '.' || last == '\t') return 1;
    if (key.size() >= 2 && key.compare(key.size() - 2, 2, "\xC2\xA0") == 0) return 2;
    if (key.size() >= 3 && key.compare(key.size() - 3, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
}

}  // namespace

namespace {

// KeyValue with the key where it stands in the folded text, or in room
// where a typographic apostrophe in it is read as the straight one: most
// lines' keys are not copied.
bool KeyValueIn(const Decoded& d, std::string& room, std::string_view& key, std::size_t& valueBegin,
                std::size_t& valueEnd) {
    std::size_t colon = d.folded.find(':');
    if (colon == std::string::npos) return false;
    std::size_t kb = 0, ke = colon;
    while (kb < ke && (d.folded[kb] == ' ' || d.folded[kb] == '\t')) ++kb;
    while (ke > kb) {
        std::size_t blank = TrailingBlank(std::string_view(d.folded).substr(kb, ke - kb));
        if (blank == 0) break;
        ke -= blank;
    }
    key = std::string_view(d.folded).substr(kb, ke - kb);
    if (key.find("\xE2\x80\x99") != std::string_view::npos) {
        room.assign(key.data(), key.size());
        for (std::size_t at = room.find("\xE2\x80\x99"); at != std::string::npos; at = room.find("\xE2\x80\x99", at))
            room.replace(at, 3, "'");
        key = room;
    }
    valueBegin = colon + 1;
    valueEnd = d.text.size();
    while (valueBegin < valueEnd && (d.text[valueBegin] == ' ' || d.text[valueBegin] == '\t')) ++valueBegin;
    while (valueEnd > valueBegin &&
           (d.text[valueEnd - 1] == ' ' || d.text[valueEnd - 1] == '\t' || d.text[valueEnd - 1] == '\r')) {
        --valueEnd;
    }
    return true;
}

}  // namespace

// Key and value of "Key . . . : value" (ipconfig), "Key:   value" (systeminfo,
// DxDiag); the key folded, without its dots.
bool KeyValue(const Decoded& d, std::string& key, std::size_t& valueBegin, std::size_t& valueEnd) {
    std::string room;
    std::string_view found;
    if (!KeyValueIn(d, room, found, valueBegin, valueEnd)) return false;
    key.assign(found.data(), found.size());
    return true;
}

bool ComputerNameKey(const std::string& key) {
    LabelKind label = LabelKind::UserName;
    ReportLanguage language = ReportLanguage::English;
    return FindLabel(key, label, language) && (label == LabelKind::HostName || label == LabelKind::LogonServer);
}

bool UserNameKey(const std::string& key) {
    LabelKind label = LabelKind::HostName;
    ReportLanguage language = ReportLanguage::English;
    return FindLabel(key, label, language) && label == LabelKind::UserName;
}

namespace {

// Whether the colon before i ends a label ("IPv6:", "src:", "dhcp6:",
// "mac:", "Address:"): the word before it holds a letter that is no hex
// digit, or ends in one. Inside an address ("2a02:8108:...") it does not.
bool LabelColon(std::string_view t, std::size_t i) {
    if (i < 2 || t[i - 1] != ':') return false;
    std::size_t k = i - 1;
    bool letter = false;
    while (k > 0 && IsAlnum(t[k - 1])) {
        --k;
        if (!IsHex(t[k])) letter = true;
    }
    if (k == i - 1) return t[i - 2] != ':';  // "(:" or "=:": no word, no address either
    return letter;
}

bool EmailLocal(char c) { return IsAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-'; }
bool EmailDomain(char c) { return IsAlnum(c) || c == '.' || c == '-'; }

// The length of the letter or digit beyond ASCII that ends just before
// byte i / starts at byte i (an address may hold them: "jürgen@müller.de"),
// or 0.
std::size_t WordCharBefore(std::string_view t, std::size_t i) {
    if (i == 0 || static_cast<unsigned char>(t[i - 1]) < 0x80) return 0;
    std::size_t b = i - 1;
    while (b > 0 && i - b < 4 && (static_cast<unsigned char>(t[b]) & 0xC0) == 0x80) --b;
    char32_t cp = CodePointAt(t, b);
    return cp != 0xFFFD && Utf8Length(cp) == i - b && IsWordCodePoint(cp) ? i - b : 0;
}
std::size_t WordCharAt(std::string_view t, std::size_t i) {
    if (i >= t.size() || static_cast<unsigned char>(t[i]) < 0x80) return 0;
    char32_t cp = CodePointAt(t, i);
    return cp != 0xFFFD && IsWordCodePoint(cp) ? Utf8Length(cp) : 0;
}

// [b, e) of the address around the '@' at at, written in sep bytes ("@",
// "%40" in a URL, "\u0040" in JSON), or false.
bool EmailAround(std::string_view t, std::size_t at, std::size_t sep, std::size_t& b, std::size_t& e) {
    b = at;
    for (;;) {
        if (b > 0 && EmailLocal(t[b - 1])) {
            --b;
        } else if (std::size_t n = WordCharBefore(t, b)) {
            b -= n;
        } else {
            break;
        }
    }
    while (b < at && t[b] == '.') ++b;
    const std::size_t d = at + sep;
    e = d;
    for (;;) {
        if (e < t.size() && EmailDomain(t[e])) {
            ++e;
        } else if (std::size_t n = WordCharAt(t, e)) {
            e += n;
        } else {
            break;
        }
    }
    while (e > d && (t[e - 1] == '.' || t[e - 1] == '-')) --e;
    if (b == at || e == d) return false;
    std::string_view domain = t.substr(d, e - d);
    std::size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || domain.size() - dot < 3) return false;
    for (char c : domain.substr(dot + 1)) {
        if (IsDigit(c) || c == '-') return false;
    }
    return true;
}
bool EmailAround(std::string_view t, std::size_t at, std::size_t& b, std::size_t& e) {
    return EmailAround(t, at, 1, b, e);
}

}  // namespace

bool IsEmailAddress(std::string_view text) {
    std::size_t at = text.find('@'), b = 0, e = 0;
    return at != std::string_view::npos && EmailAround(text, at, b, e) && b == 0 && e == text.size();
}

void EmailAddresses(const Decoded& d, const SpanFound& found) {
    std::string_view f = d.folded;
    std::size_t b = 0, e = 0;
    std::string canonical;
    for (std::size_t at = f.find('@'); at != std::string_view::npos; at = f.find('@', at + 1)) {
        if (EmailAround(f, at, b, e)) {
            canonical.assign(f.substr(b, e - b));
            found(b, e, PersonalKind::EmailAddress, canonical);
        }
    }
    // "%40" (a URL) and "\u0040" (JSON) are the '@' too: the same address,
    // the same pseudonym.
    for (std::string_view sep : {std::string_view("%40"), std::string_view("\\u0040")}) {
        for (std::size_t at = f.find(sep); at != std::string_view::npos; at = f.find(sep, at + 1)) {
            if (!EmailAround(f, at, sep.size(), b, e)) continue;
            canonical.assign(f.substr(b, at - b));
            canonical += '@';
            canonical.append(f.substr(at + sep.size(), e - at - sep.size()));
            found(b, e, PersonalKind::EmailAddress, canonical);
        }
    }
}

void ScanLine(const Decoded& d, std::vector<Span>& spans) {
    ScanLine(d, [&](std::size_t b, std::size_t e, PersonalKind kind, const std::string& canonical) {
        spans.push_back(Span{b, e, kind, canonical});
    });
}

// The addresses and MACs of a line, and the fields replaced in place.
void ScanLine(const Decoded& d, const SpanFound& add) {
    const std::string_view t = d.text;
    std::string room;
    std::string_view key;
    std::size_t vb = 0, ve = 0;
    bool keyed = KeyValueIn(d, room, key, vb, ve);
    PersonalKind fieldKind = PersonalKind::UserName;
    if (keyed && vb < ve && FieldKind(key, fieldKind)) {
        std::string value(d.folded, vb, ve - vb);
        if (IsEmailAddress(value)) fieldKind = PersonalKind::EmailAddress;
        add(vb, ve, fieldKind, value);
        return;
    }
    EmailAddresses(d, add);
    // An IPv4 address needs three dots and a digit, an IPv6 address two
    // colons (a mapped IPv4 address too), a MAC five '-' or five ':'
    // between its pairs: what a line has too few of for one is not looked
    // for in it, and a line with none of them holds no address. A long line
    // is only asked whether it has a digit, a colon or a dash, in one pass
    // that stops at the first (its scan costs more than counting anyway).
    bool maySix = true, mayMac = true, mayFour = true;
    if (t.size() <= 4096) {
        unsigned colons = 0, dashes = 0, dots = 0, digits = 0;
        for (char ch : t) {
            colons += ch == ':';
            dashes += ch == '-';
            dots += ch == '.';
            digits += static_cast<unsigned char>(ch - '0') < 10;
        }
        maySix = colons >= 2;
        mayMac = colons >= 5 || dashes >= 5;
        mayFour = dots >= 3 && digits > 0;
        if (!maySix && !mayMac && !mayFour) return;
    } else if (!HasDigitColonOrDash(t)) {
        return;
    }
    // Version numbers look like addresses: "Driver Version: 1.0.0.1",
    // "version=1.0.0.1". Only the value right after such a key is one; any
    // other address on the line is still an address.
    std::vector<std::size_t> versionAt;
    if (keyed && key.find("version") != std::string_view::npos) versionAt.push_back(vb);
    for (std::size_t at = d.folded.find("version="); at != std::string::npos; at = d.folded.find("version=", at + 1)) {
        std::size_t v = at + 8;
        if (v < t.size() && (t[v] == '"' || t[v] == '\'')) ++v;
        versionAt.push_back(v);
    }
    auto loneColon = [&](std::size_t at) { return t[at - 1] != ':' && (at + 1 == t.size() || t[at + 1] != ':'); };
    // Past the rest of a run of hex digits, dots and colons; a lone colon is
    // where the next may start.
    auto passRun = [&](std::size_t& i, char c) {
        ++i;
        if (c == ':') return;
        while (i < t.size() && (IsHex(t[i]) || t[i] == '.' || (t[i] == ':' && !loneColon(i)))) ++i;
    };
    const std::size_t size = t.size();
    std::string canonical;  // of each address found, in the same room
    for (std::size_t i = 0; i < size;) {
        while (i < size && !kHexOrColon[static_cast<unsigned char>(t[i])]) ++i;
        if (i == size) break;
        char c = t[i];
        char prev = i > 0 ? t[i - 1] : ' ';
        // An address or a MAC begins after no letter or digit: inside a word
        // only the run is passed.
        if (IsAlnum(prev)) {
            passRun(i, c);
            continue;
        }
        // A run of hex pairs joined by '-' or ':': a MAC, or a DUID holding one.
        // A colon may stand before one written with '-' ("MAC:00-1B-21-3A-4F-5C").
        const bool afterLabel = LabelColon(t, i);
        if (mayMac && IsHex(c) && !IsAlnum(prev) && prev != '-' && prev != '.') {
            std::size_t at = i, groups = 0;
            char sep = 0;
            while (at + 1 < t.size() && IsHex(t[at]) && IsHex(t[at + 1]) && (at + 2 == t.size() || !IsHex(t[at + 2]))) {
                ++groups;
                at += 2;
                if (at < t.size() && (t[at] == '-' || t[at] == ':') && (sep == 0 || t[at] == sep) &&
                    at + 1 < t.size() && IsHex(t[at + 1])) {
                    sep = t[at];
                    ++at;
                } else {
                    break;
                }
            }
            bool ends = at == t.size() || !IsAlnum(t[at]);
            if (groups >= 6 && sep != 0 && ends && (prev != ':' || sep == '-' || afterLabel)) {
                std::size_t macFrom = 0;
                bool found = false;
                auto group = [&](std::size_t g) { return std::string_view(t).substr(i + g * 3, 2); };
                if (groups == 6) {
                    found = true;
                } else if (groups == 14 && group(0) == "00" && group(1) == "01" && group(2) == "00" &&
                           group(3) == "01") {
                    macFrom = 8;  // DUID-LLT: type, hardware type, time, address
                    found = true;
                } else if (groups == 10 && group(0) == "00" && group(1) == "03" && group(2) == "00" &&
                           group(3) == "01") {
                    macFrom = 4;  // DUID-LL
                    found = true;
                }
                if (found) {
                    std::uint8_t mac[6];
                    for (std::size_t g = 0; g < 6; ++g) {
                        std::string_view h = group(macFrom + g);
                        mac[g] = static_cast<std::uint8_t>(HexDigit(h[0]) << 4 | HexDigit(h[1]));
                    }
                    add(i + macFrom * 3, i + macFrom * 3 + 17, PersonalKind::MacAddress, CanonicalBytesInto(mac, 6, canonical));
                }
                i = at;
                continue;
            }
        }
        // IPv6: a run of hex digits, colons and dots with two colons at least.
        // After a colon only where that colon follows no hex digit or colon
        // ("addr:2a02:8108::1"): inside an address a colon comes after one.
        if (maySix && !IsAlnum(prev) && (prev != ':' || afterLabel) && prev != '.' && prev != '_') {
            std::size_t at = i, runColons = 0;
            while (at < t.size() && (IsHex(t[at]) || t[at] == ':' || t[at] == '.')) runColons += t[at++] == ':';
            std::size_t end = at;
            while (end > i && t[end - 1] == '.') --end;
            if (end > i + 1 && t[end - 1] == ':' && t[end - 2] != ':') --end;
            std::array<std::uint8_t, 16> v6{};
            bool after = end == t.size() || !IsAlnum(t[end]);
            if (runColons >= 2 && after && ParseIpv6(std::string_view(t).substr(i, end - i), v6)) {
                if (MappedIpv4(v6)) {
                    std::array<std::uint8_t, 4> v4{v6[12], v6[13], v6[14], v6[15]};
                    std::size_t dot = t.rfind(':', end) + 1;
                    if (!KeepIpv4(v4) && t.find('.', dot) < end) {
                        add(dot, end, PersonalKind::Ipv4Address, CanonicalBytesInto(v4.data(), 4, canonical));
                    } else if (!KeepIpv4(v4)) {
                        add(i, end, PersonalKind::Ipv6Address, CanonicalBytesInto(v6.data(), 16, canonical));
                    }
                } else if (!KeepIpv6(v6)) {
                    add(i, end, PersonalKind::Ipv6Address, CanonicalBytesInto(v6.data(), 16, canonical));
                }
                i = end;
                continue;
            }
        }
        if (mayFour && IsDigit(c) && !IsAlnum(prev) && prev != '.') {
            std::array<std::uint8_t, 4> v4{};
            std::size_t end = 0;
            if (ParseIpv4At(t, i, end, v4)) {
                // Single digits ending in 0 ("3.2.1.0") are a version number
                // (no host has such an address).
                bool version = std::find(versionAt.begin(), versionAt.end(), i) != versionAt.end() ||
                               (end - i == 7 && t[end - 1] == '0');
                if (!version && !KeepIpv4(v4)) {
                    add(i, end, PersonalKind::Ipv4Address, CanonicalBytesInto(v4.data(), 4, canonical));
                }
                i = end;
                continue;
            }
        }
        passRun(i, c);
    }
}

// A name as it may be used: trimmed, not empty, not a placeholder.
bool HasLetterOrDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    });
}

std::string UsableName(std::string_view folded) {
    std::string_view n = Trim(folded);
    if (n.empty() || n.size() > 64 || n == "localhost" || n.find('%') != std::string_view::npos) return std::string();
    // A name has a letter or a digit: a value of dashes or dots (a field
    // whose value is missing, a separator) would replace the report's own
    // section lines.
    if (!HasLetterOrDigit(n)) return std::string();
    for (const char* skip : {"public", "default", "default user", "all users", "n/a", "-"}) {
        if (n == skip) return std::string();
    }
    return std::string(n);
}

namespace {

bool Separator(char c) { return c == '\\' || c == '/'; }

// Characters that end a profile folder's name in the text around a path:
// those no file name holds, and the punctuation that closes a path in logs.
bool EndsName(char c) {
    return c == '/' || c == '"' || c == '<' || c == '>' || c == '|' || c == '\t' || c == '\r' || c == '\n' ||
           c == ':' || c == '*' || c == '?' || c == ',' || c == ';' || c == ']' || c == ')' || c == '\'';
}

// Whether a blank at i is inside the folder's name: more of the path
// follows (a separator comes before anything that ends a name), or the
// path is quoted. Where the blank ends the path ("...\JKowalski is not
// writable") it is not.
bool BlankInName(std::string_view f, std::size_t i) {
    if (i + 1 >= f.size() || f[i + 1] == ' ') return false;
    for (std::size_t k = i + 1; k < f.size() && k < i + 80; ++k) {
        if (Separator(f[k])) return true;
        if (f[k] == '"') return true;
        if (EndsName(f[k])) return false;
    }
    return false;
}

int HexValueOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "\u00fc" (JSON) at i: the code point, or -1.
long JsonEscapeAt(std::string_view f, std::size_t i) {
    if (i + 6 > f.size() || f[i] != '\\' || f[i + 1] != 'u') return -1;
    long v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
        int h = HexValueOf(f[i + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Whether the word after a blank that may end a path reads as more of the
// name: not where the name is capitalised and the word is not ("JKowalski
// is not writable"), as prose goes on after a path in lower case.
bool NameGoesOn(std::string_view text, std::size_t nameBegin, std::size_t word) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (nameBegin >= text.size() || word >= text.size()) return false;
    return !(upper(text[nameBegin]) && lower(text[word]));
}

// The folder name starting at b: one path component, percent-encoded
// bytes and JSON escapes decoded. shorter gets the other readings learnt
// beside it: the words before each blank in the name ("jan" of "jan
// kowalski - copy"), and where a blank may as well end the path, the name
// before it and the name with the next word ("C:\Users\Jan Kowalski is not
// writable": "jan" and "jan kowalski"). The longest found replaces first.
std::string FolderName(std::string_view f, std::string_view text, std::size_t b, std::vector<std::string>& shorter) {
    std::string name, raw;
    shorter.clear();
    for (std::size_t i = b; i < f.size();) {
        char c = f[i];
        long escaped = JsonEscapeAt(f, i);
        if (escaped >= 0) {
            AppendUtf8(name, static_cast<char32_t>(escaped));
            i += 6;
            continue;
        }
        if (c == '\\' || EndsName(c)) break;
        if (c == '%' && i + 2 < f.size() && HexValueOf(f[i + 1]) >= 0 && HexValueOf(f[i + 2]) >= 0) {
            name += static_cast<char>(HexValueOf(f[i + 1]) * 16 + HexValueOf(f[i + 2]));
            i += 3;
            continue;
        }
        if (c == ' ' && !BlankInName(f, i)) {
            // The next word may belong to the name ("C:\Users\Jan Kowalski")
            // or not ("... failed"): both readings are learnt.
            std::size_t k = i + 1;
            while (k < f.size() && f[k] != ' ' && !EndsName(f[k]) && f[k] != '\\') ++k;
            if (k > i + 1 && (k == f.size() || NameGoesOn(text, b, i + 1))) {
                shorter.push_back(name);
                name.append(f.substr(i, k - i));
            }
            break;
        }
        if (c == ' ') shorter.push_back(name);
        name += c;
        ++i;
    }
    if (!IsValidUtf8(name)) return std::string();
    // Windows drops trailing dots and blanks from file names.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name;
}

void AddProfileName(const std::string& folder, std::vector<std::string>& names) {
    std::string name = UsableName(FoldCase(folder));
    if (name.empty()) return;
    names.push_back(name);
    // "NAME.DOMAIN" and "NAME.PC" folders (a second profile of the same
    // user) also teach NAME.
    std::size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) {
        std::string head = UsableName(std::string_view(name).substr(0, dot));
        if (!head.empty()) names.push_back(head);
    }
}

// The second and later words of a profile name of several ("kowalski" of
// "jan kowalski"): a surname alone names the player too. The name is read
// up to a " - " ("Jan Kowalski - Copy"), and words of one letter are left.
void AddLaterWords(std::string_view name, std::vector<std::string>& names) {
    std::size_t dash = name.find(" - ");
    if (dash != std::string_view::npos) name = name.substr(0, dash);
    std::size_t blank = name.find(' ');
    while (blank != std::string_view::npos) {
        std::size_t begin = name.find_first_not_of(' ', blank);
        if (begin == std::string_view::npos) break;
        blank = name.find(' ', begin);
        std::string_view word = name.substr(begin, blank == std::string_view::npos ? std::string_view::npos : blank - begin);
        if (word.size() >= 2) AddProfileName(std::string(word), names);
    }
}

}  // namespace

// User names in profile paths: "C:\Users\NAME", "C:/Users/NAME",
// "C:\Documents and Settings\NAME", and without a drive letter
// ("%SystemDrive%\Users\NAME", "\\PC\C$\Users\NAME", "\Users\NAME"). A
// run of '\' or '/' is one separator, so that escaped paths
// ("C:\\Users\\NAME" in JSON) are read too.
void ProfileNames(const Decoded& d, std::vector<std::string>& names) {
    std::string_view f = d.folded;
    std::vector<std::string> shorter;
    for (std::string_view marker : {std::string_view("users"), std::string_view("documents and settings")}) {
        for (std::size_t at = f.find(marker); at != std::string_view::npos; at = f.find(marker, at + 1)) {
            std::size_t s = at;
            while (s > 0 && Separator(f[s - 1])) --s;
            if (s == at) continue;
            // What stands before: a drive's colon, an admin share's '$', an
            // environment variable, or no more of a path.
            char before = s > 0 ? f[s - 1] : ' ';
            bool rooted = before == ':' || before == '$' || before == '%' ||
                          (!IsWordCodePoint(static_cast<unsigned char>(before)) && before != '.' && before != '-');
            if (!rooted) continue;
            std::size_t b = at + marker.size();
            if (b >= f.size() || !Separator(f[b])) continue;
            while (b < f.size() && Separator(f[b])) ++b;
            std::string name = FolderName(f, d.text, b, shorter);
            std::size_t learnt = names.size();
            AddProfileName(name, names);
            // No shorter reading of a placeholder ("all" of "All Users").
            if (names.size() == learnt) continue;
            // Longest first, so that the numbers follow the readings' lengths.
            for (auto it = shorter.rbegin(); it != shorter.rend(); ++it) {
                std::string& words = *it;
                while (!words.empty() && (words.back() == '.' || words.back() == ' ' || words.back() == '-'))
                    words.pop_back();
                if (words != name) AddProfileName(words, names);
            }
            AddLaterWords(name, names);
        }
    }
}

// The local names of netstat's connections: "TCP  NAME:port  ...".
std::string NetstatLocalName(const Decoded& d) {
    std::string_view t = Trim(d.folded);
    if (!StartsWith(t, "tcp") && !StartsWith(t, "udp")) return std::string();
    std::size_t b = t.find_first_of(" \t");
    if (b == std::string_view::npos) return std::string();
    b = t.find_first_not_of(" \t", b);
    if (b == std::string_view::npos) return std::string();
    std::size_t e = t.find_first_of(" \t", b);
    std::string_view local = t.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
    std::size_t colon = local.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::string();
    std::string_view host = local.substr(0, colon);
    if (host.front() == '[' || host == "*") return std::string();
    bool numeric = std::all_of(host.begin(), host.end(), [](char c) { return IsDigit(c) || c == '.'; });
    if (numeric) return std::string();
    return UsableName(host);
}

// A name found at [at, end) of folded text stands on its own: no letter or
// digit of any script goes on from either end of it into the text around.
// An underscore joins words but is none ("JKowalski_backup", "old_PC").
bool OnItsOwn(std::string_view f, std::size_t at, std::size_t end) {
    if (at >= end || end > f.size()) return false;
    // Not in the middle of a multi-byte character.
    if ((static_cast<unsigned char>(f[at]) & 0xC0) == 0x80) return false;
    if (end < f.size() && (static_cast<unsigned char>(f[end]) & 0xC0) == 0x80) return false;
    auto extends = [](char32_t c) { return c != '_' && IsWordCodePoint(c); };
    bool before = at == 0 || !extends(CodePointBefore(f, at)) || !extends(CodePointAt(f, at));
    bool after = end == f.size() || !extends(CodePointAt(f, end)) || !extends(CodePointBefore(f, end));
    return before && after;
}

}  // namespace rigsight_reader
