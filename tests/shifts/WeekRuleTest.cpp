// The week rule applied to a month, and the day codes of the arrangement report.
#include "WeekRule.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace qz::shifts;

namespace {

// Shifts run Monday first, so 1 March 2027, a Monday, takes "M" and Wednesday the 31st takes "D1".
// Saturday's entry is empty on purpose: its cell must come out cleared, not left as it was.
WeekRule weekdays(int vacation = 0, int keep = 1)
{
    WeekRule rule;
    rule.shifts = {"M", "T", "D1", "H", "F", "", "S"};
    rule.vacationArrange = vacation;
    rule.keepArrange = keep;
    return rule;
}

// Every cell starts with the same text, so a cell the rule clears ("") can be told from one it
// never touches (still the text).
MonthDays filled(const QString& text)
{
    MonthDays days;
    days.fill(text);
    return days;
}

} // namespace

// Only the days listed in expected are checked; the other days of the month may hold anything.
struct WeekRuleCase {
    const char* name;
    int year, month;
    int vacation, keep;
    std::vector<std::pair<int, int>> holidays; // month, day
    std::vector<std::pair<int, const char*>> expected; // day, cell
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WeekRuleCase; otherwise a failure prints the raw bytes of the case.
void PrintTo(const WeekRuleCase& c, std::ostream* os) { *os << c.name; }

class WeekRuleTable : public ::testing::TestWithParam<WeekRuleCase> {};

TEST_P(WeekRuleTable, Month)
{
    const WeekRuleCase& c = GetParam();
    HolidayFlags holidays;
    for (const auto& [month, day] : c.holidays)
        holidays.set(month, day);
    MonthDays days = filled("old");
    applyWeekRule(weekdays(c.vacation, c.keep), c.year, c.month, holidays, days);
    for (const auto& [day, cell] : c.expected)
        EXPECT_EQ(days[size_t(day - 1)], QString::fromLatin1(cell)) << c.name << " day " << day;
}

// March 2027 starts on a Monday; April 2027 has 30 days; February 2028 has 29.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeekRuleTable,
    ::testing::Values(
        WeekRuleCase{"weekday map", 2027, 3, 0, 1, {},
                     {{1, "M"}, {2, "T"}, {3, "D1"}, {4, "H"}, {5, "F"}, {6, ""}, {7, "S"}, {31, "D1"}}},
        WeekRuleCase{"holiday without vacation arrange", 2027, 3, 0, 1, {{3, 10}, {4, 10}},
                     {{10, ""}, {17, "D1"}, {3, "D1"}}},
        WeekRuleCase{"holiday with vacation arrange", 2027, 3, 1, 1, {{3, 10}}, {{10, "D1"}}},
        WeekRuleCase{"not arranged by week rule", 2027, 3, 1, 0, {}, {{1, ""}, {3, ""}, {31, ""}}},
        WeekRuleCase{"30-day month keeps day 31", 2027, 4, 0, 1, {}, {{30, "F"}, {31, "old"}}},
        WeekRuleCase{"leap February", 2028, 2, 0, 1, {}, {{29, "T"}, {30, "old"}, {31, "old"}}},
        WeekRuleCase{"common February", 2027, 2, 0, 0, {}, {{28, ""}, {29, "old"}}}),
    [](const ::testing::TestParamInfo<WeekRuleCase>& info) {
        std::string name = info.param.name;
        // GoogleTest takes only letters, digits and underscores in these names, and they must be
        // unique: two cases that differ only in punctuation would collide.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(HolidayFlags, OutOfRangeDaysSetNothing)
{
    HolidayFlags flags;
    flags.set(13, 1);
    flags.set(0, 5);
    flags.set(2, 32);
    // A valid day set after the refused ones still has to register.
    flags.set(2, 3);
    EXPECT_TRUE(flags.isHoliday(2, 3));
    EXPECT_FALSE(flags.isHoliday(13, 1));
    EXPECT_FALSE(flags.isHoliday(2, 32));
}

TEST(ReportDayCodes, FebruaryAndAHolidayOnSaturday)
{
    HolidayFlags holidays;
    holidays.set(2, 6); // Saturday 6 February 2027
    holidays.set(2, 10);
    // The list has 31 entries even for February, with day d at index d - 1; the days past the
    // month's end read "0", like a plain weekday.
    const QStringList codes = reportDayCodes(2027, 2, holidays);
    ASSERT_EQ(codes.size(), 31);
    EXPECT_EQ(codes[0], "0");  // Monday
    EXPECT_EQ(codes[5], "1");  // holiday on a Saturday
    EXPECT_EQ(codes[6], "2");  // Sunday
    EXPECT_EQ(codes[9], "1");  // holiday on a Wednesday
    EXPECT_EQ(codes[27], "2"); // Sunday 28
    for (int day : {29, 30, 31})
        EXPECT_EQ(codes[day - 1], "0") << day;
    // In a leap year index 28 is a real day, coded by its weekday.
    EXPECT_EQ(reportDayCodes(2028, 2, {})[28], "0"); // Tuesday 29 February 2028
}
