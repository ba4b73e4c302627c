// The redacted copy: HMAC-SHA-256 against the published vectors; the
// English, German and French fixtures with personal data redacted (no
// original left in the copy's bytes in any encoding, the same findings, the
// same lines, each original one pseudonym); keyed pseudonyms stable across
// reports; addresses and names that must stay.
#include <gtest/gtest.h>

#include <algorithm>

#include "ReaderTestSupport.h"
#include "input/Decode.h"
#include "input/TextUtil.h"
#include "redact/NameSearch.h"
#include "redact/PersonalText.h"
#include "redact/Redactor.h"
#include "redact/Sha256.h"

using namespace rigsight_reader;
using namespace reader_testing;

namespace {

std::string HexOf(const Digest& d, std::size_t bytes = 32) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

// The reader's own decoded lines of a report, for comparing copies.
class LineCollector : public RawSink {
public:
    void BeginSection(const std::string&, std::int64_t) override {}
    void Line(const RawLine&, std::string_view text, bool) override { lines.emplace_back(text); }
    void EndSection(const SectionSummary&) override {}
    std::vector<std::string> lines;
};

struct Redacted {
    Triage before, after;
    std::string copy;
    std::vector<std::string> linesBefore, linesAfter;
    RedactionCounts counts;
};

Redacted RedactReport(const std::string& bytes, int codePage, const std::string& key = "") {
    Redacted r;
    ReadOptions read;
    read.oemCodePage = codePage;
    LineCollector before, after;
    r.before = Read(bytes, read, &before);
    RedactOptions options;
    options.read = read;
    options.key = key;
    options.keptAddresses = GameHostAddresses(r.before.facts);
    options.keptNames = GameHostNames(r.before.facts);
    r.copy = RedactBytes(bytes, options, &r.counts);
    r.after = Read(r.copy, read, &after);
    r.linesBefore = before.lines;
    r.linesAfter = after.lines;
    return r;
}

// The text in each encoding a section of the fixtures has; ASCII texts are
// looked for in any letter case.
bool CopyHolds(const std::string& copy, const std::string& utf8) {
    std::string lowerCopy = LowerAscii(copy);
    if (IsAscii(utf8)) {
        std::string wide;
        for (char c : LowerAscii(utf8)) wide += std::string{c, '\0'};
        return lowerCopy.find(LowerAscii(utf8)) != std::string::npos || lowerCopy.find(wide) != std::string::npos;
    }
    // Latin-1 letters of the fixtures in 1252 (= Latin-1), 850 and UTF-16LE.
    std::string cp1252, cp850, utf16;
    const std::string from850 = "\xC3\xBC\xC3\x9C\xC3\xA9\xC3\x89\xC3\x9F";  // ü Ü é É ß
    const char to850[] = {'\x81', '\x9A', '\x82', '\x90', '\xE1'};
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            cp1252 += static_cast<char>(c);
            cp850 += static_cast<char>(c);
            utf16 += std::string{static_cast<char>(c), '\0'};
            continue;
        }
        char32_t cp = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        std::size_t at = from850.find(utf8.substr(i, 2));
        cp1252 += static_cast<char>(cp);
        cp850 += at == std::string::npos ? '?' : to850[at / 2];
        utf16 += std::string{static_cast<char>(cp), '\0'};
        ++i;
    }
    for (const std::string& form : {utf8, cp1252, cp850, utf16}) {
        if (copy.find(form) != std::string::npos) return true;
    }
    return false;
}

struct PersonalFixture {
    const char* name;
    int codePage;
    std::vector<std::string> originals;  // every kind the fixture holds, as written there
};

