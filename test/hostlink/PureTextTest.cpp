// Hostlink's pure text pieces, built natively under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "DeleteCommand.h"
#include "HexDigest.h"
#include "PathText.h"
#include "RenameValue.h"
#include "TimeName.h"

using namespace hostlink;

namespace {

// An empty alphabet means any of the 256 byte values. The alphabet is a std::string so that it can
// hold a NUL. The callers seed the generator with a constant, so a failing input comes back on the
// next run.
std::string RandomBytes(std::mt19937& random, size_t length, const std::string& alphabet = std::string()) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += alphabet.empty() ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    return text;
}

}  // namespace

// A run of "&" counts as one separator, those at the start and end are skipped, and whatever
// follows the second part is ignored. So "&a&&b&c" gives "a" and "b", while "&a&" has only one
// part. Spaces are ordinary characters and are kept.
TEST(RenameValue, SplitsLikeATokenScan) {
    struct Case {
        const char* value;
        RenameSplit outcome;
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"a&b", RenameSplit::Ok, "a", "b"},
        {"&a&&b&c", RenameSplit::Ok, "a", "b"},
        {"&&&a&b&&", RenameSplit::Ok, "a", "b"},
        {"C:\\x y&D:\\z", RenameSplit::Ok, "C:\\x y", "D:\\z"},
        {" & ", RenameSplit::Ok, " ", " "},
        {"", RenameSplit::TooFewParts, "", ""},
        {"&&&", RenameSplit::TooFewParts, "", ""},
        {"a", RenameSplit::TooFewParts, "", ""},
        {"&a&", RenameSplit::TooFewParts, "", ""},
    };
    for (const Case& c : cases) {
        // Values that no case produces, so that a write to the output on a refused value shows.
        std::string source = "unset", target = "unset";
        EXPECT_EQ(SplitRenameValue(c.value, &source, &target), c.outcome) << c.value;
        if (c.outcome == RenameSplit::Ok) {
            EXPECT_EQ(source, c.source) << c.value;
            EXPECT_EQ(target, c.target) << c.value;
        } else {
            EXPECT_EQ(source, "unset");
        }
    }
}

TEST(RenameValue, PartsOver319BytesAreRefused) {
    std::string source, target;
    const std::string longest(319, 's'), tooLong(320, 's');
    // The limit holds for each part by itself: this value has 639 bytes in all and is still
    // accepted.
    EXPECT_EQ(SplitRenameValue(longest + "&" + longest, &source, &target), RenameSplit::Ok);
    EXPECT_EQ(source, longest);
    EXPECT_EQ(SplitRenameValue(tooLong + "&b", &source, &target), RenameSplit::PartTooLong);
    EXPECT_EQ(SplitRenameValue("a&" + tooLong, &source, &target), RenameSplit::PartTooLong);
    // Only the first two parts count.
    EXPECT_EQ(SplitRenameValue("a&b&" + tooLong, &source, &target), RenameSplit::Ok);
}

TEST(RenameValue, ArbitraryInput) {
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Even rounds use any bytes, where "&" is rare; odd rounds use only "&", "a", "b" and NUL,
        // so that separators crowd together. The length 4 is needed because the literal would
        // otherwise end at its NUL. Lengths up to 799 reach past the limit of a part.
        const std::string value = RandomBytes(random, random() % 800, i % 2 ? std::string("&ab\0", 4) : "");
        std::string source, target;
        if (SplitRenameValue(value, &source, &target) == RenameSplit::Ok) {
            EXPECT_FALSE(source.empty());
            EXPECT_EQ(source.find('&'), std::string::npos);
            EXPECT_LE(target.size(), kRenamePartMax);
        }
    }
}

