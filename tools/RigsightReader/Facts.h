#pragma once
// What the reader finds in a report: the facts (one record) and the findings
// the rules draw from them. The JSON writer states these field by field.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rigsight_reader {

using Count = std::optional<std::int64_t>;

// States and levels as the code knows them; their names are the writers'
// business (StateNames.h).
enum class Level { Fail, Warn, Info };
enum class FileState { NotChecked, Found, Missing };  // a launcher file's section
enum class UacState { Unknown, Enabled, Disabled };

struct PingHost {
    std::string host;  // as the "pinging:" line names it
    std::optional<bool> resolved;
    std::string address;  // the address ping printed for it
    Count sent, received, lost, minMs, avgMs, maxMs;
    std::string language;  // "en", "de", "fr", or empty when not recognised
    bool anyOutput = false;
};

struct PathHop {
    std::int64_t hop = 0;
    std::string address;
    Count rttMs;
    Count lostPercent;  // source to here
};

struct PathpingHost {
    std::string host;
    std::optional<bool> resolved;
    std::vector<PathHop> hops;
    Count worstLossPercent;
    std::string language;
    bool anyOutput = false;
};

struct AntivirusProduct {
    std::string name;
    std::optional<bool> enabled;
    std::optional<bool> upToDate;
    Count productState;
};

struct SectionSummary {
    std::string title;
    std::int64_t firstLine = 0;  // 1-based line where its header (or the DxDiag part) starts
    std::int64_t lines = 0;
    std::string encoding;  // "ascii", "utf-8", "cp437", ..., "utf-16le", or "mixed"
    std::string language;  // for sections whose tool speaks the user's language
    bool failed = false;   // its test's failure notice follows it
};

struct Finding {
    std::string rule;
    Level level = Level::Info;
    std::string message;
    std::string section;
};

struct Facts {
    std::optional<std::string> toolVersion;
    std::optional<int> windowsBits;
    std::optional<std::string> installPath;
    bool registrySection = false;
    bool registryFailed = false;
    FileState settingsFile = FileState::NotChecked;
    FileState launcherLog = FileState::NotChecked;
    std::vector<std::string> logErrorLines;  // the last few, oldest first
    UacState uac = UacState::Unknown;
    bool bhoSection = false;
    std::int64_t browserHelperObjects = 0;
    bool antivirusSection = false;
    bool antivirusFailed = false;
    bool antivirusPaired = true;  // false when names and states could not be matched
    bool antivirusSomeOff = false;       // among states that could not be matched to names
    bool antivirusSomeOutdated = false;
    std::vector<AntivirusProduct> antivirus;
    std::vector<std::string> hostsFileEntries;
    std::vector<std::string> hostsFileGameHostEntries;  // entries that name a host of the ping section
    std::vector<PingHost> hosts;
    std::vector<PathpingHost> pathping;
    std::string windowsVersion, systemType, memory, graphicsAdapter, graphicsDriver;
    std::string computerName;
    std::vector<std::string> ipv4Addresses, defaultGateways, dnsServers;
    std::vector<std::string> failedTests;     // test names, in report order
    std::vector<std::string> failedSections;  // their sections, same order
    std::vector<std::string> unrecognisedLanguage;  // section titles
    std::vector<SectionSummary> sections;
    std::int64_t bytes = 0;
    std::int64_t lines = 0;  // line ends
    int repeatedSections = 0;
    bool isReport = false;
    bool versionSection = false;
};

struct Triage {
    Facts facts;
    std::vector<Finding> findings;
    int status = 0;  // 0 no fail finding, 1 at least one, 2 no report
};

}  // namespace rigsight_reader