const PersonalFixture kPersonal[] = {
    {"personal/en-personal.txt",
     437,
     {"JKowalski", "jkowalski", "GAMER-PC", "gamer-pc", "{8B1E2D3C-4F5A-6B7C-8D9E-0F1A2B3C4D5E}", "Jan Kowalski",
      "Kowalski Family", "00330-80000-00000-AA123", "00-1B-21-3A-4F-5C", "00-1B-21-3A-4F-5C", "192.168.1.23",
      "192.168.1.1", "8.8.8.8", "10.20.0.1", "93.184.216.34", "fd00::1c2d:3e4f:5a6b:7c8d", "fe80::1c2d:3e4f:5a6b:7c8d",
      "fe80::1", "jan.kowalski@outlook.com"}},
    {"personal/de-personal.txt",
     850,
     {"Jürgen", "JÜRGEN", "jürgen", "SPIELER-PC", "GAMER-PC", "{1A2B3C4D-5E6F-7A8B-9C0D-E1F2A3B4C5D6}", "Jürgen Weiß",
      "Weiß GmbH", "00330-80000-00000-AA456", "2C-F0-5D-11-22-33", "192.168.178.40", "192.168.178.1", "62.155.0.1",
      "2a02:8108:1c0:5e00:4d2:11ff:fe22:3344", "juergen.weiss@web.de"}},
    {"personal/fr-personal.txt",
     850,
     {"Amélie", "AMÉLIE", "JOUEUR-PC", "joueur-pc", "GAMER-PC", "fe80::56e1:adff:fe44:5566",
      "{5D4C3B2A-1F0E-4D3C-2B1A-0F9E8D7C6B5A}", "Amélie Dupont", "Dupont et fils", "00331-10000-00001-AA789",
      "54-E1-AD-44-55-66", "192.168.0.12", "192.168.0.254", "80.10.0.1", "amelie.dupont@orange.fr"}},
};

}  // namespace

TEST(Redactor, Sha256AndHmacVectors) {
    auto sha = [](const std::string& text) {
        Sha256 h;
        h.Update(text);
        return HexOf(h.Finish());
    };
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // RFC 4231, test cases 1 to 4, 6 and 7 (5 truncates the output).
    struct Case {
        std::string key, data, mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
         std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) EXPECT_EQ(HexOf(HmacSha256(c.key, c.data)), c.mac) << c.data;
}

// Every kind replaced in the three languages and their encodings; the copy
// reads as the original did.
TEST(Redactor, FixturesKeepNoOriginalAndReadTheSame) {
    for (const PersonalFixture& f : kPersonal) {
        std::string original = Fixture(f.name);
        Redacted r = RedactReport(original, f.codePage);
        for (const std::string& text : f.originals) {
            EXPECT_TRUE(CopyHolds(original, text)) << f.name << ": the fixture lacks " << text;
            EXPECT_FALSE(CopyHolds(r.copy, text)) << f.name << ": " << text << " is still in the copy";
        }
        EXPECT_EQ(Findings(r.after), Findings(r.before)) << f.name;
        // The Windows build's copy is compared with this one (wine-check.sh).
        std::string name = std::string(f.name).substr(std::string("personal/").size());
        EXPECT_EQ(r.copy, Fixture("personal/expected/" + name)) << f.name;
        EXPECT_EQ(r.after.facts.lines, r.before.facts.lines) << f.name;
        ASSERT_EQ(r.linesAfter.size(), r.linesBefore.size()) << f.name;
        for (std::size_t k = 0; k < kPersonalKinds; ++k) {
            EXPECT_GT(r.counts.replaced[k], 0)
                << f.name << ": nothing replaced of " << PersonalKindName(PersonalKind(k));
        }
        // A line changes only where it held an original.
        for (std::size_t i = 0; i < r.linesBefore.size(); ++i) {
            if (r.linesBefore[i] == r.linesAfter[i]) continue;
            std::string folded = FoldCase(r.linesBefore[i]);
            bool holds = std::any_of(f.originals.begin(), f.originals.end(), [&](const std::string& o) {
                return folded.find(FoldCase(o)) != std::string::npos;
            });
            EXPECT_TRUE(holds) << f.name << ": line changed without an original: " << r.linesBefore[i];
        }
    }
}

