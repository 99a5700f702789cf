#include "qz/pickers/OnServiceHolders.h"

#include "qz/pickers/PermittedDepartments.h"

namespace qz::pickers {

namespace {

// "SELECT columns" of the holders on service that meet condition (" AND ..." or empty), within
// the user's departments, in holder order.
records::Statement onService(const QString& columns, records::Statement condition, const QStringList& restriction)
{
    records::Statement statement;
    statement.sql = QStringLiteral("SELECT %1 FROM HolderData WHERE HolderData.PunchCard = 1").arg(columns) + condition.sql;
    statement.values = std::move(condition.values);
    const records::Statement permitted = departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
    statement.sql += permitted.sql + QStringLiteral(" ORDER BY HolderData.HolderNo");
    statement.values += permitted.values;
    return statement;
}

// "<expression> IN (<mark>, ...)" of the chosen numbers, each mark one placeholder, their values
// appended to values.
QString chosenIn(const QString& expression, const std::vector<ChosenItem>& items, QVariantList& values,
                 const QString& mark = QStringLiteral("?"))
{
    QStringList marks;
    for (const ChosenItem& item : items) {
        values << item.number;
        marks << mark;
    }
    return QStringLiteral("%1 IN (%2)").arg(expression, marks.join(QStringLiteral(", ")));
}

} // namespace

records::Statement onServiceHolders(const QString& departmentNo, const QStringList& restriction)
{
    records::Statement condition;
    if (!departmentNo.isEmpty()) {
        condition.sql = QStringLiteral(" AND HolderData.DepartmentNo = ?");
        condition.values << departmentNo;
    }
    return onService(QStringLiteral("HolderData.HolderNo, HolderData.HolderName, HolderData.DepartmentNo"),
                     std::move(condition), restriction);
}

records::Statement onServiceTargets(const QStringList& restriction, const TargetChoice& choice)
{
    records::Statement condition;
    QStringList alternatives;
    if (!choice.holders().empty())
        // A chosen holder whose number is stored with blanks around it is found as well
        // (attendance::sameHolderNo, over the list).
        alternatives << chosenIn(QStringLiteral("UPPER(TRIM(HolderData.HolderNo))"), choice.holders(), condition.values,
                                 QStringLiteral("UPPER(?)"));
    if (!choice.departments().empty())
        alternatives << chosenIn(QStringLiteral("HolderData.DepartmentNo"), choice.departments(), condition.values);
    if (alternatives.isEmpty())
        alternatives << QStringLiteral("1 = 0");
    condition.sql = QStringLiteral(" AND (%1)").arg(alternatives.join(QStringLiteral(" OR ")));
    return onService(QStringLiteral("HolderData.HolderNo, HolderData.DepartmentNo"), std::move(condition), restriction);
}

} // namespace qz::pickers
