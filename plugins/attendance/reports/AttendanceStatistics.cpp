/*
 * Counts attendance records per holder and attend type and turns the result into grid rows, report
 * records and export lines. scanStatistics reads the types, then the tallies of the sources those
 * types need, then the holders, and joins them in memory by a folded key. In its result the values
 * of a row run parallel to the types, and time and count find a column by its code through
 * typeIndex. The display, report and export functions work on data already scanned and need no
 * database. Numbers become text only at that stage, in the unit kept in the result.
 */
#include "AttendanceStatistics.h"

#include "qz/KeyText.h"
#include "qz/SaveFile.h"
#include "qz/WholeCharacters.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/records/RecordQueries.h"

#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace qz::attendance {

namespace {

using records::Statement;

QString cut(const QString& text)
{
    return leftCharacters(text, kStatisticsWidth);
}

// The count and total minutes of one holder's records of one code.
struct Tally {
    qint64 count = 0;
    double minutes = 0;
};

// Tallies of a source table keyed by holder and code, both compared as keys compare.
using Tallies = QHash<QString, Tally>;

QString tallyKey(const QString& holderNo, const QString& code)
{
    // The zero character keeps the two parts apart: without it holder 1 with code 23 and holder 12
    // with code 3 would both give 123.
    return foldedKey(holderNo) + QChar(0) + foldedKey(code);
}

bool readTallies(QSqlDatabase& db, const QString& sql, const QDate& from, const QDate& to, Tallies& tallies,
                 QString* error)
{
    QSqlQuery query(db);
    if (!records::runQuery(query, {sql, {from, to}}, error))
        return false;
    while (query.next()) {
        // Adding instead of assigning matters when the database returns two groups whose keys fold
        // to the same text; they then share one tally. A null SUM reads as 0 minutes.
        Tally& tally = tallies[tallyKey(query.value(0).toString(), query.value(1).toString())];
        tally.count += query.value(2).toLongLong();
        tally.minutes += query.value(3).toDouble();
    }
    return true;
}

// The source of each group: one grouped SELECT over the period, the overtime and leave confirmed.
struct Source {
    int group;
    const char* sql;
};
// The group numbers are those of StatisticsType::group. readTallies relies on two placeholders per
// statement, first day then last day, and on the column order holder, code, count, minutes.
const Source kSources[] = {
    {0, "SELECT HolderNo, AttendNo, COUNT(*), SUM(TotalTime) FROM AbsentData"
        " WHERE ArrangeDate >= ? AND ArrangeDate <= ? GROUP BY HolderNo, AttendNo"},
    {1, "SELECT HolderNo, AttendNo, COUNT(*), SUM(TotalTime) FROM OverTimeData"
        " WHERE Confirm = 1 AND OverTimeDate >= ? AND OverTimeDate <= ? GROUP BY HolderNo, AttendNo"},
    {3, "SELECT HolderNo, AttendNo, COUNT(*), SUM(TotalTime) FROM LeaveData"
        " WHERE Confirm = 1 AND LeaveDate >= ? AND LeaveDate <= ? GROUP BY HolderNo, AttendNo"},
};

} // namespace

StatisticsUnit statisticsUnit(const QString& countMin, const QString& countHour, const QString& roundOff)
{
    if (countMin == QLatin1String("1"))
        return StatisticsUnit::Minutes;
    if (countHour == QLatin1String("1") && roundOff == QLatin1String("1"))
        return StatisticsUnit::WholeHours;
    return StatisticsUnit::Hours;
}

QString statisticsNumber(double value, int decimals, bool grouped)
{
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale; // half away from zero
    // Minus zero also compares equal to 0, so -0.2 with no decimals, which rounds to -0, is
    // replaced by a plain 0.
    if (rounded == 0)
        rounded = 0; // no "-0"
    QLocale locale;
    if (!grouped)
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(rounded, 'f', decimals);
    // With two decimals, 2.5 is first written 2.50 and then loses its last zero, while 3.00 loses
    // both zeros and the decimal point. Without decimals nothing may be stripped, or 100 would
    // shrink to 1.
    if (decimals > 0) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(locale.decimalPoint()))
            text.chop(locale.decimalPoint().size());
    }
    return text;
}

// 90 minutes give 90 in Minutes, 1.5 in Hours and 2 in WholeHours, where 1.5 is rounded away from
// zero.
QString statisticsTime(double minutes, StatisticsUnit unit, bool grouped)
{
    switch (unit) {
    case StatisticsUnit::Minutes:
        return statisticsNumber(minutes, 0, grouped);
    case StatisticsUnit::WholeHours:
        return statisticsNumber(minutes / 60.0, 0, grouped);
    case StatisticsUnit::Hours:
        break;
    }
    return statisticsNumber(minutes / 60.0, 2, grouped);
}