// The English copy exactly: each original, in any case and in every section,
// gives one pseudonym, numbered in the order of first appearance; every
// other character stays.
TEST(Redactor, EnglishCopyLineByLine) {
    Redacted r = RedactReport(Fixture("personal/en-personal.txt"), 437);
    const std::vector<std::pair<std::string, std::string>> map = {
        {"{8B1E2D3C-4F5A-6B7C-8D9E-0F1A2B3C4D5E}", "{MACHINE-ID-1}"},
        {"jan.kowalski@outlook.com", "user1@example.invalid"},
        {"Jan Kowalski", "OWNER1"},
        {"Kowalski Family", "ORG1"},
        {"00330-80000-00000-AA123", "PRODUCT-ID-1"},
        {"GAMER-PC", "PC1"},
        {"jkowalski", "USER1"},
        {"00-1B-21-3A-4F-5C", "00-00-5E-00-53-00"},
        {"fd00::1c2d:3e4f:5a6b:7c8d", "2001:db8::1"},
        {"fe80::1c2d:3e4f:5a6b:7c8d", "2001:db8::2"},
        {"fe80::1", "2001:db8::3"},
        {"192.168.1.23", "198.51.100.1"},
        {"192.168.1.1", "198.51.100.2"},
        {"8.8.8.8", "203.0.113.1"},
        {"93.184.216.34", "203.0.113.2"},
        {"10.20.0.1", "198.51.100.3"},
    };
    ASSERT_EQ(r.linesAfter.size(), r.linesBefore.size());
    for (std::size_t i = 0; i < r.linesBefore.size(); ++i) {
        std::string expected = r.linesBefore[i];
        for (const auto& [from, to] : map) {
            // Case-blind, and only where the text stands on its own.
            std::string lower = LowerAscii(expected), needle = LowerAscii(from);
            std::size_t at = lower.find(needle);
            while (at != std::string::npos) {
                std::size_t end = at + needle.size();
                bool alone = (at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]))) &&
                             (end == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[end])));
                if (!alone) {
                    at = lower.find(needle, at + 1);
                    continue;
                }
                expected.replace(at, needle.size(), to);
                lower.replace(at, needle.size(), LowerAscii(to));
                at = lower.find(needle, at + to.size());
            }
        }
        EXPECT_EQ(r.linesAfter[i], expected) << "line " << i + 1;
    }
    // The game hosts' own addresses are evidence and stay.
    for (const char* kept : {"203.0.113.99", "203.0.113.20", "198.51.100.7", "203.0.113.40", "203.0.113.50"}) {
        EXPECT_NE(r.copy.find(kept), std::string::npos) << kept;
    }
}

