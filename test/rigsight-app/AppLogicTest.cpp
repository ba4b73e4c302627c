#include <gtest/gtest.h>

#include <string>

#include "TextCut.h"
#include "VersionCompare.h"

namespace {

TEST(AppendCut, JoinsWithinTheRoomAndCutsAtRoomLessOne) {
    wchar_t buffer[10] = L"abc";
    AppendCut(buffer, 10, L"de");
    EXPECT_STREQ(buffer, L"abcde");
    AppendCut(buffer, 10, L"fghijk");
    EXPECT_STREQ(buffer, L"abcdefghi");  // 9 characters and the zero
    AppendCut(buffer, 10, L"x");
    EXPECT_STREQ(buffer, L"abcdefghi");
}

TEST(AppendCut, EmptyPiecesAndTinyRooms) {
    wchar_t buffer[4] = L"";
    AppendCut(buffer, 4, L"");
    EXPECT_STREQ(buffer, L"");
    AppendCut(buffer, 1, L"abc");
    EXPECT_STREQ(buffer, L"");
    wchar_t untouched[2] = {L'q', L'\0'};
    AppendCut(untouched, 0, L"abc");  // no room at all: nothing written
    EXPECT_EQ(untouched[0], L'q');
}

TEST(AppendCut, AnUnterminatedBufferIsEndedWithinItsRoom) {
    wchar_t buffer[4] = {L'a', L'b', L'c', L'd'};
    AppendCut(buffer, 4, L"e");
    EXPECT_STREQ(buffer, L"abc");
}

TEST(IsCurrentVersion, SameBytesAndSameLengthOnly) {
    EXPECT_TRUE(IsCurrentVersion("1.5", "1.5"));
    for (const char* line : {"1.5 ", "1.50", "1.4", "1.6", "", "1.5\r", "\xEF\xBB\xBF" "1.5", " 1.5", "1"}) {
        EXPECT_FALSE(IsCurrentVersion(line, "1.5")) << line;
    }
    EXPECT_FALSE(IsCurrentVersion(std::string("1.5\0", 4), "1.5"));  // an embedded zero byte counts
}

}  // namespace
