#include "AbsenceList.h"

#include "qz/pickers/PermittedDepartments.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz::attendance {

namespace {

// The shown fields with the table each is read from.
const std::pair<const char*, const char*> kShownColumns[kAbsenceShownColumns] = {
    {"HolderNo", "AbsentData"}, {"HolderName", "HolderData"}, {"AttendName", "AttendType"},
    {"Reason", "AbsentData"},   {"ArrangeDate", "AbsentData"}, {"ArrangeTime", "AbsentData"},
    {"IODate", "AbsentData"},   {"IOTime", "AbsentData"},      {"TotalTime", "AbsentData"}};

QString qualified(const QString& field)
{
    for (const auto& [name, table] : kShownColumns)
        if (field == QLatin1String(name))
            return QLatin1String(table) + QLatin1Char('.') + field;
    return {};
}

AbsenceQuery absenceQuery(const AbsenceFilter& filter, const QString& order)
{
    QStringList columns;
    for (const auto& [name, table] : kShownColumns)
        columns << QLatin1String(table) + QLatin1Char('.') + QLatin1String(name);
    AbsenceQuery query;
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
    } else if (!filter.restriction.isEmpty()) {
        QStringList names;
        for (int i = 0; i < filter.restriction.size(); ++i) {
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

AbsenceQuery absenceReportQuery(const AbsenceFilter& filter, const QString& sort)
{
    const QStringList words = sort.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString column = words.isEmpty() || words.size() > 2 ? QString() : qualified(words.first());
    if (words.size() == 2 && words.last() != QLatin1String("DESC"))
        column.clear();
    QString order = QStringLiteral("DepartmentData.DepartmentNo");
    if (!column.isEmpty())
        order += QStringLiteral(", ") + column + (words.size() == 2 ? QStringLiteral(" DESC") : QString());
    if (column != QLatin1String("AbsentData.ArrangeDate"))
        order += QStringLiteral(", AbsentData.ArrangeDate");
    return absenceQuery(filter, order);
}

bool openAbsenceList(QSqlQuery& query, const AbsenceQuery& list, const QDate& from, const QDate& to, QString* error)
{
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
    } else {
        const records::Statement restriction =
            pickers::departmentCondition(QStringLiteral("DepartmentNo"), filter.restriction);
        statement.sql += restriction.sql;
        statement.values += restriction.values;
    }
    statement.sql += QStringLiteral(" ORDER BY HolderNo, HolderName");
    return statement;
}

records::Statement absenceTypeStatement()
{
    return {QStringLiteral("SELECT AttendNo, AttendName FROM AttendType WHERE (AttendGroup = 0 OR AttendGroup = 3)"
                           " AND AbsenceVisible = 1 ORDER BY AttendGroup, AttendNo"),
            {}};
}

} // namespace qz::attendance