// With a key, an original gets the same pseudonym in another report of the
// same player, whatever else that report holds and in which order; another
// key gives other ones.
TEST(Redactor, KeyedPseudonymsAreStableAcrossReports) {
    std::string first = Fixture("personal/en-personal.txt");
    std::string second =
        Section(14, "IPCONFIG RESULTS",
                {"   DNS Servers . . . . . . . . . . . : 8.8.8.8", "   Host Name . . . . . . . . . . . . : Gamer-PC",
                 "   IPv4 Address. . . . . . . . . . . : 192.168.1.77(Preferred)",
                 "   Default Gateway . . . . . . . . . : 192.168.1.1",
                 "   Physical Address. . . . . . . . . : 00-1B-21-3A-4F-5C",
                 "   Temp: C:\\Users\\JKOWALSKI\\AppData\\Local\\Temp"}) +
        Section(7, "VERSION", {"1.5"});
    auto pseudonymsOf = [](const std::string& report, const std::string& key) {
        RedactOptions options;
        options.key = key;
        Redactor redactor(options);
        MemorySource source(report);
        redactor.Learn(source);
        std::vector<std::string> out;
        for (auto [kind, canonical] :
             std::vector<std::pair<PersonalKind, std::string>>{{PersonalKind::Ipv4Address, "08080808"},
                                                               {PersonalKind::Ipv4Address, "c0a80101"},
                                                               {PersonalKind::ComputerName, "gamer-pc"},
                                                               {PersonalKind::UserName, "jkowalski"},
                                                               {PersonalKind::MacAddress, "001b213a4f5c"}}) {
            const std::string* p = redactor.pseudonyms().Find(kind, canonical);
            out.push_back(p != nullptr ? *p : "(none)");
        }
        return out;
    };
    std::vector<std::string> a = pseudonymsOf(first, "desk key 1"), b = pseudonymsOf(second, "desk key 1");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::count(a.begin(), a.end(), "(none)"), 0);
    EXPECT_NE(a, pseudonymsOf(first, "desk key 2"));
    EXPECT_EQ(a[2].rfind("PC-", 0), 0u) << a[2];
    EXPECT_EQ(a[3].size(), std::string("USER-").size() + 12) << a[3];
    EXPECT_EQ(a[0].rfind("203.0.113.", 0), 0u) << a[0];
    EXPECT_EQ(a[1].rfind("198.51.100.", 0), 0u) << a[1];
    EXPECT_EQ(a[4].rfind("00-00-5E-00-53-", 0), 0u) << a[4];
    // The keyed copy keeps no original either, and reads the same.
    EXPECT_EQ(RedactReport(first, 437, "k1").copy, Fixture("personal/expected/en-personal.key-k1.txt"));
    Redacted r = RedactReport(first, 437, "desk key 1");
    EXPECT_EQ(Findings(r.after), Findings(r.before));
    for (const std::string& text : kPersonal[0].originals) EXPECT_FALSE(CopyHolds(r.copy, text)) << text;
}

// Many originals of one kind: every pseudonym different, none an address
// that stays, past the 254 of a documentation range too.
TEST(Redactor, PseudonymsNeverMeet) {
    for (const std::string key : {"", "k"}) {
        Pseudonyms p(key);
        p.Reserve(CanonicalIpv4({198, 51, 100, 1}));
        std::vector<std::string> originals;
        for (int i = 0; i < 600; ++i) {
            originals.push_back(
                CanonicalIpv4({192, 168, static_cast<std::uint8_t>(i / 250), static_cast<std::uint8_t>(i % 250 + 1)}));
            p.Add(PersonalKind::Ipv4Address, originals.back());
        }
        for (int i = 0; i < 300; ++i)
            p.Add(PersonalKind::MacAddress,
                  "0011223344" + std::string(1, "0123456789abcdef"[i / 16 % 16]) + "0123456789abcdef"[i % 16]);
        p.Assign();
        std::set<std::string> seen;
        for (const std::string& o : originals) {
            const std::string* text = p.Find(PersonalKind::Ipv4Address, o);
            ASSERT_NE(text, nullptr);
            EXPECT_NE(*text, "198.51.100.1");
            EXPECT_TRUE(seen.insert(*text).second) << "key '" << key << "': " << *text << " given twice";
        }
        EXPECT_EQ(seen.count("198.51.100.254") + seen.count("198.18.0.1"), 2u) << "key '" << key << "'";
    }
}

