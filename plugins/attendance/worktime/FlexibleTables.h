#pragma once
// The flexible working time read from and written to the database: the punches at attendance
// doors of a period with the confirmed leave, paired into holder-days; the daily stage rows
// (FlexibleWT for three stages, FlexibleWTSix for six) and the period sums (FlexibleWTSum).
// Every row carries the session key of the computation that wrote it: a computation replaces
// only its own rows, in one transaction, so workstations computing at once keep theirs.
#include "FlexiblePairing.h"
#include "FlexibleSession.h"

#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qz::attendance {

// Whose punches a computation covers.
struct FlexibleSelection {
    enum class Kind { All, Department, Holder };
    Kind kind = Kind::All;
    QStringList restriction; // All: the user's departments; empty: every department
    QString departmentNo;    // Department and Holder
    QString holderNo;        // Holder
};

struct FlexibleRequest {
    FlexibleSelection selection;
    QDate from; // first and last day of the period, both included
    QDate to;
    FlexibleStages stages = FlexibleStages::Six;
    int leastPeriod = 0; // minutes
};

// Told after each punch with a holder number is read, with the number read so far and the number
// the period holds (counted before the reading); false stops the run.
using FlexibleProgress = std::function<bool(int done, int total)>;

// Failed: the database refused a read; WriteFailed: it refused the write of the rows.
enum class FlexibleOutcome { Done, Cancelled, Failed, WriteFailed };

// The statement of the punches of a request: holder number, date and time of every punch with
// a holder number at a door with AttendanceSelect 1, in holder, date and time order. "All"
// without a restriction also takes holder numbers that have no HolderData row.
records::Statement flexiblePunchStatement(const FlexibleRequest& request);

// Reads the punches and the first confirmed leave of each holder-day, and pairs them, the
// punches of each holder-day in the order of their times. The punches are read in holder order
// and paired one holder at a time. A punch whose time is empty or forms no time is left out and
// counted in skippedTimes. Failed, with the database's message in error, when the database
// refuses.
FlexibleOutcome readFlexibleDays(QSqlDatabase& db, const FlexibleRequest& request, std::vector<FlexibleDay>& days,
                                 const FlexibleProgress& progress, QString* error = nullptr,
                                 int* skippedTimes = nullptr);

// The daily computation: reads and pairs the punches of a request as readFlexibleDays, keeping
// of each holder-day only what its row holds, then replaces the session's rows as
// writeFlexibleDays. WriteFailed, with the session's earlier rows kept, when the write is refused.
FlexibleOutcome computeFlexibleDays(QSqlDatabase& db, const QString& sessionKey, const FlexibleRequest& request,
                                    const QStringList& weekdayNames, const FlexibleProgress& progress,
                                    QString* error = nullptr, int* skippedTimes = nullptr);

// The period sums: reads and pairs the punches of a request as readFlexibleDays, keeping of
// each holder only its total, then replaces the session's rows as writeFlexibleSums.
FlexibleOutcome computeFlexibleSums(QSqlDatabase& db, const QString& sessionKey, const FlexibleRequest& request,
                                    const FlexibleProgress& progress, QString* error = nullptr,
                                    int* skippedTimes = nullptr);

// Replaces the session's rows of FlexibleWT (three stages, weekdayNames holding the texts of
// Sunday to Saturday) or FlexibleWTSix (six stages) with one row per holder-day, in one
// transaction. False, with the session's earlier rows kept, when the database refuses.
bool writeFlexibleDays(QSqlDatabase& db, const QString& sessionKey, FlexibleStages stages,
                       const std::vector<FlexibleDay>& days, const QStringList& weekdayNames, QString* error = nullptr);

// Replaces the session's rows of FlexibleWTSum with one row per holder, all with the period's
// dates, in one transaction.
bool writeFlexibleSums(QSqlDatabase& db, const QString& sessionKey, const QDate& from, const QDate& to,
                       const std::vector<FlexibleHolderTotal>& totals, QString* error = nullptr);

// Removes the session's rows of the three tables (the window that owned them closes).
bool clearFlexibleSession(QSqlDatabase& db, const QString& sessionKey, QString* error = nullptr);

// The columns of the daily table of a mode as the export writes them, in table order, and the
// language keys of their titles.
QStringList flexibleDayColumns(FlexibleStages stages);
QStringList flexibleDayTitleKeys(FlexibleStages stages);

// The report statements: the rows of the session given as the parameter ":session", with their
// holder's department and name, by department, holder and date.
QString flexibleDayReport(FlexibleStages stages);
QString flexibleSumReport();

// The rows the exports write: the session's daily rows (the columns above) or sums (HolderNo,
// HolderName, StartDate, EndDate, SumHr, SumMin), by holder and date.
records::Statement flexibleDayExport(FlexibleStages stages, const QString& sessionKey);
records::Statement flexibleSumExport(const QString& sessionKey);

} // namespace qz::attendance
