// The leave and overtime minutes against the sections of a shift, the proposals, and the clock
// texts they are built on.
#include "qz/leave/TimeRules.h"

#include <gtest/gtest.h>

using namespace qz::leave;

namespace {

// Both texts must be readable times, because the result of parseClock is dereferenced without a
// check. The texts are kept beside the parsed minutes, so the two forms of a section's ends agree.
ShiftSection section(const char* start, const char* end, bool startCheck = false, bool endCheck = false)
{
    ShiftSection s;
    s.startText = QString::fromLatin1(start);
    s.endText = QString::fromLatin1(end);
    s.time = Section{*parseClock(s.startText), *parseClock(s.endText)};
    s.startCheck = startCheck;
    s.endCheck = endCheck;
    return s;
}

// An arranged day with the given sections, in the order they are passed. With an empty list the
// day is still arranged, which the rules tell apart from a day without a shift.
ShiftDay shift(std::vector<ShiftSection> sections, bool flexible = false)
{
    ShiftDay day;
    day.arranged = true;
    day.shiftNo = QStringLiteral("S1");
    day.flexible = flexible;
    day.sections = std::move(sections);
    return day;
}

// The case tables below hold pointers to these days, so the days must live as long as the program
// and cannot be built inside a row.
const ShiftDay kDayShift = shift({section("08:00", "12:00"), section("13:00", "17:00")});
const ShiftDay kThreeSections = shift({section("08:00", "10:00"), section("10:15", "12:00"), section("13:00", "17:00")});
const ShiftDay kNightShift = shift({section("22:00", "06:00")});
// The break runs from 23:55 to 00:05, so the second section belongs to the next calendar day
// although it is the same shift.
const ShiftDay kMidnightBreak = shift({section("20:00", "23:55"), section("00:05", "04:00")});
// Left as constructed, with no shift arranged: a leave on it is refused as NoShift, while an
// overtime has no section to collide with and is counted by its times alone.
const ShiftDay kNoShift;

// The time must be readable here too, since its parsed minutes are dereferenced. The door is a
// fixed text.
DayPunch punch(const char* time)
{
    return DayPunch{QString::fromLatin1(time), QStringLiteral("Door"), *parseClock(QString::fromLatin1(time))};
}

} // namespace

TEST(ClockText, SpansAndSections)
{
    // A To earlier within the same hour stays negative: 490 less 510 is -20. From 22:00 to 06:00
    // the difference is -960, and the 1440 minutes of a day are added to give 480.
    EXPECT_EQ(minutesSpan(8 * 60 + 30, 8 * 60 + 10), -20);
    EXPECT_EQ(minutesSpan(22 * 60, 6 * 60), 480);
    EXPECT_EQ(minutesSpan(8 * 60, 17 * 60 + 30), 570);
    const Section day{8 * 60, 17 * 60};
    EXPECT_FALSE(isTimeOutsideWorkPeriod(day, 12 * 60));
    // The last minute before the end already counts as outside. For 08:00 to 17:00 the inside
    // therefore runs from 08:01 to 16:58, with both ends open to an overtime that touches the
    // section.
    EXPECT_FALSE(isTimeOutsideWorkPeriod(day, 16 * 60 + 58));
    EXPECT_TRUE(isTimeOutsideWorkPeriod(day, 16 * 60 + 59));
    EXPECT_TRUE(isTimeOutsideWorkPeriod(day, 17 * 60));
    EXPECT_TRUE(isTimeOutsideWorkPeriod(day, 7 * 60 + 59));
    // Overtime may end as the section starts.
    EXPECT_TRUE(isTimeOutsideWorkPeriod(day, 8 * 60));
    EXPECT_FALSE(isTimeOutsideWorkPeriod(day, 8 * 60 + 1));
    // A section whose end is the smaller number runs over midnight: 23:00 and 02:00 are both
    // inside, 12:00 is not, and the two ends are outside as they are for a day section.
    const Section night{22 * 60, 6 * 60};
    EXPECT_TRUE(isTimeOutsideWorkPeriod(night, 22 * 60));
    EXPECT_FALSE(isTimeOutsideWorkPeriod(night, 23 * 60));
    EXPECT_FALSE(isTimeOutsideWorkPeriod(night, 2 * 60));
    EXPECT_TRUE(isTimeOutsideWorkPeriod(night, 6 * 60));
    EXPECT_TRUE(isTimeOutsideWorkPeriod(night, 12 * 60));
}

