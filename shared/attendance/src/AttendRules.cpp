#include "qz/attendance/AttendRules.h"

#include "qz/KeyText.h"
#include "qz/SqlDialect.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::attendance {

namespace {

bool run(QSqlQuery& query, const QString& sql, QString* error)
{
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

QString sameHolderNo(const QString& left, const QString& right)
{
    return QStringLiteral("UPPER(TRIM(%1)) = UPPER(TRIM(%2))").arg(left, right);
}

QString holderKeyIs(const QString& column)
{
    return QStringLiteral("(%1 = ? OR (%1 > ? AND %1 < ? AND LENGTH(RTRIM(%1)) = ?))").arg(column);
}

QVariantList holderKeyValues(const QString& key)
{
    const QString trimmed = key.trimmed();
    return {trimmed, trimmed, trimmed + QStringLiteral(" !"), qint64(trimmed.toUcs4().size())};
}

QString noRowOfHolder(const QString& table, const QString& holderNo)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 Twin WHERE Twin.HolderNo = %2) AND NOT EXISTS "
                          "(SELECT 1 FROM %1 Twin WHERE %3)")
        .arg(table, holderNo, sameHolderNo(QStringLiteral("Twin.HolderNo"), holderNo));
}

QString holderGone(const QString& holderNo)
{
    return noRowOfHolder(QStringLiteral("HolderData"), holderNo);
}

bool removeRulesOfGoneHolders(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    return run(query, QStringLiteral("DELETE FROM AttendRule WHERE ") + holderGone(QStringLiteral("AttendRule.HolderNo")),
               error);
}

std::optional<QStringList> addMissingRules(QSqlDatabase& db, QString* error)
{
    // Two stored numbers that are the same key (they differ only in blanks or ASCII case) name one
    // holder: one rule. "É1" and "é1" are two holders with a rule each. The rules' numbers and
    // the holders on service are read once each and matched here, which keeps the work linear in
    // the number of holders.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(query, QStringLiteral("SELECT HolderNo FROM AttendRule"), error))
        return std::nullopt;
    QSet<QString> keys;
    while (query.next())
        keys.insert(foldedKey(query.value(0).toString()));
    if (!run(query, QStringLiteral("SELECT HolderNo FROM HolderData WHERE PunchCard = 1 ORDER BY HolderNo"), error))
        return std::nullopt;
    QStringList holders;
    while (query.next()) {
        const QString holder = query.value(0).toString().trimmed();
        const QString key = foldedKey(holder);
        if (!holder.isEmpty() && !keys.contains(key)) {
            keys.insert(key);
            holders << holder;
        }
    }
    query.finish();
    // A rule that another workstation adds meanwhile is kept as it is, and not counted here.
    QSqlQuery insert(db);
    if (!insert.prepare(SqlDialect::of(db).insertOrIgnore(QStringLiteral("AttendRule"),
                                                         {QStringLiteral("HolderNo"), QStringLiteral("KeepArrange")},
                                                         {QStringLiteral("HolderNo")}))) {
        if (error)
            *error = insert.lastError().text();
        return std::nullopt;
    }
    QStringList added;
    for (const QString& holder : holders) {
        insert.addBindValue(holder);
        insert.addBindValue(1);
        if (!insert.exec()) {
            if (error)
                *error = insert.lastError().text();
            return std::nullopt;
        }
        if (insert.numRowsAffected() > 0)
            added << holder;
    }
    return added;
}

} // namespace qz::attendance
