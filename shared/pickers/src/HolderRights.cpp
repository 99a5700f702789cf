#include "qz/pickers/HolderRights.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/RecordQueries.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <functional>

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

// The holders on file in one of the logged-in user's departments as UserRightDept holds them at
// this moment: the holders joined with the user's rows by department, narrowed by holderCondition.
// The holders are read in table order ("+" keeps SQLite from reading them through the department
// index, which costs a seek per holder when every holder of the departments is read).
records::Statement yourHolders(const QString& holderCondition = {}, const QVariantList& values = {})
{
    return {QStringLiteral("SELECT H.HolderNo FROM HolderData H WHERE +H.DepartmentNo IN "
                           "(SELECT TRIM(U.DepartmentNo) FROM UserRightDept U WHERE U.UserID = ?)")
                + holderCondition,
            QVariantList{loginUserId()} + values};
}

// Whether the logged-in user has department rows (acts only on holders in those departments);
// nullopt when the rights cannot be read.
std::optional<bool> restricted(QSqlDatabase& db, QString* error)
{
    const std::optional<QStringList> rights = records::userDepartments(db, loginUserId());
    if (!rights) {
        if (error)
            *error = QStringLiteral("The department rights of the user cannot be read");
        return std::nullopt;
    }
    return !rights->isEmpty();
}

} // namespace

std::optional<QStringList> holdersNotYours(QSqlDatabase db, const QStringList& holderNos, QString* error)
{
    // The first key given, and whether every key given is that one.
    QString first;
    bool one = true;
    for (const QString& key : holderNos) {
        if (QStringView(key).trimmed().isEmpty())
            continue;
        if (first.isEmpty())
            first = key.trimmed();
        else if (!sameKey(first, key)) {
            one = false;
            break;
        }
    }
    if (first.isEmpty())
        return QStringList{};
    // Many holders (a command for all the holders a window lists) are looked up among every holder
    // of the user's departments.
    if (!one)
        return unconfirmedHoldersNotYours(std::move(db), holderNos, error);
    const std::optional<bool> isRestricted = restricted(db, error);
    if (!isRestricted)
        return std::nullopt;
    if (!*isRestricted)
        return QStringList{};
    // The number as typed, or stored with blanks after it by older data ("H5 ", which SQLite does
    // not take as equal to "H5" where MariaDB does).
    const std::optional<bool> yours = records::hasRow(
        db,
        yourHolders(QStringLiteral(" AND ") + attendance::holderKeyIs(db, QStringLiteral("H.HolderNo")),
                    attendance::holderKeyValues(first)),
        error);
    if (!yours)
        return std::nullopt;
    return *yours ? QStringList{} : QStringList{first};
}

std::optional<bool> forYourHolders(QSqlDatabase db, const std::function<void(const QString&)>& found, QString* error)
{
    const std::optional<bool> isRestricted = restricted(db, error);
    if (!isRestricted || !*isRestricted)
        return isRestricted;
    // One statement: its cost does not grow with the holders a command is given.
    QSqlQuery query(db);
    if (!records::runQuery(query, yourHolders(), error))
        return std::nullopt;
    while (query.next())
        found(query.value(0).toString());
    return true;
}

std::optional<QStringList> unconfirmedHoldersNotYours(QSqlDatabase db, const QStringList& holderNos, QString* error)
{
    if (holderNos.isEmpty())
        return QStringList{};
    QSet<QString> yours;
    yours.reserve(holderNos.size());
    const std::optional<bool> isRestricted =
        forYourHolders(std::move(db), [&](const QString& holderNo) { yours.insert(holderNo); }, error);
    if (!isRestricted)
        return std::nullopt;
    if (!*isRestricted)
        return QStringList{};
    // The numbers as stored answer most holders given (the windows list them as stored); the
    // others are asked as keys compare (qz/KeyText.h).
    std::optional<KeySet> yourKeys;
    QStringList refused;
    KeySet told;
    for (const QString& key : holderNos) {
        const QString holder = key.trimmed();
        if (holder.isEmpty() || yours.contains(holder))
            continue;
        if (!yourKeys)
            yourKeys = KeySet(yours.values());
        if (!yourKeys->contains(holder) && told.insert(holder))
            refused << holder;
    }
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