TEST(ClockText, ReadsOnlyTimesOfTheDay)
{
    EXPECT_EQ(parseClock(QStringLiteral("08:05")), 485);
    // A leading blank is accepted and, in the next check, seconds are dropped: 17:30:00 is 17 x 60
    // + 30 = 1050. A blank entry mask, an hour of 24 or a minute of 60 gives no value instead of a
    // wrapped one.
    EXPECT_EQ(parseClock(QStringLiteral(" 8:05")), 485);
    EXPECT_EQ(parseClock(QStringLiteral("17:30:00")), 1050);
    EXPECT_FALSE(parseClock(QStringLiteral("  :  ")));
    EXPECT_FALSE(parseClock(QStringLiteral("24:00")));
    EXPECT_FALSE(parseClock(QStringLiteral("12:60")));
    EXPECT_FALSE(parseClock(QStringLiteral("ab:cd")));
    // The sum wraps at midnight: 1410 + 60 is 1470, less 1440 is 30, written with both leading
    // zeros.
    EXPECT_EQ(oneHourLater(23 * 60 + 30), QStringLiteral("00:30"));
    EXPECT_EQ(oneHourLater(6 * 60), QStringLiteral("07:00"));
}

// Times and numbers are texts because the rule reads them as typed. The total is compared for
// counted rows alone; a refused row is told by its outcome and fault.
struct LeaveCase {
    const char* name;
    const ShiftDay* shift;
    const char* from;
    const char* to;
    const char* unit;
    const char* ratio;
    RuleOutcome outcome;
    int total;
    TimeFault fault = TimeFault::None; // of a refusal: the time and what is wrong with it
};

class LeaveMinutes : public testing::TestWithParam<LeaveCase> {};

TEST_P(LeaveMinutes, CountsInsideTheSections)
{
    const LeaveCase& c = GetParam();
    const LeaveCount count = countLeaveTime(*c.shift, QString::fromLatin1(c.from), QString::fromLatin1(c.to),
                                            QString::fromLatin1(c.unit), QString::fromLatin1(c.ratio));
    EXPECT_EQ(count.outcome, c.outcome);
    EXPECT_EQ(count.fault, c.fault);
    if (c.outcome == RuleOutcome::Counted) {
        EXPECT_EQ(count.totalMinutes, c.total);
    }
}

