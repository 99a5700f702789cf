#pragma once
// What one analysis run reads (AnalysisInput) and what it writes (AnalysisOutput). The loader
// fills the input in a fixed number of queries, the engine computes the output in memory, the
// writer stores it in the run's transaction.
#include "engine/ClockText.h"
#include "engine/DayCode.h"
#include "qz/KeyText.h"
#include "qz/leave/ClockText.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

namespace qz::attendance {

// Told the percentage of a run done after each step (0..100); answers false to cancel the run,
// which then rolls back and leaves the data as it was.
using ProgressCallback = std::function<bool(int percent)>;

// Thrown where a run's progress callback asked to cancel.
class AnalysisCancelled : public std::runtime_error {
public:
    AnalysisCancelled() : std::runtime_error("The analysis was cancelled") {}
};

// Texts of the automatic records (message keys "AutoOverTimeEarly", "AutoOverTimeLast",
// "AutoOverTimeNoArrange" and "AutoLeave" of the language section "QZTimeAttendance").
struct ReasonTexts {
    QString overtimeEarly = QStringLiteral("Auto overtime before work");
    QString overtimeLate = QStringLiteral("Auto overtime after work");
    QString overtimeNoArrange = QStringLiteral("Auto overtime without shift");
    QString autoLeave = QStringLiteral("Auto leave");
};

enum class ShiftChangeMode {
    None,
    Automatic, // a day that ended "NC", "RM" or "LW" takes the first shift its first punch fits
    Proposals, // the same choice is written into ChangeShift for the review, nothing changes
};

// Which holders a run analyses.
struct AnalysisScope {
    enum Kind { AllDepartments, Department, Holder };
    Kind kind = AllDepartments;
    QString userId;       // AllDepartments: the user's UserRightDept rows restrict the choice
    QString departmentNo; // Department
    QString holderNo;     // Holder (the re-analysis of one queued holder-day)
};

struct ShiftSection {
    ClockTime start, end, effectiveStart, effectiveEnd, laterLate, laterAbsent, advanceEarly,
        advanceAbsent;
    bool startCheck = false;
    bool endCheck = false;
    // The thresholds stored blank ("  :  ", a box left empty), which the windows read as 00:00.
    struct Blank {
        bool effectiveStart = false, effectiveEnd = false, laterLate = false, laterAbsent = false,
             advanceEarly = false, advanceAbsent = false;
    } blank;
};

struct ShiftDef {
    QString shiftNo;
    QString shiftName;
    std::array<ShiftSection, 7> sections{}; // 1..6; sections after the last in use hold 00:00
    int sectionCount = 0;
    bool clockValid = true; // every clock value of the sections in use is a time of day
    int flexibleShift = 0;
    int flexibleTime = 0;
    int totalTime = 0;
    bool otEar = false;
    bool otLast = false;
    int otEarTime = 0;
    int otLastTime = 0;
    QString otEarType, otLastType;
    int autoLeave = 0;
    QString autoLeaveType;

