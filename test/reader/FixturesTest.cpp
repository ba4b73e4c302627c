// The fixtures: reports of the real Rigsight.exe under Wine (captured from
// the demonstration's run in the 32-bit and the 64-bit prefix) and reports
// assembled from the documented output of Windows 10 and 11 tools in
// English, German and French. Each one's JSON is also kept as the expected
// output (fixtures/expected), which the Windows build is compared with too.
#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "Writers.h"

using namespace rigsight_reader;
using namespace reader_testing;

namespace {

Triage ReadFixture(const std::string& name, int codePage = 437) {
    ReadOptions options;
    options.oemCodePage = codePage;
    return Read(Fixture(name), options);
}

const PingHost& Host(const Triage& t, std::size_t i) { return t.facts.hosts.at(i); }

std::string HostLine(const PingHost& h) {
    auto n = [](const Count& c) { return c ? std::to_string(*c) : std::string("-"); };
    std::string resolved = h.resolved ? (*h.resolved ? "yes" : "no") : "?";
    return h.host + " " + resolved + " " + n(h.sent) + "/" + n(h.received) + "/" + n(h.lost) + " " + n(h.minMs) +
           "/" + n(h.avgMs) + "/" + n(h.maxMs) + " " + h.language;
}

}  // namespace

TEST(Fixtures, RealReportsUnderWine) {
    for (const char* name : {"wine32-real.txt", "wine64-real.txt"}) {
        Triage t = ReadFixture(name);
        bool is64 = std::string(name).find("64") != std::string::npos;
        EXPECT_EQ(t.status, 0) << name;
        EXPECT_EQ(t.facts.toolVersion, "1.5") << name;
        EXPECT_EQ(t.facts.windowsBits, is64 ? 64 : 32) << name;
        EXPECT_EQ(t.facts.installPath, "C:\\Games\\Vaelmoor Online") << name;
        EXPECT_EQ(t.facts.settingsFile, FileState::Found) << name;
        EXPECT_EQ(t.facts.launcherLog, FileState::Found) << name;
        EXPECT_EQ(t.facts.uac, UacState::Disabled) << name;
        EXPECT_EQ(t.facts.sections.size(), 16u) << name;  // the DxDiag part and fifteen headers
        ASSERT_EQ(t.facts.hosts.size(), 6u) << name;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(Host(t, i).host, "127.0.0." + std::to_string(i + 1)) << name;
            EXPECT_EQ(Host(t, i).sent, 4) << name;
            EXPECT_EQ(Host(t, i).lost, 0) << name;
        }
        EXPECT_EQ(t.facts.pathping.size(), 6u) << name;
        EXPECT_EQ(t.facts.failedTests,
                  (std::vector<std::string>{"Tree Listing", "BHO listing", "Antivirus", "Netstat", "Pathping"}))
            << name;
        EXPECT_EQ(t.facts.memory, "24102MB RAM") << name;
    }
}

TEST(Fixtures, EnglishWindows10) {
    Triage t = ReadFixture("en-win10.txt");
    EXPECT_EQ(t.facts.windowsVersion, "Microsoft Windows 10 Pro (10.0.19045 N/A Build 19045)");
    EXPECT_EQ(t.facts.graphicsAdapter, "NVIDIA GeForce GTX 1070");
    EXPECT_EQ(t.facts.graphicsDriver, "31.0.15.3623");
    EXPECT_EQ(t.facts.installPath, "D:\\Games\\Vaelmoor Online");
    EXPECT_EQ(t.facts.browserHelperObjects, 12);
    ASSERT_EQ(t.facts.antivirus.size(), 1u);
    EXPECT_EQ(t.facts.antivirus[0].name, "Windows Defender");
    EXPECT_EQ(t.facts.antivirus[0].enabled, true);
    EXPECT_EQ(t.facts.antivirus[0].upToDate, true);
    EXPECT_EQ(t.facts.hostsFileGameHostEntries, (std::vector<std::string>{"203.0.113.99    patch.vaelmoor.invalid"}));
    EXPECT_EQ(t.facts.logErrorLines.size(), 2u);
    EXPECT_EQ(t.facts.defaultGateways, (std::vector<std::string>{"192.168.1.1"}));
    EXPECT_EQ(t.facts.dnsServers, (std::vector<std::string>{"192.168.1.1", "8.8.8.8"}));
    std::vector<std::string> hosts;
    for (const PingHost& h : t.facts.hosts) hosts.push_back(HostLine(h));
    EXPECT_EQ(hosts, (std::vector<std::string>{
                         "patch.vaelmoor.invalid yes 4/4/0 30/31/33 en", "launcher.vaelmoor.invalid yes 4/0/4 -/-/- en",
                         "live.patch.vaelmoor.invalid no -/-/- -/-/- en",
                         "liveeu.patch.vaelmoor.invalid yes 4/3/1 171/198/240 en",
                         "pts.patch.vaelmoor.invalid yes 4/4/0 41/43/45 en",
                         "lpatch.vaelmoor.invalid yes 4/4/0 29/29/30 en"}));
    ASSERT_EQ(t.facts.pathping.size(), 6u);
    EXPECT_EQ(t.facts.pathping[1].hops.size(), 4u);
    EXPECT_EQ(t.facts.pathping[1].worstLossPercent, 100);
    EXPECT_EQ(t.facts.pathping[1].hops[1].rttMs, 9);
    EXPECT_EQ(t.facts.pathping[2].resolved, false);
    EXPECT_EQ(t.status, 1);
}

