// Clock-time helpers of the engine.
#include "engine/ClockText.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

// An end before its start is read as the next day: 22:00 to 6:00 is 120 + 360 = 480 minutes, while
// equal times give 0 and not a whole day.
TEST(ClockText, MinutesBetweenCountForwardAcrossMidnight)
{
    struct Case { int h1, m1, h2, m2, minutes; };
    const Case cases[] = {
        {22, 0, 6, 0, 480}, {8, 50, 9, 10, 20}, {8, 0, 8, 0, 0}, {23, 30, 0, 15, 45},
        {10, 50, 10, 20, 1410}, // the same hour with the end minute first runs past midnight
        {17, 30, 17, 55, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clockMinutesBetween(c.h1, c.m1, c.h2, c.m2), c.minutes) << c.h1 << ":" << c.m1 << "-" << c.h2 << ":" << c.m2;
}

TEST(ClockText, TextToIntReadsDigitsAfterLeadingBlanksOnly)
{
    EXPECT_EQ(textToIntOrZero("12"), 12);
    EXPECT_EQ(textToIntOrZero(" 8"), 8);
    EXPECT_EQ(textToIntOrZero("   "), 0);
    // Blanks may only lead; one after the digits makes the whole text 0, just as a letter does.
    EXPECT_EQ(textToIntOrZero("12 "), 0);
    EXPECT_EQ(textToIntOrZero("1a"), 0);
    EXPECT_EQ(textToIntOrZero(""), 0);
}

TEST(ClockText, ParsesHoursAndMinutesIgnoringSeconds)
{
    const ClockTime t = parseClock("08:10:30");
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 10);
    EXPECT_TRUE(parseClock(" 7:05:00").valid());
    EXPECT_FALSE(parseClock("24:00:00").valid());
    EXPECT_FALSE(parseClock("08:60").valid());
    EXPECT_EQ(clockText(7, 5), "07:05");
    // The padding fills up to two digits but cuts nothing off a longer number.
    EXPECT_EQ(twoDigits(123), "123");
}
