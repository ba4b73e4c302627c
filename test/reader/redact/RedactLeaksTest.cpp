// What a redacted copy must not keep: the personal fields of every language
// the redactor reads (and a refusal for those it does not), names next to
// characters beyond ASCII, names learnt from every form of a profile path,
// values that stand elsewhere in the report, mixed encodings and addresses
// right after a label. Each case is a report as small as shows it.
#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "redact/Redactor.h"
#include "triage/Reader.h"

using namespace rigsight_reader;
using namespace reader_testing;

namespace {

const std::string kVersion = Section(7, "VERSION", {"1.5"});

std::string Redact(const std::string& report, int codePage = 65001, std::string* refusal = nullptr) {
    RedactOptions options;
    options.read.oemCodePage = codePage;
    return RedactBytes(report, options, nullptr, nullptr, refusal);
}

std::string Log(const std::vector<std::string>& lines) { return Section(19, "LAUNCHER LOG", lines); }
std::string Sysinfo(const std::vector<std::string>& lines) { return Section(14, "SYSTEM INFO RESULTS", lines); }
std::string Ipconfig(const std::vector<std::string>& lines) { return Section(14, "IPCONFIG RESULTS", lines); }

}  // namespace

// systeminfo as Windows prints it in each language the redactor reads
// (labels as in captured output, names reworded): the host name, owner,
// organisation, product id and logon server are replaced in place, and the
// host name, owner and organisation wherever else they stand.
TEST(RedactLeaks, SysteminfoInEveryLanguage) {
    struct Case {
        const char* language;
        std::vector<std::string> labels;  // host, owner, organisation, product id, logon server
        std::vector<std::string> values;
    } cases[] = {
        {"English",
         {"Host Name:                 ", "Registered Owner:          ", "Registered Organization:   ",
          "Product ID:                ", "Logon Server:              "},
         {"GAMER-PC", "Jan Kowalski", "Kowalski Family", "00330-80000-00000-AA123", "\\\\LOGON-DC"}},
        {"French, typographic apostrophe",
         {"Nom de l\u2019hôte:                              ", "Propriétaire enregistré:                    ",
          "Organisation enregistrée:                   ", "Identificateur de produit:                  ", ""},
         {"JOUEUR-PC", "Amélie Dupont", "Dupont et fils", "00326-00012-27164-AAOEM", ""}},
        {"Spanish",
         {"Nombre de host:                            ", "Propietario registrado:                    ",
          "Organización registrada:                   ", "Id. del producto:                          ",
          "Servidor de inicio de sesión:              "},
         {"MARTA-PC", "Marta Ruiz", "Ruiz Hermanos", "00331-10000-00001-AA111", "\\\\LOGON-DC"}},
        {"Russian",
         {"Имя узла:                         ", "Зарегистрированный владелец:      ",
          "Зарегистрированная организация:   ", "Код продукта:                     ",
          "Сервер входа в сеть:              "},
         {"ИГРОК-ПК", "Иван Петров", "Петров и сыновья", "00330-80000-00000-AA187", "\\\\LOGON-DC"}},
        {"Chinese",
         {"主机名:           ", "注册的所有人:     ", "注册的组织:       ", "产品 ID:          ", "登录服务器:       "},
         {"WANJIA-PC", "张伟", "张氏工作室", "00342-33297-06537-AAOEM", "\\\\LOGON-DC"}},
        {"Portuguese",
         {"Nome do host:                              ", "Proprietário registrado:                   ",
          "Organização registrada:                    ", "Identificação do produto:                  ",
          "Servidor de Logon:                         "},
         {"JOGADOR-PC", "Ana Souza", "Souza Ltda", "00330-81483-80974-AA534", "\\\\LOGON-DC"}},
    };
    // The logon server is another computer here, so that each label is seen to teach on its own.
    const std::vector<std::string> pseudonyms = {"PC1", "OWNER1", "ORG1", "PRODUCT-ID-1", "\\\\PC2"};
    for (const Case& c : cases) {
        std::vector<std::string> lines, copy;
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            if (c.labels[i].empty()) continue;
            lines.push_back(c.labels[i] + c.values[i]);
            copy.push_back(c.labels[i] + pseudonyms[i]);
        }
        const std::string log = c.values[0] + " started for " + c.values[1] + " (" + c.values[2] + ")";
        std::string report = Sysinfo(lines) + Log({log}) + kVersion;
        std::string expected = Sysinfo(copy) + Log({"PC1 started for OWNER1 (ORG1)"}) + kVersion;
        EXPECT_EQ(Redact(report), expected) << c.language;
    }
}