// More originals of a kind than its keyed pseudonyms: once those are all
// taken the rest are numbered, as they were when every original tried the
// keyed ones first; a second Assign gives only the originals added since.
TEST(Redactor, KeyedPseudonymsPastTheirRange) {
    auto ip = [](unsigned i) {
        return CanonicalIpv4({10, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 255)});
    };
    auto mac = [](unsigned i) {
        const std::uint8_t bytes[6] = {2, 0, 0, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 255)};
        return CanonicalBytes(bytes, 6);
    };
    Pseudonyms p("k");
    for (unsigned n = 0; n < 300; ++n) {
        p.Add(PersonalKind::Ipv4Address, ip(n * 7 % 300));  // not in the order of the originals
        p.Add(PersonalKind::MacAddress, mac(n * 7 % 300));
    }
    p.Assign();
    p.Add(PersonalKind::Ipv4Address, ip(1000));
    p.Add(PersonalKind::MacAddress, mac(1000));
    p.Assign();
    const std::vector<std::pair<unsigned, std::pair<const char*, const char*>>> expected = {
        {7, {"198.51.100.70", "00-00-5E-00-53-5B"}},   {207, {"198.51.100.201", "00-00-5E-00-53-5E"}},
        {240, {"198.51.100.237", "00-00-5E-00-53-D1"}}, {257, {"198.18.0.4", "MAC-258"}},
        {299, {"198.18.0.46", "MAC-300"}},             {1000, {"198.18.0.47", "MAC-301"}}};
    for (const auto& [i, texts] : expected) {
        const std::string* a = p.Find(PersonalKind::Ipv4Address, ip(i));
        const std::string* m = p.Find(PersonalKind::MacAddress, mac(i));
        ASSERT_TRUE(a != nullptr && m != nullptr) << i;
        EXPECT_EQ(*a, texts.first) << i;
        EXPECT_EQ(*m, texts.second) << i;
    }
}

// Texts that look personal and are not, and places that must stay as the
// reader needs them.
TEST(Redactor, WhatStays) {
    struct Case {
        const char* line;
        const char* copy;
    } cases[] = {
        {"Driver Version: 1.0.0.1", "Driver Version: 1.0.0.1"},
        // Only the value right after a version key is a version number.
        {"Driver Version: 1.0.0.1 from 192.168.1.5", "Driver Version: 1.0.0.1 from 198.51.100.1"},
        {"x ver=1 version=2 peer 91.12.18.52", "x ver=1 version=2 peer 203.0.113.1"},
        {"agent version=\"10.1.2.3\" peer 10.1.2.4", "agent version=\"10.1.2.3\" peer 198.51.100.1"},
        {"   Subnet Mask . . . : 255.255.255.0", "   Subnet Mask . . . : 255.255.255.0"},
        {"  TCP    127.0.0.1:5354  0.0.0.0:0  LISTENING", "  TCP    127.0.0.1:5354  0.0.0.0:0  LISTENING"},
        {"  UDP    [::1]:53  [ff02::1:3]:5355  224.0.0.251:5353",
         "  UDP    [::1]:53  [ff02::1:3]:5355  224.0.0.251:5353"},
        {"Time of this report: 12/19/2026, 08:03:11", "Time of this report: 12/19/2026, 08:03:11"},
        {"instanceGuid={D68DDC3A-831F-4fae-9E44-DA132C1ACF46}", "instanceGuid={D68DDC3A-831F-4fae-9E44-DA132C1ACF46}"},
        {"Volume serial number is 1A2B-3C4D", "Volume serial number is 1A2B-3C4D"},
        {"mapped ::ffff:192.168.5.5, hop 192.168.5.5.", "mapped ::ffff:198.51.100.1, hop 198.51.100.1."},
        {"Tunnel 00-00-00-00-00-00-00-E0", "Tunnel 00-00-00-00-00-00-00-E0"},
        {"MAC aa:bb:cc:dd:ee:ff in a log", "MAC 00-00-5E-00-53-00 in a log"},
        // Right after a label's colon.
        {"MAC:00-1B-21-3A-4F-5C", "MAC:00-00-5E-00-53-00"},
        {"addr:2a02:8108:1:2::3344 x", "addr:2001:db8:1::1 x"},
        {"peer:fe80::1c2d and host:192.168.1.5", "peer:2001:db8::1 and host:198.51.100.1"},
        {"at:12:30:45, fe80::1c2d:3e4f:5a6b:7c8d:1:2::3", "at:12:30:45, fe80::1c2d:3e4f:5a6b:7c8d:1:2::3"},
        {"January, Jan, jan.old, C:\\Users\\Jan\\x", "January, USER1, USER1.old, C:\\Users\\USER1\\x"},
        {"Tree Listing test failed! ", "Tree Listing test failed! "},
        {"C:\\Users\\Public\\Documents", "C:\\Users\\Public\\Documents"},
    };
    for (const Case& c : cases) {
        std::string report = Section(14, "TASKLIST RESULTS", {c.line, "C:\\Users\\Jan\\", "C:\\Users\\test\\"}) +
                             Section(7, "VERSION", {"1.5"});
        std::string copy = RedactBytes(report, RedactOptions());
        std::string expected = Section(14, "TASKLIST RESULTS", {c.copy, "C:\\Users\\USER1\\", "C:\\Users\\USER2\\"}) +
                               Section(7, "VERSION", {"1.5"});
        EXPECT_EQ(copy, expected) << c.line;
    }
}

