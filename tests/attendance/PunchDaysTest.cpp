// Where a shift lies for the day rule of punches that the analysis and the working time share,
// which of the next morning's punches a night may take, and which it takes.
#include "engine/PunchDays.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

using namespace qz::attendance;

namespace {

ClockTime clockOf(int minutes)
{
    minutes = (minutes % 1440 + 1440) % 1440;
    return {minutes / 60, minutes % 60};
}

int minutesOf(const char* text)
{
    const ClockTime c = parseClock(QString::fromLatin1(text));
    return c.hour * 60 + c.minute;
}

// A shift whose sections are punched from 70 minutes before each start to 130 minutes after each
// end, late after 5 minutes and absent after 55, early before 5 minutes and absent before 30.
ShiftDef shiftOf(std::initializer_list<std::pair<const char*, const char*>> sections)
{
    ShiftDef shift;
    for (const auto& [from, to] : sections) {
        ShiftSection& s = shift.sections[size_t(++shift.sectionCount)];
        const int start = minutesOf(from), end = minutesOf(to);
        s = {clockOf(start),      clockOf(end),      clockOf(start - 70), clockOf(end + 130), clockOf(start + 5),
             clockOf(start + 55), clockOf(end - 5), clockOf(end - 30),   true,               true,
             {}};
    }
    return shift;
}

} // namespace

// A night's punches reach its last section's effective end on the next morning; a day shift's,
// and those of a shift whose second section starts inside its first (the two overlap on one day),
// stay on its day. A night whose break lies at midnight, with two or three sections, takes the
// next morning's punches up to its last section's.
TEST(ShiftFrames, ANightReachesTheNextMorningUpToItsLastSectionsEffectiveEnd)
{
    const struct {
        const char* name;
        ShiftDef shift;
        int end, close; // minutes of the shift's day
    } cases[] = {
        {"a night", shiftOf({{"22:00", "06:00"}}), 1440 + minutesOf("06:00"), 1440 + minutesOf("08:10")},
        {"a day shift", shiftOf({{"08:00", "12:00"}, {"13:00", "17:30"}}), minutesOf("17:30"), minutesOf("19:40")},
        {"overlapping sections", shiftOf({{"08:00", "12:00"}, {"11:30", "17:00"}}), minutesOf("17:00"),
         minutesOf("19:10")},
        {"a night whose break lies at midnight", shiftOf({{"20:00", "23:55"}, {"00:05", "04:00"}}),
         1440 + minutesOf("04:00"), 1440 + minutesOf("06:10")},
        {"three sections", shiftOf({{"20:00", "22:00"}, {"22:30", "23:50"}, {"00:20", "04:00"}}),
         1440 + minutesOf("04:00"), 1440 + minutesOf("06:10")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ShiftFrame> frame = ShiftFrame::of(c.shift);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->end, c.end);
        EXPECT_EQ(frame->close, c.close);
    }
    EXPECT_FALSE(ShiftFrame::of(shiftOf({})));
}

