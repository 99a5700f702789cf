/*
 * Builds the SQL for a list of absences and for the holders and types to filter it by, opens the
 * list and turns fetched rows into report records. A list query travels as text with named
 * placeholders plus the values of its optional filters; the two dates are bound only when
 * openAbsenceList runs it. The report does not query again: absenceReportRecords sorts rows
 * already in memory, by department before anything else. One table of shown columns feeds both the
 * SELECT and the check of which fields may be sorted by.
 */
#include "AbsenceList.h"

#include "qz/KeyText.h"
#include "qz/pickers/PermittedDepartments.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <numeric>

namespace qz::attendance {

namespace {

// The shown fields with the table each is read from.
const std::pair<const char*, const char*> kShownColumns[kAbsenceShownColumns] = {
    {"HolderNo", "AbsentData"}, {"HolderName", "HolderData"}, {"AttendName", "AttendType"},
    {"Reason", "AbsentData"},   {"ArrangeDate", "AbsentData"}, {"ArrangeTime", "AbsentData"},
    {"IODate", "AbsentData"},   {"IOTime", "AbsentData"},      {"TotalTime", "AbsentData"}};

// The width of every field of the report's records: the widest column of the list (Reason).
constexpr int kReportFieldWidth = 255;

// How two values of a list column order: a missing value first, keys as keys compare, numbers
// and dates by value, texts by their characters. Negative, 0 or positive.
int compareListValues(const QVariant& a, const QVariant& b, bool key)
{
    // With only a missing the result is 0 - 1 = -1, so it goes first; two missing values are
    // equal.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    if (key)
        return foldedKey(a.toString()).compare(foldedKey(b.toString()));
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    // Reached when the variants have no order between them, as with types that can't be compared;
    // their texts decide instead.
    return a.toString().compare(b.toString());
}

QString reportText(const QVariant& value)
{
    // Dates are written as 2024-03-05, whatever the locale.
    return value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate) : value.toString();
}

AbsenceQuery absenceQuery(const AbsenceFilter& filter, const QString& order)
{
    QStringList columns;
    for (const auto& [name, table] : kShownColumns)
        columns << QLatin1String(table) + QLatin1Char('.') + QLatin1String(name);
    AbsenceQuery query;
    // Both dates are inclusive. The inner joins drop an absence whose holder, department or type
    // has no row. Dividing by 60.0 rather than 60 keeps the fraction: a TotalTime of 100 gives
    // 1.67.
    query.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                + QStringLiteral(", AbsentData.AttendNo, DepartmentData.DepartmentNo, DepartmentData.DepartmentName,"
                                 " ROUND(AbsentData.TotalTime / 60.0, 2) AS TotalHour"
                                 " FROM ((DepartmentData INNER JOIN HolderData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo)"
                                 " INNER JOIN AbsentData ON HolderData.HolderNo = AbsentData.HolderNo)"
                                 " INNER JOIN AttendType ON AbsentData.AttendNo = AttendType.AttendNo"
                                 " WHERE AbsentData.ArrangeDate >= :date1 AND AbsentData.ArrangeDate <= :date2"
                                 " AND AbsentData.AttendNo <> 'VV' AND AttendType.AbsenceVisible = 1"
                                 " AND HolderData.PunchCard = 1");
    if (!filter.departmentNo.isEmpty()) {
        query.sql += QStringLiteral(" AND DepartmentData.DepartmentNo = :dept");
        query.values.emplace_back(QStringLiteral("dept"), filter.departmentNo);
    }
    // Also under a department: one taken from the user since the tree was built lists nothing.
    if (!filter.restriction.isEmpty()) {
        QStringList names;
        for (int i = 0; i < filter.restriction.size(); ++i) {
            // One placeholder per department, so two give ":ud0, :ud1". The values are stored
            // under the names without the colon, which openAbsenceList puts back when binding.
            names << QStringLiteral(":ud%1").arg(i);
            query.values.emplace_back(QStringLiteral("ud%1").arg(i), filter.restriction.at(i));
        }
        query.sql += QStringLiteral(" AND DepartmentData.DepartmentNo IN (%1)").arg(names.join(QStringLiteral(", ")));
    }
    if (!filter.holderNo.isEmpty()) {
        query.sql += QStringLiteral(" AND AbsentData.HolderNo = :holder");
        query.values.emplace_back(QStringLiteral("holder"), filter.holderNo);
    }
    if (!filter.attendNo.isEmpty()) {
        query.sql += QStringLiteral(" AND AbsentData.AttendNo = :type");
        query.values.emplace_back(QStringLiteral("type"), filter.attendNo);
    }
    // The order goes into the text unquoted, since column names can't be bound as values; it must
    // be a fixed list, as absenceListQuery passes.
    query.sql += QStringLiteral(" ORDER BY ") + order;
    return query;
}

} // namespace