// UAC and VERSION keep only the lines the tool writes there; any other line
// (text appended after VERSION, the last section) is redacted as elsewhere.
TEST(Redactor, UacAndVersionKeepOnlyTheToolsOwnLines) {
    struct Case {
        const char* line;
        const char* copy;
    } cases[] = {
        {"Machine name: GAMER-PC", "Machine name: PC1"},
        {"Machine Id: {8B1E2D3C-4F5A-6B7C-8D9E-0F1A2B3C4D5E}", "Machine Id: {MACHINE-ID-1}"},
        {"cache C:\\Users\\jkowalski\\AppData", "cache C:\\Users\\USER1\\AppData"},
        {"IPv4 Address. . . : 192.168.1.23", "IPv4 Address. . . : 198.51.100.1"},
        {"Physical Address. . . : 00-1B-21-3A-4F-5C", "Physical Address. . . : 00-00-5E-00-53-00"},
        {"1.5 192.168.1.23", "1.5 198.51.100.1"},
        {"UAC is ENABLED, 192.168.1.23", "UAC is ENABLED, 198.51.100.1"},
    };
    const std::vector<std::string> uac[] = {{"UAC is ENABLED "},
                                            {"UAC is DISABLED, Value could not be retreived "},
                                            {"UAC is DIABLED, Registry value is 0 "}};
    for (const Case& c : cases) {
        for (const auto& state : uac) {
            std::vector<std::string> uacWith = state, uacCopy = state;
            uacWith.emplace_back(c.line);
            uacCopy.emplace_back(c.copy);
            std::string report = Section(14, "UAC RESULTS", uacWith) + Section(7, "VERSION", {"1.5", c.line});
            std::string expected = Section(14, "UAC RESULTS", uacCopy) + Section(7, "VERSION", {"1.5", c.copy});
            EXPECT_EQ(RedactBytes(report, RedactOptions()), expected) << c.line;
        }
    }
}

// A user name is learnt from a profile path however its separators are
// written: one '\' or '/', or runs of them as escaped in JSON.
TEST(Redactor, ProfilePathsInEveryForm) {
    struct Case {
        const char* line;
        const char* copy;
    } cases[] = {
        {R"(C:\Users\jkowalski\AppData)", R"(C:\Users\USER1\AppData)"},
        {R"({"cache":"C:\\Users\\jkowalski\\AppData"})", R"({"cache":"C:\\Users\\USER1\\AppData"})"},
        {R"({"cache":"C:\\\\Users\\\\jkowalski"})", R"({"cache":"C:\\\\Users\\\\USER1"})"},
        {"file:///C:/Users/jkowalski/x.log", "file:///C:/Users/USER1/x.log"},
        {"C://Users//jkowalski//x", "C://Users//USER1//x"},
        {R"(C:\\Documents and Settings\\jkowalski\\x)", R"(C:\\Documents and Settings\\USER1\\x)"},
    };
    for (const Case& c : cases) {
        std::string report = Section(19, "LAUNCHER LOG", {c.line, "jkowalski"}) + Section(7, "VERSION", {"1.5"});
        std::string expected = Section(19, "LAUNCHER LOG", {c.copy, "USER1"}) + Section(7, "VERSION", {"1.5"});
        EXPECT_EQ(RedactBytes(report, RedactOptions()), expected) << c.line;
    }
}

