// The month calendar of the holiday window alone: where the days lie on the 37 slots, the
// colour columns, the hints and the years offered; and the keys of the user-defined strings.
#include "DefineStringKey.h"
#include "HolidayCalendar.h"

#include <gtest/gtest.h>

using namespace qz::basic;

namespace {

// The expected slots are written out by hand, and the loop checks both directions of the mapping
// against them: slotOf for the last day, dayAt for the whole grid.
TEST(HolidayCalendarTest, DaysLieOnTheSlotsOfTheirWeekdays)
{
    struct Case {
        const char* title;
        int year;
        int month;
        int firstSlot;
        int lastSlot;
    };
    // The last slot is firstSlot + days - 1, so June 2024 ends in 7 + 30 - 1 = 36. Six empty slots
    // before 31 days is the worst case, which is why 37 slots are enough. The century rows pin the
    // rule that a year divisible by 100 is a leap year only when 400 divides it too.
    const Case cases[] = {
        {"a month starting on Sunday starts in slot 1", 2024, 9, 1, 30},
        {"a month starting on Saturday starts in slot 7", 2024, 6, 7, 36},
        {"a 31-day month starting on Saturday ends in slot 37", 2025, 3, 7, 37},
        {"a 28-day February starting on Sunday fills slots 1 to 28", 2015, 2, 1, 28},
        {"February of a leap year has 29 days", 2024, 2, 5, 33},
        {"2000 is a leap year", 2000, 2, 3, 31},
        {"1900 is not", 1900, 2, 5, 32},
        {"nor is 2100", 2100, 2, 2, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const MonthSlots days = monthSlots(c.year, c.month);
        EXPECT_EQ(days.firstSlot, c.firstSlot);
        EXPECT_EQ(days.slotOf(days.days), c.lastSlot);
        // Slots outside the month must give 0. For June 2024, slot 7 gives 7 - 7 + 1 = 1 and slot
        // 36 gives 30, while slots 1 to 6 and slot 37 are empty.
        for (int slot = 1; slot <= kDaySlots; ++slot) {
            const bool inMonth = slot >= c.firstSlot && slot <= c.lastSlot;
            EXPECT_EQ(days.dayAt(slot), inMonth ? slot - c.firstSlot + 1 : 0) << "slot " << slot;
        }
    }
}

TEST(HolidayCalendarTest, OutsideSlotsAndInvalidMonthsAreEmpty)
{
    // March 2025 fills the grid up to slot 37, so 38 tests the upper bound itself: simply counting
    // on would give a day 32.
    const MonthSlots march = monthSlots(2025, 3);
    EXPECT_EQ(march.dayAt(0), 0);
    EXPECT_EQ(march.dayAt(38), 0);
    // An invalid month is a value with no days, not an error, so dayAt can still be asked for it.
    const MonthSlots none = monthSlots(2024, 13);
    EXPECT_EQ(none.days, 0);
    for (int slot = 1; slot <= kDaySlots; ++slot)
        EXPECT_EQ(none.dayAt(slot), 0);
}

TEST(HolidayCalendarTest, ColumnsAndHints)
{
    // The columns repeat every seven slots: 36 is 5 * 7 + 1 and falls under Sunday again, 35 is 5
    // * 7 and falls under Saturday.
    EXPECT_EQ(slotColumn(1), SlotColumn::Sunday);
    EXPECT_EQ(slotColumn(36), SlotColumn::Sunday);
    EXPECT_EQ(slotColumn(7), SlotColumn::Saturday);
    EXPECT_EQ(slotColumn(35), SlotColumn::Saturday);
    EXPECT_EQ(slotColumn(4), SlotColumn::Weekday);
    EXPECT_EQ(dayHint(12, 25), "12/25");
    EXPECT_EQ(dayHint(3, 8), "03/08");
}

TEST(HolidayCalendarTest, YearsOfferedReachEveryStoredHoliday)
{
    struct Case {
        const char* title;
        std::optional<int> earliest;
        std::optional<int> latest;
        int current;
        int first;
        int last;
    };
    // The range runs from 1999 to current + 5, here 2026 + 5 = 2031, and a stored year may only
    // widen it. The last row shows that 0 and 9999 are ignored and do not open thousands of years.
    const Case cases[] = {
        {"no holiday: 1999 to five years ahead", {}, {}, 2026, 1999, 2031},
        {"holidays inside that range change nothing", 2010, 2020, 2026, 1999, 2031},
        {"an earlier holiday opens earlier years", 1990, 2020, 2026, 1990, 2031},
        {"a later holiday opens later years", 2001, 2040, 2026, 1999, 2040},
        {"years written outside the suite do not stretch the list", 0, 9999, 2026, 1999, 2031},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const YearRange years = offeredYears(c.earliest, c.latest, c.current);
        EXPECT_EQ(years.first, c.first);
        EXPECT_EQ(years.last, c.last);
    }
}

TEST(DefineStringKeyTest, ThePrefixOfTheFunctionGoesBeforeTheTrimmedIdentifier)
{
    struct Case {
        StringFunction function;
        const char* identifier;
        const char* key;
    };
    // Blanks around the identifier are dropped before the prefix is added. Common has no prefix,
    // so a blank identifier there leaves an empty key.
    const Case cases[] = {
        {StringFunction::Overtime, "01", "O01"},
        {StringFunction::Leave, " 01 ", "L01"},
        {StringFunction::MailMark, "Late", "MLate"},
        {StringFunction::Common, "M1", "M1"},
        {StringFunction::Common, "  ", ""},
        {StringFunction::Leave, "O'Brien", "LO'Brien"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stringKey(c.function, QString::fromUtf8(c.identifier)), QString::fromUtf8(c.key)) << c.identifier;
}

} // namespace
