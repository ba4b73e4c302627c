#pragma once
// The rules that turn facts into findings for support. Rule ids are part of
// the JSON schema: they keep their names and meaning.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Facts.h"

namespace rigsight_reader {

// Each finding once; beyond the first thousand they are counted in notKept.
std::vector<Finding> ApplyRules(const Facts& facts, std::int64_t* notKept = nullptr);

// The newest version of Rigsight this reader knows.
const char* KnownToolVersion();
// Compares dotted version numbers ("1.5" < "1.10"); false when either is not one.
bool VersionOlder(std::string_view version, std::string_view than);

// Finds the hosts-file entries that name a host of the ping section (names
// compared without case): hostsFileGameHostEntries and hostsFileRedirects.
void MatchHostsFile(Facts& facts);
}  // namespace rigsight_reader
