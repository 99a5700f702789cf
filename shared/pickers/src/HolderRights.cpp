#include "qz/pickers/HolderRights.h"

#include "qz/Binders.h"
#include "qz/KeyLists.h"
#include "qz/KeyText.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/RecordQueries.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace qz::pickers {

namespace {

// The keys trimmed, without empty ones, each once.
QStringList distinctKeys(const QStringList& keys)
{
    QStringList distinct;
    KeySet seen;
    for (const QString& key : keys) {
        const QString trimmed = key.trimmed();
        if (!trimmed.isEmpty() && seen.insert(trimmed))
            distinct << trimmed;
    }
    return distinct;
}

} // namespace

std::optional<QStringList> holdersNotYours(QSqlDatabase db, const QStringList& holderNos, QString* error)
{
    const QStringList holders = distinctKeys(holderNos);
    if (holders.isEmpty())
        return QStringList{};
    const std::optional<QStringList> rights = records::userDepartments(db, loginUserId());
    if (!rights) {
        if (error)
            *error = QStringLiteral("The department rights of the user cannot be read");
        return std::nullopt;
    }
    if (rights->isEmpty())
        return QStringList{};
    const records::Statement permitted = departmentCondition(QStringLiteral("H.DepartmentNo"), *rights);
    // The holders given that are on file in one of the user's departments; many are looked up
    // through a list of keys, not one bound value each.
    KeyLists lists(db); // outlives the query that reads its list
    records::Statement yours{QStringLiteral("SELECT H.HolderNo FROM HolderData H WHERE H.HolderNo = ?"),
                             {holders.front()}};
    if (holders.size() > 1) {
        const int list = lists.store(holders);
        if (list < 0) {
            if (error)
                *error = lists.lastError().text();
            return std::nullopt;
        }
        yours = {QStringLiteral("SELECT H.HolderNo FROM HolderData H WHERE H.HolderNo IN (%1)").arg(lists.select()),
                 {list}};
    }
    yours.sql += permitted.sql;
    yours.values += permitted.values;
    QSqlQuery query(db);
    if (!records::runQuery(query, yours, error))
        return std::nullopt;
    KeySet found;
    while (query.next())
        found.insert(query.value(0).toString());
    QStringList refused;
    for (const QString& holder : holders)
        if (!found.contains(holder))
            refused << holder;
    return refused;
}

std::optional<QStringList> departmentsNotYours(QSqlDatabase db, const QStringList& departmentNos, QString* error)
{
    const std::optional<QStringList> rights = records::userDepartments(db, loginUserId());
    if (!rights) {
        if (error)
            *error = QStringLiteral("The department rights of the user cannot be read");
        return std::nullopt;
    }
    QStringList refused;
    for (const QString& department : distinctKeys(departmentNos))
        if (!rights->isEmpty() && !containsKey(*rights, department))
            refused << department;
    return refused;
}

std::optional<bool> holderIsYours(QSqlDatabase db, const QString& holderNo, QString* error)
{
    const std::optional<QStringList> refused = holdersNotYours(std::move(db), {holderNo}, error);
    if (!refused)
        return std::nullopt;
    return refused->isEmpty();
}

bool mayActOn(QSqlDatabase db, const QString& holderNo, bool* notYours, QString* error)
{
    if (notYours)
        *notYours = false;
    const std::optional<bool> yours = holderIsYours(std::move(db), holderNo, error);
    if (!yours)
        return false;
    if (*yours)
        return true;
    if (notYours)
        *notYours = true;
    if (error)
        *error = QStringLiteral("The holder %1 is not in the user's departments").arg(holderNo.trimmed());
    return false;
}

void refuseHolders(const char* languageSection, const QStringList& holderNos)
{
    plugin::playCue(qz::PlaySoundError);
    plugin::showSectionText(languageSection,
                            plugin::sectionMessage(languageSection, "HolderNotYours")
                                .arg(distinctKeys(holderNos).join(QStringLiteral(", "))),
                            16);
}

std::optional<QStringList> tellHoldersLeftOut(QSqlDatabase db, const QStringList& listed, const char* languageSection,
                                              QString* error)
{
    const std::optional<QStringList> notYours = holdersNotYours(std::move(db), listed, error);
    if (notYours && !notYours->isEmpty())
        refuseHolders(languageSection, *notYours);
    return notYours;
}

std::optional<QStringList> tellHoldersLeftOut(QSqlDatabase db, const QSqlQueryModel& list, const char* languageSection,
                                              QString* error)
{
    QStringList listed;
    for (int row = 0; row < list.rowCount(); ++row)
        listed << list.record(row).value(QStringLiteral("HolderNo")).toString();
    return tellHoldersLeftOut(std::move(db), listed, languageSection, error);
}

} // namespace qz::pickers
