// The day code composed from the section statuses.
#include "engine/DayCode.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

AttendTypes standardTypes()
{
    return AttendTypes({{"SH", 30, 1, 3}, {"AJ", 30, 1, 1}, {"NC", 1, 1, 0}, {"LA", 1, 1, 0},
                        {"EA", 1, 1, 0}, {"XX", 1, 1, 0}, {"VV", 1, 1, 0}});
}

QString compose(const AttendTypes& types, const QString& stored)
{
    DaySlots day;
    day.load(stored);
    day.compose(types);
    return day.padded();
}

} // namespace

TEST(DayCode, FirstSlotOtherThanValidOrAbsentDecides)
{
    const AttendTypes types = standardTypes();
    struct Case { const char* stored; const char* code; };
    const Case cases[] = {
        {"XXVVNCVVVV", "NC"},   // a missing punch after valid ones
        {"XXVVVV", "VV"},       // only valid statuses
        {"XXLAVVVVSH", "LA"},   // the earlier slot wins over a later leave
        {"XXZZNC", "NC"},       // a code without an attend type is skipped
        {"XX    ", "XX"},       // blank statuses leave the day code
    };
    for (const Case& c : cases)
        EXPECT_EQ(compose(types, c.stored).left(2), c.code) << c.stored;
}

TEST(DayCode, WithoutTypesTheDayCodeStaysAndTheStringIs26Characters)
{
    const QString s = compose(AttendTypes(), "XXVVNC");
    EXPECT_EQ(s.left(2), "XX");
    EXPECT_EQ(s.size(), 26);
}

TEST(DayCode, SlotHelpers)
{
    EXPECT_EQ(firstOpenStatus("NCVVNCVV"), "NC");
    EXPECT_EQ(firstOpenStatus("NCVVVV  "), "");
    EXPECT_EQ(withDayCode("XXVVNC", "CS"), "CSVVNC");
}