// A report in a language whose labels the redactor does not know is
// refused, never copied with its names in it: Italian and Polish (known by
// ipconfig's host name), and systeminfo whose labels are none it knows.
TEST(RedactLeaks, ReportsInOtherLanguagesAreRefused) {
    std::vector<std::string> unknown;
    for (int i = 0; i < 9; ++i) unknown.push_back("Veld " + std::to_string(i) + ":       waarde");
    unknown.push_back("Landinstelling:   nl;Nederlands");
    struct Case {
        std::string report;
        const char* refusal;
    } cases[] = {
        {Ipconfig({"   Nome host . . . . . . . . . . . . . . : soggiorno"}), "Italian"},
        {Ipconfig({"   Nazwa hosta . . . . . . . . . . . : gracz-pc"}), "Polish"},
        {Sysinfo(unknown), "Nederlands"},
        {Sysinfo(std::vector<std::string>(unknown.begin(), unknown.end() - 1)), "an unknown language"},
        {Ipconfig({"   Host Name . . . . . . . . . . . . : gamer-pc"}), ""},
    };
    for (const Case& c : cases) {
        std::string refusal;
        std::string copy = Redact(c.report + kVersion, 65001, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.report;
        EXPECT_EQ(copy.empty(), *c.refusal != '\0') << c.report;
    }
}

// A name learnt from a profile path stands on its own where the characters
// around it are punctuation (an underscore too), blanks or CJK text, in
// UTF-8 and in code page 936; a letter or digit of any script goes on from it.
TEST(RedactLeaks, NamesBesideCharactersBeyondAscii) {
    struct Case {
        const char* line;
        const char* copy;
    } cases[] = {
        {"JKowalski\u2019s iPhone", "USER1\u2019s iPhone"},
        {"\u00abJKowalski\u00bb", "\u00abUSER1\u00bb"},
        {"JKowalski\u00a0signed in", "USER1\u00a0signed in"},
        {"\u201cJKowalski\u201d", "\u201cUSER1\u201d"},
        {"用户JKowalski登录", "用户USER1登录"},
        {"JKowalskiÄ", "JKowalskiÄ"},
        {"ЖJKowalski", "ЖJKowalski"},
        {"JKowalski2", "JKowalski2"},
        {"saved JKowalski_backup.zip, old_JKowalski", "saved USER1_backup.zip, old_USER1"},
    };
    for (const Case& c : cases) {
        std::string report = Log({"C:\\Users\\JKowalski\\x", c.line}) + kVersion;
        std::string expected = Log({"C:\\Users\\USER1\\x", c.copy}) + kVersion;
        EXPECT_EQ(Redact(report), expected) << c.line;
    }
    // 936: 张伟 among other Chinese characters.
    const std::string zhang = "\xD5\xC5\xCE\xB0", user = "\xD3\xC3\xBB\xA7", ok = "\xB5\xC7\xC2\xBC";  // 张伟 用户 登录
    std::string report = Log({"C:\\USERS\\" + zhang, user + zhang + ok}) + kVersion;
    EXPECT_EQ(Redact(report, 936), Log({"C:\\USERS\\USER1", user + "USER1" + ok}) + kVersion);
}

// The folder of a profile path is one path component, whatever follows it
// in a log line; NAME.DOMAIN folders teach NAME too; paths without a drive
// letter, percent-encoded URLs and JSON escapes teach the name as well.
TEST(RedactLeaks, ProfileFoldersAsOnePathComponent) {
    struct Case {
        const char* path;
        const char* later;  // another line naming the user
        const char* pathCopy;
        const char* laterCopy;
    } cases[] = {
        {"C:\\Users\\JKowalski is not writable", "signed in as JKowalski", "C:\\Users\\USER1 is not writable",
         "signed in as USER1"},
        {"C:\\Users\\JKowalski.", "JKowalski", "C:\\Users\\USER1.", "USER1"},
        {"C:\\Users\\JKowalski: access denied", "JKowalski", "C:\\Users\\USER1: access denied", "USER1"},
        {"C:\\Users\\JKowalski.GAMER-PC\\AppData", "signed in as JKowalski", "C:\\Users\\USER1\\AppData",
         "signed in as USER2"},
        {"%SystemDrive%\\Users\\JKowalski\\x", "JKowalski", "%SystemDrive%\\Users\\USER1\\x", "USER1"},
        {"\\\\PC\\C$\\Users\\JKowalski\\x", "JKowalski", "\\\\PC\\C$\\Users\\USER1\\x", "USER1"},
        {"cd \\Users\\JKowalski\\x", "JKowalski", "cd \\Users\\USER1\\x", "USER1"},
        {"C:\\Users\\Jan Kowalski\\AppData", "Jan Kowalski", "C:\\Users\\USER1\\AppData", "USER1"},
        {"file:///C:/Users/J%C3%BCrgen/x", "Jürgen", "file:///C:/Users/USER1/x", "USER1"},
        {"file:///C:/Users/Jan%20Kowalski/x", "Jan Kowalski", "file:///C:/Users/USER1/x", "USER1"},
        {R"({"p":"C:\\Users\\J\u00fcrgen\\x"})", "j and Jürgen", R"({"p":"C:\\Users\\USER1\\x"})", "j and USER1"},
        {"D:\\Games\\Users\\guest\\x", "guest", "D:\\Games\\Users\\guest\\x", "guest"},
    };
    for (const Case& c : cases) {
        std::string report = Log({c.path, c.later}) + kVersion;
        std::string expected = Log({c.pathCopy, c.laterCopy}) + kVersion;
        EXPECT_EQ(Redact(report), expected) << c.path;
    }
}

// The owner, organisation and e-mail addresses are replaced wherever they
// stand, not only in their field.
TEST(RedactLeaks, ValuesReplacedWhereverTheyStand) {
    std::string report = Sysinfo({"Registered Owner:          jan.kowalski@outlook.com",
                                  "Registered Organization:   Kowalski Consulting"}) +
                         Log({"account jan.kowalski@outlook.com signed in", "C:\\OneDrive - Kowalski Consulting\\x",
                              "mail from anna.nowak@example.org"}) +
                         kVersion;
    std::string expected =
        Sysinfo({"Registered Owner:          user1@example.invalid", "Registered Organization:   ORG1"}) +
        Log({"account user1@example.invalid signed in", "C:\\OneDrive - ORG1\\x", "mail from user2@example.invalid"}) +
        kVersion;
    EXPECT_EQ(Redact(report), expected);
}

// Mixed encodings, addresses right after a label, the VERSION section and
// version numbers that look like addresses.
TEST(RedactLeaks, EncodingsLabelsAndVersions) {
    // A UTF-8 name in a settings line that also holds one 1252 byte.
    std::string settings = Section(19, "LAUNCHER SETTINGS FILE", {"<user>J\xC3\xBCrgen</user> caf\xE9"});
    EXPECT_EQ(Redact(Log({"C:\\Users\\J\xC3\xBCrgen\\x"}) + settings + kVersion, 850),
              Log({"C:\\Users\\USER1\\x"}) + Section(19, "LAUNCHER SETTINGS FILE", {"<user>USER1</user> caf\xE9"}) +
                  kVersion);
    struct Case {
        const char* line;
        const char* copy;
    } cases[] = {
        {"IPv6:2a02:8108:1c0:5e00::10", "IPv6:2001:db8:1::1"},
        {"src:fe80::1c2d:3e4f", "src:2001:db8::1"},
        {"dhcp6:fe80::1", "dhcp6:2001:db8::1"},
        {"mac:00:1B:21:3A:4F:51", "mac:00-00-5E-00-53-00"},
        {"Address:00:1B:21:3A:4F:51", "Address:00-00-5E-00-53-00"},
        {"    Version    REG_SZ    3.2.1.0", "    Version    REG_SZ    3.2.1.0"},
        {"launcher 3.2.1.0 started", "launcher 3.2.1.0 started"},
        {"2a02:8108:1c0:5e00::10", "2001:db8:1::1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Redact(Log({c.line}) + kVersion), Log({c.copy}) + kVersion) << c.line;
    }
    // A bare address on its own line in VERSION is no version number.
    EXPECT_EQ(Redact(Section(7, "VERSION", {"1.5", "192.168.1.20"})),
              Section(7, "VERSION", {"1.5", "198.51.100.1"}));
}

// Past the caps the copy is refused, before the originals take more memory.
TEST(RedactLeaks, PastTheCapsRefused) {
    std::string lines;
    for (std::size_t i = 0; i <= Redactor::kMaxOriginals; ++i) {
        lines += "peer 10." + std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." +
                 std::to_string(i & 255) + "\r\n";
    }
    std::string refusal;
    EXPECT_EQ(Redact(Log({}) + lines + kVersion, 65001, &refusal), "");
    EXPECT_EQ(refusal, "too many");
}

// The reader's Russian (866) and Chinese (936) fixtures: their computer
// names are learnt from systeminfo's labels and gone from the copy.
TEST(RedactLeaks, RussianAndChineseFixtures) {
    struct Case {
        const char* fixture;
        int codePage;
        std::string name;  // in the fixture's bytes
    } cases[] = {
        {"ru-win10.txt", 866, "\x88\x83\x90\x8E\x8A-\x8F\x8A"},  // ИГРОК-ПК
        {"zh-win10.txt", 936, "WANJIA-PC"},
    };
    for (const Case& c : cases) {
        std::string report = Fixture(c.fixture);
        ASSERT_NE(report.find(c.name), std::string::npos) << c.fixture;
        std::string copy = Redact(report, c.codePage);
        ASSERT_FALSE(copy.empty()) << c.fixture;
        EXPECT_EQ(copy.find(c.name), std::string::npos) << c.fixture;
        EXPECT_NE(copy.find("PC1"), std::string::npos) << c.fixture;
        // The command line with no --codepage: the report's own evidence
        // names its pages, for the redactor as for the triage.
        ScratchDir dir;
        CliResult cli = Cli({"--redact", dir / "copy.txt", FixturePath(c.fixture)});
        ASSERT_EQ(cli.status, 0) << cli.err;
        const std::string written = ReadFile(dir / "copy.txt");
        EXPECT_EQ(written.find(c.name), std::string::npos) << c.fixture;
        EXPECT_NE(written.find("PC1"), std::string::npos) << c.fixture;
    }
}

// Command output of a console set to UTF-8 (chcp 65001) while the locale's
// pages are 850 and 1252: its lines are read as UTF-8, so labels with
// letters beyond ASCII are found and names in them are whole.
TEST(RedactLeaks, Utf8ConsoleOnSingleBytePages) {
    struct Case {
        const char* what;
        std::string report, copy;
    } cases[] = {
        {"Portuguese systeminfo",
         Sysinfo({"Nome do host:               ESCRITORIO", "Proprietário registrado:    Maria Souza",
                  "Organização registrada:     Souza Ltda", "Identificação do produto:   00331-10000-00001-AA123"}) +
             Log({"owner Maria Souza logged in"}),
         Sysinfo({"Nome do host:               PC1", "Proprietário registrado:    OWNER1",
                  "Organização registrada:     ORG1", "Identificação do produto:   PRODUCT-ID-1"}) +
             Log({"owner OWNER1 logged in"})},
        {"Spanish systeminfo",
         Sysinfo({"Nombre de host:             SALON", "Propietario registrado:     Marta Ruiz",
                  "Organización registrada:    Ruiz Hermanos", "Id. del producto:           00331-10000-00001-AA111"}) +
             Log({"Ruiz Hermanos build for Marta Ruiz"}),
         Sysinfo({"Nombre de host:             PC1", "Propietario registrado:     OWNER1",
                  "Organización registrada:    ORG1", "Id. del producto:           PRODUCT-ID-1"}) +
             Log({"ORG1 build for OWNER1"})},
        {"German tree",
         Section(17, "TREE LIST RESULTS", {"C:\\USERS\\JÜRGEN\\APPDATA\\LOCAL\\VAELMOOR", "└───cache Jürgen"}),
         Section(17, "TREE LIST RESULTS", {"C:\\USERS\\USER1\\APPDATA\\LOCAL\\VAELMOOR", "└───cache USER1"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Redact(c.report + kVersion, 850), c.copy + kVersion) << c.what;
    }
    // Three fields and no host-name label known: refused, not copied.
    std::string refusal;
    EXPECT_EQ(Redact(Sysinfo({"Nom hôte:      X", "Eigenaar:      Jan", "Systeemlocale: nl;Nederlands"}) + kVersion, 850,
                     &refusal),
              "");
    EXPECT_EQ(refusal, "Nederlands");
}

// Labels as captured Windows output prints them: the French logon server
// (either apostrophe) and a no-break or narrow space before a colon; and
// the Machine Id and Product ID replaced wherever else they stand.
TEST(RedactLeaks, MoreLabelsAndValuesElsewhere) {
    struct Case {
        std::string report, copy;
    } cases[] = {
        {Sysinfo({"Serveur d\u2019ouverture de session:             \\\\ASUSJULES"}) + Log({"dc asusjules"}),
         Sysinfo({"Serveur d\u2019ouverture de session:             \\\\PC1"}) + Log({"dc PC1"})},
        {Sysinfo({"Serveur d'ouverture de session:             \\\\ASUSJULES"}),
         Sysinfo({"Serveur d'ouverture de session:             \\\\PC1"})},
        {Sysinfo({"Propriétaire enregistré\u00a0: Jean Dupont"}) + Log({"owner Jean Dupont"}),
         Sysinfo({"Propriétaire enregistré\u00a0: OWNER1"}) + Log({"owner OWNER1"})},
        {Sysinfo({"Propriétaire enregistré\u202f: Jean Dupont"}), Sysinfo({"Propriétaire enregistré\u202f: OWNER1"})},
        {Log({"     Machine Id: {8B1E2D3C-1111-2222-3333-444455556666}", "id={8B1E2D3C-1111-2222-3333-444455556666};"}),
         Log({"     Machine Id: {MACHINE-ID-1}", "id={MACHINE-ID-1};"})},
        {Sysinfo({"Product ID:                00330-80000-00000-AA123"}) + Log({"pid 00330-80000-00000-AA123 ok"}),
         Sysinfo({"Product ID:                PRODUCT-ID-1"}) + Log({"pid PRODUCT-ID-1 ok"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Redact(c.report + kVersion), c.copy + kVersion) << c.report;
    }
}

// The caps count different names: one profile path on 251,000 lines is one
// name. A line longer than the 16 MiB it is searched in is refused.
// A field whose value is only dashes or dots (missing, or the next section's
// separator on the same line) teaches no name: replaced everywhere it would
// break the report's own section lines.
TEST(RedactLeaks, ValuesWithoutALetterOrDigitTeachNothing) {
    const std::string report = Sysinfo({"Host Name:                 --------------", "Registered Owner:          ..."}) +
                               Ipconfig({"   Host Name . . . . . . . . . . . . : --------------"}) +
                               Log({"loading..."}) + kVersion;
    // The owner's field is replaced where it stands, and nowhere else.
    EXPECT_EQ(Redact(report), Sysinfo({"Host Name:                 --------------", "Registered Owner:          OWNER1"}) +
                                  Ipconfig({"   Host Name . . . . . . . . . . . . : --------------"}) +
                                  Log({"loading..."}) + kVersion);
}

TEST(RedactLeaks, CapsCountDifferentNamesAndLineLength) {
    std::string lines;
    for (std::size_t i = 0; i <= Redactor::kMaxOriginals; ++i) lines += "C:\\Users\\JKowalski\\AppData\r\n";
    std::string refusal;
    std::string copy = Redact(Log({}) + lines + kVersion, 65001, &refusal);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(copy.find("JKowalski"), std::string::npos);
    std::string line(std::size_t{16} << 20, 'x');
    line.replace(line.size() - 4, 4, " JKo");
    EXPECT_EQ(Redact(Log({"C:\\Users\\JKowalski\\x", line + "walski"}) + kVersion, 65001, &refusal), "");
    EXPECT_EQ(refusal, "too long");
}

// The owner and organisation in a URL's and JSON's forms, and e-mail
// addresses written with "%40" or "\u0040" or with letters beyond ASCII.
TEST(RedactLeaks, EncodedValuesAndAddresses) {
    const std::string fields =
        Sysinfo({"Registered Owner:          Jean Dupont", "Registered Organization:   Dupont Consulting"});
    const std::string copied = Sysinfo({"Registered Owner:          OWNER1", "Registered Organization:   ORG1"});
    struct Case {
        const char* line;
        const char* copy;
    } cases[] = {
        {"?u=Jean%20Dupont&o=Dupont+Consulting", "?u=OWNER1&o=ORG1"},
        {"?o=Dupont%20Consulting&u=Jean+Dupont", "?o=ORG1&u=OWNER1"},
        {"mail jean.dupont%40gmail.com", "mail user1@example.invalid"},
        {R"(mail "jean.dupont\u0040gmail.com")", R"(mail "user1@example.invalid")"},
        {"mail jürgen.müller@gmx.de.", "mail user1@example.invalid."},
        {"mail «jan@müller.de»", "mail «user1@example.invalid»"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Redact(fields + Log({c.line}) + kVersion), copied + Log({c.copy}) + kVersion) << c.line;
    }
    // The same address in both forms gets one pseudonym.
    EXPECT_EQ(Redact(Log({"a jean.dupont@gmail.com", "b jean.dupont%40gmail.com"}) + kVersion),
              Log({"a user1@example.invalid", "b user1@example.invalid"}) + kVersion);
}

// A profile folder with a blank, where log text follows the path: the name
// with its next word is learnt beside the first word alone, and the
// longest replaces first; the words of a folder that goes on are learnt too.
TEST(RedactLeaks, ProfileFoldersWithABlank) {
    struct Case {
        const char* path;
        const char* pathCopy;
    } cases[] = {
        {"C:\\Users\\Jan Kowalski is not writable", "C:\\Users\\USER1 is not writable"},
        {"C:\\Users\\Jan Kowalski, retrying", "C:\\Users\\USER1, retrying"},
        {"C:\\Users\\Jan Kowalski.", "C:\\Users\\USER1."},
        {"C:/Users/Jan Kowalski (access denied)", "C:/Users/USER1 (access denied)"},
        {"path=C:\\Users\\Jan Kowalski;next", "path=C:\\Users\\USER1;next"},
    };
    for (const Case& c : cases) {
        // The surname alone names the player too.
        std::string report = Log({c.path, "Jan Kowalski won, Jan lost, Kowalski left"}) + kVersion;
        EXPECT_EQ(Redact(report), Log({c.pathCopy, "USER1 won, USER2 lost, USER3 left"}) + kVersion) << c.path;
    }
    EXPECT_EQ(Redact(Log({"C:\\Users\\Jan Kowalski - copy\\x", "Jan Kowalski won, Kowalski's copy"}) + kVersion),
              Log({"C:\\Users\\USER1\\x", "USER2 won, USER4's copy"}) + kVersion);
    // Prose after a capitalised name stays; no word of a placeholder folder is learnt.
    EXPECT_EQ(Redact(Log({"C:\\Users\\JKowalski is here", "it is all here", "C:\\Users\\All Users\\x"}) + kVersion),
              Log({"C:\\Users\\USER1 is here", "it is all here", "C:\\Users\\All Users\\x"}) + kVersion);
}

// A NUL in an 8-bit line is a damaged byte that the reader skips: a header
// line holding one is still a header, left as it is, and the copy of such a
// report is a report (the title stayed a title although the name "l" stood
// in it as a word of its own).
TEST(RedactLeaks, HeaderLinesWithANulStayHeaders) {
    const std::string report("-------------------\nL\0AUNCHER LOG\n-------------------\n\\Users\\L\n", 62);
    const std::string expected("-------------------\nL\0AUNCHER LOG\n-------------------\n\\Users\\USER1\n", 66);
    std::string copy = Redact(report, 437);
    EXPECT_EQ(copy, expected);
    MemorySource source(copy);
    ReadOptions read;
    read.oemCodePage = 437;
    EXPECT_TRUE(ReadReport(source, read).facts.isReport);
}
