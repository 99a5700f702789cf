#pragma once
// The absence view's list: the absence records (AbsentData) of a period of the on-service
// holders of the chosen departments, without normal days ("VV") and only of the types marked
// for this view, as one SELECT whose values are all named parameters; the report of the records
// the list read, in the report's order after a column title click; the holders and types the
// view offers.
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/RecordSet.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QSqlQuery;

namespace qz::attendance {

// What the list is limited to.
struct AbsenceFilter {
    QString departmentNo;    // one department of restriction; empty: every department of restriction
    QStringList restriction; // the user's departments; empty: every department
    QString holderNo;        // empty: every holder
    QString attendNo;        // empty: every type shown by the view
};

// The shown columns, in the grid's order; the list's further columns (AttendNo, DepartmentNo,
// DepartmentName, TotalHour) follow them.
inline constexpr int kAbsenceShownColumns = 9;
const QStringList& absenceShownFields();

// A list SELECT with :date1 and :date2 for the period (both days whole) and its other values
// by parameter name (given without the colon).
struct AbsenceQuery {
    QString sql;
    std::vector<std::pair<QString, QString>> values;
};

// The grid's list, by department name, holder and arrangement date.
AbsenceQuery absenceListQuery(const AbsenceFilter& filter);
// The report of the records a list read (fields: the list's columns; rows: its records): every
// column, each record once, as text (dates YYYY-MM-DD), in the report's order: by department
// number, then by the field of the last title click (sort as titleClickSort gives it, "HolderNo
// DESC"; empty or not a shown field: none), then by arrangement date unless that was the
// clicked field. Numbers and dates order by value, the holder and department numbers as keys.
reportdata::RecordSet absenceReportRecords(const QSqlRecord& fields, const std::vector<QSqlRecord>& rows,
                                           const QString& sort);

// Opens the list on query for the period; false with the reason in error.
bool openAbsenceList(QSqlQuery& query, const AbsenceQuery& list, const QDate& from, const QDate& to,
                     QString* error = nullptr);

// The on-service holders of the filter's department (or of every department of its
// restriction), HolderNo and HolderName by holder number.
records::Statement absenceHolderStatement(const AbsenceFilter& filter);
// The types the view shows, AttendNo and AttendName: the day statuses of group 0, then the
// leave types of group 3, each by code.
records::Statement absenceTypeStatement();

} // namespace qz::attendance
