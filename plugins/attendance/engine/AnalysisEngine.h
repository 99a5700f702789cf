#pragma once
// The analysis of every loaded holder-day in memory, in the order of the steps: punches (with
// the night-shift rules), flexible days, confirmed leave, "AH" leave on punched days, confirmed
// overtime, whole-day absence with automatic leave and change of shift, and the record lists.
// The days after a day whose shift the run changes are computed with the new shift.
#include "engine/AnalysisTypes.h"
#include "engine/PunchDays.h"
#include "engine/ShiftWindows.h"

#include "qz/leave/ClockText.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace qz::attendance {

// A shift whose clock values form no time of day was needed for a day.
class AnalysisFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Minutes on the run's time line (minuteAt()), from one to the other.
struct MinuteInterval {
    Minute from = 0;
    Minute to = 0;
};

class AnalysisEngine {
public:
    explicit AnalysisEngine(const AnalysisInput& input);
    // The steps report 20 to 70 percent as they end; a callback that answers false cancels.
    void setProgress(ProgressCallback progress) { m_progress = std::move(progress); }
    AnalysisOutput run();

private:
    struct FlexibleDay {
        bool hasPunch = false;
        Minute firstPunch = 0, lastPunch = 0;
        int flexibleTime = 0;
        int sectionCount = 0;
        int shift = -1; // the arranged shift whose breaks the working time leaves out
        // The day is short of its required minutes: the later steps keep its day code "LW".
        bool shortOfTime = false;
    };
    struct PendingAbsent {
        AbsentRecord record;
        int holder = -1;
        // The day index and position of the status the record stands for: the record is written
        // only while the day's string still holds it there. -1: written in any case.
        int dayNo = -1;
        int statusPos = 0;
    };
    struct PendingOverTime {
        OverTimeRecord record;
        int holder = -1;
        int dayNo = 0;
        int partNo = 0;
        // The stretch of work (1, 2, ...) of a day without a shift that the record covers; 0 for
        // the overtime before or after a section.
        int stretch = 0;
    };
    // A record as the writers compare the records of a run: the holder's key, the day and the
    // trimmed start.
    struct RecordKey {
        QString holder;
        qint64 day = 0; // Julian day
        QString from;
        bool operator==(const RecordKey&) const = default;
        friend size_t qHash(const RecordKey& k, size_t seed = 0) { return qHashMulti(seed, k.holder, k.day, k.from); }
    };
    struct MidnightPunch {
        int holder = -1;
        Minute at = 0;
    };

    // Day strings by day index; days outside the range start empty and are not written.
    QString& dayString(int holder, const QDate& day);
    bool inRange(const QDate& day) const { return day >= m_in.from && day <= m_in.to; }
    // The index of a day in the per-day lists: 1..31 for a day of the analysed month, 0 for the
    // previous month's last day, the month's length + 1 for the next month's first day, -1 for
    // any other day.
    int dayIndex(const QDate& day) const
    {
        const qint64 offset = day.toJulianDay() - m_monthStart;
        return offset >= -1 && offset <= m_monthLength ? int(offset) + 1 : -1;
    }
    const QString& arrangementOf(int holder, const QDate& day) const;
    // The shift arranged for a holder-day of the month, -1 for none, "**" or an unknown one.
    int shiftOfDay(int holder, const QDate& day) const
    {
        const int d = dayIndex(day);
        return d < 0 ? -1 : m_dayShift[size_t(holder)][size_t(d)];
    }
    // Where the shift of a holder-day (a Julian day) lies for the day of each punch; nullptr for a
    // day without one or outside the month and its neighbours, kNoWorkDay for a day off, a number
    // of no shift type or a shift whose frame cannot be placed.
    const ShiftFrame* frameOf(int holder, qint64 julianDay) const
    {
        const qint64 offset = julianDay - m_monthStart;
        if (offset < -1 || offset > m_monthLength)
            return nullptr;
        const int shift = m_dayShift[size_t(holder)][size_t(offset + 1)];
        if (shift == -1)
            return m_in.holders[size_t(holder)].arrange[size_t(offset + 1)].isEmpty() ? nullptr : &kNoWorkDay;
        return m_frames[size_t(shift)] ? &*m_frames[size_t(shift)] : &kNoWorkDay;
    }

    void computeWindows(int shift, const QDate& day);

