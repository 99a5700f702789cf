#pragma once
// The punch data view's selection, without widgets: the punches of a date range, narrowed by a
// time-of-day window and one filter, reduced per holder and day, and turned into the rows of
// the report data file "InOut".
//
// "All" and "By card" list every event code from 11 to 50 (punches and access events); the
// other filters list only the punches 11 to 16. Punches whose holder, device or department row
// is missing are never listed. Rows come by date, holder, time and department.
#include "qz/records/RecordQueries.h"
#include "qz/reportdata/RecordSet.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qz::attendance {

enum class PunchFilter { All, CardNo, Staff, Holder, Department, Device, Reason };

enum class PunchReduction {
    EarliestAndLatest, // per holder-day its first punch and, at another time, its last
    EarliestOnly,      // per holder-day its first punch
    Every              // every punch
};

struct PunchViewRequest {
    QDate from;
    QDate to;
    // The time-of-day window, both ends included to the last second of the end minute ("HH:MM").
    QString timeFrom;
    QString timeTo;
    bool timeWindow = false;
    PunchFilter filter = PunchFilter::All;
    QString value; // the filter's value (card number digits, holder number, names, reason)
    QStringList restriction; // the user's departments; empty: every department
};

struct PunchViewRow {
    QDate date;
    QString time;
    QString holderNo;
    QString holderName;
    QString deviceName;
    QString departmentNo;
    QString departmentName;
    int status = 0;
};

// "HH:MM" of an hour and minute typed in the time edits (one digit allowed); nullopt when
// either is empty or out of range (hour 0-23, minute 0-59).
std::optional<QString> clockOf(const QString& hour, const QString& minute);

// The statement of a request; the filter value is bound, never written into the text.
records::Statement punchViewStatement(const PunchViewRequest& request);

// The selected punches in statement order; nullopt, with the database's message, on failure.
std::optional<std::vector<PunchViewRow>> readPunchView(QSqlDatabase& db, const PunchViewRequest& request,
                                                       QString* error = nullptr);

// The rows a reduction keeps, in order. A holder-day is a run of rows with the same holder
// (compared without regard to case) and date.
std::vector<PunchViewRow> reducePunches(const std::vector<PunchViewRow>& rows, PunchReduction reduction);

// The report data of the rows: the fields IOTime (date text, four blanks, time), HolderNo,
// HolderName, DeviceName, IOStatus (its text), DepartmentName and DepartmentNo.
reportdata::RecordSet punchReportRecords(const std::vector<PunchViewRow>& rows,
                                         const std::function<QString(const QDate&)>& dateText,
                                         const std::function<QString(int)>& statusText);

// The message key of an event code's text, or nullptr for a code without one.
const char* punchStatusKey(int code);

} // namespace qz::attendance
