/*
 * Builds the SQL text and bound values of the month view, and works out the day titles from the
 * calendar; nothing is executed here. Result and arrangement rows share monthRows, which joins the
 * holder table and lets filterCondition append the optional restrictions. Text and values grow
 * side by side, because the values bind by position.
 */
#include "MonthViewQueries.h"

#include <QDate>

namespace qz::attendance {

namespace {

// The days must stay in ascending order directly after the three leading columns, since MonthModel
// finds a day by its column position.
QString dayColumns(const QString& table)
{
    QStringList columns;
    for (int d = 1; d <= 31; ++d)
        columns << QStringLiteral("%1.Day%2").arg(table).arg(d);
    return columns.join(QStringLiteral(", "));
}

// The condition of the filter on the holder's department or number, with its values appended.
QString filterCondition(const QString& table, const MonthFilter& filter, const QStringList& userDepartments,
                        QVariantList& values)
{
    // Starts with " AND" because it is appended to an existing WHERE clause; it stays empty for
    // AllDepartments without user departments.
    QString condition;
    if (filter.kind == MonthFilter::Department) {
        condition += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        values << filter.departmentNo.trimmed();
    } else if (filter.kind == MonthFilter::Holder) {
        condition += QStringLiteral(" AND %1.HolderNo = ?").arg(table);
        values << filter.holderNo.trimmed();
    }
    // Added on top of the filter, so choosing a department outside the user's list gives no rows.
    // A department filter with two user departments appends three values.
    if (!userDepartments.isEmpty()) {
        condition += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)")
                         .arg(records::placeholders(int(userDepartments.size())));
        for (const QString& department : userDepartments)
            values << department;
    }
    return condition;
}

records::Statement monthRows(const QString& table, bool joinDepartments, int year, int month,
                             const MonthFilter& filter, const QStringList& userDepartments)
{
    QString source = QStringLiteral("%1 INNER JOIN HolderData ON HolderData.HolderNo = %1.HolderNo").arg(table);
    // No DepartmentData column is selected; the inner join only drops holders whose department has
    // no row.
    if (joinDepartments)
        source = QStringLiteral("(%1) INNER JOIN DepartmentData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo")
                     .arg(source);
    // Year and month come first because their marks precede those of the condition in the text.
    QVariantList values{year, month};
    const QString condition = filterCondition(table, filter, userDepartments, values);
    return {QStringLiteral("SELECT %1.DataNo, %1.HolderNo, HolderData.HolderName, %2 FROM %3 WHERE %1.YearNo = ? "
                           "AND %1.MonthNo = ? AND HolderData.PunchCard = 1%4 ORDER BY %1.HolderNo")
                .arg(table, dayColumns(table), source, condition),
            values};
}

} // namespace

records::Statement departmentsStatement(const QStringList& userDepartments)
{
    // An empty list means no restriction, and it would leave the IN list below without a value.
    if (userDepartments.isEmpty())
        return {QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo"), {}};
    QVariantList values;
    for (const QString& department : userDepartments)
        values << department;
    return {QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData WHERE DepartmentNo IN (%1) "
                           "ORDER BY DepartmentNo")
                .arg(records::placeholders(int(userDepartments.size()))),
            values};
}

records::Statement resultRowsStatement(int year, int month, const MonthFilter& filter,
                                       const QStringList& userDepartments)
{
    // A holder whose department has no row is not listed among the results.
    return monthRows(QStringLiteral("AttendResult"), true, year, month, filter, userDepartments);
}

records::Statement arrangeRowsStatement(int year, int month, const MonthFilter& filter,
                                        const QStringList& userDepartments)
{
    // The arrangement lists holders without a department row too, except in a holder search.
    return monthRows(QStringLiteral("ArrangeData"), filter.kind == MonthFilter::Holder, year, month, filter,
                     userDepartments);
}

std::array<DayTitle, 32> monthTitles(int year, int month, const QSet<int>& holidays)
{
    std::array<DayTitle, 32> titles{};
    for (int d = 1; d <= 31; ++d) {
        const QDate date(year, month, d);
        // In February 2023 days 29 to 31 are invalid and keep exists false, which MonthModel shows
        // as an empty, uncoloured header.
        if (!date.isValid())
            continue;
        titles[d].exists = true;
        // Qt numbers Monday 1 to Sunday 7, so 6 and 7 are the weekend. A day can be weekend and
        // holiday at once.
        titles[d].weekend = date.dayOfWeek() >= 6;
        titles[d].holiday = holidays.contains(d);
    }
    return titles;
}

} // namespace qz::attendance
