/*
 * Adds up each holder's leave or overtime minutes per attendance type over a period and turns them
 * into text rows for a report. The type list is read first, because a type's position in it
 * becomes the key of a holder's cells and later the number of an Attendance column. Holders and
 * grouped sums then come from two separate queries and are joined in memory through foldedKey. A
 * failed query gives nullopt, while a period without records gives a result without lines.
 */
#include "qz/leave/RecordSummary.h"

#include "qz/KeyText.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/PermittedDepartments.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace qz::leave {

namespace {

// The two names go straight into SQL text, so they must stay fixed literals; group is matched
// against AttendGroup.
struct KindTables {
    const char* table;
    const char* dateColumn;
    int group;
};

KindTables tablesOf(RecordKind kind)
{
    return kind == RecordKind::Leave ? KindTables{"LeaveData", "LeaveDate", 3}
                                     : KindTables{"OverTimeData", "OverTimeDate", 1};
}

std::nullopt_t fail(const QSqlQuery& query, QString* error)
{
    if (error)
        *error = query.lastError().text();
    return std::nullopt;
}

} // namespace

// AttendNo as the second sort key settles the order of types with equal AttendIndex, and with it
// the column order.
std::optional<std::vector<SummaryType>> summaryTypes(QSqlDatabase& db, RecordKind kind, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT AttendNo, AttendName FROM AttendType WHERE AttendGroup = ? "
                                      "AND Visible IN (1, 2, 3) ORDER BY AttendIndex, AttendNo")))
        return fail(query, error);
    query.addBindValue(tablesOf(kind).group);
    if (!query.exec())
        return fail(query, error);
    std::vector<SummaryType> types;
    while (query.next())
        types.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    return types;
}

std::optional<SummaryResult> summariseRecords(QSqlDatabase& db, const SummaryRequest& request, QString* error)
{
    SummaryResult result;
    std::optional<std::vector<SummaryType>> types = summaryTypes(db, request.kind, error);
    if (!types)
        return std::nullopt;
    result.types = std::move(*types);
    // Without types there are no columns to fill, so the two larger queries are spared and the
    // caller gets an empty result, not a failure.
    if (result.types.empty())
        return result;
    std::map<QString, int> typePositions; // foldedKey of the code -> position
    // emplace keeps the first position when two codes fold to the same key, so their records all
    // land in the earlier column.
    for (size_t i = 0; i < result.types.size(); ++i)
        typePositions.emplace(foldedKey(result.types[i].code), int(i));

    // The holders on service of the chosen departments, in report order.
    QString holderSql = QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName, HolderData.DepartmentNo, "
                                       "DepartmentData.DepartmentName FROM HolderData INNER JOIN DepartmentData "
                                       "ON DepartmentData.DepartmentNo = HolderData.DepartmentNo "
                                       "WHERE HolderData.PunchCard = 1");
    QVariantList holderValues;
    // Each condition appends its placeholder and its values together; binding is by position, so
    // the two must stay in step. Holder scope keeps the department condition too.
    if (request.scope != ReportScope::AllDepartments) {
        holderSql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        holderValues << request.departmentNo;
    }
    if (request.scope == ReportScope::Holder) {
        holderSql += QStringLiteral(" AND ") + attendance::holderKeyIs(db, QStringLiteral("HolderData.HolderNo"));
        holderValues += attendance::holderKeyValues(request.holderNo);
    }
    // Whatever the scope, only the user's departments: one taken from the user while the window
    // was open reports nobody.
    const records::Statement permitted =
        pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), request.restriction);
    holderSql += permitted.sql;
    holderValues += permitted.values;
    holderSql += QStringLiteral(" ORDER BY HolderData.DepartmentNo, HolderData.HolderNo");
    QSqlQuery holders(db);
    holders.setForwardOnly(true);
    if (!holders.prepare(holderSql))
        return fail(holders, error);
    for (const QVariant& value : holderValues)
        holders.addBindValue(value);
    if (!holders.exec())
        return fail(holders, error);
    std::vector<SummaryLine> candidates;
    std::map<QString, size_t> holderIndex; // foldedKey of the holder number -> candidate
    while (holders.next()) {
        SummaryLine line;
        line.holderNo = holders.value(0).toString().trimmed();
        line.holderName = holders.value(1).toString().trimmed();
        line.departmentNo = holders.value(2).toString().trimmed();
        line.departmentName = holders.value(3).toString().trimmed();
        // The index stored is the one the line is about to get. A number that folds to a known key
        // is skipped, which keeps map and vector aligned.
        if (holderIndex.emplace(foldedKey(line.holderNo), candidates.size()).second)
            candidates.push_back(std::move(line));
    }

    // The minutes of each holder and type, summed by the database over the records table alone.
    // A sum over nothing but missing times counts as 0 minutes rather than as no value.
    const KindTables t = tablesOf(request.kind);
    QString sql = QStringLiteral("SELECT HolderNo, AttendNo, COALESCE(SUM(TotalTime), 0), COUNT(*) FROM %1 "
                                 "WHERE %2 >= ? AND %2 <= ?")
                      .arg(QLatin1String(t.table), QLatin1String(t.dateColumn));
    QVariantList values{request.from, request.to};
    // Only Holder scope narrows this query. For other scopes the sums cover all holders, and those
    // outside the chosen or permitted departments drop out in the holderIndex lookup below.
    if (request.scope == ReportScope::Holder) {
        sql += QStringLiteral(" AND ") + attendance::holderKeyIs(db, QStringLiteral("HolderNo"));
        values += attendance::holderKeyValues(request.holderNo);
    }
    sql += QStringLiteral(" GROUP BY HolderNo, AttendNo");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return fail(query, error);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(query, error);
    std::vector<bool> hasRecords(candidates.size(), false);
    while (query.next()) {
        const auto holder = holderIndex.find(foldedKey(query.value(0).toString()));
        if (holder == holderIndex.end())
            continue;
        const auto type = typePositions.find(foldedKey(query.value(1).toString()));
        if (type == typePositions.end())
            continue;
        // Added rather than assigned, since the database may group apart two spellings that
        // foldedKey joins: 60 and 30 minutes then make 90 in one cell.
        SummaryCell& cell = candidates[holder->second].cells[type->second];
        cell.minutes += query.value(2).toLongLong();
        cell.count += query.value(3).toLongLong();
        hasRecords[holder->second] = true;
    }
    for (size_t i = 0; i < candidates.size(); ++i)
        if (hasRecords[i])
            result.lines.push_back(std::move(candidates[i]));
    return result;
}