TEST(Fixtures, GermanWindows11) {
    Triage t = ReadFixture("de-win11.txt", 850);
    EXPECT_EQ(t.facts.sections.front().encoding, "utf-16le");  // dxdiag
    EXPECT_EQ(t.facts.graphicsAdapter, "AMD Radeon RX 6700 XT");
    EXPECT_EQ(t.facts.windowsVersion, "Microsoft Windows 11 Pro (10.0.22631 Nicht zutreffend Build 22631)");
    EXPECT_EQ(t.facts.memory, "32.541 MB");
    EXPECT_EQ(t.facts.ipv4Addresses, (std::vector<std::string>{"192.168.178.40"}));
    EXPECT_EQ(t.facts.uac, UacState::Disabled);
    ASSERT_EQ(t.facts.antivirus.size(), 2u);
    EXPECT_FALSE(t.facts.antivirusPaired);
    EXPECT_FALSE(t.facts.antivirus[0].enabled.has_value());
    EXPECT_TRUE(t.facts.antivirusSomeOff);
    std::vector<std::string> hosts;
    for (const PingHost& h : t.facts.hosts) hosts.push_back(HostLine(h));
    EXPECT_EQ(hosts, (std::vector<std::string>{
                         "patch.vaelmoor.invalid yes 4/4/0 27/28/30 de", "launcher.vaelmoor.invalid yes 4/0/4 -/-/- de",
                         "live.patch.vaelmoor.invalid no -/-/- -/-/- de",
                         "liveeu.patch.vaelmoor.invalid yes 4/2/2 61/62/64 de",
                         "pts.patch.vaelmoor.invalid yes 4/4/0 33/34/36 de",
                         "lpatch.vaelmoor.invalid yes 4/4/0 25/26/27 de"}));
    EXPECT_EQ(t.facts.pathping.at(0).worstLossPercent, 100);
    EXPECT_EQ(t.facts.pathping.at(1).resolved, false);
    EXPECT_EQ(t.facts.logErrorLines, (std::vector<std::string>{"2026-12-19 09:12:05 ERROR Sprache de: Datei fehlt"}));
    // The log is typed raw in the ANSI code page: "Größe" survives as UTF-8.
    bool sawLog = false;
    for (const SectionSummary& s : t.facts.sections) {
        if (s.title == "LAUNCHER LOG") sawLog = s.encoding == "cp1252";
    }
    EXPECT_TRUE(sawLog);
}

TEST(Fixtures, FrenchWindows10WithoutLauncher) {
    Triage t = ReadFixture("fr-win10.txt", 850);
    EXPECT_EQ(t.facts.windowsBits, 32);
    EXPECT_FALSE(t.facts.installPath.has_value());
    EXPECT_EQ(t.facts.windowsVersion, "Microsoft Windows 10 Famille (10.0.19045 N/A version 19045)");
    EXPECT_EQ(t.facts.memory, "4\u00a0003 Mo");
    EXPECT_EQ(t.facts.graphicsAdapter, "Intel(R) HD Graphics 620");
    EXPECT_EQ(t.facts.uac, UacState::Unknown);
    ASSERT_EQ(t.facts.antivirus.size(), 1u);
    EXPECT_EQ(t.facts.antivirus[0].productState, 393488);
    EXPECT_EQ(t.facts.antivirus[0].enabled, false);
    EXPECT_EQ(t.facts.antivirus[0].upToDate, false);
    EXPECT_EQ(t.facts.defaultGateways, std::vector<std::string>{"192.168.0.254"});
    std::vector<std::string> hosts;
    for (const PingHost& h : t.facts.hosts) hosts.push_back(HostLine(h));
    EXPECT_EQ(hosts.at(0), "patch.vaelmoor.invalid yes 4/4/0 35/36/38 fr");
    EXPECT_EQ(hosts.at(1), "launcher.vaelmoor.invalid yes 4/0/4 -/-/- fr");
    EXPECT_EQ(hosts.at(2), "live.patch.vaelmoor.invalid no -/-/- -/-/- fr");
    EXPECT_EQ(t.facts.pathping.at(0).hops.size(), 4u);
    EXPECT_EQ(t.facts.pathping.at(0).language, "fr");
    EXPECT_TRUE(t.facts.unrecognisedLanguage.empty());
}

TEST(Fixtures, UnknownLanguageKeepsNumbersOnly) {
    Triage t = ReadFixture("es-ping.txt", 850);
    EXPECT_EQ(HostLine(Host(t, 0)), "patch.vaelmoor.invalid yes 4/3/1 30/31/33 ");
    EXPECT_EQ(HostLine(Host(t, 1)), "live.patch.vaelmoor.invalid ? -/-/- -/-/- ");
    EXPECT_EQ(t.facts.unrecognisedLanguage, (std::vector<std::string>{"PING RESULTS"}));
}

TEST(Fixtures, JsonIsTheExpectedOne) {
    for (const char* name : {"wine32-real.txt", "wine64-real.txt", "en-win10.txt", "de-win11.txt", "fr-win10.txt",
                             "es-ping.txt"}) {
        int page = std::string(name).substr(0, 2) == "en" || std::string(name).substr(0, 4) == "wine" ? 437 : 850;
        std::string json = TriageJson(ReadFixture(name, page), name) + "\n";
        EXPECT_EQ(json, Fixture(std::string("expected/") + name + ".json")) << name;
    }
}