// The arguments come in the order of the text: weekday, day, hour, minute, second, month, year. A
// weekday outside 0 to 6 must give "Unknown" and not be used as an index.
TEST(TimeName, EnglishWeekdaysAndLeadingZeros) {
    EXPECT_EQ(FormatTimeName(3, 26, 8, 41, 19, 7, 2023), "Wednesday-26-08-41-19-07-2023");
    EXPECT_EQ(FormatTimeName(0, 1, 0, 0, 0, 1, 2024), "Sunday-01-00-00-00-01-2024");
    EXPECT_EQ(FormatTimeName(6, 31, 23, 59, 59, 12, 1999), "Saturday-31-23-59-59-12-1999");
    const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(FormatTimeName(d, 9, 9, 9, 9, 9, 2030).substr(0, strlen(days[d])), days[d]);
    EXPECT_EQ(FormatTimeName(7, 1, 1, 1, 1, 1, 2000), "Unknown-01-01-01-01-01-2000");
    EXPECT_EQ(FormatTimeName(-1, 1, 1, 1, 1, 1, 2000).substr(0, 7), "Unknown");
    // Extreme fields stay within the buffer.
    EXPECT_FALSE(FormatTimeName(2, -2147483647 - 1, 2147483647, -1, 100, 65535, -2147483647 - 1).empty());
}

TEST(DeleteCommand, RefusesQuotesPercentAndControlCharacters) {
    // The path will stand between double quotes on a command line, where "&", "^" and parentheses
    // are plain text to the command interpreter. A percent sign is still expanded there, and a
    // quote would end the quoted part.
    EXPECT_TRUE(IsAcceptedDeletePath("C:\\Games\\Vaelmoor Online\\mods & more (1)!^"));
    // UTF-8 bytes from 0x80 up are negative where char is signed, so a test for control characters
    // must compare them as unsigned or it would refuse this path.
    EXPECT_TRUE(IsAcceptedDeletePath("C:\\L\xc3\xb6schen\\\xe6\x97\xa5"));
    for (const char* bad : {"a\"b", "%TEMP%", "a%", "a\rb", "a\nb", "a\tb", "\x01", "a\x1f"}) {
        EXPECT_FALSE(IsAcceptedDeletePath(bad)) << bad;
    }
    // The explicit length keeps the NUL and the "b"; as a plain literal this would be just "a",
    // which is accepted.
    EXPECT_FALSE(IsAcceptedDeletePath(std::string("a\0b", 3)));
}

TEST(DeleteCommand, BuildsTheParametersWithinTheirRoom) {
    std::string parameters;
    ASSERT_TRUE(BuildDeleteParameters("C:\\x y", &parameters));
    EXPECT_EQ(parameters, " /C RMDIR \"C:\\x y\" /S /Q");
    // 11 + path + 7 bytes and a terminator in 1024.
    ASSERT_TRUE(BuildDeleteParameters(std::string(1005, 'p'), &parameters));
    EXPECT_EQ(parameters.size(), 1023u);
    parameters = "unchanged";
    // One byte more would make 1024 and leave no room for the terminator. The refusal must come
    // before the output is touched, as the last check shows.
    EXPECT_FALSE(BuildDeleteParameters(std::string(1006, 'p'), &parameters));
    EXPECT_FALSE(BuildDeleteParameters("a\"b", &parameters));
    EXPECT_EQ(parameters, "unchanged");
}

TEST(DeleteCommand, ArbitraryInputNeverYieldsAnUnsafeLine) {
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        // Lengths go up to 1199, beyond the 1005 that fit. At least 34 of the 256 byte values have
        // to be refused, so the paths that get through are mostly short; the exact upper limit is
        // covered by the test before this one.
        const std::string path = RandomBytes(random, random() % 1200);
        std::string parameters;
        if (!BuildDeleteParameters(path, &parameters)) continue;
        // Strictly less, because the room includes the terminator.
        EXPECT_LT(parameters.size(), kDeleteParametersRoom);
        // Exactly the two quotes of the command itself.
        EXPECT_EQ(std::count(parameters.begin(), parameters.end(), '"'), 2);
        EXPECT_EQ(parameters.find('%'), std::string::npos);
        for (char c : parameters) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
    }
}

