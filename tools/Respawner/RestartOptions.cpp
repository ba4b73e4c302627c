#include "RestartOptions.h"

std::vector<std::string> SplitArgumentText(const char* argumentText) {
    std::vector<std::string> tokens;
    if (!argumentText) return tokens;
    const char* p = argumentText;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != ' ') ++p;
        tokens.emplace_back(start, static_cast<size_t>(p - start));
    }
    return tokens;
}

namespace {

// The white space of the C locale, as strtol skips it.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Value of c as a digit of the given base, or -1.
int DigitValue(unsigned char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
    return value < base ? value : -1;
}

}  // namespace

int32_t ReadNumber(const std::string& token) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(token.c_str());
    while (IsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;  // the zero itself is an octal digit, so "0" reads as 0
    }
    // The magnitude saturates just above the largest one that fits, so it
    // never overflows however many digits follow.
    const uint64_t limit = static_cast<uint64_t>(INT32_MAX) + 1;  // |INT32_MIN|
    uint64_t magnitude = 0;
    for (int digit; (digit = DigitValue(*p, base)) >= 0; ++p) {
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (magnitude > limit) magnitude = limit + 1;
    }
    if (negative) {
        return magnitude >= limit ? INT32_MIN : -static_cast<int32_t>(magnitude);
    }
    return magnitude > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(magnitude);
}

RestartOptions ParseRestartOptions(const char* argumentText) {
    RestartOptions options;
    std::vector<std::string> tokens = SplitArgumentText(argumentText);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        bool takesValue = token == "/pid" || token == "/force" || token == "/modulename";
        if (takesValue) {
            // An option that takes a value and stands last has no effect.
            if (i + 1 >= tokens.size()) break;
            const std::string& value = tokens[++i];
            if (token == "/pid") {
                options.pid = ReadNumber(value);
            } else if (token == "/force") {
                int32_t seconds = ReadNumber(value);
                if (seconds >= 0 && seconds <= 30) {
                    options.force = true;
                    options.waitSeconds = seconds;
                }
            } else {
                options.moduleName = value;
            }
        } else if (token == "/norestart") {
            options.noRestart = true;
        } else {
            if (!options.extraArguments.empty()) options.extraArguments += ' ';
            options.extraArguments += token;
        }
    }
    return options;
}