// A leave adds the part in the section of From to the part in the section of To: 10:00-15:00 is
// 120 + 120 = 240. With three sections, 09:00-14:00 is 60 + 60, the middle one adding nothing. The
// ratio comes before the unit, which rounds up: 70 x 1.5 = 105 becomes 120 at unit 60; rounding
// first would give 180. Around the midnight break 22:00-02:00 is 115 + 115 = 230. On the night
// shift 05:00 to 23:00 is reversed, since 23:00 comes earlier in that shift. A zero unit or ratio
// counts as one.
INSTANTIATE_TEST_SUITE_P(
    Table, LeaveMinutes,
    testing::Values(LeaveCase{"WholeMorning", &kDayShift, "08:00", "12:00", "30", "1", RuleOutcome::Counted, 240},
                    LeaveCase{"OverTheBreak", &kDayShift, "10:00", "15:00", "30", "1", RuleOutcome::Counted, 240},
                    LeaveCase{"FromInTheBreak", &kDayShift, "12:30", "13:30", "30", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::FromOutsideShift},
                    LeaveCase{"ToInTheBreak", &kDayShift, "10:00", "12:30", "30", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::ToOutsideShift},
                    LeaveCase{"RoundedUpToUnit", &kDayShift, "08:00", "08:10", "30", "1", RuleOutcome::Counted, 30},
                    LeaveCase{"RatioThenUnit", &kDayShift, "08:00", "09:10", "60", "1.5", RuleOutcome::Counted, 120},
                    LeaveCase{"DoublePrecisionRatio", &kDayShift, "08:00", "09:10", "1", "1.1", RuleOutcome::Counted, 77},
                    LeaveCase{"FromAtSectionEnd", &kDayShift, "12:00", "14:00", "1", "1", RuleOutcome::Counted, 60},
                    LeaveCase{"MiddleSectionAddsNothing", &kThreeSections, "09:00", "14:00", "30", "1",
                              RuleOutcome::Counted, 120},
                    LeaveCase{"ZeroUnitAndRatioCountOne", &kDayShift, "08:00", "08:10", "0", "0", RuleOutcome::Counted, 10},
                    LeaveCase{"ReversedRefused", &kDayShift, "08:30", "08:10", "1", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::ToNotAfterFrom},
                    LeaveCase{"EqualRefused", &kDayShift, "09:00", "09:00", "1", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::ToNotAfterFrom},
                    LeaveCase{"BlankRefused", &kDayShift, "  :  ", "09:00", "1", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::FromNotTime},
                    LeaveCase{"HourAbove23Refused", &kDayShift, "08:00", "25:00", "1", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::ToNotTime},
                    LeaveCase{"NightOverMidnight", &kNightShift, "23:00", "02:00", "1", "1", RuleOutcome::Counted, 180},
                    LeaveCase{"NightReversed", &kNightShift, "05:00", "23:00", "1", "1", RuleOutcome::NotValidTime, 0,
                              TimeFault::ToNotAfterFrom},
                    LeaveCase{"OverABreakAtMidnight", &kMidnightBreak, "22:00", "02:00", "1", "1", RuleOutcome::Counted, 230},
                    LeaveCase{"TheWholeNightOfABreakAtMidnight", &kMidnightBreak, "20:00", "04:00", "1", "1",
                              RuleOutcome::Counted, 470},
                    LeaveCase{"AfterTheBreakAtMidnight", &kMidnightBreak, "00:05", "04:00", "30", "1", RuleOutcome::Counted,
                              240},
                    LeaveCase{"FromInTheBreakAtMidnight", &kMidnightBreak, "23:58", "02:00", "1", "1",
                              RuleOutcome::NotValidTime, 0,
                              TimeFault::FromOutsideShift},
                    LeaveCase{"NoShift", &kNoShift, "08:00", "09:00", "1", "1", RuleOutcome::NoShift, 0}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// The same entry is counted twice, 120 + 120 minutes each time. A total carried over from the
// first call would make the second 480.
TEST(LeaveMinutes, EachCountStartsFromNothing)
{
    EXPECT_EQ(countLeaveTime(kDayShift, "10:00", "15:00", "1", "1").totalMinutes, 240);
    EXPECT_EQ(countLeaveTime(kDayShift, "10:00", "15:00", "1", "1").totalMinutes, 240);
}

// The same columns as a leave row, but the times are measured against the outside of the sections
// and the unit rounds down.
struct OverTimeCase {
    const char* name;
    const ShiftDay* shift;
    const char* from;
    const char* to;
    const char* unit;
    const char* ratio;
    RuleOutcome outcome;
    int total;
    TimeFault fault = TimeFault::None; // of a refusal: the time and what is wrong with it
};

const ShiftDay kEightToFive = shift({section("08:00", "17:00")});
// The sections are those of kDayShift; the flag alone makes the difference, so that overtime
// inside them is counted.
const ShiftDay kFlexible = shift({section("08:00", "12:00"), section("13:00", "17:00")}, true);
// Arranged but empty, unlike kNoShift: overtime on it is refused, and the fault stays None because
// neither time is the one at fault.
const ShiftDay kNoSections = shift({});

class OverTimeMinutes : public testing::TestWithParam<OverTimeCase> {};

TEST_P(OverTimeMinutes, CountsOutsideTheSections)
{
    const OverTimeCase& c = GetParam();
    // Becoming a patch is switched off and its ratio is one, so these rows judge the minutes
    // alone. The patch time has its own test below.
    const OverTimeCount count = countOverTime(*c.shift, QString::fromLatin1(c.from), QString::fromLatin1(c.to),
                                              QString::fromLatin1(c.unit), QString::fromLatin1(c.ratio), false,
                                              QStringLiteral("1"));
    EXPECT_EQ(count.outcome, c.outcome);
    EXPECT_EQ(count.fault, c.fault);
    if (c.outcome == RuleOutcome::Counted) {
        EXPECT_EQ(count.totalMinutes, c.total);
    }
}

// The ends are checked against the sections, then the whole span is counted: 07:00-19:00 around
// the section is 720, with nothing taken off. The ratio comes first and the unit rounds down: 95 x
// 1.5 = 142.5 becomes 120 at unit 30 and 142 at unit 0, which counts as one. 16:59 is accepted as
// a start and 16:58 is not, and an end at 08:00 passes where 08:01 fails. A flexible shift allows
// times inside its sections and takes off the break: 09:00-16:00 is 420 - 60 = 360.
INSTANTIATE_TEST_SUITE_P(
    Table, OverTimeMinutes,
    testing::Values(OverTimeCase{"AcrossMidnight", &kNoShift, "22:00", "02:00", "30", "1", RuleOutcome::Counted, 240},
                    OverTimeCase{"ReversedInOneHour", &kNoShift, "10:30", "10:15", "30", "1", RuleOutcome::NotValidTime, 0,
                                 TimeFault::ToNotAfterFrom},
                    OverTimeCase{"LettersRefused", &kNoShift, "ab:cd", "10:15", "30", "1", RuleOutcome::NotValidTime, 0,
                                 TimeFault::FromNotTime},
                    OverTimeCase{"RoundedDownToUnit", &kNoShift, "18:00", "19:35", "30", "1.5", RuleOutcome::Counted, 120},
                    OverTimeCase{"ZeroUnitCountsOne", &kNoShift, "18:00", "19:35", "0", "1.5", RuleOutcome::Counted, 142},
                    OverTimeCase{"LastMinuteOfSectionOutside", &kEightToFive, "16:59", "18:00", "1", "1",
                                 RuleOutcome::Counted, 61},
                    OverTimeCase{"InsideSectionRefused", &kEightToFive, "16:58", "18:00", "1", "1",
                                 RuleOutcome::NotValidTime, 0, TimeFault::FromInsideShift},
                    OverTimeCase{"ToInsideSectionRefused", &kEightToFive, "06:00", "09:00", "1", "1",
                                 RuleOutcome::NotValidTime, 0, TimeFault::ToInsideShift},
                    OverTimeCase{"EndingAsTheSectionStarts", &kEightToFive, "07:10", "08:00", "1", "1.5",
                                 RuleOutcome::Counted, 75},
                    OverTimeCase{"EndingAMinuteIntoTheSection", &kEightToFive, "07:10", "08:01", "1", "1",
                                 RuleOutcome::NotValidTime, 0, TimeFault::ToInsideShift},
                    OverTimeCase{"InTheBreakFromEndToStart", &kDayShift, "12:00", "13:00", "1", "1",
                                 RuleOutcome::Counted, 60},
                    OverTimeCase{"AroundTheWholeSection", &kEightToFive, "07:00", "19:00", "30", "1",
                                 RuleOutcome::Counted, 720},
                    OverTimeCase{"FlexibleLessTheBreak", &kFlexible, "09:00", "16:00", "1", "1", RuleOutcome::Counted, 360},
                    OverTimeCase{"FlexibleAfterTheBreak", &kFlexible, "14:00", "16:00", "1", "1", RuleOutcome::Counted, 120},
                    OverTimeCase{"ShiftWithoutSections", &kNoSections, "18:00", "19:00", "1", "1",
                                 RuleOutcome::NotValidTime, 0}),
    [](const testing::TestParamInfo<OverTimeCase>& info) { return std::string(info.param.name); });

// The patch time is the counted minutes times the patch ratio, here 120 x 1.5 = 180. A ratio of
// zero is taken as it is and gives nothing, a negative one counts as one and gives 120, and with
// the switch off the ratio has no effect.
TEST(OverTimeMinutes, PatchTimeFollowsTheSwitchAndRatio)
{
    auto patch = [](bool become, const char* ratio) {
        return countOverTime(kNoShift, "18:00", "20:00", "30", "1", become, QString::fromLatin1(ratio)).patchTime;
    };
    EXPECT_DOUBLE_EQ(patch(true, "1.5"), 180.0);
    EXPECT_DOUBLE_EQ(patch(true, "0"), 0.0);
    EXPECT_DOUBLE_EQ(patch(true, "-2"), 120.0);
    EXPECT_DOUBLE_EQ(patch(false, "1.5"), 0.0);
}

TEST(Proposals, OverTimeFromShiftAndPunches)
{
    const ShiftDay lateShift = shift({section("08:00", "17:30")});
    // Without punches the proposal starts at the end of the shift and lasts one hour.
    ProposedTimes p = proposeOverTimeTimes(lateShift, {});
    EXPECT_EQ(p.from, QStringLiteral("17:30"));
    EXPECT_EQ(p.to, QStringLiteral("18:30"));

    ShiftDay early = shift({section("08:00", "17:00")});
    early.otEarTime = 60;
    // The punch at 06:00 is 120 minutes before the shift, beyond the otEarTime of 60, so the early
    // side is proposed and not the hour after 17:00.
    p = proposeOverTimeTimes(early, {punch("06:00"), punch("17:05")});
    EXPECT_EQ(p.from, QStringLiteral("06:00"));
    EXPECT_EQ(p.to, QStringLiteral("07:00"));
    // Less than an hour before the shift: the proposal ends at the shift's start, which the
    // overtime rule takes.
    early.otEarTime = 30;
    // An hour after 07:23 would be 08:23, inside the section, where the rule refuses a To. Cut at
    // 08:00 the span is 37 minutes, which the count below confirms.
    p = proposeOverTimeTimes(early, {punch("07:23"), punch("17:05")});
    EXPECT_EQ(p.from, QStringLiteral("07:23"));
    EXPECT_EQ(p.to, QStringLiteral("08:00"));
    EXPECT_EQ(countOverTime(early, p.from, p.to, "1", "1", false, "1").totalMinutes, 37);

    // One hour after 23:30 is the next day's 00:30, which the rule counts as 60 minutes.
    p = proposeOverTimeTimes(shift({section("15:00", "23:30")}), {});
    EXPECT_EQ(p.to, QStringLiteral("00:30"));
    EXPECT_EQ(countOverTime(kNoShift, p.from, p.to, "1", "1", false, "1").totalMinutes, 60);
}

TEST(Proposals, LeaveFromShiftAndPunches)
{
    // The start of the first section and the end of the last are the checked ends, so the punches
    // are judged there and not around the midday break.
    const ShiftDay checked = shift({section("08:00", "12:00", true, false), section("13:00", "17:00", false, true)});
    // A day without punches proposes the whole shift, from the first start to the last end, but
    // leaves the count flag off.
    ProposedTimes p = proposeLeaveTimes(checked, {});
    EXPECT_EQ(p.from, QStringLiteral("08:00"));
    EXPECT_EQ(p.to, QStringLiteral("17:00"));
    EXPECT_FALSE(p.count);

    // The first punch is 20 minutes late and the last is after the end, so the leave covers the
    // late arrival, 08:00 to 08:20.
    p = proposeLeaveTimes(checked, {punch("08:20"), punch("17:10")});
    EXPECT_EQ(p.from, QStringLiteral("08:00"));
    EXPECT_EQ(p.to, QStringLiteral("08:20"));
    EXPECT_TRUE(p.count);

    // Here the arrival is in time and the last punch is 30 minutes early, so the leave runs from
    // that punch to the end of the shift.
    p = proposeLeaveTimes(checked, {punch("07:55"), punch("16:30")});
    EXPECT_EQ(p.from, QStringLiteral("16:30"));
    EXPECT_EQ(p.to, QStringLiteral("17:00"));

    // Both checked ends are covered by punches, which leaves nothing to propose. The times are not
    // looked at in this case.
    p = proposeLeaveTimes(checked, {punch("07:55"), punch("17:05")});
    EXPECT_FALSE(p.proposed);
}

// The numbers an entry multiplies into minutes, at the ends of their ranges.
struct NumberCase {
    const char* name;
    const char* unit;
    const char* ratio;
    const char* patchRatio;
    // The number the check names, or None when all three are accepted.
    EntryNumber outside;
};

class EntryNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(EntryNumbers, AreHeldToTheRangesTheirMinutesFit)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(numberOutOfRange(QString::fromLatin1(c.unit), QString::fromLatin1(c.ratio), QString::fromLatin1(c.patchRatio)),
              c.outside);
}

// The unit runs from -32768 to 32767 and both ratios from -100 to 100, ends included. Texts that
// are no number, such as abc or an empty one, count as one and pass, but inf, nan and 1e999 are
// refused, so they must not fall under that same rule. When several numbers are outside, the unit
// is named before the count ratio and the count ratio before the patch ratio: 1e10 in all three
// boxes names the unit, and 1000 in both ratios names the count ratio.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryNumbers,
    testing::Values(NumberCase{"Usual", "30", "1", "1", EntryNumber::None},
                    NumberCase{"FractionalRatios", "30", "1.5", "0.5", EntryNumber::None},
                    NumberCase{"LargestUnit", "32767", "1", "1", EntryNumber::None},
                    NumberCase{"UnitAboveItsRange", "32768", "1", "1", EntryNumber::Unit},
                    NumberCase{"LowestUnit", "-32768", "1", "1", EntryNumber::None},
                    NumberCase{"UnitBelowItsRange", "-32769", "1", "1", EntryNumber::Unit},
                    NumberCase{"HugeUnit", "99999999999", "1", "1", EntryNumber::Unit},
                    NumberCase{"LargestRatio", "30", "100", "100", EntryNumber::None},
                    NumberCase{"RatioJustAbove", "30", "100.01", "1", EntryNumber::CountRatio},
                    NumberCase{"LowestRatio", "30", "-100", "-100", EntryNumber::None},
                    NumberCase{"RatioJustBelow", "30", "-100.5", "1", EntryNumber::CountRatio},
                    NumberCase{"RatiosWhosePatchTimeNoBalanceHolds", "32767", "1000", "1000", EntryNumber::CountRatio},
                    NumberCase{"PatchRatioWhosePatchTimeNoBalanceHolds", "32767", "100", "1000",
                               EntryNumber::PatchRatio},
                    NumberCase{"WrappingRatio", "30", "40000000", "1", EntryNumber::CountRatio},
                    NumberCase{"RatioOf1e8", "30", "1e8", "1", EntryNumber::CountRatio},
                    NumberCase{"RatioOf1e308", "30", "1e308", "1", EntryNumber::CountRatio},
                    NumberCase{"RatioTooLargeToRead", "30", "1e999", "1", EntryNumber::CountRatio},
                    NumberCase{"InfiniteRatio", "30", "inf", "1", EntryNumber::CountRatio},
                    NumberCase{"UndefinedRatio", "30", "nan", "1", EntryNumber::CountRatio},
                    NumberCase{"NoNumbersCountAsOne", "abc", "", "x", EntryNumber::None},
                    NumberCase{"NegativePatchRatioCountsOne", "30", "1", "-2", EntryNumber::None},
                    NumberCase{"PatchRatioAbove", "30", "1", "101", EntryNumber::PatchRatio},
                    NumberCase{"UnitNamedFirst", "1e10", "1e10", "1e10", EntryNumber::Unit}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// Shows that the ranges are narrow enough: the worst products they allow stay within what a
// balance holds. Widening a range calls for new numbers here.
TEST(EntryNumbers, TheLargestEntriesFitABalance)
{
    // A shift from 00:00 to 23:59 taken whole, at the largest ratio, rounded up to the largest unit.
    const LeaveCount leave = countLeaveTime(shift({section("00:00", "23:59")}), "00:00", "23:59", "32767", "100");
    ASSERT_EQ(leave.outcome, RuleOutcome::Counted);
    EXPECT_EQ(leave.totalMinutes, 5 * 32767);
    EXPECT_LE(leave.totalMinutes, kBalanceMinutesRange.highest);
    // 22:00 to 21:59 is the longest overtime; its patch time at the largest patch ratio.
    const OverTimeCount overtime = countOverTime(kNoShift, "22:00", "21:59", "1", "100", true, "100");
    ASSERT_EQ(overtime.outcome, RuleOutcome::Counted);
    EXPECT_EQ(overtime.totalMinutes, 143900);
    EXPECT_DOUBLE_EQ(overtime.patchTime, 14390000.0);
    EXPECT_LE(overtime.patchTime, kBalanceMinutesRange.highest);
}

TEST(EntryNumbers, AnEntryWhoseMinutesWouldWrapIsNotCounted)
{
    // Once stored as -1894967296 minutes (40000000 x 60 wrapped to 32 bits).
    const LeaveCount leave = countLeaveTime(kDayShift, "08:00", "09:00", "30", "40000000");
    EXPECT_EQ(leave.outcome, RuleOutcome::NumberOutOfRange);
    EXPECT_EQ(leave.number, EntryNumber::CountRatio);
    EXPECT_EQ(countLeaveTime(kDayShift, "08:00", "09:00", "99999999999", "1").number, EntryNumber::Unit);
    // 120 x 10000000 is 1200000000, which would still fit 32 bits. The refusal comes from the
    // range of the ratio, not from the size of the product.
    const OverTimeCount overtime = countOverTime(kNoShift, "18:00", "20:00", "30", "10000000", false, "1");
    EXPECT_EQ(overtime.outcome, RuleOutcome::NumberOutOfRange);
    EXPECT_EQ(overtime.number, EntryNumber::CountRatio);
    EXPECT_EQ(countOverTime(kNoShift, "18:00", "20:00", "30", "1", true, "5e9").number, EntryNumber::PatchRatio);
    // The range of the box a refusal names.
    EXPECT_EQ(entryNumberRange(EntryNumber::Unit).highest, 32767);
    EXPECT_EQ(entryNumberRange(EntryNumber::PatchRatio).lowest, -100);
}

// A record's own numbers, kept as stored, beyond the ranges a typed number takes: counted as
// numbers within them are, a leave of 08:00-09:00 and an overtime of 18:00-20:00 with its patch.
// Minutes the record cannot hold are refused naming the number that brought them; a number that
// is not the record's own is held to its range.
struct StoredNumberCase {
    const char* name;
    const char* unit;
    const char* ratio;
    const char* patchRatio;
    // The record's own unit, ratio and patch ratio as numbers. The texts above are what the entry
    // holds, and a text is let past its range when its value equals the number here.
    StoredNumbers stored;
    RuleOutcome leaveOutcome;
    int leaveMinutes;
    RuleOutcome overTimeOutcome;
    int overTimeMinutes;
    double patchMinutes;
    // Leave and overtime name their number separately, because the same entry can pass as one and
    // fail as the other.
    EntryNumber leaveNumber = EntryNumber::None;
    EntryNumber overTimeNumber = EntryNumber::None;
};

class StoredEntryNumbers : public testing::TestWithParam<StoredNumberCase> {};

TEST_P(StoredEntryNumbers, AreCountedAsStoredWhereTheirMinutesFitTheRecord)
{
    const StoredNumberCase& c = GetParam();
    const QString unit = QString::fromLatin1(c.unit);
    const QString ratio = QString::fromLatin1(c.ratio);
    const LeaveCount leave = countLeaveTime(kDayShift, "08:00", "09:00", unit, ratio, c.stored);
    EXPECT_EQ(leave.outcome, c.leaveOutcome);
    // Compared for refused rows as well, unlike in the tables above: a refused count must carry
    // zero minutes and a zero patch time, not a partial result.
    EXPECT_EQ(leave.totalMinutes, c.leaveMinutes);
    EXPECT_EQ(leave.number, c.leaveNumber);
    const OverTimeCount overtime =
        countOverTime(kNoShift, "18:00", "20:00", unit, ratio, true, QString::fromLatin1(c.patchRatio), {}, c.stored);
    EXPECT_EQ(overtime.outcome, c.overTimeOutcome);
    EXPECT_EQ(overtime.totalMinutes, c.overTimeMinutes);
    EXPECT_DOUBLE_EQ(overtime.patchTime, c.patchMinutes);
    EXPECT_EQ(overtime.number, c.overTimeNumber);
}

constexpr auto kCounted = RuleOutcome::Counted;
// The two refusals differ in their cause: here a number is itself outside its range and not the
// record's own, while kTooMany means the numbers were let through and their minutes were too many.
constexpr auto kOutside = RuleOutcome::NumberOutOfRange;
constexpr auto kTooMany = RuleOutcome::MinutesOutOfRange;

// The leave has 60 minutes and the overtime 120 before the ratio. At ratio 500 they are 30000 and
// 60000; a unit of 40000 brings the first up and the second down to 40000. Values are compared,
// not texts, so 5e2 equals a stored 500. At ratio 1e6 the overtime's 120000000 fit but its patch,
// 100 times that, does not; the count ratio is named, as the patch ratio of 100 is within its
// range. A unit of 3e9 rounds the leave up beyond the limit, but the overtime down to zero, which
// is counted.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredEntryNumbers,
    testing::Values(
        StoredNumberCase{"Ratios", "1", "500", "500", {1, 500, 500}, kCounted, 30000, kCounted, 60000, 3e7},
        StoredNumberCase{"WrittenOtherwise", "1", "500.0", "5e2", {1, 500, 500}, kCounted, 30000, kCounted, 60000, 3e7},
        StoredNumberCase{"UnitRoundingUpAndDown", "40000", "500", "1", {40000, 500, 1}, kCounted, 40000, kCounted,
                         40000, 40000},
        StoredNumberCase{"RatioTyped", "1", "500", "1", {1, 1.5, 1}, kOutside, 0, kOutside, 0, 0,
                         EntryNumber::CountRatio, EntryNumber::CountRatio},
        StoredNumberCase{"RatioChangedFromTheRecordsOwn", "1", "600", "500", {1, 500, 500}, kOutside, 0, kOutside,
                         0, 0, EntryNumber::CountRatio, EntryNumber::CountRatio},
        StoredNumberCase{"RatioWhoseTotalNoRecordHolds", "1", "1e8", "1", {1, 1e8, 1}, kTooMany, 0, kTooMany, 0, 0,
                         EntryNumber::CountRatio, EntryNumber::CountRatio},
        StoredNumberCase{"PatchRatioWhosePatchNoRecordHolds", "1", "1", "1e8", {1, 1, 1e8}, kCounted, 60, kTooMany,
                         0, 0, EntryNumber::None, EntryNumber::PatchRatio},
        StoredNumberCase{"RatioWhosePatchNoRecordHolds", "1", "1e6", "100", {1, 1e6, 100}, kCounted, 60000000,
                         kTooMany, 0, 0, EntryNumber::None, EntryNumber::CountRatio},
        StoredNumberCase{"UnitWhoseRoundingNoRecordHolds", "3e9", "1", "1", {3e9, 1, 1}, kTooMany, 0, kCounted, 0, 0,
                         EntryNumber::Unit, EntryNumber::None}),
    [](const testing::TestParamInfo<StoredNumberCase>& info) { return std::string(info.param.name); });

// A record's minutes counted otherwise than the rule counts them: an overtime of 18:00-19:10
// stored with 70 minutes at unit 30 (the rule counts 60), one of 18:00-19:15 with a patch time
// of 93 at patch ratio 1.25 (the rule counts 93.75), and a leave of 08:00-09:10 stored with 70
// minutes at unit 30 (the rule counts 90). An entry that holds the times, unit and ratio of the
// record keeps its minutes, and its patch time while the patch box and ratio are the record's;
// any of them changed counts the minutes afresh, a patch time from the minutes taken.
struct KeptMinutesCase {
    // From is 18:00 in each row, so a row changes To or one of the numbers and shows what that
    // does to the minutes.
    const char* name;
    const char* to;
    const char* unit;
    const char* ratio;
    bool becomePatch;
    const char* patchRatio;
    bool recordPatched; // the stored overtime is the patched one
    int totalMinutes;
    double patchMinutes;
};

class KeptMinutes : public testing::TestWithParam<KeptMinutesCase> {};

// Runs against kDayShift, whose last section ends at 17:00, so the times themselves are accepted
// and the totals depend on what was kept.
TEST_P(KeptMinutes, AreTheRecordsWhileTheEntryHoldsWhatTheyWereCountedFrom)
{
    const KeptMinutesCase& c = GetParam();
    // 70 is no multiple of the unit 30, so a result of 70 can come from the record alone and 60
    // from the rule alone. The patched record's 93 against 93.75 serves the same end.
    const StoredMinutes unpatched{QStringLiteral("18:00"), QStringLiteral("19:10"), 70, false, 0};
    const StoredMinutes patched{QStringLiteral("18:00"), QStringLiteral("19:15"), 75, true, 93};
    // The numbers must go with their minutes: an entry is compared with the unit and ratio that
    // the stored minutes were counted from.
    const StoredNumbers stored =
        c.recordPatched ? StoredNumbers{1, 1, 1.25, patched} : StoredNumbers{30, 1, 1, unpatched};
    const OverTimeCount count =
        countOverTime(kDayShift, "18:00", QString::fromLatin1(c.to), QString::fromLatin1(c.unit),
                      QString::fromLatin1(c.ratio), c.becomePatch, QString::fromLatin1(c.patchRatio), {}, stored);
    ASSERT_EQ(count.outcome, RuleOutcome::Counted);
    EXPECT_EQ(count.totalMinutes, c.totalMinutes);
    EXPECT_DOUBLE_EQ(count.patchTime, c.patchMinutes);
}

// With To, unit and ratio unchanged the 70 minutes stay, and a newly ticked patch is taken from
// them: 70 x 1.5 = 105, not 60 x 1.5. To at 19:20 gives 80, rounded down to 60; unit 15 brings 70
// to 60; ratio 1.5 gives 105, rounded down to 90. In the patched record a new patch ratio of 2
// gives 75 x 2 = 150 with the total kept, and unticking drops the patch time alone. To at 19:16
// counts both afresh: 76 minutes, and 76 x 1.25 = 95.
INSTANTIATE_TEST_SUITE_P(
    Table, KeptMinutes,
    testing::Values(KeptMinutesCase{"Unchanged", "19:10", "30", "1", false, "1", false, 70, 0},
                    KeptMinutesCase{"NumbersWrittenOtherwise", "19:10", "30.0", "1e0", false, "1", false, 70, 0},
                    KeptMinutesCase{"BecomePatchTicked", "19:10", "30", "1", true, "1", false, 70, 70},
                    KeptMinutesCase{"BecomePatchTickedAtAnotherRatio", "19:10", "30", "1", true, "1.5", false, 70, 105},
                    KeptMinutesCase{"ToChanged", "19:20", "30", "1", false, "1", false, 60, 0},
                    KeptMinutesCase{"UnitChanged", "19:10", "15", "1", false, "1", false, 60, 0},
                    KeptMinutesCase{"RatioChanged", "19:10", "30", "1.5", false, "1", false, 90, 0},
                    KeptMinutesCase{"PatchUnchanged", "19:15", "1", "1", true, "1.25", true, 75, 93},
                    KeptMinutesCase{"PatchRatioChanged", "19:15", "1", "1", true, "2", true, 75, 150},
                    KeptMinutesCase{"PatchUnticked", "19:15", "1", "1", false, "1.25", true, 75, 0},
                    KeptMinutesCase{"PatchedRecordsToChanged", "19:16", "1", "1", true, "1.25", true, 76, 95}),
    [](const testing::TestParamInfo<KeptMinutesCase>& info) { return std::string(info.param.name); });

TEST(KeptMinutes, AreNotTakenWithoutTheRecordsOwnOrForALeaveCountedAfresh)
{
    // Adding: nothing stored, the rule counts.
    EXPECT_EQ(countOverTime(kDayShift, "18:00", "19:10", "30", "1", false, "1").totalMinutes, 60);
    // A leave keeps its record's minutes the same way, and counts them when To changes.
    const StoredNumbers stored{30, 1, std::nullopt,
                               StoredMinutes{QStringLiteral("08:00"), QStringLiteral("09:10"), 70}};
    EXPECT_EQ(countLeaveTime(kDayShift, "08:00", "09:10", "30", "1", stored).totalMinutes, 70);
    // 80 minutes rounded up to the unit of 30 are 90. The unchanged entry above would also count
    // 90 by the rule, so its 70 shows that the record's minutes were kept.
    EXPECT_EQ(countLeaveTime(kDayShift, "08:00", "09:20", "30", "1", stored).totalMinutes, 90);
    // Times the rule refuses are refused however the record holds them.
    const StoredNumbers inside{30, 1, 1, StoredMinutes{QStringLiteral("16:00"), QStringLiteral("19:10"), 190}};
    EXPECT_EQ(countOverTime(kDayShift, "16:00", "19:10", "30", "1", false, "1", {}, inside).fault,
              TimeFault::FromInsideShift);
}
