// Section times: minutes of a shift, the sections a shift may store, the threshold presets and
// the positions of the 24-hour bar.
#include "ShiftTime.h"
#include "ShiftStore.h"

#include "qz/leave/ClockText.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

using namespace qz::shifts;

namespace {

ShiftSections sections(std::initializer_list<SectionTimes> given)
{
    ShiftSections result;
    for (SectionTimes& s : result)
        s = {kEmptyTime, kEmptyTime, false, false};
    size_t i = 0;
    for (const SectionTimes& s : given)
        result[i++] = s;
    return result;
}

const ShiftSections kGeneral = sections({{"08:00", "12:00", true, true}, {"13:00", "17:30", true, true}});

} // namespace

TEST(ShiftTime, MinutesOfTheShift)
{
    EXPECT_EQ(sumSectionMinutes(kGeneral), 510);
    EXPECT_EQ(sumSectionMinutes(sections({{"22:00", "06:00", true, true}})), 480);
    // Sections after the first empty start do not count.
    EXPECT_EQ(sumSectionMinutes(sections({{"08:00", "12:00", true, true}, {kEmptyTime, kEmptyTime}, {"13:00", "14:00"}})),
              240);
    EXPECT_EQ(sumSectionMinutes(sections({})), 0);
}

TEST(ShiftTime, ASectionHasBothTimesOrNeither)
{
    EXPECT_EQ(sectionFault(kGeneral), std::nullopt);
    EXPECT_EQ(sectionFault(sections({{"08:00", kEmptyTime, true, false}})),
              (SectionProblem{SectionFault::StartOrEndMissing, 0, false}));
    EXPECT_EQ(sectionFault(sections({{kEmptyTime, "12:00", false, false}})),
              (SectionProblem{SectionFault::StartOrEndMissing, 0, true}));
    // The second section of a new shift keeps its preset punches without times.
    EXPECT_EQ(sectionFault(sections({{"08:00", "12:00", true, true}, {kEmptyTime, kEmptyTime, true, false}})),
              (SectionProblem{SectionFault::RequiredTimeMissing, 1, true}));
    EXPECT_EQ(sectionFault(sections({{"08:00", "12:00", true, true}, {"13:00", kEmptyTime, false, true}})),
              (SectionProblem{SectionFault::RequiredTimeMissing, 1, false}));
    EXPECT_EQ(sectionFault(sections({{"08:00", "12:00", true, true}, {" : ", "", false, false}})), std::nullopt);
    // A section lasts some time: one that starts and ends at the same time is refused at its end.
    EXPECT_EQ(sectionFault(sections({{"08:00", "08:00", true, true}})), (SectionProblem{SectionFault::NoLength, 0, false}));
    EXPECT_EQ(sectionFault(sections({{"08:00", "12:00", true, true}, {"00:00", "00:00", false, false}})),
              (SectionProblem{SectionFault::NoLength, 1, false}));
    EXPECT_EQ(sectionFault(sections({{"08:00", "08:01", true, true}})), std::nullopt);
}

