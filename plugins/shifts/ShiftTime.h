#pragma once
// Shift section times without widgets: the HH:MM texts of ShiftType, the minutes of a shift, the
// threshold presets of a section and the positions of the 24-hour bar of the advanced rules.
#include <QString>

#include <array>
#include <optional>

namespace qz::shifts {

// The text of an empty time edit.
inline const QString kEmptyTime = QStringLiteral("  :  ");
inline constexpr int kSections = 6;

struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// Whether a stored or typed time is empty (blank, or ":" once trimmed).
bool isEmptyTime(const QString& text);
// Whether a typed or stored time is a time of day: "HH:MM" from 00:00 to 23:59.
bool isClockTime(const QString& text);
// Whether a time may be stored: empty, or a time of day.
bool isEmptyOrClockTime(const QString& text);
// Hour from characters 1-2, minute from 4-5; blank or non-numeric parts count as 0.
ClockTime clockOf(const QString& text);
// "HH:MM", two digits each.
QString formatClock(int hour, int minute);

struct SectionTimes {
    QString start;
    QString end;
    bool startRequired = false;
    bool endRequired = false;
};
using ShiftSections = std::array<SectionTimes, kSections>;

// Minutes of a period; a period whose end hour is below its start hour ends on the next day.
int minutesSpan(const ClockTime& start, const ClockTime& end);

// Why the sections of a shift cannot be stored, or nullopt when they can. Every time entered is a
// time of day, a section has both a start and an end or neither, a required punch needs its
// time, a section lasts some time (08:00-08:00 is no section), the sections follow one another
// and the shift lies within 24 hours: a section that ends before it starts by the clock runs past
// midnight, and one that starts earlier by the clock than the section before it ends starts on
// the next day (20:00-23:55, then 00:05-04:00), unless it would then start 24 hours or more after
// the shift's first start: it overlaps the section before it (08:00-12:00, then 11:30-17:00). A
// section put on the next day so that it ends more than 24 hours after the first start, while by
// the clock it lies across the section before it (13:00-17:00, then 12:30-14:00), overlaps that
// section too: it was meant on the same day. The problem names the section it lies in (from 0)
// and its side: the start (its time or its punch) or the end; a section that overlaps lies at its
// start, the section before it being the one it overlaps, and a section without length or one
// that ends more than 24 hours after the shift's first start at its end.
enum class SectionFault {
    NotClockTime,
    StartOrEndMissing,
    RequiredTimeMissing,
    NoLength,
    Overlapping,
    OverlappingByTheClock,
    PastADay
};
struct SectionProblem {
    SectionFault fault;
    int section = 0;
    bool atStart = true;
    bool operator==(const SectionProblem&) const = default;
};
std::optional<SectionProblem> sectionFault(const ShiftSections& sections);

// TotalTime: the sum of the sections' minutes, up to the first section without a start.
int sumSectionMinutes(const ShiftSections& sections);

// The six thresholds of a section, as stored.
struct SectionThresholds {
    QString effectiveStart;
    QString laterLate;
    QString laterAbsent;
    QString advanceEarly;
    QString advanceAbsent;
    QString effectiveEnd;
    bool operator==(const SectionThresholds&) const = default;
};

// The presets of section index (0-based) from its own times, the end of the section before and
// the start of the section after: where a break is too short for the end window before it and the
// start window after it to keep apart and both punches are required, the two meet in the break's
// middle.
SectionThresholds presetThresholds(const ShiftSections& sections, int index);

// The 24-hour bar: 120 pixels an hour, 2 a minute, 15 pixels of margin, starting three hours
// before the first section's start.
inline constexpr int kBarMargin = 15;
inline constexpr int kBarRightEdge = 759;
int barOrigin(const QString& firstStart);
int timeToBarX(const QString& time, int origin);
QString barXToTime(int x, int scroll, int origin);

} // namespace qz::shifts