    // Steps.
    void analyzePunches();
    void storeOpenDay();
    // A punch that belongs to the open holder-day (or to no day): the day has a punch of its own,
    // and its first such punch is the one a change of shift fits.
    void noteOwnPunch(const PunchRow& p, Minute t);
    // The day each punch belongs to (assignPunchDays()), by the index of the punch.
    void assignDays();
    // The punch being walked belongs to the day before its own (a night's morning).
    bool ofThePreviousDay() const { return m_punchDays[m_punch] < 0; }
    // A punch of a day off or of a day whose cell names no shift type.
    void matchOnSkippedDay(const PunchRow& p, Minute t, const ClockTime& c);
    void openUnarrangedDay(const PunchRow& p, Minute t, const ClockTime& c);
    // A punch of the work of a holder-day without arrangement, where the holder's rule makes such
    // work overtime (m_work).
    void addToWork(int holder, const QDate& day, Minute t);
    void testPunch(const PunchRow& p, Minute t, const ClockTime& c);
    // The statuses of a day of the shift that no punch has reached: "XX", every required punch
    // `missing` ("NC" while punches may still come; "XX" on a day that has none of its own).
    void openSlots(const ShiftDef& sh, const QString& missing = QStringLiteral("NC"));
    // A punch of the previous day's shift (ofThePreviousDay()) ends that shift: it is matched to
    // the previous day's sections as that day's own punches are, and the day's string is composed
    // again from all its statuses. False when the previous day has no shift.
    bool matchToPreviousDay(const PunchRow& p, Minute t, const ClockTime& c);
    // Punch matching (PunchMatching.cpp): the passage rule, the break rule and the section loop.
    void matchSections(const PunchRow& p, Minute t, const ClockTime& c);
    // What the punch being walked, at t, the first of its passage, is to the break after section
    // k: the leaving that ends section k, the return that starts section k + 1, a pass through the
    // door that takes nothing, or an ordinary punch that the section windows place.
    enum class BreakPunch { Ordinary, Leaving, Return, Pass };
    BreakPunch breakPunch(int k, Minute t);
    // The passage that the punch being walked, at t, begins: its last tap and the holder's first
    // punch after it.
    struct PassageSpan {
        Minute until = 0;
        Minute next = 0;
    };
    PassageSpan passageFrom(Minute t) const;
    // The reading of the break after section k, made at its first passage, which the punch being
    // walked, at t, begins: where the break's passages pair up, the taps at which the walk meets
    // its leaving and its return; the other passages up to last are passes through the door. A
    // passage the reading splits is the walked passage's span from then on.
    struct BreakReading {
        int holder = -1;
        QDate day;
        int shift = -1;
        int k = 0;
        bool paired = false;
        Minute leaving = 0, back = 0, last = 0;
        // A passage of a short break split into the leaving and the return: its first tap (-1:
        // none), the leaving's last and the return's first.
        struct Split {
            Minute first = -1, until = 0, next = 0;
        } split;
    };
    const BreakReading& readingOfBreak(int k, Minute t);
    // The minutes from section k's end to the next section's start.
    int breakMinutes(int k) const;
    // The start or end of section k taken by a punch at t: on time, late or early by its minutes.
    void takeStart(int k, const PunchRow& p, Minute t, const ClockTime& c);
    void takeEnd(int k, const PunchRow& p, Minute t, const ClockTime& c);
    void earlyOvertime(int k, const PunchRow& p, Minute t, const ClockTime& c);
    void lateOvertime(int k, const PunchRow& p, Minute t, const ClockTime& c);

    void recordFlexiblePunch(const PunchRow& p, Minute t);
    // The work of the day without a shift whose punches m_work holds: each stretch of work, from
    // a pass in to the next pass out, becomes an overtime record "JJ" of its own.
    void addWorkStretches();
    void carryMidnightPunches();
    void checkWorkingTime();
    // What the holder's confirmed leave of a day covers of the day's shift, each leave placed on
    // the shift's time line: the parts of the sections it leaves uncovered and the minutes it
    // covers. A day without confirmed leave covers nothing (anyLeave false).
    struct LeaveCover {
        bool anyLeave = false;
        std::vector<MinuteInterval> uncovered;
        Minute minutes = 0;
    };
    LeaveCover leaveCover(int holder, const QDate& day, int shift) const;
    // Whether a confirmed leave of the open holder-day covers the status in slot (2k the start of
    // section k, 2k + 1 its end), as the leave step marks it, and by how many minutes the leave
    // (with the leaves that follow on from it) reaches past the status: after a start to the
    // leave's end, before an end from the leave's start. nullopt where no leave covers it.
    std::optional<Minute> leaveBeyond(int slot) const;
    // The minutes of the day's sections that its confirmed leave covers outside the worked span.
    Minute leaveBesideWork(int holder, const QDate& day, int shift, const MinuteInterval& worked) const;
    // A flexible day short of its required minutes keeps the day code "LW" in the open slots.
    void keepShortDay(int holder, const QDate& day);
    void applyLeaveToDays(bool ahPunchesOnly);
    void applyOverTimeToDays();
    void applyChangeShift();
    void collectRecords();