// A night 22:00-06:00 whose thresholds were left blank (read as 00:00 by its windows) lies around
// its sections for the day of each punch, an hour either side, from 21:00 to 07:00 the next
// morning: not from its day's midnight, so the morning of the night before stays that night's,
// and a leaving a few minutes after 06:00 is the night's.
TEST(ShiftFrames, BlankThresholdsKeepTheSectionsSpan)
{
    ShiftDef night;
    night.sectionCount = 1;
    ShiftSection& s = night.sections[1];
    s.start = {22, 0};
    s.end = {6, 0};
    s.startCheck = s.endCheck = true;
    s.blank = {true, true, true, true, true, true};
    const std::optional<ShiftFrame> frame = ShiftFrame::of(night);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->open, 21 * 60);
    EXPECT_EQ(frame->start, 22 * 60);
    EXPECT_EQ(frame->arrivalUntil, 22 * 60);
    EXPECT_EQ(frame->end, 1440 + 6 * 60);
    EXPECT_EQ(frame->close, 1440 + 7 * 60);
    EXPECT_EQ(frame->leavingFrom, 1440 + 6 * 60);
    EXPECT_EQ(frame->leavingAbsentFrom, 1440 + 6 * 60);

    // Worked two nights in a row, each left on time or up to half an hour late: each morning is
    // its own night's.
    const qint64 first = QDate(2024, 3, 1).toJulianDay();
    const FrameOfDay frameOfDay = [&](qint64) { return &*frame; };
    for (const int late : {0, 1, 2, 10, 15, 30}) {
        SCOPED_TRACE(late);
        const Minute left = 6 * 60 + late;
        std::vector<Minute> punches{first * 1440 + 22 * 60, (first + 1) * 1440 + left, (first + 1) * 1440 + 22 * 60,
                                    (first + 2) * 1440 + left};
        std::vector<qint8> days(punches.size(), 9);
        assignPunchDays(punches, frameOfDay, days);
        EXPECT_EQ(std::vector<int>(days.begin(), days.end()), std::vector<int>({0, -1, 0, -1}));
    }
}