// Only empty text counts as missing: a count of 0 arrives as the text 0 and is joined, so 1.5 and
// 0 give 1.5 / 0.
QString statisticsCell(const QString& time, const QString& count, const QString& separator)
{
    if (!time.isEmpty() && !count.isEmpty())
        return time + separator + count;
    return time.isEmpty() ? count : time;
}

std::optional<std::vector<StatisticsType>> readStatisticsTypes(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    if (!records::runQuery(query, {QStringLiteral("SELECT AttendNo, AttendName, AttendGroup, Visible FROM AttendType"
                                                  " WHERE Visible > 0 AND Visible < 4 ORDER BY AttendIndex, AttendNo"),
                                   {}},
                           error))
        return std::nullopt;
    std::vector<StatisticsType> types;
    while (query.next())
        types.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
                         query.value(2).toInt(), query.value(3).toInt()});
    return types;
}

int StatisticsResult::typeIndex(const QString& code) const
{
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].code.compare(code, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString StatisticsResult::time(const StatisticsRow& row, const QString& code, bool grouped) const
{
    const int index = typeIndex(code);
    if (index < 0 || size_t(index) >= row.values.size())
        return {};
    const int visible = types[size_t(index)].visible;
    // An empty text, not 0, tells statisticsCell that this type shows no time; count does the same
    // for a type that shows only time.
    if (visible != 1 && visible != 3)
        return {};
    return cut(statisticsTime(row.values[size_t(index)].minutes, unit, grouped));
}

QString StatisticsResult::count(const StatisticsRow& row, const QString& code, bool grouped) const
{
    const int index = typeIndex(code);
    if (index < 0 || size_t(index) >= row.values.size())
        return {};
    const int visible = types[size_t(index)].visible;
    if (visible != 2 && visible != 3)
        return {};
    return cut(statisticsNumber(double(row.values[size_t(index)].count), 0, grouped));
}

bool StatisticsResult::departmentAdmits(const StatisticsRow& row, const QString& departmentNo) const
{
    return departmentNo.isEmpty() || row.departmentNo == departmentNo;
}

std::optional<StatisticsResult> scanStatistics(QSqlDatabase& db, const QDate& from, const QDate& to,
                                               const StatisticsSelection& selection, StatisticsUnit unit,
                                               QString* error, const StatisticsProgress& progress)
{
    StatisticsResult result;
    result.unit = unit;
    auto types = readStatisticsTypes(db, error);
    if (!types)
        return std::nullopt;
    result.types = std::move(*types);

    QHash<int, Tallies> tallies; // by group
    for (const Source& source : kSources) {
        const bool wanted = std::any_of(result.types.begin(), result.types.end(),
                                        [&](const StatisticsType& type) { return type.group == source.group; });
        // A source is read only when some type uses its group. For a group left out, the lookups
        // below find nothing and give zeros.
        if (wanted && !readTallies(db, QString::fromLatin1(source.sql), from, to, tallies[source.group], error))
            return std::nullopt;
    }

    // On-service holders whose department has a row, in department and holder order.
    Statement holders{QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName, DepartmentData.DepartmentNo,"
                                     " DepartmentData.DepartmentName FROM DepartmentData, HolderData"
                                     " WHERE HolderData.DepartmentNo = DepartmentData.DepartmentNo AND HolderData.PunchCard = 1"),
                      {}};
    // The values must be added in the order of their placeholders in the SQL: the restriction's
    // first, then the department's. ORDER BY can only follow both conditions.
    const Statement restriction = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), selection.restriction);
    holders.sql += restriction.sql;
    holders.values += restriction.values;
    if (!selection.departmentNo.isEmpty()) {
        holders.sql += QStringLiteral(" AND DepartmentData.DepartmentNo = ?");
        holders.values << selection.departmentNo;
    }
    holders.sql += QStringLiteral(" ORDER BY HolderData.DepartmentNo, HolderData.HolderNo");
    QSqlQuery query(db);
    if (!records::runQuery(query, holders, error))
        return std::nullopt;
    // holderKeys[i] belongs to result.rows[i]. The row's own number is cut to the display width,
    // so two longer numbers could look alike there and must not serve as the key.
    std::vector<QString> holderKeys; // as stored, for the tallies
    while (query.next()) {
        // The department number is kept whole: the tree's choice compares all of it.
        result.rows.push_back({cut(query.value(0).toString().trimmed()), cut(query.value(1).toString().trimmed()),
                               query.value(2).toString().trimmed(), cut(query.value(3).toString().trimmed()), {}});
        holderKeys.push_back(query.value(0).toString());
    }
    const int total = int(result.rows.size());
    // An empty progress function is allowed. With three holders it is told 0, 1, 2 and 3 of 3;
    // with none, only 0 of 0.
    if (progress)
        progress(0, total);
    for (int i = 0; i < total; ++i) {
        StatisticsRow& row = result.rows[size_t(i)];
        row.values.reserve(result.types.size());
        for (const StatisticsType& type : result.types) {
            // value() gives a zero Tally for a holder without records of the type and adds nothing
            // to the hash. One value is pushed for each type, which is what lets an index from
            // typeIndex address row.values.
            const Tally tally = tallies.value(type.group).value(tallyKey(holderKeys[size_t(i)], type.code));
            row.values.push_back({tally.count, tally.minutes});
        }
        if (progress)
            progress(i + 1, total);
    }
    return result;
}

