#pragma once
// Fills WorkTimeData for a period and a scope of holders: per holder on service and month, the
// minutes the arrangement plans (ArrangeData cells and ShiftType.TotalTime) and the minutes the
// punches at attendance doors show as worked (first and last punch of each day by the day rule
// of WorkTimeRules.h, each punch on the day the analysis gives it, PunchDays.h). Everything is read in a few queries, computed in memory and written in
// one transaction, each row once; a cancel or an error leaves the table as it was.
#include "qz/ServerLock.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace qz::worktime {

// Both days included. A period that crosses a year is computed year by year into the rows of
// each year.
struct WorkTimePeriod {
    QDate from, to;
    static WorkTimePeriod wholeYear(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }
    // The whole months from..to: the first day of from's month to the last day of to's month.
    static WorkTimePeriod wholeMonths(const QDate& from, const QDate& to);
};

// Which holders' rows are computed. Holder and department numbers compare trimmed and without
// regard to case.
struct WorkTimeScope {
    enum Kind { AllDepartments, Department, Holder };
    Kind kind = AllDepartments;
    QStringList userDepartments; // AllDepartments: the user's departments; empty: every one
    QString departmentNo;        // Department
    QString holderNo;            // Holder
};

struct WorkTimeOutcome {
    bool ok = false;
    bool cancelled = false; // the progress callback asked to stop; nothing was written
    bool busy = false;      // the wait for the turn to write gave up; nothing was written
    QString error;          // the database's message when a statement failed
    int skippedTimes = 0;   // punches whose IOTime is no time of day, left out
    int holders = 0;        // holders of the scope computed
};

// Told the steps done and the steps in all; answers false to cancel.
using WorkTimeProgress = std::function<bool(int done, int total)>;

// The lock (qz::ServerLock) under which workstations write the working time one after another.
inline const QString kWorkTimeTurn = QStringLiteral("qz.worktime.");

class WorkTimeComputation {
public:
    explicit WorkTimeComputation(QSqlDatabase db) : m_db(std::move(db)) {}
    void setProgress(WorkTimeProgress progress) { m_progress = std::move(progress); }
    // How the write waits while another workstation writes (an empty wait does not wait).
    void setTurnWait(qz::ServerLock::Wait wait) { m_turnWait = std::move(wait); }

    // Gives every holder on service a row for each year of the period, resets the months of the
    // scope's rows to 0 and writes the period's months and sums, then sets SumActualTime of
    // every row of each year to the sum of its worked minutes over the period's months.
    WorkTimeOutcome run(const WorkTimePeriod& period, const WorkTimeScope& scope);

private:
    QSqlDatabase m_db;
    WorkTimeProgress m_progress;
    qz::ServerLock::Wait m_turnWait;
};

// Deletes the WorkTimeData rows whose holder no longer exists; false with the database's
// message when the statement fails.
bool purgeOrphanWorkTimeRows(QSqlDatabase& db, QString* error = nullptr);

} // namespace qz::worktime