TEST(HexDigest, UppercaseHighHalfFirst) {
    const unsigned char bytes[] = {0x00, 0x0F, 0xF0, 0xAB, 0xFF, 0x12};
    // Two digits for each of the six bytes and one terminator.
    char text[13];
    ASSERT_TRUE(FormatHex(bytes, sizeof bytes, text, sizeof text));
    EXPECT_STREQ(text, "000FF0ABFF12");
    // Twelve characters would hold the digits but not the terminator, so the call must refuse and
    // write nothing, not even a shortened text.
    char small[12] = "untouched!!";
    EXPECT_FALSE(FormatHex(bytes, sizeof bytes, small, sizeof small));
    EXPECT_STREQ(small, "untouched!!");
    unsigned char digest[32];
    // Gives 1, 9, 17 and so on up to 249, so every value fits in a byte and the text begins
    // "0109".
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<unsigned char>(i * 8 + 1);
    char hash[65];
    ASSERT_TRUE(FormatHex(digest, 32, hash, 65));
    EXPECT_EQ(strlen(hash), 64u);
    EXPECT_EQ(std::string(hash, 4), "0109");
}

TEST(PathText, BoundedJoinsNeverCut) {
    std::wstring joined = L"unchanged";
    ASSERT_TRUE(JoinPath(L"C:\\share", L"PC", 1024, &joined));
    EXPECT_EQ(joined, L"C:\\share\\PC");
    const std::wstring a(1000, L'a');
    ASSERT_TRUE(JoinPath(a, std::wstring(22, L'b'), 1024, &joined));  // 1023 characters
    joined = L"unchanged";
    // 1000 + 1 + 23 makes 1024 characters, which leaves no place for the terminator in a limit of
    // 1024. The join is refused whole and the old value stays.
    EXPECT_FALSE(JoinPath(a, std::wstring(23, L'b'), 1024, &joined));
    EXPECT_EQ(joined, L"unchanged");

    std::string pattern;
    ASSERT_TRUE(BuildSearchPattern(std::string(257, 'p'), &pattern));
    // 257 bytes and the two of "\*"; with the terminator that is 260, the value of MAX_PATH. One
    // more byte of folder is refused.
    EXPECT_EQ(pattern.size(), 259u);
    EXPECT_EQ(pattern.substr(257), "\\*");
    EXPECT_FALSE(BuildSearchPattern(std::string(258, 'p'), &pattern));
}

TEST(PathText, ModsFolderPaths) {
    ModsPaths paths;
    ASSERT_TRUE(BuildModsPaths("C:\\users\\me\\Documents", &paths));
    EXPECT_EQ(paths.live, "C:\\users\\me\\Documents\\Vaelmoor Online\\live");
    EXPECT_EQ(paths.liveArchive, "C:\\users\\me\\Documents\\Vaelmoor Online\\live_archive");
    EXPECT_EQ(paths.liveeu, "C:\\users\\me\\Documents\\Vaelmoor Online\\liveeu");
    EXPECT_EQ(paths.liveeuArchive, "C:\\users\\me\\Documents\\Vaelmoor Online\\liveeu_archive");
    // "\Vaelmoor Online\liveeu_archive" is 31 bytes: 228 of Documents fit.
    EXPECT_TRUE(BuildModsPaths(std::string(228, 'd'), &paths));
    // 229 + 31 is 260, one over the 259 that fit. The longest of the four paths decides for all of
    // them, even though the shorter ones would still fit.
    EXPECT_FALSE(BuildModsPaths(std::string(229, 'd'), &paths));
}

TEST(PathText, FolderOfAndLogNames) {
    EXPECT_EQ(FolderOf(L"C:\\Games\\Launcher\\host.exe"), L"C:\\Games\\Launcher");
    // Without a backslash there is no folder part, and the result is empty rather than the file
    // name.
    EXPECT_EQ(FolderOf(L"host.exe"), L"");
    const std::vector<std::wstring> names = DeveloperLogNames();
    // The main log comes first and then the digits 0 to 9, so the log with digit n is at index n +
    // 1.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0], L"host.developer.log");
    EXPECT_EQ(names[1], L"host.developer.0.log");
    EXPECT_EQ(names[10], L"host.developer.9.log");
}
