#pragma once
// The minutes of a leave and of an overtime against the arranged shift of the day, and the
// From and To times the entry windows propose from the shift and the day's punches. One rule
// for every window that enters leave or overtime.
#include "qz/leave/NumberRanges.h"
#include "qz/leave/ShiftDay.h"

#include <QString>

#include <optional>
#include <vector>

namespace qz::leave {

enum class RuleOutcome {
    Counted,
    NoShift,      // a leave needs an arranged shift
    NotValidTime, // a time is blank or unreadable, lies where the rule does not allow it, or To
                  // does not come after From
    NumberOutOfRange, // the unit or a ratio lies outside its range (NumberRanges.h)
    MinutesOutOfRange, // the minutes counted do not fit the record (kRecordMinutesRange)
};

// Which number of an entry a refusal (NumberOutOfRange, MinutesOutOfRange) is about.
enum class EntryNumber { None, Unit, CountRatio, PatchRatio };

// Which time of an entry a refusal (NotValidTime) is about, and what is wrong with it.
enum class TimeFault {
    None,
    FromNotTime,      // From is blank, incomplete or no time of day
    ToNotTime,
    ToNotAfterFrom,   // To does not come after From
    FromOutsideShift, // a leave's From lies in no section of the day's shift
    ToOutsideShift,
    FromInsideShift,  // an overtime's From lies inside a section of the day's shift
    ToInsideShift,
};

// The minutes of the record an entry edits, as stored, and the times they were counted from.
struct StoredMinutes {
    QString from;
    QString to;
    int total = 0;          // TotalTime
    bool becomePatch = false;
    double patchTime = 0;   // PatchTime
};

// The unit and ratios of the record an entry edits, as stored; none when the entry adds one. A
// box that still holds its record's number is not held to the range a typed number takes: older
// data keep their numbers through an edit of another field, and the counts take such a number as
// they take one within its range.
// With the record's minutes (given while the entry keeps the record's day and type), an entry
// whose times, unit and count ratio are still the record's keeps its TotalTime instead of
// counting it again, and its PatchTime too while the patch box and ratio are the record's; a
// patch time that is counted is counted from the TotalTime kept. So a record whose minutes were
// counted otherwise (by the analysis, or by an older version) keeps them through an edit of
// another field. The entry is still held to the rule: times or numbers it refuses are refused.
struct StoredNumbers {
    std::optional<double> unit;
    std::optional<double> countRatio;
    std::optional<double> patchRatio;
    std::optional<StoredMinutes> minutes = std::nullopt;
};

// A unit text below 1 (or not a number) counts as 1 minute, a unit with a fraction its whole
// minutes; a ratio text not above 0 counts 1. The counts take them only within their ranges or
// as their record holds them.
double unitOrOne(const QString& unitText);
double ratioOrOne(const QString& ratioText);

// The first of an entry's numbers that lies outside its range, in the order unit, count ratio,
// patch ratio (an empty patch ratio text is none), leaving out a number its box holds as the
// record stores it; None when every one is taken. The counts below refuse such an entry; a
// window that stores an entry without counting it (a day off) asks this itself.
EntryNumber numberOutOfRange(const QString& unit, const QString& ratio, const QString& patchRatio = QString(),
                             const StoredNumbers& stored = {});
NumberRange entryNumberRange(EntryNumber number);

// Hours of minutes as the entry windows' total fields show them: rounded to the given number of
// decimals (at least one), trailing zeros and a bare point dropped ("7.5", "12", "0.25").
QString hoursText(double minutes, int decimals);

struct LeaveCount {
    RuleOutcome outcome = RuleOutcome::NotValidTime;
    TimeFault fault = TimeFault::None; // why the times were refused
    EntryNumber number = EntryNumber::None; // the number outside its range, or whose minutes do not fit
    int minutes = 0;      // leave minutes inside the sections, before ratio and unit
    int totalMinutes = 0; // TotalTime: ratio applied, rounded up to a multiple of the unit
};

// Leave minutes: the part of From..To that lies inside the shift's sections; From and To must
// each lie in a section (both ends included). Breaks and sections wholly between them add
// nothing. A section across midnight holds the times after its start and before its end, and
// times after midnight count as the next day, so 23:00..02:00 inside 22:00..06:00 is 180.
// A total the record cannot hold is refused naming the count ratio, or the unit beyond its range
// when the rounding up to it passes the record's range.
LeaveCount countLeaveTime(const ShiftDay& shift, const QString& from, const QString& to, const QString& unit,
                          const QString& ratio, const StoredNumbers& stored = {});

struct OverTimeCount {
    RuleOutcome outcome = RuleOutcome::NotValidTime;
    TimeFault fault = TimeFault::None; // why the times were refused
    EntryNumber number = EntryNumber::None; // the number outside its range, or whose minutes do not fit
    int span = 0;          // minutes from From to To
    int totalMinutes = 0;  // TotalTime: ratio applied, rounded down to a multiple of the unit
    double patchTime = 0;  // PatchTime: minutes for the patch-holiday balance
};

// Overtime minutes: From..To, a To whose hour is before From's the next day's time. On a day
// with a shift both ends must lie outside every section (isTimeOutsideWorkPeriod(): an overtime
// may end as a section starts and begin as it ends; an interval around a whole section counts in
// full); a flexible shift takes any times and deducts its breaks when the interval spans them.
// The patch time is TotalTime x patch ratio when becomePatch is set (a negative ratio counts 1, a
// ratio of 0 gives 0). A total or patch time the record cannot hold is refused naming the count
// ratio, or the patch ratio beyond its range when the total fits.
// Where the quick overtime window of the day view counts a flexible shift otherwise.
struct OverTimeRule {
    // A flexible shift's breaks are deducted from an interval that spans them.
    bool deductFlexibleBreaks = true;
};

OverTimeCount countOverTime(const ShiftDay& shift, const QString& from, const QString& to, const QString& unit,
                            const QString& ratio, bool becomePatch, const QString& patchRatio,
                            const OverTimeRule& rule = {}, const StoredNumbers& stored = {});

struct ProposedTimes {
    bool proposed = false; // false: the times stay as they are
    QString from;
    QString to;
    bool count = false;    // the proposal asks for the minutes to be counted at once
};

// Leave: without punches the whole shift; after a late arrival (section 1 requires a start
// punch) from the start of section 1 to the first punch; after an early leave (the last section
// requires an end punch) from the last punch to the end of the last section.
ProposedTimes proposeLeaveTimes(const ShiftDay& shift, const std::vector<DayPunch>& punches);

// Overtime: without punches one hour after the shift's end; a first punch more than OtEarTime
// before the shift's start, one hour from that punch; a first punch more than OtLastTime after
// the start of the last section and after its end, one hour from that end.
ProposedTimes proposeOverTimeTimes(const ShiftDay& shift, const std::vector<DayPunch>& punches);

} // namespace qz::leave
