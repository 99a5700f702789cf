#pragma once
// The leave and overtime summaries: per holder on service and per visible type of the kind's
// attend-type group, the minutes and the number of records of a period. The sums come from one
// grouped query over the records table; the holders of the choice and the visible types are read
// apart and matched to the sums in memory. Minutes are summed first and turned into hours once,
// per cell, so the hours of many short records are not rounded away record by record.
#include "qz/leave/LeaveRecords.h"
#include "qz/reportdata/RecordSet.h"

#include <QDate>
#include <QLocale>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace qz::leave {

// Which holders a summary or list covers.
enum class ReportScope { AllDepartments, Department, Holder };

struct SummaryRequest {
    RecordKind kind = RecordKind::Leave;
    QDate from;
    QDate to; // inclusive
    ReportScope scope = ReportScope::AllDepartments;
    QStringList restriction; // the user's departments under every scope; empty: every department
    QString departmentNo;    // under Department and Holder
    QString holderNo;        // under Holder
};

struct SummaryType {
    QString code; // AttendNo, trimmed
    QString name; // AttendName, trimmed
};

struct SummaryCell {
    qint64 minutes = 0;
    qint64 count = 0;
};

struct SummaryLine {
    QString departmentNo;
    QString departmentName;
    QString holderNo;
    QString holderName;
    std::map<int, SummaryCell> cells; // by position of the type in SummaryResult::types
};

struct SummaryResult {
    std::vector<SummaryType> types; // every visible type of the group, in AttendIndex order
    std::vector<SummaryLine> lines; // one per holder with records, by department and holder
};

// The visible types (Visible 1, 2 or 3) of the kind's group: 3 for leave, 1 for overtime.
std::optional<std::vector<SummaryType>> summaryTypes(QSqlDatabase& db, RecordKind kind, QString* error = nullptr);

// Every record of the period counts, confirmed or not. nullopt, with the reason in error, when
// the tables cannot be read.
std::optional<SummaryResult> summariseRecords(QSqlDatabase& db, const SummaryRequest& request,
                                              QString* error = nullptr);

// The hours of a cell. Leave: hours to one decimal, without a trailing zero ("7.5", "12").
// Overtime: up to two decimals, without trailing zeros, without a zero before the point below
// one hour (".5") and empty for no minutes, as the overtime report has always printed them.
QString summaryHoursText(RecordKind kind, qint64 minutes, const QLocale& locale = QLocale());

// The report data of a summary: DepartmentName, DepartmentNo, HolderNo, HolderName and the
// columns "Attendance1" to "Attendance" + columns, 20 characters each, one record per line. The
// cell of the k-th type holds its hours, hourUnit, "/", the record count and countUnit
// ("7.5h/2x" with the units "h" and "x"); types beyond the columns fill no cell.
reportdata::RecordSet summaryRecordSet(const SummaryResult& summary, RecordKind kind, int columns,
                                       const QString& hourUnit, const QString& countUnit,
                                       const QLocale& locale = QLocale());

} // namespace qz::leave