const QStringList& absenceShownFields()
{
    static const QStringList fields = [] {
        QStringList names;
        for (const auto& column : kShownColumns)
            names << QLatin1String(column.first);
        return names;
    }();
    return fields;
}

AbsenceQuery absenceListQuery(const AbsenceFilter& filter)
{
    return absenceQuery(filter, QStringLiteral("DepartmentData.DepartmentName, AbsentData.HolderNo, AbsentData.ArrangeDate"));
}

reportdata::RecordSet absenceReportRecords(const QSqlRecord& fields, const std::vector<QSqlRecord>& rows,
                                           const QString& sort)
{
    struct SortKey {
        int column;
        bool descending;
        bool key;
    };
    // The department leads whatever the sort says, so a department's rows stay together. A field
    // missing from the record has index -1 and reads as an invalid value in each row, so it leaves
    // the order unchanged.
    std::vector<SortKey> keys{{fields.indexOf(QStringLiteral("DepartmentNo")), false, true}};
    const QStringList words = sort.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool descending = words.size() == 2 && words.last() == QLatin1String("DESC");
    // Accepts "Reason" or "Reason DESC" for a shown field. Anything else, "Reason ASC" included,
    // counts as no sort and leaves department and date.
    const QString clicked =
        (words.size() == 1 || descending) && absenceShownFields().contains(words.first()) ? words.first() : QString();
    if (!clicked.isEmpty())
        keys.push_back({fields.indexOf(clicked), descending, clicked == QLatin1String("HolderNo")});
    // The date settles ties, unless it is already the clicked column with its own direction.
    if (clicked != QLatin1String("ArrangeDate"))
        keys.push_back({fields.indexOf(QStringLiteral("ArrangeDate")), false, false});

    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts row indexes, not the records, and stably, so rows equal in every key keep the order
    // they were fetched in. A descending key flips the comparison as a whole, which puts missing
    // values last.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (const SortKey& k : keys) {
            const int c = compareListValues(rows[a].value(k.column), rows[b].value(k.column), k.key);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });

    reportdata::RecordSet records;
    for (int i = 0; i < fields.count(); ++i)
        records.addField(fields.fieldName(i), kReportFieldWidth);
    for (const size_t row : order) {
        QStringList values;
        // Values are taken by position, so the rows must have the same columns in the same order
        // as fields.
        for (int i = 0; i < fields.count(); ++i)
            values << reportText(rows[row].value(i));
        records.append(values);
    }
    return records;
}

bool openAbsenceList(QSqlQuery& query, const AbsenceQuery& list, const QDate& from, const QDate& to, QString* error)
{
    // A failed prepare skips binding and executing, so the error read below is that of the step
    // that failed. The error text is written only on failure and only if the caller gave a place
    // for it.
    bool opened = query.prepare(list.sql);
    if (opened) {
        query.bindValue(QStringLiteral(":date1"), from);
        query.bindValue(QStringLiteral(":date2"), to);
        for (const auto& [name, value] : list.values)
            query.bindValue(QLatin1Char(':') + name, value);
        opened = query.exec();
    }
    if (!opened && error)
        *error = query.lastError().text();
    return opened;
}

records::Statement absenceHolderStatement(const AbsenceFilter& filter)
{
    records::Statement statement{QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE PunchCard = 1"), {}};
    if (!filter.departmentNo.isEmpty()) {
        statement.sql += QStringLiteral(" AND DepartmentNo = ?");
        statement.values << filter.departmentNo;
    }
    // Placeholders here are positional, so each value must be appended in the order its "?"
    // appears in the text: the department first, then the restriction's.
    const records::Statement restriction = pickers::departmentCondition(QStringLiteral("DepartmentNo"), filter.restriction);
    statement.sql += restriction.sql;
    statement.values += restriction.values;
    statement.sql += QStringLiteral(" ORDER BY HolderNo, HolderName");
    return statement;
}

records::Statement absenceTypeStatement()
{
    // The parentheses are needed because AND binds tighter than OR; without them, types of group 0
    // would be listed even when not visible.
    return {QStringLiteral("SELECT AttendNo, AttendName FROM AttendType WHERE (AttendGroup = 0 OR AttendGroup = 3)"
                           " AND AbsenceVisible = 1 ORDER BY AttendGroup, AttendNo"),
            {}};
}

} // namespace qz::attendance
