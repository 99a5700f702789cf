#pragma once
// The rows of the day, month and special patch reports, read with bound values and turned into
// the records of their data files. The holders are the on-service holders (PunchCard 1) of the
// chosen departments that have a department row; the reports write nothing to the database's
// tables (a batch's holders go into a key list of the connection, qz::KeyLists).
#include "AttendanceReportData.h"

#include "qz/KeyLists.h"
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/RecordSet.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::attendance {

// Which holders a report covers.
struct ReportSelection {
    enum class Kind { All, Department, Batch };
    Kind kind = Kind::All;
    QStringList restriction; // the user's departments, whatever the kind; empty: every department
    QString departmentNo;    // Department: the chosen department
    QStringList holderNos;   // Batch: the holders last chosen in the batch picker (none: no row)

    // " AND ..." over HolderData and DepartmentData, joined as the reports join them, with its
    // values; holderColumn names the holder number of the report's own table. A batch's holders
    // are stored in a list of lists, which the condition reads; none when that failed (*error).
    std::optional<records::Statement> condition(const QString& holderColumn, qz::KeyLists& lists,
                                                QString* error) const;
};

// The visible attend types (Visible > 0) in AttendIndex order, for the legend.
std::optional<std::vector<AttendTypeName>> readLegendTypes(QSqlDatabase& db, QString* error = nullptr);

// The day report's records of one date (fields DepartmentName, DepartmentNo, HolderNo,
// HolderName, Status1..Status13, each 20 characters), by department number and holder number.
std::optional<reportdata::RecordSet> readDayReport(QSqlDatabase& db, const QDate& date,
                                                   const ReportSelection& selection, QString* error = nullptr);

// The month report's records (DepartmentName, DepartmentNo, HolderNo, HolderName of 20
// characters, Day1..Day31 of 4), by department number and holder number.
std::optional<reportdata::RecordSet> readMonthReport(QSqlDatabase& db, int year, int month,
                                                     const ReportSelection& selection, QString* error = nullptr);

// The patch-holiday minutes of the months firstMonth..lastMonth of a year: credits from the
// confirmed overtime marked to become patch holiday, debits from the confirmed leave of the codes
// "BX" and "SH", each by the month of its own date and with the whole minutes its confirmation
// credited (CreditedTime) or debited (the confirmation's own rule); every holder with a rule row
// has a row.
std::optional<PatchYear> readPatchYear(QSqlDatabase& db, int year, int firstMonth, int lastMonth,
                                       QString* error = nullptr);

// The special patch report's records of a computed year: per holder with a rule row, in
// department and holder order, its department, name, SpecialHoliday, BatchHoliday, HolderNo,
// YearNo, MonInc1, MonDec1 .. MonInc12, MonDec12 and TotalPatchTime, the current patch-holiday
// balance (BatchHoliday).
std::optional<reportdata::RecordSet> readPatchReport(QSqlDatabase& db, int year, const PatchYear& patch,
                                                     const ReportSelection& selection, QString* error = nullptr);

} // namespace qz::attendance