    void storeSlots(int holder, const QDate& day);
    // Where a row of a holder-day lies on the holder's time line, minutes of minuteAt(): an
    // overtime as overtimeIntervalOf() places it, a leave as the leave steps place it on the shift
    // of its day (leaveIntervalOf()), a row of a day without a shift from its From on that day;
    // nullopt for a time that is blank or no time of the day.
    std::optional<MinuteInterval> overtimeMinutes(int holder, const QDate& day, const QString& from,
                                                  const QString& to) const;
    std::optional<MinuteInterval> leaveMinutes(int holder, const QDate& day, const QString& from,
                                               const QString& to) const;
    // The minutes the rows the run keeps hold (the range's and those beside it), by holder.
    template <typename Row, typename Place>
    std::vector<std::vector<MinuteInterval>> keptMinutes(const std::vector<Row>& range, const std::vector<Row>& beside,
                                                         Place place) const;
    void addAbsent(int holder, const QDate& arrangeDate, const QString& arrangeTime, const QDate& ioDate,
                   const QString& ioTime, const QString& code, int dayNo, int statusPos, int minutes = 0);
    void addOvertime(int holder, const QDate& day, int fh, int fm, int th, int tm, const QString& code,
                     const QString& reason, int dayNo, int partNo, int stretch = 0);
    void addLeave(int holder, const QDate& day, int fh, int fm, int th, int tm, int minutes,
                  const QString& code);
    // The first shift (in the order of their numbers) whose first section's arrival window holds
    // the day's first punch, and, where the day's work without a shift ends at workEnd (0: no such
    // work), whose span reaches that end: a shift the day's work runs past would cut it.
    int firstFittingShift(const QDate& day, Minute firstPunch, Minute workEnd);
    // The absence rows that a day's string gives by itself: "XX" for the whole day with the
    // shift's minutes, else "NC" for every punch still missing.
    std::vector<AbsentRecord> missingPunchRows(int holder, const QDate& day, const ShiftDef* sh,
                                               const QString& str) const;

    void stepDone(int percent) const;

    const AnalysisInput& m_in;
    ProgressCallback m_progress;
    int m_year = 0;
    int m_month = 0;
    qint64 m_monthStart = 0; // Julian day of the month's first day
    int m_monthLength = 0;
    std::vector<QString> m_holderKeys;             // foldedKey() of every holder
    std::vector<ClockTime> m_punchClocks;          // the clock time of every punch text
    // By day index (dayIndex()).
    std::vector<std::array<int, 33>> m_dayShift;   // shift index of every arranged day, or -1
    std::vector<std::array<QString, 33>> m_days;
    // The flexible days of a holder, made when a flexible shift first reaches one of his days: a
    // site whose holders work fixed shifts keeps none.
    std::vector<std::unique_ptr<std::array<FlexibleDay, 33>>> m_flexible;
    FlexibleDay& flexibleDay(int holder, int dayIndex);
    FlexibleDay* flexibleDayIfAny(int holder, int dayIndex); // none while the holder has no table
    std::vector<ShiftWindows> m_windows;
    std::vector<std::optional<ShiftFrame>> m_frames; // by shift
    std::vector<qint8> m_punchDays;                  // by punch: -1, 0 or +1 from its date
    // By shift: where its sections and a leave of its day lie.
    std::vector<qz::leave::ShiftTimeline> m_timelines;
    // The confirmed leave of each analysed holder-day (holder, Julian day).
    QHash<std::pair<int, qint64>, std::vector<const LeaveRow*>> m_leaveOfDay;
    DaySlots m_slots;

    // State of the punch walk.
    size_t m_punch = 0;       // index of the punch being walked in m_in.punches
    int m_holder = -1;
    QDate m_day;              // the holder-day whose string the slots are stored into
    QString m_shiftNoOfDay;   // arrangement of the punch's day
    int m_shift = -1;         // shift whose windows were computed last
    bool m_skipDay = false;
    bool m_unarrangedDay = false;
    bool m_storeAtClose = true;
    bool m_ownPunch = false;         // a punch of the open day was not the previous day's
    bool m_previousDayPunch = false; // a punch of the open day ended the previous day's shift
    // The punches of a holder-day without a shift whose holder's rule makes work on such a day
    // overtime, in time order, but those that ended the previous day's shift.
    struct UnarrangedWork {
        int holder = -1;
        QDate day;
        std::vector<Minute> taps;
    };
    UnarrangedWork m_work;
    // The passage of the punch walked last: the punches of a holder a few minutes apart are one
    // pass through the door, and the status its first punch took (0: none) is the passage's.
    struct Passage {
        int holder = -1;
        QDate day;
        int shift = -1;
        PassageSpan span;
        int slot = 0;
    };
    Passage m_passage;
    BreakReading m_breakReading;

    std::vector<PendingAbsent> m_absent;
    std::vector<PendingOverTime> m_overtime;
    std::vector<LeaveRecord> m_leave;
    std::vector<MidnightPunch> m_midnight;
    // The holder-days (holder, day of month) that get a "VV" row in the change-of-shift step;
    // their rows are made once, where the records are collected.
    std::vector<std::pair<int, int>> m_validDays;
    std::vector<std::array<Minute, 33>> m_firstPunch; // by day index
    // The end of the last stretch of work of each holder-day without a shift that wrote a record, by
    // holder and day index (holder * 33 + index).
    QHash<qint64, Minute> m_workEnd;
    AnalysisOutput m_out;
};

} // namespace qz::attendance
