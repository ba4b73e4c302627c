#include "CommandTexts.h"

#define SECTION14(title) \
    L" /C echo -------------- >> report.txt & echo " title L" >> report.txt & echo -------------- >> report.txt & "

const FixedCommand kDxdiagCommand = {L" /C dxdiag /t report.txt", false};
const FixedCommand kTasklistCommand = {SECTION14(L"TASKLIST RESULTS") L"tasklist >> report.txt", true};
const FixedCommand kSysinfoCommand = {SECTION14(L"SYSTEM INFO RESULTS") L"systeminfo /FO LIST >> report.txt", true};
const FixedCommand kIpconfigCommand = {SECTION14(L"IPCONFIG RESULTS") L"ipconfig /all >> report.txt", true};
const FixedCommand kAntivirusCommand = {
    SECTION14(L"HAS ANTIVIRUS RESULTS")
    L"wmic /namespace:\\\\root\\SecurityCenter PATH AntiVirusProduct GET /value /format:list | sort >> report.txt"
    L" & wmic /namespace:\\\\root\\SecurityCenter2 PATH AntiVirusProduct GET /value /format:list | sort >> report.txt",
    true};
const FixedCommand kHostfileCommand = {
    SECTION14(L"HOSTS FILE RESULTS") L"type C:\\Windows\\System32\\Drivers\\etc\\hosts >> report.txt  & echo # >> report.txt",
    true};
const FixedCommand kNetstatCommand = {SECTION14(L"NETSTAT RESULTS") L"netstat -n >> report.txt", true};

namespace {

const FixedCommand kRegistry64Command = {
    SECTION14(L"64BIT REGISTRY QUERY RESULTS")
    L"reg query HKLM\\SOFTWARE\\Wow6432Node\\Quillon_Online\\Launcher /s >> report.txt",
    true};
const FixedCommand kRegistry32Command = {
    SECTION14(L"32BIT REGISTRY QUERY RESULTS") L"reg query HKLM\\SOFTWARE\\Quillon_Online\\Launcher /s >> report.txt",
    true};
const FixedCommand kRegistryListing64Command = {
    L" /C reg query HKLM\\SOFTWARE\\Wow6432Node\\Quillon_Online\\Launcher /s >> tempRegInfo.txt", true};
const FixedCommand kRegistryListing32Command = {
    L" /C reg query HKLM\\SOFTWARE\\Quillon_Online\\Launcher /s >> tempRegInfo.txt", true};

#define SECTION19(title) \
    "/C echo ------------------- >> report.txt & echo " title " >> report.txt & echo ------------------- >> report.txt & "

std::string QuotedSection(const char* head, const std::string& path, const char* pathTail) {
    return head + std::string("\"") + path + pathTail + "\" >> report.txt & echo #  >> report.txt";
}

}  // namespace

FixedCommand RegistryCommand(bool is64BitWindows) {
    return is64BitWindows ? kRegistry64Command : kRegistry32Command;
}

FixedCommand RegistryListingCommand(bool is64BitWindows) {
    return is64BitWindows ? kRegistryListing64Command : kRegistryListing32Command;
}

// The 32-bit listing has two blanks after "query", the 64-bit one a single one.
const FixedCommand kBholist64Command = {
    L" /C echo -------------- >> report.txt & echo 64BIT User Toolbar List (Browser Helper Objects) Many entries "
    L"could mean Malware! >> report.txt & echo -------------- >> report.txt & reg query "
    L"\"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects\" /s >> "
    L"report.txt",
    true};
const FixedCommand kBholist32Command = {
    L" /C echo -------------- >> report.txt & echo 32BIT User Toolbar List (Browser Helper Objects) Many entries "
    L"could mean Malware! >> report.txt & echo -------------- >> report.txt & reg query  "
    L"\"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects\" /s >> report.txt",
    true};

std::string SettingsFileCommand(const std::string& installPath) {
    return QuotedSection(SECTION19("LAUNCHER SETTINGS FILE (Where customer is connecting to, default language, and "
                                   "PTS Client status)") "type ",
                         installPath, "\\Launcher\\launcher.settings");
}

std::string LauncherLogCommand(const std::string& installPath) {
    return QuotedSection(SECTION19("LAUNCHER LOG") "type ", installPath, "\\Launcher\\host.developer.log");
}

std::string TreeCommand(const std::string& installPath) {
    return QuotedSection(SECTION19("TREE LIST RESULTS") "tree ", installPath, "");
}

std::string UacCommand(const char* uacStateText) {
    return std::string(" /C echo -------------- >> report.txt & echo UAC RESULTS >> report.txt & echo "
                       "-------------- >> report.txt & echo UAC is ") +
           uacStateText + " >> report.txt";
}

// No blank before ">>": the line in the report ends right after the version.
std::string VersionCommand(const std::string& versionText) {
    return " /C echo ------- >> report.txt & echo VERSION >> report.txt & echo ------- >> report.txt & echo " +
           versionText + ">> report.txt";
}

// The spellings are those of the report people already read.
const char* UacStateText(bool valueRead, std::uint32_t value) {
    if (!valueRead) return "DISABLED, Value could not be retreived";
    return value != 0 ? "ENABLED" : "DIABLED, Registry value is 0";
}

const char kRegistryListingFile[] = "tempRegInfo.txt";