// Code page 936: a character is one byte or two. A name learnt from a
// profile path is replaced wherever it stands, whole (a trail byte 0x5C is
// no path separator), and no other word of its length goes with it.
TEST(Redactor, DoubleBytePageCharacterByCharacter) {
    RedactOptions options;
    options.read.oemCodePage = 936;
    const std::string zhang = "\xD5\xC5\xCE\xB0";   // 张伟
    const std::string ceshi = "\xB2\xE2\xCA\xD4";   // 测试, no name
    const std::string backslashTrail = "\xCD\xF5\xD0\x5C";  // 王 and a character whose trail byte is 0x5C
    for (const std::string& name : {zhang, backslashTrail}) {
        std::string report = Section(19, "LAUNCHER LOG", {"C:\\Users\\" + name + "\\AppData", ceshi + " " + name}) +
                             Section(7, "VERSION", {"1.5"});
        std::string expected = Section(19, "LAUNCHER LOG", {"C:\\Users\\USER1\\AppData", ceshi + " USER1"}) +
                               Section(7, "VERSION", {"1.5"});
        EXPECT_EQ(RedactBytes(report, options), expected) << name.size();
    }
}

// A replacement never changes how the reader splits the copy into lines:
// an 8-bit line followed by a NUL byte stays an 8-bit line; and a longer
// address in a later line must not move a "\n\0" to an even offset from an
// earlier line's start, which the reader's look for a UTF-16 line end would
// reach (a fuzzed input: "0\0" then the address two lines before "\n\0").
TEST(Redactor, LinesSplitAsBefore) {
    struct Case {
        const char* name;
        std::string report;
        int codePage;
        const char* original;
    };
    const Case cases[] = {
        {"NUL after the line end",
         Section(14, "NETSTAT RESULTS", {"  TCP    192.168.1.2:1 x"}) + std::string("\0A\r\n", 4) +
             Section(7, "VERSION", {"1.5"}),
         437, "192.168.1.2"},
        {"UTF-16 line end further on", std::string("0\0\n 2.0.1.40\n\n\0", 15), 65001, "2.0.1.40"},
    };
    for (const Case& c : cases) {
        Redacted r = RedactReport(c.report, c.codePage);
        EXPECT_EQ(r.after.facts.lines, r.before.facts.lines) << c.name;
        EXPECT_EQ(r.linesAfter.size(), r.linesBefore.size()) << c.name;
        EXPECT_EQ(Findings(r.after), Findings(r.before)) << c.name;
        MemorySource original(c.report), copy(r.copy);
        EXPECT_TRUE(SameLineSplit(original, copy)) << c.name;
        EXPECT_FALSE(r.copy.empty()) << c.name;
        EXPECT_EQ(r.copy.find(c.original), std::string::npos) << c.name;
    }
}

// A report that changed between the two passes: what the second one meets
// is replaced too.
TEST(Redactor, SecondPassReplacesWhatTheFirstDidNotSee) {
    std::string first = Section(14, "IPCONFIG RESULTS", {"   IPv4 Address. . . : 192.168.1.23"});
    std::string second = Section(14, "IPCONFIG RESULTS", {"   IPv4 Address. . . : 192.168.1.23 10.1.2.3"});
    Redactor redactor{RedactOptions()};
    MemorySource learn(first);
    redactor.Learn(learn);
    MemorySource write(second);
    std::string copy;
    redactor.Write(write, [&](std::string_view piece) {
        copy.append(piece.data(), piece.size());
        return true;
    });
    EXPECT_EQ(copy, Section(14, "IPCONFIG RESULTS", {"   IPv4 Address. . . : 198.51.100.1 198.51.100.2"}));
}

