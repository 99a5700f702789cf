// The seniority count without a database: the entitlement of a seniority, the ceiling, the
// holders the count leaves alone and the rules it refuses.
#include "SampleSeniorityRule.h"
#include "SeniorityRule.h"

#include <gtest/gtest.h>

using namespace qz::parameters;
using parameterstest::sampleRule;

namespace {

// One row of the entitlement table. perYear is how many years beyond the last bracket earn one
// more day, and lastCalculation switches on the pro rata share for a seniority below the first
// bracket.
struct CountCase {
    const char* name;
    qint64 days;
    bool lastCalculation;
    double perYear;
    qint64 minutes;
};

TEST(SeniorityCount, EntitlementOfASeniority)
{
    // Minutes are days of 8 hours: 3360 is 7 days, 4800 is 10 and 6720 is 14. Pro rata takes the
    // first bracket's share and drops the fraction: 3360 * 100 / 365 = 920.5 gives 920. Above the
    // brackets, 4380 days is two years past 3650, so 6720 + 2 * 480 = 7680. With a step of 2
    // years, 4015 days is half a step over and adds 240.
    const CountCase cases[] = {
        {"second bracket", 1460, false, 1, 4800},
        {"above the brackets, two years over", 4380, false, 1, 7680},
        {"below the first bracket", 100, false, 1, 0},
        {"below the first bracket, pro rata", 100, true, 1, 920},
        {"pro rata just below the first year", 364, true, 1, 3350},
        {"half a step counts as half", 4015, false, 2, 6960},
        {"exactly at a start belongs to that bracket", 365, false, 1, 3360},
        {"exactly at an end belongs to the next bracket", 1095, false, 1, 4800},
        {"last day of the last bracket", 3649, false, 1, 6720},
        {"exactly the increment's threshold", 3650, false, 1, 6720},
        {"no seniority", 0, false, 1, 0},
    };
    for (const CountCase& c : cases) {
        // A fresh rule for each row, so that a changed flag or step does not carry over to the
        // next.
        SeniorityRule rule = sampleRule();
        rule.lastCalculation = c.lastCalculation;
        rule.perYear = c.perYear;
        EXPECT_EQ(entitlementMinutes(rule, c.days), c.minutes) << c.name;
    }
}

TEST(SeniorityCount, FractionalBoundsAreCutToWholeDays)
{
    SeniorityRule rule = sampleRule();
    // 0.5 * 365 = 182.5 is cut to 182, so day 182 already earns the 3 days and day 181 nothing.
    rule.brackets[0] = {0.5, 1.0, 3}; // from day 182 to day 364
    EXPECT_EQ(entitlementMinutes(rule, 181), 0);
    EXPECT_EQ(entitlementMinutes(rule, 182), 3 * 8 * 60);
}

TEST(SeniorityCount, TheBalanceIsAddedToUpToTheCeiling)
{
    const SeniorityRule rule = sampleRule();
    EXPECT_DOUBLE_EQ(ceilingMinutes(rule), 14400);
    EXPECT_EQ(countedBalance(1000, 4800, 14400), 5800);
    EXPECT_EQ(countedBalance(9600, 4800, 14400), 14400) << "exactly the ceiling";
    EXPECT_EQ(countedBalance(14000, 4800, 14400), 14400);
    EXPECT_EQ(countedBalance(20000, 0, 14400), 14400) << "a balance above the ceiling comes down to it";
    // 99 + 1 just reaches the 100 whole minutes of the ceiling. The next line would give 101 and
    // is held at 100.
    EXPECT_EQ(countedBalance(99, 1, 100.5), 100);
    EXPECT_EQ(countedBalance(100, 1, 100.5), 100) << "a ceiling with a fraction is cut to whole minutes";
}

TEST(SeniorityCount, HoldersTheCountLeavesAlone)
{
    const QDate base(2024, 1, 1);
    // Four years with one leap day: 366 + 3 * 365 = 1461.
    EXPECT_EQ(seniorityDays(QDate(2020, 1, 1), QVariant(), base), 1461);
    // Dates may also arrive as ISO text, and an empty text counts as no expiry date, just like a
    // null value.
    EXPECT_EQ(seniorityDays(QStringLiteral("2020-01-01"), QStringLiteral(""), base), 1461);
    EXPECT_EQ(seniorityDays(QDate(2024, 1, 1), QVariant(), base), 0);
    EXPECT_EQ(seniorityDays(QDate(2024, 1, 2), QVariant(), base), std::nullopt) << "starts after the base date";
    EXPECT_EQ(seniorityDays(QDate(2020, 1, 1), QDate(2030, 1, 1), base), std::nullopt) << "has an expiry date";
    // An expiry date excludes the holder whether it lies before or after the base date.
    EXPECT_EQ(seniorityDays(QDate(2020, 1, 1), QStringLiteral("2019-05-01"), base), std::nullopt);
    EXPECT_EQ(seniorityDays(QVariant(), QVariant(), base), std::nullopt) << "no start date";
}

TEST(SeniorityCount, RulesThatWouldDivideByZeroOrWipeBalancesAreRefused)
{
    // Each case damages one field of a complete rule, so the expected problem can come from that
    // field alone.
    struct Case {
        const char* name;
        void (*change)(SeniorityRule&);
        const char* problem;
    };
    const Case cases[] = {
        {"complete", [](SeniorityRule&) {}, nullptr},
        {"no base date", [](SeniorityRule& r) { r.baseDate = QDate(); }, "RuleBaseDateMissing"},
        {"no days per year", [](SeniorityRule& r) { r.yearDay = 0; }, "RuleYearDayNotPositive"},
        {"negative days per year", [](SeniorityRule& r) { r.yearDay = -365; }, "RuleYearDayNotPositive"},
        {"no step", [](SeniorityRule& r) { r.perYear = 0; }, "RulePerYearNotPositive"},
        {"no hours per day", [](SeniorityRule& r) { r.dayHr = 0; }, "RuleDayHrNotPositive"},
        {"empty maximum", [](SeniorityRule& r) { r.maxDays.reset(); }, "RuleMaxNotPositive"},
        {"zero maximum", [](SeniorityRule& r) { r.maxDays = 0; }, "RuleMaxNotPositive"},
    };
    for (const Case& c : cases) {
        SeniorityRule rule = sampleRule();
        c.change(rule);
        // EXPECT_STREQ accepts null pointers, and null equals only null, so the complete rule must
        // report no problem at all, not an empty text.
        EXPECT_STREQ(countProblem(rule), c.problem) << c.name;
    }
}

} // namespace
