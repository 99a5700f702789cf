/*
 * Reads the stored yearly minutes with one query and turns them into a record set, which a second
 * step lays out as a workbook with the times in hours. The minutes stay whole numbers in the
 * record set; rounding to hours happens only when a workbook cell is written. The query and the
 * record set share one list of time columns, and values are matched to fields by position, while
 * the workbook looks its values up by field name.
 */
#include "WorkTimeReport.h"

#include "qz/records/RecordQueries.h"

#include <QSqlQuery>

#include <cmath>

namespace qz::worktime {

namespace {

// The order matters: readWorkTimeRows uses this list both for the SELECT and for the fields, so a
// change here moves both together. It gives 2 + 12 + 12 = 26 names.
QStringList timeColumns()
{
    QStringList columns = {QStringLiteral("SumArrangeTime"), QStringLiteral("SumActualTime")};
    for (int m = 1; m <= 12; ++m)
        columns << QStringLiteral("ArrangeTime%1").arg(m);
    for (int m = 1; m <= 12; ++m)
        columns << QStringLiteral("ActualTime%1").arg(m);
    return columns;
}

} // namespace

std::optional<reportdata::RecordSet> readWorkTimeRows(QSqlDatabase& db, int firstYear, int lastYear,
                                                      const WorkTimeScope& scope, QString* error)
{
    const QStringList times = timeColumns();
    // The inner joins drop rows whose holder or department does not exist. The two years are bound
    // first, so each scope condition added below must append its values in the order of its
    // placeholders.
    records::Statement statement{
        QStringLiteral("SELECT D.DepartmentNo, D.DepartmentName, H.HolderNo, H.HolderName, W.YearNo, W.")
            + times.join(QStringLiteral(", W.")) + QStringLiteral(", H.StartDate")
            + QStringLiteral(" FROM WorkTimeData W INNER JOIN HolderData H ON H.HolderNo = W.HolderNo "
                             "INNER JOIN DepartmentData D ON D.DepartmentNo = H.DepartmentNo "
                             "WHERE W.YearNo >= ? AND W.YearNo <= ? AND H.PunchCard = 1"),
        {firstYear, lastYear}};
    switch (scope.kind) {
    case WorkTimeScope::AllDepartments:
        // An empty list adds no condition, which means every department; it also avoids an empty
        // IN list.
        if (!scope.userDepartments.isEmpty()) {
            statement.sql += QStringLiteral(" AND D.DepartmentNo IN (")
                + records::placeholders(int(scope.userDepartments.size())) + u')';
            for (const QString& department : scope.userDepartments)
                statement.values << department.trimmed();
        }
        break;
    case WorkTimeScope::Department:
        statement.sql += QStringLiteral(" AND D.DepartmentNo = ?");
        statement.values << scope.departmentNo.trimmed();
        break;
    case WorkTimeScope::Holder:
        statement.sql += QStringLiteral(" AND H.HolderNo = ?");
        statement.values << scope.holderNo.trimmed();
        break;
    }
    statement.sql += QStringLiteral(" ORDER BY D.DepartmentNo, H.HolderNo, W.YearNo");
    QSqlQuery query(db);
    if (!records::runQuery(query, statement, error))
        return std::nullopt;
    // A query that finds nothing still returns a set with its fields, so nullopt only means
    // failure.
    reportdata::RecordSet rows;
    rows.addField(QStringLiteral("DepartmentNo"), 20);
    rows.addField(QStringLiteral("DepartmentName"), 50);
    rows.addField(QStringLiteral("HolderNo"), 20);
    rows.addField(QStringLiteral("HolderName"), 50);
    rows.addField(QStringLiteral("YearNo"), 4);
    for (const QString& column : times)
        rows.addField(column, 10);
    rows.addField(QStringLiteral("StartDate"), 10);
    // Five fields precede the times, so StartDate is at index 5 + 26 = 31.
    const int startDate = 5 + int(times.size());
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < 4; ++i)
            values << query.value(i).toString().trimmed();
        // YearNo and the minutes; a NULL becomes 0.
        for (int i = 4; i < startDate; ++i)
            values << QString::number(query.value(i).toLongLong());
        // Keeps the date part when the value's text also carries a time.
        values << query.value(startDate).toString().left(10);
        rows.append(values);
    }
    return rows;
}

double workHours(int minutes)
{
    // Tenths of an hour are 6 minutes: 100 / 6.0 = 16.67, rounded to 17, gives 1.7.
    return std::round(minutes / 6.0) / 10.0;
}

double reportHours(int minutes)
{
    // A hundredth of an hour is 0.6 minutes: 100 / 0.6 = 166.67, rounded to 167, gives 1.67.
    return std::round(minutes / 0.6) / 100.0;
}

reportdata::Workbook workTimeWorkbook(const reportdata::RecordSet& rows, bool byDate,
                                      const reportdata::CaptionLookup& caption)
{
    // The columns of the printed report, in its order: by date each row's year and the two
    // totals; by year the months, arranged before worked, and the totals after month 12.
    QStringList columns = {QStringLiteral("HolderNo"), QStringLiteral("HolderName")};
    if (byDate) {
        columns << QStringLiteral("YearNo");
    } else {
        for (int m = 1; m <= 12; ++m)
            columns << QStringLiteral("ArrangeTime%1").arg(m) << QStringLiteral("ActualTime%1").arg(m);
    }
    columns << QStringLiteral("SumArrangeTime") << QStringLiteral("SumActualTime");
    reportdata::Workbook book;
    book.addSheet();
    book.writeHeader(columns, caption);
    for (int r = 0; r < rows.rowCount(); ++r) {
        book.setText(r + 1, 0, rows.value(r, columns[0]));
        book.setText(r + 1, 1, rows.value(r, columns[1]));
        for (int c = 2; c < int(columns.size()); ++c) {
            const int value = rows.value(r, columns[c]).toInt();
            // The year is no duration; converted as minutes, 2024 would show as 33.73.
            if (columns[c] == QLatin1String("YearNo"))
                book.setNumber(r + 1, c, value);
            else
                book.setNumber(r + 1, c, reportHours(value));
        }
    }
    return book;
}

} // namespace qz::worktime