    // A fixed shift counts the time that a leave beside the day's punches leaves uncovered as late
    // arrival or early leaving; a flexible shift counts it as short working time.
    bool countsLeaveGaps() const { return flexibleShift != 1; }
    // The shift's check-in falls on the evening before, from the first section's effective start:
    // the shift starts at midnight of its day, or its first section's effective start lies before
    // midnight (23:50 before a start at 01:00).
    bool checksInTheEveningBefore() const
    {
        return sectionCount > 0 && (sections[1].start.hour == 0 || effectiveStartTheEveningBefore(1));
    }
    // Section k lies after midnight of a shift that began the evening before: it starts on the
    // next calendar day, placed as every reader of a shift places its sections
    // (qz::leave::placeOnShiftDay), after a section that crossed midnight or, where the break lies
    // at midnight, after one that ended before it. Its times belong to the next calendar day.
    bool sectionAfterMidnight(int k) const
    {
        if (k <= 1 || k > sectionCount || sections[1].start.hour == 0)
            return false;
        std::array<qz::leave::Section, 6> placed;
        for (int j = 1; j <= k; ++j) {
            const ShiftSection& s = sections[size_t(j)];
            placed[size_t(j - 1)] = {s.start.hour * 60 + s.start.minute, s.end.hour * 60 + s.end.minute};
        }
        qz::leave::placeOnShiftDay(std::span(placed.data(), size_t(k)));
        return placed[size_t(k - 1)].start >= 1440;
    }
    // The effective start of the first section, or of a section after midnight, lies on the
    // evening before the section's start when it is later by the clock than that start: it lies
    // before the start (23:50 before a first section from 01:00, 23:45 before a section after
    // midnight from 00:00).
    bool effectiveStartTheEveningBefore(int k) const
    {
        const ShiftSection& s = sections[size_t(k)];
        return (k == 1 || sectionAfterMidnight(k))
            && s.effectiveStart.hour * 60 + s.effectiveStart.minute > s.start.hour * 60 + s.start.minute;
    }
    // Section k's effective span crosses the midnight after the section's start: its effective end
    // lies a day after its effective start, which lies on the section's own day.
    bool sectionCrossesMidnight(int k) const
    {
        return endsNextDay(sections[size_t(k)].effectiveStart.hour, sections[size_t(k)].effectiveEnd.hour)
            && !effectiveStartTheEveningBefore(k);
    }
    // The last section's effective end lies on the next day (a night shift): the punches of the
    // next morning up to that end may end the shift. A shift starting at midnight ends on its
    // own day.
    bool reachesNextDay() const
    {
        return sectionCount > 0 && sections[1].start.hour != 0
            && (sectionAfterMidnight(sectionCount) || sectionCrossesMidnight(sectionCount));
    }
};

// One analysed holder's month: the AttendResult row, the arrangement and the rule switch.
struct HolderMonth {
    QString holderNo; // the AttendResult row's key, trimmed
    // The keys of the AttendResult and ArrangeData rows as stored, by which the run writes them.
    QString resultNo, arrangeNo;
    // AttendResult Day1..Day31 as read for the range's days, by day; held up to the range's last
    // day only (a run of one day keeps one string per holder, not a month's).
    std::vector<QString> storedDays;
    const QString& storedDay(size_t day) const
    {
        static const QString none;
        return day < storedDays.size() ? storedDays[day] : none;
    }
    bool hasArrangeRow = false;
    // ArrangeData cells, trimmed, by day index: 1..31 the month's Day1..Day31; 0 the previous
    // month's last day (read when the range starts on day 1) and the month's length + 1 the next
    // month's first day (read when the range ends on the month's last day), the neighbours whose
    // night shifts share punches with the range.
    std::array<QString, 33> arrange;
    bool otNoArrange = false;
};

struct PunchRow {
    int holder = -1; // index into AnalysisInput::holders
    int time = -1;   // index into AnalysisInput::punchTimes: IOTime as stored
    QDate date;
};

// A bound of the punches a run reads of a holder: a date and a time as stored, compared as the
// reads compare them, by the date, then by the time's text; a null time stands for the date's
// start in a lower bound, for its end in an upper one.
struct PunchBound {
    QDate date;
    QString time;

    // As a lower bound: whether it lies after the punch of that date and time, or after the lower
    // bound b (begins later).
    bool after(const QDate& day, const QString& at) const
    {
        return day < date || (day == date && !time.isNull() && at < time);
    }
    bool after(const PunchBound& b) const
    {
        return date > b.date || (date == b.date && !time.isNull() && (b.time.isNull() || time > b.time));
    }
    // As an upper bound: whether it lies before the punch of that date and time, or before the
    // upper bound b (ends earlier).
    bool before(const QDate& day, const QString& at) const
    {
        return day > date || (day == date && !time.isNull() && at > time);
    }
    bool before(const PunchBound& b) const
    {
        return date < b.date || (date == b.date && !time.isNull() && (b.time.isNull() || time < b.time));
    }
};

struct LeaveRow {
    qint64 dataNo = 0; // the order of entry
    QString holderNo;
    QDate date;
    QString attendNo, fromTime, toTime, reason;
    int totalTime = 0;
    bool confirmed = false;
    bool dayHasPunch = false; // the holder has a punch (any door) on that date
};

struct OverTimeRow {
    qint64 dataNo = 0; // the order of entry
    QString holderNo;
    QDate date;
    QString attendNo, fromTime, toTime;
    bool confirmed = false;
};

struct AnalysisInput {
    QDate from, to; // inside one calendar month
    bool reanalysis = false;
    ShiftChangeMode shiftChange = ShiftChangeMode::None;
    ReasonTexts texts;
    std::vector<ShiftDef> shifts; // ShiftNo order
    QHash<QString, int> shiftIndex; // foldedKey of ShiftNo -> index
    AttendTypes types;
    std::vector<HolderMonth> holders; // AttendResult order
    QHash<QString, int> holderIndex;  // foldedKey of HolderNo -> index
    // Attendance doors, holder, date, time order: the punches of the range, and of each holder
    // those around it that decide which punches belong to the range's first and last days, as far
    // as the shifts around reach (AnalysisLoader::neighbourReach()); the neighbours' own results
    // are not the run's.
    std::vector<PunchRow> punches;
    // The distinct IOTime texts of the punches, each held once however many punches show it.
    std::vector<QString> punchTimes;
    // Of each holder (by index), the first and the last bound of the span whose every punch
    // `punches` holds: the range and the reach around it.
    std::vector<std::pair<PunchBound, PunchBound>> punchSpans;
    // Every row of the range in the absence scope but the automatic, unconfirmed ones, which
    // the run replaces; each by holder key, date and start, rows of one start in the order of
    // entry.
    std::vector<LeaveRow> leave;
    std::vector<OverTimeRow> overtime;
    // The same rows of the day before the range and of the day after it. The run keeps them as
    // it keeps those of the range: no automatic record is written over the minutes any of them
    // holds, and a night's row holds minutes of the day after its date.
    std::vector<LeaveRow> leaveBeside;
    std::vector<OverTimeRow> overtimeBeside;