std::vector<QStringList> statisticsDisplayRows(const StatisticsResult& result, const QStringList& codes,
                                               const QString& departmentNo, bool grouped)
{
    std::vector<QStringList> rows;
    for (const StatisticsRow& row : result.rows) {
        if (!result.departmentAdmits(row, departmentNo))
            continue;
        QStringList cells{row.holderNo, row.holderName};
        // Time and count are each cut already, but joined they can be too long again, so the cell
        // is cut once more.
        for (const QString& code : codes)
            cells << cut(statisticsCell(result.time(row, code, grouped), result.count(row, code, grouped)));
        rows.push_back(cells);
    }
    return rows;
}

reportdata::RecordSet statisticsReport(const StatisticsResult& result, const QStringList& codes,
                                       const QString& departmentNo)
{
    reportdata::RecordSet records;
    for (const char* field : {"DepartmentName", "DepartmentNo", "HolderNo", "HolderName"})
        records.addField(QString::fromLatin1(field), kStatisticsWidth);
    // Runs to 29, one more than the code columns, because Attendance1 is a field of its own; with
    // the four above that makes 33 fields.
    for (int j = 1; j <= kStatisticsReportColumns + 1; ++j)
        records.addField(QStringLiteral("Attendance") + QString::number(j), kStatisticsWidth);
    const QString separator = departmentNo.isEmpty() ? QStringLiteral("/") : QStringLiteral(" / ");
    for (const StatisticsRow& row : result.rows) {
        if (!result.departmentAdmits(row, departmentNo))
            continue;
        // The empty fifth value fills Attendance1, so the first code lands in Attendance2. Codes
        // after the 28th are left out.
        QStringList values{row.departmentName, row.departmentNo, row.holderNo, row.holderName, QString()};
        for (const QString& code : codes.mid(0, kStatisticsReportColumns))
            values << statisticsCell(result.time(row, code), result.count(row, code), separator);
        records.append(values);
    }
    return records;
}

// With a comma as separator and no other characters set, a row of holder 7, a name and the value
// 12 becomes 07,12, with a comma after the last value too.
QString statisticsExportLine(const QStringList& displayRow, const ExportSeparators& separators, bool padSingle)
{
    const QString separator = separators.separator.trimmed();
    const QString fieldStart = separators.fieldStart.trimmed();
    const QString fieldEnd = separators.fieldEnd.trimmed();
    const QString quote = QStringLiteral("\"");
    const bool quotedByChoice = fieldStart == quote && fieldEnd == quote;
    QString line = separators.start.trimmed();
    for (int i = 0; i < displayRow.size(); ++i) {
        if (i == 1)
            continue; // HolderName is the report's, not the file's
        QString value = displayRow[i];
        // Padding comes before quoting, since a quoted value would no longer be one character
        // long. A holder number of one character is padded as well, and so is a single letter.
        if (padSingle && value.trimmed().size() == 1 && value.trimmed() != QLatin1String("0"))
            value.prepend(QLatin1Char('0'));
        // Any text contains the empty string, so without the first test an empty separator would
        // get all values quoted. With a slash as separator, 1.5 / 2 is put in quotes.
        if (!separator.isEmpty() && value.contains(separator)) {
            value.replace(quote, QStringLiteral("\"\""));
            if (!quotedByChoice)
                value = quote + value + quote;
        }
        line += fieldStart + value + fieldEnd + separator;
    }
    return line + separators.end.trimmed() + QStringLiteral("\r\n");
}

bool writeStatisticsExport(const QString& path, const std::vector<QStringList>& displayRows,
                           const ExportSeparators& separators, QString* error)
{
    // The lines are collected in memory and saved in one call. No rows give empty content, which
    // is still passed to saveFile.
    QByteArray content;
    for (const QStringList& row : displayRows)
        content += statisticsExportLine(row, separators).toUtf8();
    return saveFile(path, content, error);
}

} // namespace qz::attendance
