#pragma once
// The command lines of the sixteen tests, as the parameters given to the
// command interpreter. Fixed ones are UTF-16 from the start; the ones built
// at run time are composed as narrow text in the ANSI code page. Pure text,
// no Win32 calls, so every line can be checked against its expected bytes.

#include <cstddef>
#include <cstdint>
#include <string>

// One command as RunCommand gets it.
struct FixedCommand {
    const wchar_t* parameters;
    bool waitForInputIdle;
};

extern const FixedCommand kDxdiagCommand;
extern const FixedCommand kTasklistCommand;
extern const FixedCommand kSysinfoCommand;
extern const FixedCommand kIpconfigCommand;
extern const FixedCommand kAntivirusCommand;
extern const FixedCommand kHostfileCommand;
extern const FixedCommand kNetstatCommand;

// The launcher's key lies under Wow6432Node on 64-bit Windows.
FixedCommand RegistryCommand(bool is64BitWindows);
FixedCommand RegistryListingCommand(bool is64BitWindows);
extern const FixedCommand kBholist64Command;
extern const FixedCommand kBholist32Command;

// Built command lines; all of them use waitForInputIdle true.
std::string SettingsFileCommand(const std::string& installPath);
std::string LauncherLogCommand(const std::string& installPath);
std::string TreeCommand(const std::string& installPath);
std::string UacCommand(const char* uacStateText);
std::string VersionCommand(const std::string& versionText);

// The UAC state text for the outcome of reading "EnableLUA".
const char* UacStateText(bool valueRead, std::uint32_t value);

// The command interpreter takes at most 8191 characters; a longer line would
// be cut and run as something else.
constexpr std::size_t kMaxCommandLineLength = 8191;

// Name of the registry listing file, in the current directory.
extern const char kRegistryListingFile[];