    int shiftOf(const QString& shiftNo) const
    {
        return shiftNo.isEmpty() ? -1 : shiftIndex.value(foldedKey(shiftNo), -1);
    }
    int holderOf(const QString& holderNo) const { return holderIndex.value(foldedKey(holderNo), -1); }
    const QString& timeOf(const PunchRow& punch) const { return punchTimes[size_t(punch.time)]; }
    // The holder's shift of the day at index day (HolderMonth::arrange) checks in on the evening
    // before it: a punch of that evening may open the day.
    bool checksInTheEveningBefore(const HolderMonth& holder, size_t day) const
    {
        const int shift = shiftOf(holder.arrange[day]);
        return shift != -1 && shifts[size_t(shift)].checksInTheEveningBefore();
    }
    // The holder's night of the day at index night runs into the next day: which of that
    // morning's punches end it depends on the punches around its leaving.
    bool nightRunsIntoNextDay(const HolderMonth& holder, size_t night) const
    {
        const int shift = shiftOf(holder.arrange[night]);
        return shift != -1 && shifts[size_t(shift)].reachesNextDay();
    }
    // The holder's day at index day has no shift whose sections place its punches (none
    // arranged, a day off, a number of no shift type): work on it may run on past midnight, and
    // whether a punch of the next morning ends it depends on the punches of both days.
    bool withoutShift(const HolderMonth& holder, size_t day) const
    {
        const int shift = shiftOf(holder.arrange[day]);
        return shift == -1 || shifts[size_t(shift)].sectionCount == 0 || !shifts[size_t(shift)].clockValid;
    }
};

struct AbsentRecord {
    QString holderNo;
    QDate arrangeDate;
    QString arrangeTime;
    QDate ioDate; // invalid: not set
    QString ioTime;
    QString attendNo;
    int totalTime = 0;
    QString reason;
};

struct LeaveRecord {
    QString holderNo;
    QDate leaveDate;
    QString fromTime, toTime, attendNo, reason;
    int unit = 1;
    int totalTime = 0;
};

struct OverTimeRecord {
    QString holderNo;
    QDate overTimeDate;
    QString fromTime, toTime, attendNo, reason;
    int unit = 1;
    double countRatio = 1; // the type's ratio the minutes were counted with
    int totalTime = 0;
    int mealTimes = 0;
    int mealPeriod = 0;
};

// New strings for some days of one AttendResult row.
struct ResultRowWrite {
    QString holderNo; // the row's key as stored
    int year = 0;
    int month = 0;
    std::vector<std::pair<int, QString>> days;
};

struct ArrangeCellWrite {
    QString holderNo; // the row's key as stored; trimmed for a row the run adds
    int year = 0;
    int month = 0;
    int day = 0;
    QString shiftNo;
    bool rowExists = true;
};

struct ChangeShiftRecord {
    QString holderNo;
    QDate day;
    QString oldShiftNo, newShiftNo;
};

struct AnalysisOutput {
    std::vector<ResultRowWrite> results;
    std::vector<ArrangeCellWrite> arrangeCells;
    std::vector<ChangeShiftRecord> changeShift;
    std::vector<AbsentRecord> absent;
    std::vector<OverTimeRecord> overtime;
    std::vector<LeaveRecord> leave;
    int holderDays = 0;
};

} // namespace qz::attendance
