/*
 * Works out which departments the logged-in user may see and offers that as SQL conditions, a
 * department tree and yes/no answers. One list, the restriction, runs through these functions:
 * empty means no limit, and otherwise it names the permitted departments. A list holding a single
 * null text stands for rights that could not be read and matches nothing. departmentCondition
 * turns the list into SQL for the queries here and in the pickers.
 */
#include "qz/pickers/PermittedDepartments.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/attendance/AttendRules.h"
#include "qz/plugin/SectionTexts.h"

#include <QSqlQuery>
#include <QTreeWidget>

namespace qz::pickers {

QString loginUserId()
{
    const QString id = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
    return id.isNull() ? QStringLiteral("") : id; // a null text would bind as NULL
}

// Returns nullopt when either the rights or the departments cannot be read, so the caller can tell
// that from a user for whom no department is found.
std::optional<PermittedDepartments> loadPermittedDepartments(QSqlDatabase& db, const QString& userId)
{
    const std::optional<QStringList> restriction = records::userDepartments(db, userId);
    if (!restriction)
        return std::nullopt;
    PermittedDepartments result;
    result.restriction = *restriction;
    const records::Statement condition = departmentCondition(QStringLiteral("DepartmentNo"), result.restriction);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // "WHERE 1 = 1" gives the condition, which starts with " AND" or is empty, something to follow
    // in both cases.
    if (!query.prepare(QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData WHERE 1 = 1")
                       + condition.sql + QStringLiteral(" ORDER BY DepartmentNo")))
        return std::nullopt;
    for (const QVariant& value : condition.values)
        query.addBindValue(value);
    if (!query.exec())
        return std::nullopt;
    while (query.next())
        result.departments.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    return result;
}

// Tells the user of a failure itself, so a caller need not show a second message; nullopt is still
// passed on.
std::optional<PermittedDepartments> loadLoginUserDepartments(QSqlDatabase& db, const char* languageSection)
{
    std::optional<PermittedDepartments> permitted = loadPermittedDepartments(db, loginUserId());
    if (!permitted) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionMessage(languageSection, "DepartmentRightError", 16);
    }
    return permitted;
}

QStringList restrictionOf(const std::optional<PermittedDepartments>& permitted)
{
    // An empty list here would lift the limit just when the rights are unknown. The null text
    // binds as NULL instead, and "IN (NULL)" is true for no row.
    return permitted ? permitted->restriction : QStringList{QString()};
}

QStringList loginUserRestriction(QSqlDatabase db)
{
    // Rights that cannot be read list nothing, as restrictionOf has it.
    return records::userDepartments(db, loginUserId()).value_or(QStringList{QString()});
}

// Rights that cannot be read count as a no; loginUserMaySeeChecked keeps the two cases apart.
bool loginUserMaySee(QSqlDatabase db, const QString& departmentNo)
{
    return loginUserMaySeeChecked(std::move(db), departmentNo).value_or(false);
}

std::optional<bool> loginUserMaySeeChecked(QSqlDatabase db, const QString& departmentNo)
{
    const std::optional<QStringList> rights = records::userDepartments(db, loginUserId());
    if (!rights)
        return std::nullopt;
    // A user without department rows is not limited, so an empty list permits any department.
    return rights->isEmpty() || containsKey(*rights, departmentNo);
}

// The number and the department are tested in one query, so an unknown holder, a holder of another
// department and a failed read all give false.
bool loginUserMaySeeHolder(QSqlDatabase db, const QString& holderNo)
{
    const records::Statement permitted = departmentCondition(QStringLiteral("DepartmentNo"), loginUserRestriction(db));
    // The values must be joined in the order of their placeholders: those of the holder key first,
    // then the departments.
    return records::hasRow(db,
                           {QStringLiteral("SELECT HolderNo FROM HolderData WHERE ")
                                + attendance::holderKeyIs(db, QStringLiteral("HolderNo")) + permitted.sql,
                            attendance::holderKeyValues(holderNo) + permitted.values})
        .value_or(false);
}

bool mayCopyFrom(QSqlDatabase db, const QString& holderNo, const char* languageSection)
{
    if (loginUserMaySeeHolder(std::move(db), holderNo))
        return true;
    plugin::playCue(qz::PlaySoundError);
    plugin::showSectionMessage(languageSection, "CopySourceNotYours", 16);
    return false;
}

// The root carries an empty number, which onServiceHolders takes as no department filter. Without
// permitted departments the tree consists of the root alone.
void fillDepartmentTree(QTreeWidget* tree, const QString& allText, int numberRole,
                        const std::optional<PermittedDepartments>& permitted)
{
    auto* root = new QTreeWidgetItem(tree, {allText});
    root->setData(0, numberRole, QString());
    if (permitted)
        for (const DepartmentEntry& department : permitted->departments) {
            auto* node = new QTreeWidgetItem(root, {department.name});
            node->setData(0, numberRole, department.number);
        }
    tree->expandAll();
    tree->setCurrentItem(root);
}

records::DepartmentTreeKeeper* keepToLoginUserDepartments(QTreeWidget* tree, int numberRole, QSqlDatabase db)
{
    // The lambda reads the rights anew whenever it is called, so it does not hold on to the list
    // as it stood when the keeper was made.
    return new records::DepartmentTreeKeeper(tree, numberRole, [db] { return loginUserRestriction(db); });
}

// The department numbers are bound, but column goes into the SQL text as it is, so it must be a
// column name fixed in the code. Two departments give one " AND ... IN (...)" with two values.
records::Statement departmentCondition(const QString& column, const QStringList& restriction)
{
    if (restriction.isEmpty())
        return {};
    QVariantList values;
    for (const QString& department : restriction)
        values << department;
    return {QStringLiteral(" AND %1 IN (%2)").arg(column, records::placeholders(int(restriction.size()))), values};
}

} // namespace qz::pickers