TEST(ShiftTime, SectionsFollowOneAnotherWithinADay)
{
    const auto overlapping = [](int section) { return SectionProblem{SectionFault::Overlapping, section, true}; };
    const auto pastADay = [](int section) { return SectionProblem{SectionFault::PastADay, section, false}; };
    const auto byTheClock = [](int section) {
        return SectionProblem{SectionFault::OverlappingByTheClock, section, true};
    };
    const struct {
        ShiftSections sections;
        std::optional<SectionProblem> fault;
        // The sections on the time line of the shift's day, in minutes from its midnight.
        std::vector<std::pair<int, int>> placed;
    } cases[] = {
        {sections({{"08:00", "12:00", true, true}, {"11:30", "17:00", true, true}}), overlapping(1),
         {{480, 720}, {690, 1020}}},
        {sections({{"08:00", "12:00", true, true}, {"12:00", "17:00", true, true}}), std::nullopt,
         {{480, 720}, {720, 1020}}},
        // After a section that runs past midnight the next one lies on the next day.
        {sections({{"22:00", "02:00", true, true}, {"03:00", "06:00", true, true}}), std::nullopt,
         {{1320, 1560}, {1620, 1800}}},
        {sections({{"22:00", "02:00", true, true}, {"01:30", "06:00", true, true}}), overlapping(1),
         {{1320, 1560}, {1530, 1800}}},
        {sections({{"20:00", "04:00", true, true}, {"03:00", "06:00", true, true}}), overlapping(1),
         {{1200, 1680}, {1620, 1800}}},
        {sections({{"20:00", "23:00", true, true}, {"23:30", "04:00", true, true}}), std::nullopt,
         {{1200, 1380}, {1410, 1680}}},
        // A section that starts earlier by the clock than the one before it ends starts on the
        // next day: a night whose break lies at midnight.
        {sections({{"20:00", "23:55", true, true}, {"00:05", "04:00", true, true}}), std::nullopt,
         {{1200, 1435}, {1445, 1680}}},
        {sections({{"18:00", "23:30", true, true}, {"00:00", "02:00", true, true}}), std::nullopt,
         {{1080, 1410}, {1440, 1560}}},
        {sections({{"22:00", "23:59", true, true}, {"00:30", "06:00", true, true}}), std::nullopt,
         {{1320, 1439}, {1470, 1800}}},
        {sections({{"20:00", "22:00", true, true}, {"22:30", "23:50", true, true}, {"00:20", "04:00", true, true}}),
         std::nullopt, {{1200, 1320}, {1350, 1430}, {1460, 1680}}},
        {sections({{"20:00", "23:00", true, true}, {"00:30", "04:00", true, true}}), std::nullopt,
         {{1200, 1380}, {1470, 1680}}},
        // An afternoon and the next morning, 23 hours from the first start to the last end.
        {sections({{"13:00", "17:00", true, true}, {"08:00", "12:00", true, true}}), std::nullopt,
         {{780, 1020}, {1920, 2160}}},
        // A shift lies within 24 hours: exactly 24 hours is one, more is refused.
        {sections({{"08:00", "20:00", true, true}, {"20:00", "08:00", true, true}}), std::nullopt,
         {{480, 1200}, {1200, 1920}}},
        // A section that would start on the next day only because it starts before the one before
        // it ends, and lies across that one by the clock, overlaps it: taken on the next day it
        // would end more than 24 hours after the first start.
        {sections({{"08:00", "12:00", true, true}, {"07:00", "09:00", true, true}}), byTheClock(1),
         {{480, 720}, {1860, 1980}}},
        {sections({{"13:00", "17:00", true, true}, {"12:30", "14:00", true, true}}), byTheClock(1),
         {{780, 1020}, {2190, 2280}}},
        {sections({{"13:00", "17:00", true, true}, {"18:00", "20:00", true, true}, {"12:30", "19:00", true, true}}),
         byTheClock(2), {{780, 1020}, {1080, 1200}, {2190, 2580}}},
        {sections({{"13:00", "17:00", true, true}, {"12:00", "01:00", true, true}}), byTheClock(1),
         {{780, 1020}, {2160, 2940}}},
        // Meeting it by the clock, it is the next morning up to the shift's start.
        {sections({{"13:00", "17:00", true, true}, {"12:00", "13:00", true, true}}), std::nullopt,
         {{780, 1020}, {2160, 2220}}},
        // Not lying across the one before it, it only passes 24 hours.
        {sections({{"13:00", "17:00", true, true}, {"12:30", "12:50", true, true}, {"12:55", "13:30", true, true}}),
         pastADay(2), {{780, 1020}, {2190, 2210}, {2215, 2250}}},
        {sections({{"20:00", "22:00", true, true}, {"22:30", "23:50", true, true}, {"00:20", "20:30", true, true}}),
         pastADay(2), {{1200, 1320}, {1350, 1430}, {1460, 2670}}},
    };
    for (const auto& c : cases) {
        QStringList layout;
        std::vector<qz::leave::Section> placed;
        for (const SectionTimes& section : c.sections)
            if (!isEmptyTime(section.start)) {
                layout << section.start + "-" + section.end;
                const ClockTime start = clockOf(section.start), end = clockOf(section.end);
                placed.push_back({start.hour * 60 + start.minute, end.hour * 60 + end.minute});
            }
        SCOPED_TRACE(layout.join(", ").toStdString());
        EXPECT_EQ(sectionFault(c.sections), c.fault);
        qz::leave::placeOnShiftDay(placed);
        std::vector<std::pair<int, int>> found;
        for (const qz::leave::Section& section : placed)
            found.emplace_back(section.start, section.end);
        EXPECT_EQ(found, c.placed);
    }
}

