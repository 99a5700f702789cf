// The pairing of a holder-day's punches into stages, the least period between counted punches,
// the leave rule and the period totals, without a database.
#include "FlexiblePairing.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QDate kDay(2024, 3, 4); // a Monday

// The counted punches of each holder-day of one holder's punches ("date offset|HH:MM[:SS]").
QStringList pair(FlexibleStages stages, int leastPeriod, const QStringList& punches, const FlexibleLeave* leave = nullptr)
{
    FlexiblePairing pairing(stages, leastPeriod);
    for (const QString& punch : punches) {
        const QStringList parts = punch.split(u'|');
        const QString time = parts.size() == 2 ? parts.at(1) : parts.at(0);
        const QDate date = parts.size() == 2 ? kDay.addDays(parts.at(0).toInt()) : kDay;
        const std::optional<ClockTime> clock = readPunchTime(time);
        EXPECT_TRUE(clock) << time.toStdString();
        if (clock)
            pairing.add(QStringLiteral("H1"), date, *clock, leave);
    }
    QStringList days;
    for (const FlexibleDay& day : pairing.days())
        days << day.counted.join(u' ');
    return days;
}

} // namespace

TEST(FlexiblePairing, TheLeastPeriodCountsFromTheLastCountedPunch)
{
    struct Case { int leastPeriod; QStringList punches; QString counted; };
    const Case cases[] = {
        {30, {"08:00", "08:40", "09:10"}, "08:00 08:40 09:10"},
        {45, {"08:00", "08:40", "09:10"}, "08:00 09:10"}, // 09:10 is 70 minutes after 08:00, not 30 after 08:40
        {60, {"08:00", "08:40", "09:10"}, "08:00 09:10"},
        {60, {"08:00", "09:00"}, "08:00 09:00"},          // a gap equal to the period is enough
        {60, {"08:00", "08:59"}, "08:00"},
        {0, {"08:00:10", "08:00:50", "08:01"}, "08:00 08:01"}, // the same minute counts once
        {-5, {"08:00", "08:01", "08:02"}, "08:00 08:01 08:02"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pair(FlexibleStages::Three, c.leastPeriod, c.punches), QStringList{c.counted}) << c.leastPeriod << " "
                                                                                              << c.punches.join(' ').toStdString();
}

TEST(FlexiblePairing, PunchesFillTheStagesByRankUpToTheLimit)
{
    const QStringList thirteen = {"06:00", "07:00", "08:00", "09:00", "10:00", "11:00", "12:00",
                                  "13:00", "14:00", "15:00", "16:00", "17:00", "18:00", "1|08:00"};
    struct Case { FlexibleStages stages; QStringList punches; QStringList days; };
    const Case cases[] = {
        // a seventh punch (three stages), a thirteenth (six): in no column; the next day is read
        {FlexibleStages::Three, thirteen, {"06:00 07:00 08:00 09:00 10:00 11:00", "08:00"}},
        {FlexibleStages::Six, thirteen, {"06:00 07:00 08:00 09:00 10:00 11:00 12:00 13:00 14:00 15:00 16:00 17:00", "08:00"}},
        {FlexibleStages::Six, {"09:00"}, {"09:00"}},
        // midnight belongs to its own date, never to the evening before
        {FlexibleStages::Three, {"-1|22:00", "-1|23:30", "00:00", "00:30", "08:00"}, {"22:00 23:30", "00:00 00:30 08:00"}},
        // 24:05 is 00:05 of the same date, 15 minutes after 23:50
        {FlexibleStages::Three, {"23:50", "24:05:00"}, {"23:50 00:05"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pair(c.stages, 0, c.punches), c.days) << c.punches.join(' ').toStdString();
}

TEST(FlexiblePairing, StagesCountOnlyWithTheirEnd)
{
    struct Case { QStringList counted; std::optional<int> am, pm, ot; int total; };
    const Case cases[] = {
        {{"08:00"}, {}, {}, {}, 0},
        {{"08:00", "12:00", "13:00", "17:30", "18:00"}, 240, 270, {}, 510},
        {{"00:00", "08:00", "08:30", "18:35", "19:00", "23:59"}, 480, 605, 299, 1384},
        {{"23:50", "00:05"}, 15, {}, {}, 15}, // across midnight
    };
    for (const Case& c : cases) {
        const FlexibleDay day{"H1", kDay, c.counted};
        EXPECT_EQ(day.stageMinutes(0), c.am) << c.counted.join(' ').toStdString();
        EXPECT_EQ(day.stageMinutes(1), c.pm) << c.counted.join(' ').toStdString();
        EXPECT_EQ(day.stageMinutes(2), c.ot) << c.counted.join(' ').toStdString();
        EXPECT_EQ(day.totalMinutes(), c.total) << c.counted.join(' ').toStdString();
    }
    const FlexibleDay seven{"H1", kDay, {"08:00", "09:00", "10:00", "11:00", "12:00", "13:00", "14:00"}};
    EXPECT_EQ(seven.stagesMinutes(0, 2), 120); // AM and AM1 of six stages
    EXPECT_EQ(seven.stagesMinutes(2, 2), 60);  // PM; PM1 lacks its end
    EXPECT_EQ(seven.stagesMinutes(4, 2), std::nullopt);
    EXPECT_EQ(seven.totalMinutes(), 180);
}

TEST(FlexiblePairing, APunchEndingTheFirstLeaveOfTheDayIsLeftOut)
{
    const FlexibleLeave morning{"08:00", "12:00"};
    EXPECT_EQ(pair(FlexibleStages::Three, 60, {"08:00", "12:00", "13:00", "17:00"}, &morning),
              QStringList{"08:00 13:00 17:00"});
    // The punch after the dropped one is compared with the last counted punch.
    EXPECT_EQ(pair(FlexibleStages::Three, 60, {"11:30", "12:00", "12:20"}, &morning), QStringList{"11:30"});
    // A holder-day whose punches are all left out has no row.
    EXPECT_TRUE(pair(FlexibleStages::Three, 60, {"12:00"}, &morning).isEmpty());
    const FlexibleLeave sameTimes{"12:00", "12:00"};
    EXPECT_EQ(pair(FlexibleStages::Three, 60, {"12:00"}, &sameTimes), QStringList{"12:00"});
}

TEST(FlexiblePairing, PunchTimesAreReadAtTheirColons)
{
    struct Case { const char* text; int hour, minute; };
    const Case valid[] = {{"08:05:00", 8, 5}, {"8:05:00", 8, 5}, {"24:05:00", 0, 5}, {"00:00", 0, 0}, {"23:59:59", 23, 59}};
    for (const Case& c : valid) {
        const std::optional<ClockTime> time = readPunchTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(time) << c.text;
        EXPECT_EQ(time->hour, c.hour) << c.text;
        EXPECT_EQ(time->minute, c.minute) << c.text;
    }
    for (const char* text : {"25:00", "08:60", "", "ab:cd", "0800", "08:05:xx", "-1:05"})
        EXPECT_FALSE(readPunchTime(QString::fromLatin1(text))) << text;
}

TEST(FlexiblePairing, TotalsPerHolderAndTheirTexts)
{
    // Least period 60, three stages: day 1 counts 08:00 12:00 13:00 17:30, day 2 09:00 12:00.
    FlexiblePairing pairing(FlexibleStages::Three, 60);
    const char* punches[][3] = {
        {"", "0", "07:00"}, {"", "0", "09:00"}, // no holder number: counts for nobody
        {"H1", "0", "08:00"}, {"H1", "0", "08:30"}, {"H1", "0", "12:00"}, {"H1", "0", "13:00"},
        {"H1", "0", "17:30"}, {"H1", "0", "18:00"}, {"h1", "1", "09:00"}, {"H1", "1", "12:00"},
        {"H2", "0", "08:00"},
    };
    for (const auto& p : punches)
        pairing.add(QString::fromLatin1(p[0]), kDay.addDays(QByteArray(p[1]).toInt()), *readPunchTime(QString::fromLatin1(p[2])), nullptr);
    const std::vector<FlexibleHolderTotal> totals = holderTotals(pairing.days());
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].holderNo, "H1");
    EXPECT_EQ(totals[0].minutes, 690); // 11 h 30
    EXPECT_EQ(totals[1].holderNo, "H2");
    EXPECT_EQ(totals[1].minutes, 0);

    EXPECT_EQ(minutesText(605), "10:05");
    EXPECT_EQ(minutesText(630), "10:30");
    EXPECT_EQ(minutesText(0), "00:00");
    const DurationUnits units{"D", "H", "M"};
    EXPECT_EQ(durationText(1530, units), "1D1H30M");
    EXPECT_EQ(durationText(1563, units), "1D2H3M");
    EXPECT_EQ(durationText(0, units), "0D0H0M");
}
