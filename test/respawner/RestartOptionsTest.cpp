// Reading Respawner's argument text: the tokens, the numbers and the options,
// with a table of cases and arbitrary input (built natively, under ASan/UBSan).

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "RestartOptions.h"

namespace {

using Tokens = std::vector<std::string>;

TEST(SplitArgumentText, OnlyTheSpaceSeparates) {
    EXPECT_EQ(SplitArgumentText(nullptr), Tokens());
    EXPECT_EQ(SplitArgumentText(""), Tokens());
    EXPECT_EQ(SplitArgumentText("    "), Tokens());
    EXPECT_EQ(SplitArgumentText("  a   b "), (Tokens{"a", "b"}));
    EXPECT_EQ(SplitArgumentText("a\tb\r\nc"), (Tokens{"a\tb\r\nc"}));
    EXPECT_EQ(SplitArgumentText("\"q r\" \"\""), (Tokens{"\"q", "r\"", "\"\""}));
    EXPECT_EQ(SplitArgumentText("\xe9t\xe9 \xff"), (Tokens{"\xe9t\xe9", "\xff"}));
}

struct NumberCase {
    const char* token;
    int32_t value;
};

TEST(ReadNumber, AutomaticBaseStopsAtTheFirstMisfitAndClamps) {
    const NumberCase cases[] = {
        {"0", 0},
        {"16", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {"08", 0},           // 8 is no octal digit
        {"0x", 0},           // the zero is read, the x stops it
        {"0xg", 0},
        {"word", 0},
        {"", 0},
        {"12abc", 12},
        {"+7", 7},
        {"-1", -1},
        {"-0x10", -16},
        {"\t\v 42", 42},     // leading white space other than blanks
        {"- 1", 0},
        {"+-1", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"0x7fffffff", INT32_MAX},
        {"0xffffffff", INT32_MAX},
        {"-0x80000000", INT32_MIN},
        {"-0xffffffff", INT32_MIN},
        {"037777777777", INT32_MAX},
        {"99999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999", INT32_MIN},
        {"000000000000000000000000000012", 10},
        {"\xe9", 0},
        {"7\xb2", 7},
        {"0b11", 0},         // the Windows runtime knows no binary prefix
        {"-0B1", 0},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(ReadNumber(c.token), c.value) << "token \"" << c.token << "\"";
    }
}

// The Windows runtime's strtol with base 0: strtoll clamped to 32 bits (a
// value beyond the 64-bit range is beyond the 32-bit range as well). Its
// prefixes are "0x" and "0" only; glibc 2.38 and later also read "0b" in
// GNU builds, so a token that starts so is cut after its zero, where the
// Windows runtime stops.
int32_t ReferenceNumber(std::string token) {
    size_t digits = token.find_first_not_of(" \t\n\v\f\r");
    if (digits != std::string::npos && (token[digits] == '+' || token[digits] == '-')) ++digits;
    if (digits != std::string::npos && digits + 1 < token.size() && token[digits] == '0' &&
        (token[digits + 1] == 'b' || token[digits + 1] == 'B')) {
        token.resize(digits + 1);
    }
    errno = 0;
    long long value = std::strtoll(token.c_str(), nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

TEST(ReadNumber, AgreesWithTheRuntimeOnRandomTokens) {
    const std::string alphabet = "0123456789abcdefABCDEFxXgz+- \t\n\x80\xff";
    std::mt19937 generator(20240501u);
    for (int i = 0; i < 200000; ++i) {
        std::string token;
        size_t length = generator() % 24;
        for (size_t k = 0; k < length; ++k) token += alphabet[generator() % alphabet.size()];
        ASSERT_EQ(ReadNumber(token), ReferenceNumber(token)) << "token \"" << token << "\"";
    }
}

struct OptionCase {
    const char* text;
    int32_t pid;
    bool force;
    int32_t waitSeconds;
    const char* moduleName;
    bool noRestart;
    const char* extraArguments;
};

const char* const kDefault = RESPAWNER_LAUNCHER_EXE_NAME;

TEST(ParseRestartOptions, TableOfCases) {
    const OptionCase cases[] = {
        {"", 0, false, 5, kDefault, false, ""},
        {"   ", 0, false, 5, kDefault, false, ""},
        {"/pid 1234", 1234, false, 5, kDefault, false, ""},
        {"/pid 0x10", 16, false, 5, kDefault, false, ""},
        {"/pid 010", 8, false, 5, kDefault, false, ""},
        {"/pid word", 0, false, 5, kDefault, false, ""},
        {"/pid -5", -5, false, 5, kDefault, false, ""},
        {"/pid 12abc", 12, false, 5, kDefault, false, ""},
        {"/pid 9999999999", INT32_MAX, false, 5, kDefault, false, ""},
        {"/pid 12 /pid 34", 34, false, 5, kDefault, false, ""},
        {"/force 0", 0, true, 0, kDefault, false, ""},
        {"/force 30", 0, true, 30, kDefault, false, ""},
        {"/force 0x1e", 0, true, 30, kDefault, false, ""},
        {"/force 31", 0, false, 5, kDefault, false, ""},
        {"/force -1", 0, false, 5, kDefault, false, ""},
        {"/force 0x1f x", 0, false, 5, kDefault, false, "x"},
        {"/force 3 /force 31", 0, true, 3, kDefault, false, ""},
        {"/force 3 /force 7", 0, true, 7, kDefault, false, ""},
        {"/force word", 0, true, 0, kDefault, false, ""},  // a word reads as 0
        {"/modulename Other.exe", 0, false, 5, "Other.exe", false, ""},
        {"/modulename A.exe /modulename B.exe", 0, false, 5, "B.exe", false, ""},
        {"/norestart", 0, false, 5, kDefault, true, ""},
        // An option that takes a value takes the next token, whatever it is.
        {"/pid /norestart", 0, false, 5, kDefault, false, ""},
        {"/modulename /pid 5", 0, false, 5, "/pid", false, "5"},
        {"/force /pid 7", 0, true, 0, kDefault, false, "7"},  // "/pid" reads as 0
        // As the last token an option that takes a value has no effect.
        {"/pid", 0, false, 5, kDefault, false, ""},
        {"/force", 0, false, 5, kDefault, false, ""},
        {"/modulename", 0, false, 5, kDefault, false, ""},
        {"a /pid 3 b /pid", 3, false, 5, kDefault, false, "a b"},
        // Options are whole tokens, compared case-sensitively.
        {"/PID 12 /Force 0 /NoRestart /ModuleName X.exe", 0, false, 5, kDefault, false,
         "/PID 12 /Force 0 /NoRestart /ModuleName X.exe"},
        {"/pid12 /pid=3 -pid 4", 0, false, 5, kDefault, false, "/pid12 /pid=3 -pid 4"},
        {"/pid\t12", 0, false, 5, kDefault, false, "/pid\t12"},
        {"a  b /norestart   c", 0, false, 5, kDefault, true, "a b c"},
        {"/modulename \"My Launcher.exe\"", 0, false, 5, "\"My", false, "Launcher.exe\""},
        {"--profile demo /force 0 \xe9t\xe9", 0, true, 0, kDefault, false, "--profile demo \xe9t\xe9"},
        {"/pid 0x2c /force 0 /modulename L.exe /norestart x", 44, true, 0, "L.exe", true, "x"},
    };
    for (const OptionCase& c : cases) {
        RestartOptions options = ParseRestartOptions(c.text);
        SCOPED_TRACE(std::string("argument text \"") + c.text + "\"");
        EXPECT_EQ(options.pid, c.pid);
        EXPECT_EQ(options.force, c.force);
        EXPECT_EQ(options.waitSeconds, c.waitSeconds);
        EXPECT_EQ(options.moduleName, c.moduleName);
        EXPECT_EQ(options.noRestart, c.noRestart);
        EXPECT_EQ(options.extraArguments, c.extraArguments);
    }
}

TEST(ParseRestartOptions, NullTextReadsAsEmpty) {
    RestartOptions options = ParseRestartOptions(nullptr);
    EXPECT_EQ(options.pid, 0);
    EXPECT_FALSE(options.force);
    EXPECT_EQ(options.waitSeconds, 5);
    EXPECT_EQ(options.moduleName, kDefault);
    EXPECT_FALSE(options.noRestart);
    EXPECT_EQ(options.extraArguments, "");
}

// What holds for every argument text.
void ExpectSound(const std::string& text) {
    RestartOptions options = ParseRestartOptions(text.c_str());
    EXPECT_GE(options.waitSeconds, 0);
    EXPECT_LE(options.waitSeconds, 30);
    if (!options.force) {
        EXPECT_EQ(options.waitSeconds, 5);
    }
    const std::string& extra = options.extraArguments;
    EXPECT_LE(extra.size(), text.size());
    if (!extra.empty()) {
        EXPECT_NE(extra.front(), ' ');
        EXPECT_NE(extra.back(), ' ');
        EXPECT_EQ(extra.find("  "), std::string::npos);
    }
    // Every extra argument is a token of the text, in the same order.
    Tokens tokens = SplitArgumentText(text.c_str());
    size_t next = 0;
    for (const std::string& piece : SplitArgumentText(extra.c_str())) {
        while (next < tokens.size() && tokens[next] != piece) ++next;
        ASSERT_LT(next, tokens.size()) << "extra argument \"" << piece << "\" is not a token";
        ++next;
    }
}

TEST(ParseRestartOptions, ArbitraryInput) {
    // 32 KiB of random bytes with many spaces and options mixed in.
    std::mt19937 generator(7u);
    const char* const pieces[] = {"/pid", "/force", "/modulename", "/norestart", " ", "  ", "0x", "0"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 32 * 1024) {
            unsigned roll = generator() % 16;
            if (roll < 3) {
                text += pieces[generator() % (sizeof(pieces) / sizeof(pieces[0]))];
            } else if (roll < 6) {
                text += ' ';
            } else {
                char byte = static_cast<char>(1 + generator() % 255);  // any byte but the terminator
                text += byte;
            }
        }
        ExpectSound(text);
    }

    // No spaces at all: one token, passed on whole.
    std::string solid(32 * 1024, 'a');
    for (size_t i = 0; i < solid.size(); i += 7) solid[i] = static_cast<char>(0x80 + i % 0x80);
    EXPECT_EQ(ParseRestartOptions(solid.c_str()).extraArguments, solid);
    ExpectSound(solid);

    // Very long option values.
    EXPECT_EQ(ParseRestartOptions(("/pid " + std::string(100000, '9')).c_str()).pid, INT32_MAX);
    EXPECT_EQ(ParseRestartOptions(("/pid 0x" + std::string(100000, 'f')).c_str()).pid, INT32_MAX);
    EXPECT_EQ(ParseRestartOptions(("/pid -" + std::string(100000, '0') + "1").c_str()).pid, -1);
    EXPECT_FALSE(ParseRestartOptions(("/force " + std::string(100000, '7')).c_str()).force);
    std::string longName(100000, 'n');
    EXPECT_EQ(ParseRestartOptions(("/modulename " + longName).c_str()).moduleName, longName);

    // Bytes of 0x80 and above and control bytes are kept as they stand.
    std::string high;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != ' ') high += static_cast<char>(byte);
    }
    EXPECT_EQ(ParseRestartOptions(("/force 0 " + high).c_str()).extraArguments, high);
}

}  // namespace
