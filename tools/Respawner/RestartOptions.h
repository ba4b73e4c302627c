#pragma once
// Reading Respawner's argument text. Pure logic: no Win32 calls, so that it
// also builds natively and runs under the sanitizers.

#include <cstdint>
#include <string>
#include <vector>

#include "RespawnerSettings.h"

struct RestartOptions {
    int32_t pid = 0;  // 0 or less: no process id given
    bool force = false;
    int32_t waitSeconds = 5;
    std::string moduleName = RESPAWNER_LAUNCHER_EXE_NAME;
    bool noRestart = false;
    std::string extraArguments;  // unrecognised tokens, joined by single spaces
};

// Maximal runs of bytes other than the space character (32). Tabs, quotes and
// every other byte belong to the token they stand in.
std::vector<std::string> SplitArgumentText(const char* argumentText);

// A signed 32-bit number with automatic base, read the way strtol with base 0
// reads it: leading white space, optional sign, "0x"/"0X" hexadecimal, a
// leading zero octal, decimal otherwise; reading stops at the first byte that
// does not fit. No number at the start reads as 0; beyond the 32-bit range
// reads as the nearest limit. Defined for every input, whatever width long has.
int32_t ReadNumber(const std::string& token);

// A null argument text reads like an empty one.
RestartOptions ParseRestartOptions(const char* argumentText);