TEST(ShiftTime, OnlyTimesOfDayAreTimes)
{
    for (const char* time : {"00:00", "23:59", "08:30"})
        EXPECT_TRUE(isClockTime(QString::fromLatin1(time))) << time;
    for (const char* time : {"24:00", "12:60", "25:70", "99:99", "8:", "08:5", "08-30", "", "  :  "})
        EXPECT_FALSE(isClockTime(QString::fromLatin1(time))) << time;
    EXPECT_TRUE(isEmptyOrClockTime(kEmptyTime));
    // A section time that is no time of day is refused before anything else is checked.
    EXPECT_EQ(sectionFault(sections({{"08:00", "12:00", true, true}, {"99:99", "99:99", true, true}})),
              (SectionProblem{SectionFault::NotClockTime, 1, true}));
    EXPECT_EQ(sectionFault(sections({{"25:70", kEmptyTime, true, false}})),
              (SectionProblem{SectionFault::NotClockTime, 0, true}));
    EXPECT_EQ(sectionFault(sections({{"08:00", "12:60", true, true}})), (SectionProblem{SectionFault::NotClockTime, 0, false}));
}

TEST(ShiftTime, PresetsOfTheGeneralShift)
{
    // The lunch break is split in its middle, as the General Shift's own thresholds split it.
    EXPECT_EQ(presetThresholds(kGeneral, 0),
              (SectionThresholds{"06:50", "08:05", "08:55", "11:55", "11:30", "12:30"}));
    EXPECT_EQ(presetThresholds(kGeneral, 1),
              (SectionThresholds{"12:30", "13:05", "13:55", "17:25", "17:00", "19:40"}));
}

TEST(ShiftTime, PresetsGiveEveryStartTheSameLeadAndSplitBreaksInTheirMiddle)
{
    // A start counts from 1 h 10 min before it whatever its minute.
    for (const char* start : {"08:00", "08:09", "08:10", "08:15", "08:30", "07:45", "00:05"}) {
        const SectionThresholds t = presetThresholds(sections({{start, "17:00", true, true}}), 0);
        const ClockTime c = clockOf(QString::fromLatin1(start));
        const int lead = (c.hour * 60 + c.minute) - (clockOf(t.effectiveStart).hour * 60 + clockOf(t.effectiveStart).minute);
        EXPECT_EQ((lead + 1440) % 1440, 70) << start;
    }
    // Where the end's 2 h 10 min and the next start's 1 h 10 min would overlap and both punches are
    // required, the earlier end's punches stop and the later start's begin in the break's middle (a punch on an odd break's
    // middle minute is nearer the end); a start keeps its 1 h 10 min lead on a longer break, and a
    // break of more than 3 h 20 min keeps both windows whole.
    const struct {
        const char* end1;
        const char* start2;
        const char* effectiveEnd1;
        const char* effectiveStart2;
        bool endRequired = true;
        bool startRequired = true;
    } breaks[] = {
        {"12:00", "12:30", "12:15", "12:15"}, {"12:00", "12:45", "12:23", "12:23"},
        {"12:00", "13:00", "12:30", "12:30"}, {"11:59", "13:00", "12:30", "12:30"},
        {"12:00", "13:15", "12:38", "12:38"}, {"12:00", "13:30", "12:45", "12:45"},
        {"12:00", "14:00", "13:00", "13:00"}, {"12:30", "13:15", "12:53", "12:53"},
        {"12:00", "15:00", "13:50", "13:50"}, {"12:00", "15:20", "14:10", "14:10"},
        {"11:00", "15:00", "13:10", "13:50"}, {"12:00", "12:05", "12:03", "12:03"},
        {"12:00", "12:00", "12:00", "12:00"},
        // Where one of the two punches is not required, the break is not split: an end whose punch
        // is not required keeps its 10 minutes and the next start its 1 h 10 min, and an end before
        // a start whose punch is not required keeps its 2 h 10 min.
        {"12:00", "13:00", "12:10", "11:50", false},
        {"12:00", "12:30", "12:10", "11:20", false},
        {"12:00", "13:00", "14:10", "11:50", true, false},
        {"12:00", "12:30", "14:10", "11:20", true, false},
    };
    for (const auto& b : breaks) {
        const ShiftSections s =
            sections({{"08:00", b.end1, true, b.endRequired}, {b.start2, "17:00", b.startRequired, true}});
        EXPECT_EQ(presetThresholds(s, 0).effectiveEnd, b.effectiveEnd1) << b.end1 << "-" << b.start2;
        EXPECT_EQ(presetThresholds(s, 1).effectiveStart, b.effectiveStart2) << b.end1 << "-" << b.start2;
    }
}