// Learnt from bytes in memory, written from other bytes of the same length:
// a line the first pass found nothing in is searched all the same.
TEST(Redactor, SecondPassOverOtherBytesSearchesEveryLine) {
    std::string first = Section(14, "IPCONFIG RESULTS", {"   Gateway . . . . : none yet"});
    std::string second = Section(14, "IPCONFIG RESULTS", {"   Gateway . . . . : 10.1.2.3"});
    ASSERT_EQ(first.size(), second.size());
    Redactor redactor{RedactOptions()};
    redactor.Learn(std::string_view(first));
    std::string copy;
    redactor.Write(std::string_view(second), [&](std::string_view piece) {
        copy.append(piece.data(), piece.size());
        return true;
    });
    EXPECT_EQ(copy, Section(14, "IPCONFIG RESULTS", {"   Gateway . . . . : 198.51.100.1"}));
}

// The search passes bytes whose pair begins no name: it finds what a
// search at every byte finds, with a name of one byte among them or none,
// and tells ASCII text from other bytes all the same.
TEST(Redactor, NameSearchFindsEveryOccurrence) {
    for (bool oneByte : {false, true}) {
        std::vector<std::string> names = {"ab", "abc", "bca", "ca b", "xa", "aab"};
        if (oneByte) names.push_back("c");
        NameSearch search;
        for (const std::string& name : names) search.Add(name);
        search.Build();
        std::string text;
        std::uint32_t seed = 12345;
        for (int i = 0; i < 4000; ++i) {
            seed = seed * 1103515245 + 12345;
            text += "abcxAB C "[(seed >> 16) % 9];
        }
        std::string folded = LowerAscii(text);
        std::vector<std::pair<std::size_t, std::size_t>> found, expected;
        search.Find(folded, [&](std::size_t b, std::size_t e, std::size_t n) {
            EXPECT_EQ(e - b, names[n].size());
            found.emplace_back(b, n);
        });
        for (std::size_t b = 0; b < folded.size(); ++b) {
            for (std::size_t n = 0; n < names.size(); ++n) {
                if (folded.compare(b, names[n].size(), names[n]) == 0) expected.emplace_back(b, n);
            }
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected);
        for (std::size_t b = 0; b + 8 <= text.size(); b += 8) {
            std::string_view window = std::string_view(text).substr(b, 8);
            bool any = std::any_of(expected.begin(), expected.end(), [&](const std::pair<std::size_t, std::size_t>& f) {
                return f.first >= b && f.first + names[f.second].size() <= b + 8;
            });
            EXPECT_EQ(search.AsciiWithoutName(window), !any) << window;
        }
        EXPECT_FALSE(search.AsciiWithoutName("xxxx\xC3\xA9xx"));
    }
}

// A short line is first counted for the colons, dashes and dots an address
// needs, a long one is not: each address with the fewest it can have is
// found the same in both.
TEST(Redactor, ScanFindsTheSameInShortAndLongLines) {
    for (const char* line : {"gw fe80::1 x", "mac 00-1b-21-3a-4f-5c x", "mac 00:1b:21:3a:4f:5c", "at 10.1.2.3",
                             "mapped ::ffff:10.1.2.3", "duid 00-01-00-01-2a-3b-4c-5d-00-1b-21-3a-4f-5c"}) {
        auto spans = [](const std::string& text) {
            Decoded d;
            d.text = text;
            d.folded = FoldCase(text);
            std::vector<Span> found;
            ScanLine(d, found);
            std::vector<std::string> out;
            for (const Span& s : found) out.push_back(text.substr(s.begin, s.end - s.begin) + "=" + s.canonical);
            return out;
        };
        std::vector<std::string> shortLine = spans(line);
        EXPECT_EQ(shortLine.size(), 1u) << line;
        EXPECT_EQ(spans(std::string(line) + " " + std::string(5000, 'x')), shortLine) << line;
    }
}
