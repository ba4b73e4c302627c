#pragma once
// Builds the ping and pathping command lines from the host list. Pure text
// work, no Win32 calls.

#include <string>

struct HostChainTexts {
    const char* header;       // section header command, starts with " /C"
    const char* beforeHost;   // before the first mention of the host
    const char* betweenHosts; // between the two mentions
    const char* afterHost;    // after the second mention
};

extern const HostChainTexts kPingChainTexts;
extern const HostChainTexts kPathpingChainTexts;

// The command line: the header followed by one fragment per host of the
// blank-separated list, in list order (empty names included, see .cpp).
std::string BuildHostChain(const HostChainTexts& texts, const std::string& hostList);