// Leave is given in tenths of an hour, overtime in hundredths, both without trailing zeros and
// with the locale's decimal point. 45 minutes give 0.8 for leave but .75 for overtime, which drops
// the leading zero. Zero minutes give 0 for leave and an empty text for overtime.
QString summaryHoursText(RecordKind kind, qint64 minutes, const QLocale& locale)
{
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = minutes < 0 ? -minutes : minutes;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    if (kind == RecordKind::Leave) {
        const qint64 tenths = std::llround(double(magnitude) / 6.0);
        QString text = plain.toString(tenths / 10);
        if (tenths % 10 != 0)
            text += plain.decimalPoint() + plain.toString(tenths % 10);
        return sign + text;
    }
    const qint64 hundredths = std::llround(double(magnitude) * 100.0 / 60.0);
    if (hundredths == 0)
        return QString();
    QString text = hundredths >= 100 ? plain.toString(hundredths / 100) : QString();
    const int fraction = int(hundredths % 100);
    if (fraction != 0) {
        // Two digits keep the place of a small fraction: 5 becomes 05, as in 1.05, while 50 is cut
        // to 5. A non-zero fraction has at most one trailing zero.
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += plain.decimalPoint() + digits;
    }
    return sign + text;
}

reportdata::RecordSet summaryRecordSet(const SummaryResult& summary, RecordKind kind, int columns,
                                       const QString& hourUnit, const QString& countUnit, const QLocale& locale)
{
    constexpr int kTextWidth = 20;
    reportdata::RecordSet records;
    for (const char* name : {"DepartmentName", "DepartmentNo", "HolderNo", "HolderName"})
        records.addField(QLatin1String(name), kTextWidth);
    for (int k = 1; k <= columns; ++k)
        records.addField(QStringLiteral("Attendance%1").arg(k), kTextWidth);
    for (const SummaryLine& line : summary.lines) {
        QStringList values{line.departmentName, line.departmentNo, line.holderNo, line.holderName};
        // Values are matched to fields by order. Column k + 1 shows the type at position k and
        // stays blank without records. Two leave records of 90 minutes in all, with units h and x,
        // read 1.5h/2x.
        for (int k = 0; k < columns; ++k) {
            const auto cell = line.cells.find(k);
            values << (cell == line.cells.end()
                           ? QString()
                           : summaryHoursText(kind, cell->second.minutes, locale) + hourUnit + QLatin1Char('/')
                                 + QString::number(cell->second.count) + countUnit);
        }
        records.append(values);
    }
    return records;
}

} // namespace qz::leave