// A night 23:00-07:00 followed by a day without a shift: once the night was left early (a
// passage after its arrival window, even before its early limit, and the holder out), the
// morning's later passages are its leaving only where the day's passages after them pair up
// without them, so work that begins inside the night's leaving window is the day's, and the
// day keeps every passage after its first; a night begun with only its arrival, or out and back
// in, keeps the morning's first passage as its leaving whatever the day's passages after it.
// Double taps are one passage; the arrival on that evening for a shift from 00:00 the day after
// is that shift's, and no passage of the day's.
TEST(PunchDays, AfterANightLeftEarlyTheMorningsWorkOnADayWithoutAShiftIsThatDays)
{
    const std::optional<ShiftFrame> night = ShiftFrame::of(shiftOf({{"23:00", "07:00"}}));
    ASSERT_TRUE(night);
    const std::optional<ShiftFrame> fromMidnight = ShiftFrame::of(shiftOf({{"00:00", "08:00"}}));
    ASSERT_TRUE(fromMidnight);
    const qint64 nightDay = QDate(2027, 3, 10).toJulianDay();
    const FrameOfDay frameOfDay = [&](qint64 day) {
        return day == nightDay ? &*night : day == nightDay + 2 ? &*fromMidnight : nullptr;
    };
    const struct {
        const char* name;
        std::vector<const char*> morning; // punches of the day after the night, after its arrival at 22:58
        std::vector<int> days;             // the day of each: -1 the night's, 0 its own, 1 the next day's
    } cases[] = {
        {"left early, then a day's work", {"06:40", "08:20", "16:04"}, {-1, 0, 0}},
        {"left early, tapped twice, then a day's work tapped twice", {"06:40", "06:41", "08:20", "08:21", "16:04"},
         {-1, -1, 0, 0, 0}},
        {"left before the early limit, then a day's work", {"05:50", "08:00", "16:04"}, {-1, 0, 0}},
        {"left early, then on time", {"06:40", "07:05"}, {-1, -1}},
        {"left early, then on time, then a day's work", {"06:40", "07:05", "09:00", "17:00"}, {-1, -1, 0, 0}},
        {"left early, then a lone punch", {"06:40", "08:20"}, {-1, -1}},
        {"begun with only its arrival, then a day's work", {"09:00", "17:00"}, {-1, 0}},
        {"left on time, then a day's work", {"07:02", "09:00", "17:00"}, {-1, 0, 0}},
        {"left early, then a day's work and the next shift's arrival", {"06:40", "08:20", "16:04", "23:48"},
         {-1, 0, 0, 1}},
        {"out and back in, left late, then the next shift's arrival", {"02:00", "02:30", "07:40", "23:48"},
         {-1, -1, -1, 1}},
        {"out and back in, left late, then a lone punch", {"02:00", "02:30", "07:40", "12:00"}, {-1, -1, -1, 0}},
        {"out and back in, left late, then a day's work out at noon and back",
         {"02:00", "02:30", "07:40", "09:00", "12:00", "13:00"},
         {-1, -1, -1, 0, 0, 0}},
        {"left early, then a day's work with a pass out and back in", {"06:40", "07:30", "08:00", "08:30", "16:04"},
         {-1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Minute> punches{nightDay * 1440 + minutesOf("22:58")};
        for (const char* at : c.morning)
            punches.push_back((nightDay + 1) * 1440 + minutesOf(at));
        std::vector<qint8> days(punches.size(), 9);
        assignPunchDays(punches, frameOfDay, days);
        EXPECT_EQ(days.front(), 0);
        EXPECT_EQ(std::vector<int>(days.begin() + 1, days.end()), c.days);
    }
}

// Two shifts on neighbouring days that meet in time, each day punched as its holder worked it:
// every passage goes to the day a clerk reads it for. An evening shift with its break at midnight
// (20:00-23:55 + 00:05-04:00) left on time at 23:52 before its second section, then the next
// day's shift from 01:00 (opening at 23:50, overlapping the evening's second section) arrived at
// 00:03: 23:52 is the evening's leaving, 00:03 the next shift's arrival. A night (22:00-23:59 +
// 00:30-06:00, absent before 05:30) arrived at for its second section and not left, then a day
// shift from 06:00 (opening at 05:00) arrived at 05:21 and out on duty from 06:40 to 07:10: 05:21,
// before the night's absent limit, is no leaving of the night but the day's arrival; left at
// 05:40 instead (early, after the absent limit), the night keeps it and 05:50 is the arrival.
// Where one day's shift ends as the next one's begins, and where work on a day without a shift
// runs past midnight, each case says how its passages are read.
TEST(PunchDays, NeighbouringShiftsThatMeetInTimeEachKeepTheirOwnPassages)
{
    const struct {
        const char* name;
        ShiftDef earlier, later;          // a shift without sections: a day without a shift
        std::vector<const char*> evening; // punches on the earlier day
        std::vector<const char*> morning; // punches on the later day
        std::vector<int> days;            // the day of each: 0 the earlier, 1 the later
    } cases[] = {
        {"an evening left before its break at midnight, then a shift from 01:00 arrived at 00:03",
         shiftOf({{"20:00", "23:55"}, {"00:05", "04:00"}}),
         shiftOf({{"01:00", "04:00"}, {"05:00", "08:00"}}),
         {"19:58", "23:52"},
         {"00:03", "04:00", "05:00", "07:58"},
         {0, 0, 1, 1, 1, 1}},
        {"an evening left before its break at midnight, tapped twice, then a shift from 01:00 arrived at 00:03",
         shiftOf({{"20:00", "23:55"}, {"00:05", "04:00"}}),
         shiftOf({{"01:00", "04:00"}, {"05:00", "08:00"}}),
         {"19:58", "23:52", "23:53"},
         {"00:03", "04:00", "05:00", "07:58"},
         {0, 0, 0, 1, 1, 1, 1}},
        {"a night not left, then a day shift arrived at 05:21 before the night's absent limit",
         shiftOf({{"22:00", "23:59"}, {"00:30", "06:00"}}),
         shiftOf({{"06:00", "10:00"}, {"11:00", "15:00"}}),
         {"21:58", "23:59"},
         {"00:30", "05:21", "06:40", "07:10", "10:00", "11:00", "14:58"},
         {0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"a night left early after its absent limit, then a day shift arrived on time",
         shiftOf({{"22:00", "23:59"}, {"00:30", "06:00"}}),
         shiftOf({{"06:00", "10:00"}, {"11:00", "15:00"}}),
         {"21:58", "23:59"},
         {"00:30", "05:40", "05:50", "10:00", "11:00", "14:58"},
         {0, 0, 0, 0, 1, 1, 1, 1}},
        // Where a night ends as the day's shift begins, an out and an in a few minutes apart (the
        // same minute, or up to three, as close as the taps of one pass) are the night's leaving
        // and the day's arrival; tapped twice each, they part where they lie furthest apart.
        {"a night to 07:00 left at 07:01, a day shift from 07:00 arrived at 07:04",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({{"07:00", "11:00"}, {"12:00", "16:00"}}),
         {"22:58"},
         {"07:01", "07:04", "11:00", "12:00", "15:58"},
         {0, 0, 1, 1, 1, 1}},
        {"a night to 07:00 left at 07:00 and the day shift from 07:00 arrived in the same minute",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({{"07:00", "11:00"}, {"12:00", "16:00"}}),
         {"22:58"},
         {"07:00", "07:00", "11:00", "12:00", "15:58"},
         {0, 0, 1, 1, 1, 1}},
        {"a night to 07:00 left at 07:01 and 07:02, the day shift arrived at 07:04 and 07:05",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({{"07:00", "11:00"}, {"12:00", "16:00"}}),
         {"22:58"},
         {"07:01", "07:02", "07:04", "07:05", "11:00", "12:00", "15:58"},
         {0, 0, 0, 1, 1, 1, 1, 1}},
        {"an evening to midnight left at 00:01, a shift from midnight arrived at 00:03",
         shiftOf({{"16:00", "00:00"}}),
         shiftOf({{"00:00", "08:00"}}),
         {"15:58"},
         {"00:01", "00:03", "07:58"},
         {0, 0, 1, 1}},
        {"a night to 07:00 left at 07:01, a day without a shift worked from 07:03 to 15:00",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({}),
         {"22:58"},
         {"07:01", "07:03", "15:00"},
         {0, 0, 1, 1}},
        // A lone pass after a shift's end, inside the next shift's opening, is the leaving of the
        // shift that waits for one, where no later passage is the next shift's arrival: the next
        // shift not worked, or its arrival forgotten. A double tap of that leaving stays one.
        {"an evening to midnight left at 00:02, the shift from midnight not worked",
         shiftOf({{"16:00", "00:00"}}),
         shiftOf({{"00:00", "08:00"}}),
         {"15:58"},
         {"00:02"},
         {0, 0}},
        {"an evening to midnight left at 00:02, a shift from 01:00 worked without its arrival",
         shiftOf({{"16:00", "00:00"}}),
         shiftOf({{"01:00", "04:00"}, {"05:00", "08:00"}}),
         {"15:58"},
         {"00:02", "04:01", "05:00", "08:02"},
         {0, 0, 1, 1, 1}},
        {"a night to 07:00 left at 07:01 and 07:02, the day shift from 07:00 not worked",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({{"07:00", "11:00"}, {"12:00", "16:00"}}),
         {"22:58"},
         {"07:01", "07:02"},
         {0, 0, 0}},
        // Where the next shift starts later and is worked, a lone passage nearer to its start than
        // to the night's end is its arrival; where it is not worked, the night's leaving.
        {"a night to 07:00 not left, a day shift from 08:30 arrived at 08:24 and worked",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({{"08:30", "12:30"}, {"13:30", "17:30"}}),
         {"22:52"},
         {"08:24", "12:30", "13:30", "17:28"},
         {0, 1, 1, 1, 1}},
        {"a night to 07:00 left at 08:24, the day shift from 08:30 not worked",
         shiftOf({{"23:00", "07:00"}}),
         shiftOf({{"08:30", "12:30"}, {"13:30", "17:30"}}),
         {"22:52"},
         {"08:24"},
         {0, 0}},
        // Work on a day without a shift runs past midnight: the next morning's first passage ends
        // it before the day's shift opens, or in its arrival window where a later passage is the
        // arrival; a pass in at noon that no pass out followed does not reach the next morning.
        {"a day without a shift worked from 16:00 to 00:17, then a shift from 01:00 worked in full",
         shiftOf({}),
         shiftOf({{"01:00", "04:00"}, {"05:00", "08:00"}}),
         {"16:00"},
         {"00:17", "00:55", "04:00", "05:00", "07:58"},
         {0, 0, 1, 1, 1, 1}},
        {"a day without a shift worked from 16:00 to 00:17, then a day shift from 08:00 worked in full",
         shiftOf({}),
         shiftOf({{"08:00", "17:00"}}),
         {"16:00"},
         {"00:17", "07:55", "16:58"},
         {0, 0, 1, 1}},
        {"a day without a shift passed in at noon and not out, then one worked from 06:36",
         shiftOf({}),
         shiftOf({}),
         {"09:00", "11:00", "12:00"},
         {"06:36", "12:00", "17:00"},
         {0, 0, 0, 1, 1, 1}},
        // A stretch without a shift takes as its pass in the day's last passage that the next
        // morning's first answers (before 09:00, and nothing else: no pass in of that day's work,
        // no passage of its shift), an earlier tap that day left alone; a passage later in the
        // morning is a stray tap. Its pass out tapped with the next shift's arrival, the shift
        // worked after it, is the stretch's first tap and the shift's last.
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00", shiftOf({}), shiftOf({}),
         {"15:00", "22:00"}, {"06:00"}, {0, 0, 0}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 08:59", shiftOf({}), shiftOf({}),
         {"15:00", "22:00"}, {"08:59"}, {0, 0, 0}},
        {"work without a shift from 15:00 to 22:00, then a stray tap at 09:00", shiftOf({}), shiftOf({}),
         {"15:00", "22:00"}, {"09:00"}, {0, 0, 1}},
        {"work without a shift from 15:00 to 22:00, then from 06:00 to 14:00", shiftOf({}), shiftOf({}),
         {"15:00", "22:00"}, {"06:00", "14:00"}, {0, 0, 1, 1}},
        {"a tap at 15:00 on a day without a shift, then a night from 22:00 to 06:00, a day shift from 08:00",
         shiftOf({}), shiftOf({{"08:00", "17:00"}}), {"15:00", "22:00"}, {"06:00", "07:55", "17:02"}, {0, 0, 0, 1, 1}},
        {"work without a shift from 15:00 to 22:00, a day shift from 08:00 arrived at 07:00", shiftOf({}),
         shiftOf({{"08:00", "17:00"}}), {"15:00", "22:00"}, {"07:00", "17:02"}, {0, 0, 1, 1}},
        {"a night without a shift to 07:50, a day shift from 08:00 arrived at 07:52", shiftOf({}),
         shiftOf({{"08:00", "16:00"}}), {"22:00"}, {"07:50", "07:52", "16:02"}, {0, 0, 1, 1}},
        {"a night without a shift to 07:50, a day shift from 08:00 arrived at 07:54", shiftOf({}),
         shiftOf({{"08:00", "16:00"}}), {"22:00"}, {"07:50", "07:54", "16:02"}, {0, 0, 1, 1}},
        {"a night without a shift to 07:52 tapped twice, the day shift from 08:00 not worked", shiftOf({}),
         shiftOf({{"08:00", "16:00"}}), {"22:00"}, {"07:50", "07:52"}, {0, 0, 0}},
        {"a night without a shift whose pass out was forgotten, a day shift from 08:00 arrived at 07:52", shiftOf({}),
         shiftOf({{"08:00", "16:00"}}), {"22:00"}, {"07:52", "16:02"}, {0, 1, 1}},
        {"an evening without a shift to 23:59, a shift from midnight arrived at 00:01", shiftOf({}),
         shiftOf({{"00:00", "08:00"}}), {"16:00", "23:59"}, {"00:01", "08:02"}, {0, 0, 1, 1}},
    };
    const qint64 earlierDay = QDate(2027, 3, 10).toJulianDay();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ShiftFrame> earlier = ShiftFrame::of(c.earlier), later = ShiftFrame::of(c.later);
        const FrameOfDay frameOfDay = [&](qint64 day) {
            const std::optional<ShiftFrame>& frame = day == earlierDay ? earlier : later;
            return (day == earlierDay || day == earlierDay + 1) && frame ? &*frame : nullptr;
        };
        std::vector<Minute> punches;
        for (const char* at : c.evening)
            punches.push_back(earlierDay * 1440 + minutesOf(at));
        for (const char* at : c.morning)
            punches.push_back((earlierDay + 1) * 1440 + minutesOf(at));
        std::vector<qint8> days(punches.size(), 9);
        assignPunchDays(punches, frameOfDay, days);
        std::vector<int> found;
        for (size_t i = 0; i < punches.size(); ++i)
            found.push_back(int(punches[i] / 1440 + days[i] - earlierDay));
        EXPECT_EQ(found, c.days);
    }
}

// What a run reads of a holder's punches around its range (punchesReadBefore(), punchesReadAfter())
// is all the day rule reads for the range's days: weeks of every shape (nights, evenings to
// midnight and past it, day shifts of one section and two, a shift from midnight, days without a
// shift, days off) punched in every way (on time, late, left early, a leaving or an arrival
// forgotten, double taps, a stray tap, the shift not worked; on a day without a shift a night, an
// evening, a day's work, a lone tap early or late), drawn at random, give each punch the same day
// read from the range's reach alone as read from every punch of the week, for ranges of one day
// and of two. Only a passage whose taps the reach's bound parts (a double tap across it) is left
// aside: its day is its first tap's.
TEST(PunchDays, TheReachOfARangeHoldsEveryPunchThatDecidesItsDays)
{
    const ShiftDef shifts[] = {shiftOf({{"22:00", "06:00"}}),
                               shiftOf({{"08:00", "17:00"}}),
                               shiftOf({{"06:00", "14:00"}}),
                               shiftOf({{"07:00", "11:00"}, {"12:00", "16:00"}}),
                               shiftOf({{"16:00", "00:00"}}),
                               shiftOf({{"00:00", "08:00"}}),
                               shiftOf({{"20:00", "04:00"}})};
    std::vector<ShiftFrame> frames;
    for (const ShiftDef& shift : shifts)
        frames.push_back(*ShiftFrame::of(shift));
    constexpr int kDays = 9, kWithout = -1, kDayOff = -2;
    const qint64 first = QDate(2027, 3, 8).toJulianDay();
    std::mt19937 random(143);
    const auto draw = [&random](int below) { return int(random() % unsigned(below)); };
    int ranges = 0, parted = 0;
    for (int week = 0; week < 40000; ++week) {
        std::array<int, kDays> shape{};
        for (int& s : shape)
            s = draw(10) < 6 ? draw(int(frames.size())) : draw(6) == 0 ? kDayOff : kWithout;
        std::vector<Minute> punches;
        for (int d = 0; d < kDays; ++d) {
            const Minute midnight = (first + d) * 1440;
            const auto tap = [&](int at) {
                punches.push_back(midnight + at);
                if (draw(6) == 0)
                    punches.push_back(midnight + at + 1 + draw(3));
            };
            const auto jitter = [&](int at, int by) { return at + draw(2 * by + 1) - by; };
            if (shape[size_t(d)] >= 0) {
                const ShiftFrame& f = frames[size_t(shape[size_t(d)])];
                const int way = draw(7); // 0-2 worked, 3 arrival forgotten, 4 leaving forgotten, 5 not worked, 6 stray
                if (way == 5)
                    continue;
                if (way != 3)
                    tap(jitter(f.start, way == 1 ? 30 : 4));
                for (int k = 0; k + 1 < f.sectionCount; ++k) {
                    tap(jitter(f.sections[size_t(k)].end, 3));
                    tap(jitter(f.sections[size_t(k + 1)].start, 3));
                }
                if (way == 6)
                    tap(f.start + 60 + draw(240));
                if (way != 4)
                    tap(jitter(f.end, way == 2 ? 40 : 4));
            } else {
                switch (draw(8)) {
                case 0: // a night or an evening
                    tap(jitter(draw(2) == 0 ? 22 * 60 : 16 * 60, 20));
                    tap(jitter(punches.back() - midnight + 8 * 60 + draw(5 * 60), 5));
                    break;
                case 1: // a day's work
                    tap(jitter(8 * 60, 60));
                    tap(jitter(17 * 60, 60));
                    break;
                case 2: // a lone tap in the morning
                    tap(jitter(10 * 60, 120));
                    break;
                case 3: // a lone tap late in the evening
                    tap(23 * 60 + draw(60));
                    break;
                case 4: // a morning, then an evening past midnight
                    tap(jitter(8 * 60, 10));
                    tap(jitter(12 * 60, 10));
                    tap(jitter(20 * 60, 10));
                    tap(jitter(26 * 60, 10));
                    break;
                default:
                    break;
                }
            }
        }
        std::sort(punches.begin(), punches.end());
        const FrameOfDay frameOfDay = [&](qint64 day) -> const ShiftFrame* {
            const qint64 d = day - first;
            if (d < 0 || d >= kDays || shape[size_t(d)] == kWithout)
                return nullptr;
            return shape[size_t(d)] == kDayOff ? &kNoWorkDay : &frames[size_t(shape[size_t(d)])];
        };
        std::vector<qint8> everyPunch(punches.size(), 0);
        assignPunchDays(punches, frameOfDay, everyPunch);
        for (const auto& [from, to] : {std::pair{4, 4}, std::pair{4, 5}, std::pair{5, 5}}) {
            const qint64 fromDay = first + from, toDay = first + to;
            const Minute low = fromDay * 1440 + punchesReadBefore([&](int d) { return frameOfDay(fromDay + d); });
            const Minute high = (toDay + 1) * 1440 + punchesReadAfter([&](int d) { return frameOfDay(toDay + d); });
            std::vector<size_t> read;
            for (size_t i = 0; i < punches.size(); ++i)
                if (punches[i] >= low && punches[i] <= high)
                    read.push_back(i);
            std::vector<Minute> reach;
            for (const size_t i : read)
                reach.push_back(punches[i]);
            std::vector<qint8> days(reach.size(), 0);
            assignPunchDays(reach, frameOfDay, days);
            bool partedHere = false;
            for (size_t i = 0; i + 1 < punches.size(); ++i)
                partedHere = partedHere
                    || (punches[i + 1] - punches[i] <= 3 && ((punches[i] < low) != (punches[i + 1] < low)
                                                             || (punches[i] <= high) != (punches[i + 1] <= high)));
            ++ranges;
            if (partedHere) {
                ++parted;
                continue;
            }
            // Each punch that either reading gives a day of the range: the same day in both.
            std::vector<int> inReach(punches.size(), 99);
            for (size_t j = 0; j < read.size(); ++j)
                inReach[read[j]] = days[j];
            for (size_t i = 0; i < punches.size(); ++i) {
                const qint64 whole = punches[i] / 1440 + everyPunch[i];
                const qint64 alone = inReach[i] == 99 ? -1 : punches[i] / 1440 + inReach[i];
                if ((whole >= fromDay && whole <= toDay) || (alone >= fromDay && alone <= toDay)) {
                    QStringList week;
                    for (size_t k = 0; k < punches.size(); ++k)
                        week << QStringLiteral("d%1 %2:%3").arg(punches[k] / 1440 - first).arg(punches[k] % 1440 / 60)
                                    .arg(punches[k] % 60, 2, 10, QLatin1Char('0'));
                    QStringList shapes;
                    for (const int s : shape)
                        shapes << QString::number(s);
                    ASSERT_EQ(alone, whole) << "days " << from << " to " << to << ", shapes " << shapes.join(' ').toStdString()
                                            << ", punches " << week.join(", ").toStdString() << ", the punch at "
                                            << week[qsizetype(i)].toStdString();
                }
            }
        }
    }
    EXPECT_LT(parted * 100, ranges); // the parted passages are rare
}
