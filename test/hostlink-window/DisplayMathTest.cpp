/*
 * Pins down the numeric rules for display scaling: ratios, positions, extents, percentages, when a
 * monitor report is due and the texts for DPI values. ScaleRatio supplies the scale for many of
 * the ScaledOffset and ScaledExtent cases, so a change in it can fail their tests too. Much of the
 * input sits at an edge, such as NaN, infinity, the 32-bit limit or a product just below a whole
 * number. The tests share only constants and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DisplayMath.h"

using namespace hostlink;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// pixels over units gives the scale, and offset times that scale should give expected.
struct PositionCase {
    uint32_t pixels;
    int64_t units;
    int64_t offset;
    int64_t expected;
};

}  // namespace

// 2560 / 1707 is about 1.49971, so offset 100 gives 149.97. The negative twin tells truncation
// from flooring, which would give -150 instead of -149.
TEST(ScaledOffset, GoesThroughDoubleThenFloatThenTruncation) {
    const PositionCase cases[] = {
        {2560, 1707, 100, 149},    // 149.97 truncated, not rounded
        {2560, 1707, -100, -149},  // toward zero on the left of the monitor
        {1920, 1536, 100, 125},
        {1920, 1536, -37, -46},    // -46.25
        {1920, 1920, 0, 0},
        {1920, 1920, -50, -50},
        {1920, 1536, 1535, 1918},  // 1918.75
        // 16777217 is not a float: the product rounds to 16777216 first.
        {1, 1, 16777217, 16777216},
    };
    for (const PositionCase& c : cases) {
        double scale = ScaleRatio(c.pixels, c.units);
        // No case expects 12345, so a call that returns true without writing the position fails
        // the comparison.
        int64_t position = 12345;
        ASSERT_TRUE(ScaledOffset(c.offset, scale, &position)) << c.pixels << "/" << c.units << " at " << c.offset;
        EXPECT_EQ(position, c.expected) << c.pixels << "/" << c.units << " at " << c.offset;
    }
}

TEST(ScaledOffset, FailsWhereNoFloatHoldsTheProduct) {
    int64_t position = 7;
    EXPECT_FALSE(ScaledOffset(100, kNaN, &position));
    EXPECT_FALSE(ScaledOffset(100, kInfinity, &position));
    EXPECT_FALSE(ScaledOffset(-100, kInfinity, &position));
    // 1e302 is still a finite double but far above the largest float, about 3.4e38, so the
    // narrowing step is what has to refuse it.
    EXPECT_FALSE(ScaledOffset(100, 1e300, &position));
    // The value is still 7, so none of the failed calls above wrote to the output.
    EXPECT_EQ(position, 7);
    // A rectangle without room gives an infinite or NaN scale.
    EXPECT_FALSE(ScaledOffset(100, ScaleRatio(1920, 0), &position));
    // Zero over zero is NaN, so even a zero offset has no position.
    EXPECT_FALSE(ScaledOffset(0, ScaleRatio(0, 0), &position));
}

TEST(ScaleRatio, IsModePixelsOverRectangleUnits) {
    EXPECT_DOUBLE_EQ(ScaleRatio(1920, 1536), 1.25);
    EXPECT_DOUBLE_EQ(ScaleRatio(1080, 864), 1.25);
    EXPECT_DOUBLE_EQ(ScaleRatio(1920, 1920), 1.0);
    // This ratio has no exact binary form; EXPECT_DOUBLE_EQ accepts a difference of up to four
    // units in the last place.
    EXPECT_DOUBLE_EQ(ScaleRatio(2560, 1707), 2560.0 / 1707.0);
    // Pixel counts are unsigned: the top bit is a count, not a sign.
    EXPECT_DOUBLE_EQ(ScaleRatio(0x80000000u, 1), 2147483648.0);
}

TEST(ScaledExtent, GivesTheModePixelsBack) {
    // 1920 x 1080 shown to a scaled process as 1536 x 864.
    EXPECT_EQ(ScaledExtent(1536, ScaleRatio(1920, 1536)), 1920u);
    EXPECT_EQ(ScaledExtent(864, ScaleRatio(1080, 864)), 1080u);
    // The stored ratio is inexact, so the product can land a hair beside 2560; the result must
    // still be 2560 and not 2559.
    EXPECT_EQ(ScaledExtent(1707, ScaleRatio(2560, 1707)), 2560u);
    EXPECT_EQ(ScaledExtent(1024, 1.0), 1024u);
    // 149.97 gives 149, which rules out rounding to the nearest integer.
    EXPECT_EQ(ScaledExtent(100, 1.4997), 149u);
}

// In C++ converting a NaN or out-of-range floating value to an integer is undefined, so these
// inputs need fixed answers: 0 for NaN and negative products, the largest 32-bit value for those
// too big.
TEST(ScaledExtent, IsDefinedForEveryScale) {
    EXPECT_EQ(ScaledExtent(1920, kNaN), 0u);
    EXPECT_EQ(ScaledExtent(1920, -1.0), 0u);
    EXPECT_EQ(ScaledExtent(1920, kInfinity), 0xFFFFFFFFu);
    EXPECT_EQ(ScaledExtent(0, kInfinity), 0u);  // 0 x infinity is NaN
    // 4294967295 is the largest value that fits; the next line is one more and must saturate
    // rather than wrap to 0.
    EXPECT_EQ(ScaledExtent(4294967295LL, 1.0), 0xFFFFFFFFu);
    EXPECT_EQ(ScaledExtent(4294967296LL, 1.0), 0xFFFFFFFFu);
}

TEST(EffectiveScalePercentage, CountsZeroAsHundred) {
    EXPECT_EQ(EffectiveScalePercentage(0), 100u);
    EXPECT_EQ(EffectiveScalePercentage(100), 100u);
    EXPECT_EQ(EffectiveScalePercentage(125), 125u);
    EXPECT_EQ(EffectiveScalePercentage(350), 350u);
}

TEST(ReportDue, FirstPassAlwaysReports) {
    // Passing the same reading twice leaves the first-pass flag as the only possible reason to
    // report.
    MonitorReading same;
    same.width = 1920;
    same.height = 1080;
    same.percentage = 100;
    same.horizontal = 1.0;
    same.vertical = 1.0;
    EXPECT_TRUE(ReportDue(true, same, same));
    EXPECT_FALSE(ReportDue(false, same, same));
}

TEST(ReportDue, AnyOfTheFiveValuesChanging) {
    MonitorReading last;
    last.width = 1920;
    last.height = 1080;
    last.percentage = 125;
    last.horizontal = 1.25;
    last.vertical = 1.25;

    MonitorReading c = last;
    c.width = 1600;
    EXPECT_TRUE(ReportDue(false, last, c));
    // Back to the last reading before each change, so exactly one field differs and a field left
    // out of the comparison fails its own check.
    c = last;
    c.height = 900;
    EXPECT_TRUE(ReportDue(false, last, c));
    c = last;
    c.percentage = 150;
    EXPECT_TRUE(ReportDue(false, last, c));
    c = last;
    // Neighbouring doubles near 1.25 are about 2.2e-16 apart, so 1e-12 survives the addition and
    // would expose a comparison with a tolerance.
    c.horizontal = 1.25 + 1e-12;  // compared exactly
    EXPECT_TRUE(ReportDue(false, last, c));
    c = last;
    c.vertical = 1.0;
    EXPECT_TRUE(ReportDue(false, last, c));
}

// NaN is unequal even to itself, so a reading that holds one is due on each pass, although nothing
// about the monitor changed.
TEST(ReportDue, NaNScaleAlwaysDiffers) {
    MonitorReading last;
    last.width = 0;
    last.height = 0;
    last.percentage = 100;
    last.horizontal = kNaN;
    last.vertical = 1.0;
    MonitorReading current = last;
    EXPECT_TRUE(ReportDue(false, last, current));  // NaN then NaN
    current.horizontal = 1.0;
    EXPECT_TRUE(ReportDue(false, last, current));  // NaN then a number
    last.horizontal = 1.0;
    current.vertical = kNaN;
    EXPECT_TRUE(ReportDue(false, last, current));  // a number then NaN
}

// Three exact codes have names. S_FALSE gives a dash although it is a success code, so the match
// goes by value and not by success or failure.
TEST(DpiTexts, ResultCodes) {
    EXPECT_STREQ(DpiQueryResultText(0x00000000u), "S_OK");
    EXPECT_STREQ(DpiQueryResultText(0x80070057u), "E_INVALIDARG");
    EXPECT_STREQ(DpiQueryResultText(0x80070005u), "E_ACCESSDENIED");
    EXPECT_STREQ(DpiQueryResultText(0x80004001u), "-");  // E_NOTIMPL
    EXPECT_STREQ(DpiQueryResultText(0x00000001u), "-");  // S_FALSE
    EXPECT_STREQ(DpiQueryResultText(0x80004005u), "-");  // E_FAIL
}

TEST(DpiTexts, AwarenessValues) {
    EXPECT_STREQ(DpiAwarenessText(true, 0), "PROCESS_DPI_UNAWARE");
    EXPECT_STREQ(DpiAwarenessText(true, 1), "PROCESS_SYSTEM_DPI_AWARE");
    EXPECT_STREQ(DpiAwarenessText(true, 2), "PROCESS_PER_MONITOR_DPI_AWARE");
    EXPECT_STREQ(DpiAwarenessText(true, 3), "-");
    EXPECT_STREQ(DpiAwarenessText(true, -1), "-");
    // These values have names when the first argument is true; with false the dash must win.
    for (int value = 0; value <= 2; ++value) EXPECT_STREQ(DpiAwarenessText(false, value), "-") << value;
}
