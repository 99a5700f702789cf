#pragma once
// The analysis engine's entry points for the windows: a full analysis of a department choice
// and a date range inside one calendar month, the re-analysis of one holder-day, and the run
// over the queue of holder-days in ReAnalyseData. A night shift takes the punches of the next
// morning: a run reads them for its last day, and analyses the day before its first day again
// for the holders whose night of that day runs into the range (or whose first day's shift starts
// at midnight), without any change of shift, so a night ends as it would in one analysis of both
// days whatever the order or the ranges the days are analysed in. A shift checking in on the
// evening before takes the punches of that evening: a run reads them for its first day. Which
// day a punch around a night's leaving belongs to depends on whether the night has its leaving
// and on the next day's punches (PunchDays.h): a run reads the evening before its first day for
// the holders whose night of it runs into the range, and the whole day after its last for the
// holders whose night runs into a day without a shift. Work on a day without a shift may run past
// midnight: a run reads the whole day before its first day and the whole day after its last for
// the holders without a shift on them, and analyses the day before its first day again for those
// who punched on it. The day after a run's last day, when
// analysed already, is analysed again for the holders whose stored result of it the run made out
// of date: a re-analysed holder-day's holder when the next day's shift checks in on the evening
// before, when the day's night runs into the next day or when the day has no shift, and the
// holders whose shift of the last day the run changed automatically (their next day with the
// run's change of shift, and so on while it changes a shift again). Days after today have not been lived: they
// are left unanalysed (no day code, no absence, no automatic records) until they have passed. Every run is one transaction: it commits
// everything or, after an error, leaves the data as it was. On MariaDB one analysis runs at a
// time: a second waits for the first (a named lock) instead of deadlocking with it, as its
// caller's wait paces it.
#include "engine/AnalysisPeriod.h"
#include "engine/AnalysisTypes.h"
#include "engine/Clock.h"

#include "qz/ServerLock.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace qz::attendance {

// The lock (qz::ServerLock) under which analyses run one at a time.
inline const QString kAnalysisTurn = QStringLiteral("qz.analysis.");
// How long the analysis windows wait for another workstation's analysis to end.
inline constexpr int kAnalysisWaitSeconds = 120;

struct AnalysisRequest {
    QString userId;       // the logged-in user; UserRightDept rows restrict "all departments"
    QString departmentNo; // empty or "ALL": every department the user may see
    QDate from, to;       // inclusive, inside one calendar month
    ShiftChangeMode shiftChange = ShiftChangeMode::None;
    ReasonTexts texts;
    // Told the percentage done after every step (10 after loading, 20..70 through the
    // computation, 80..100 through the writes); answering false cancels and rolls back.
    ProgressCallback progress;
};

// An analysed day arranged with a shift number that names no shift (its shift was deleted after
// it was arranged): the day has no shift to be judged by.
struct DayWithoutShift {
    QString holderNo;
    QDate day;
    QString shiftNo; // the number arranged
};

struct AnalysisSummary {
    bool ok = false;
    bool cancelled = false; // the progress callback cancelled; nothing was stored
    bool busy = false;      // the wait for another workstation's analysis gave up; nothing was stored
    QString error;
    int holders = 0;
    int holderDays = 0;
    int punches = 0;
    int statements = 0; // SQL statements the run executed
    int resultRows = 0;
    int arrangeCells = 0;
    int changeShiftRows = 0;
    int absentRows = 0;
    int overtimeRows = 0;
    int leaveRows = 0;
    // Days of the range after today, left unanalysed (their day strings emptied, their absence
    // and automatic records removed); the first of them.
    int daysLeft = 0;
    QDate firstDayLeft;
    // The analysed days arranged with a shift that does not exist, by holder and day.
    std::vector<DayWithoutShift> daysWithoutShift;
};

struct QueuedDay {
    qint64 dataNo = 0;
    QString holderNo;
    int year = 0, month = 0, day = 0;
};

struct QueueSummary {
    bool ok = true;
    QString error;             // the failure that stopped the pass (its row stays queued)
    bool busy = false;         // the wait for another workstation's analysis gave up
    int processed = 0;         // rows analysed and removed from the queue
    int waiting = 0;           // rows of days after today: they stay queued until they have passed
    std::vector<QueuedDay> removed; // rows whose year, month and day form no date; deleted
    std::vector<DayWithoutShift> daysWithoutShift; // of the rows analysed, in the queue's order
    int statements = 0;
};

class AttendanceAnalyzer {
public:
    // The clock says which days have been lived.
    explicit AttendanceAnalyzer(QSqlDatabase db, const Clock& clock = systemClock())
        : m_db(std::move(db)), m_clock(clock)
    {
    }

    // How a run waits while another workstation's analysis runs (an empty wait does not wait).
    void setTurnWait(qz::ServerLock::Wait wait) { m_turnWait = std::move(wait); }

    // The range check of the analysis window against the items of the AnalyzeField setting.
    static RangeCheck checkRange(const QStringList& analyzeField, const QDate& from, const QDate& to)
    {
        return checkAnalyzeRange(analyzeField, from, to);
    }

    // Analyses the range (and the night before it, see above) and removes the analysed holders'
    // queued days of the days analysed.
    AnalysisSummary analyse(const AnalysisRequest& request);
    // Analyses one holder-day as the queue run does: computed from the whole month as a full
    // analysis computes it, only that day written (no change of shift, ChangeShift and the
    // queue untouched); the day before it too when its night shift runs into the day, since a
    // punch of the day's morning may end that night, and the analysed day after it when that
    // day's shift checks in on the evening before, since a punch of the day's evening may open
    // it, or when the day's night runs into it, since whether the night has its leaving decides
    // which of its morning punches are the night's; a day without a shift runs likewise into the
    // next day, and the day before it, without a shift, into it. A day after today is left as it
    // is (daysLeft 1).
    AnalysisSummary reanalyseHolderDay(const QString& holderNo, const QDate& day, const ReasonTexts& texts = {});
    // One run per queued row, each in its own transaction together with the removal of its row;
    // a row whose date does not exist is deleted and listed in removed. rowDone is told the
    // rows done and the rows queued after every row.
    QueueSummary runQueue(const ReasonTexts& texts = {},
                          const std::function<void(int done, int total)>& rowDone = {});

    // For benchmarks: the output of the last successful run (the rows a floor writes).
    const AnalysisOutput& lastOutput() const { return m_lastOutput; }

private:
    AnalysisSummary execute(const AnalysisScope& scope, const QDate& from, const QDate& to,
                            ShiftChangeMode shiftChange, const ReasonTexts& texts, qint64 queueRow,
                            const ProgressCallback& progress = {});

    QSqlDatabase m_db;
    const Clock& m_clock;
    qz::ServerLock::Wait m_turnWait;
    AnalysisOutput m_lastOutput;
};

} // namespace qz::attendance
