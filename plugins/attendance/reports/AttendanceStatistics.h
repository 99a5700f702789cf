#pragma once
// The attendance statistics: for every on-service holder of the chosen departments and every
// attend type switched on for the statistics (Visible 1 time, 2 count, 3 both), the number and
// the total minutes of the holder's records of a period. Day statuses and absences come from
// AbsentData (whatever their code), overtime and leave from the confirmed rows of OverTimeData
// and LeaveData; each source is read with one grouped SELECT over the period. The result feeds
// the window's grid, its report and its text export; nothing is written to the database.
#include "qz/reportdata/RecordSet.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qz::attendance {

// The width of every text of the statistics' sets and of the report fields.
inline constexpr int kStatisticsWidth = 20;
// The report's attend-type fields Attendance2..Attendance29 and its variables lab2..lab29.
inline constexpr int kStatisticsReportColumns = 28;

// How time values read: whole minutes, hours with up to two decimals, or whole hours.
enum class StatisticsUnit { Minutes, Hours, WholeHours };

// The unit of the ini keys CountMin, CountHour and RoundOff: minutes when CountMin is "1",
// whole hours when CountHour and RoundOff are "1", hours otherwise.
StatisticsUnit statisticsUnit(const QString& countMin, const QString& countHour, const QString& roundOff);

// A number as the statistics print it: rounded half away from zero to the decimals given (at
// most), zero decimals left out, and with grouped the locale's group separator every three
// digits (1234 gives 1,234, or 1234 without grouping; 1.5 with no decimals 2, 1.50 with two 1.5).
QString statisticsNumber(double value, int decimals, bool grouped = true);
// Minutes in the unit (minutes / 60.0 for hours).
QString statisticsTime(double minutes, StatisticsUnit unit, bool grouped = true);

// A cell of the grid, the export and a one-department report: time and count joined by
// separator when both are there, else the one that is.
QString statisticsCell(const QString& time, const QString& count, const QString& separator = QStringLiteral(" / "));

// An attend type switched on for the statistics.
struct StatisticsType {
    QString code; // AttendNo, trimmed
    QString name; // AttendName, trimmed: the column's name
    int group = 0; // 0 absence and day statuses, 1 overtime, 3 leave; others have no records
    int visible = 0; // 1 time, 2 count, 3 both
};

// The types with Visible 1 to 3 in AttendIndex order; nullopt with the reason in error.
std::optional<std::vector<StatisticsType>> readStatisticsTypes(QSqlDatabase& db, QString* error = nullptr);

// Which holders a scan covers.
struct StatisticsSelection {
    QStringList restriction; // the user's departments; empty: every department
    QString departmentNo;    // one department; empty: all the user's departments
};

// The number and the total minutes of one holder's records of one type.
struct StatisticsValue {
    qint64 count = 0;
    double minutes = 0;
};

// One holder's row: per scanned type (by the types' order) its count and minutes.
struct StatisticsRow {
    QString holderNo, holderName, departmentNo, departmentName; // the department number whole
    std::vector<StatisticsValue> values;
};

// The columns are keyed by the attend type's code: two types may share a name.
struct StatisticsResult {
    std::vector<StatisticsType> types; // as the scan read them
    std::vector<StatisticsRow> rows;   // by department number, then holder number
    StatisticsUnit unit = StatisticsUnit::Minutes;
    // The time and count texts of the type with the code in a row (grouped: with the locale's
    // group separator); each empty when the type's Visible does not ask for it, both for a code
    // not scanned.
    QString time(const StatisticsRow& row, const QString& code, bool grouped = true) const;
    QString count(const StatisticsRow& row, const QString& code, bool grouped = true) const;
    bool departmentAdmits(const StatisticsRow& row, const QString& departmentNo) const;

private:
    int typeIndex(const QString& code) const;
};

// Told the number of holders once they are read (done 0), then after each holder.
using StatisticsProgress = std::function<void(int done, int total)>;

// Scans the period from..to (both days included) for the selection. nullopt, with the reason in
// error, when a read fails; the result is then not partly filled.
std::optional<StatisticsResult> scanStatistics(QSqlDatabase& db, const QDate& from, const QDate& to,
                                               const StatisticsSelection& selection, StatisticsUnit unit,
                                               QString* error = nullptr, const StatisticsProgress& progress = {});

// The rows of a department (empty departmentNo: every row) with one cell per column, in the
// grid's order: HolderNo, HolderName, then the columns, given by their types' codes. grouped:
// numbers with the locale's group separator, as the grid shows them; the text export writes
// them without.
std::vector<QStringList> statisticsDisplayRows(const StatisticsResult& result, const QStringList& codes,
                                               const QString& departmentNo, bool grouped = true);

// The report's records (DepartmentName, DepartmentNo, HolderNo, HolderName, Attendance1 ..
// Attendance29): Attendance1 stays empty, Attendance2.. hold the first 28 columns (by code) in
// order; time and count are joined by "/" for all departments (empty departmentNo) and by " / "
// for one.
reportdata::RecordSet statisticsReport(const StatisticsResult& result, const QStringList& codes,
                                       const QString& departmentNo);

// The characters of the text export: before each line, after each value, before and after each
// value, and before the line break. Each is trimmed.
struct ExportSeparators {
    QString start, separator, fieldStart, fieldEnd, end;
};

// The export line of a display row (its HolderName left out), ending in CR LF. A value of one
// character other than 0 gets a "0" in front in the file (3 becomes 03); the sample line shows
// it as it is. A value that holds the separator is put in double quotes (a double quote inside
// doubled), unless the chosen field characters quote it already, so that it stays one field.
QString statisticsExportLine(const QStringList& displayRow, const ExportSeparators& separators, bool padSingle = true);

// Writes the lines to path as UTF-8; the file is replaced only once it is written completely.
// False, with the reason in error, when it cannot be written.
bool writeStatisticsExport(const QString& path, const std::vector<QStringList>& displayRows,
                           const ExportSeparators& separators, QString* error = nullptr);

} // namespace qz::attendance