TEST(ShiftTime, PresetsAcrossMidnightAndUnrequiredPunches)
{
    EXPECT_EQ(presetThresholds(sections({{"00:05", "23:55", true, true}}), 0).effectiveStart, "22:55");
    EXPECT_EQ(presetThresholds(sections({{"00:05", "23:55", true, true}}), 0).effectiveEnd, "02:05");
    EXPECT_EQ(presetThresholds(sections({{"08:20", "17:00", true, false}}), 0),
              (SectionThresholds{"07:10", "08:25", "09:15", "16:55", "16:30", "17:10"}));
    const SectionThresholds none = presetThresholds(sections({}), 2);
    EXPECT_EQ(none.laterLate, kEmptyTime);
    EXPECT_EQ(none.advanceEarly, kEmptyTime);
}

// A break at midnight is split in its middle as any other break, the sections' windows placed on
// either side of midnight, and the thresholds of each section follow one another on the bar.
TEST(ShiftTime, PresetsOfNightsWhoseBreakLiesAtMidnight)
{
    const struct {
        ShiftSections sections;
        std::vector<SectionThresholds> presets;
    } nights[] = {
        {sections({{"20:00", "23:55", true, true}, {"00:05", "04:00", true, true}}),
         {{"18:50", "20:05", "20:55", "23:50", "23:25", "00:00"}, {"00:00", "00:10", "01:00", "03:55", "03:30", "06:10"}}},
        {sections({{"18:00", "23:30", true, true}, {"00:00", "02:00", true, true}}),
         {{"16:50", "18:05", "18:55", "23:25", "23:00", "23:45"}, {"23:45", "00:05", "00:55", "01:55", "01:30", "04:10"}}},
        {sections({{"22:00", "23:59", true, true}, {"00:30", "06:00", true, true}}),
         {{"20:50", "22:05", "22:55", "23:54", "23:29", "00:15"}, {"00:15", "00:35", "01:25", "05:55", "05:30", "08:10"}}},
    };
    for (const auto& night : nights) {
        SCOPED_TRACE((night.sections[0].start + "-" + night.sections[1].end).toStdString());
        std::array<SectionThresholds, kSections> thresholds{};
        for (size_t k = 0; k < night.presets.size(); ++k) {
            thresholds[k] = presetThresholds(night.sections, int(k));
            EXPECT_EQ(thresholds[k], night.presets[k]) << "section " << k + 1;
        }
        EXPECT_EQ(thresholdOrderFault(night.sections, thresholds), std::nullopt);
    }
}

TEST(ShiftTime, BarPositionsAndTimes)
{
    EXPECT_EQ(barOrigin("08:00"), 5);
    EXPECT_EQ(barOrigin("02:00"), 23);
    EXPECT_EQ(barOrigin(kEmptyTime), 21);
    EXPECT_EQ(timeToBarX("08:00", 5), 375);
    EXPECT_EQ(barXToTime(377, 0, 5), "08:01");
    EXPECT_EQ(barXToTime(375 + 120 * 20, 0, 5), "04:00");
    EXPECT_EQ(timeToBarX("01:00", 23), 2 * 120 + 15);
    for (const char* time : {"05:00", "08:00", "12:59", "23:30", "04:59"})
        EXPECT_EQ(barXToTime(timeToBarX(time, 5), 0, 5), time);
    EXPECT_EQ(barXToTime(375 - 100, 100, 5), "08:00");
}

TEST(ShiftTime, ThresholdsOutOfOrderAreFound)
{
    std::array<SectionThresholds, kSections> thresholds{};
    thresholds[0] = presetThresholds(kGeneral, 0);
    thresholds[1] = presetThresholds(kGeneral, 1);
    EXPECT_EQ(thresholdOrderFault(kGeneral, thresholds), std::nullopt);
    thresholds[1].laterLate = "12:55"; // before the section's start
    EXPECT_EQ(thresholdOrderFault(kGeneral, thresholds), 1);
    thresholds[1] = presetThresholds(kGeneral, 1);
    thresholds[0].advanceAbsent = "11:58"; // after the early threshold
    EXPECT_EQ(thresholdOrderFault(kGeneral, thresholds), 0);
    thresholds[0] = presetThresholds(kGeneral, 0);
    thresholds[0].effectiveEnd = "11:50"; // before the section's end
    EXPECT_EQ(thresholdOrderFault(kGeneral, thresholds), 0);
}
