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

// The condition that column holds key or key with blanks after it, the SQL expressions giving the
// key, the key followed by " !" and the key's length. On SQLite the range of the padded spellings
// is marked as narrow for the planner.
QString keyOrPadded(bool sqlite, const QString& column, const QString& key, const QString& keyEnd,
                    const QString& keyLength)
{
    const QString narrow = sqlite ? QStringLiteral("likelihood(%1, 0.000001)") : QStringLiteral("%1");
    return QStringLiteral("(%1 = %2 OR (%3 AND %4 AND LENGTH(RTRIM(%1)) = %5))")
        .arg(column, key, narrow.arg(column + QStringLiteral(" > ") + key),
             narrow.arg(column + QStringLiteral(" < ") + keyEnd), keyLength);
}

bool isSqlite(const QSqlDatabase& db)
{
    return !SqlDialect::of(db).ignoresTrailingBlanks();
}

// On SQLite: the condition that column holds the key of the SQL column other, the key or the key
// with blanks after it, whatever blanks follow other.
QString keyOfColumn(const QString& column, const QString& other)
{
    const QString key = QStringLiteral("RTRIM(%1)").arg(other);
    return keyOrPadded(true, column, key, key + QStringLiteral(" || ' !'"), QStringLiteral("LENGTH(%1)").arg(key));
}

} // namespace

QString sameHolderNo(const QString& left, const QString& right)
{
    return QStringLiteral("UPPER(TRIM(%1)) = UPPER(TRIM(%2))").arg(left, right);
}

QString holderKeyIs(const QSqlDatabase& db, const QString& column)
{
    const QString mark = QStringLiteral("?");
    return keyOrPadded(isSqlite(db), column, mark, mark, mark);
}

QVariantList holderKeyValues(const QString& key)
{
    const QString trimmed = key.trimmed();
    return {trimmed, trimmed, trimmed + QStringLiteral(" !"), qint64(trimmed.toUcs4().size())};
}

QString holderKeysMatch(const QSqlDatabase& db, const QString& left, const QString& right)
{
    if (!isSqlite(db))
        return QStringLiteral("%1 = %2").arg(left, right);
    return QStringLiteral("(%1 AND %2)").arg(keyOfColumn(left, right), keyOfColumn(right, left));
}

QString holderOfRow(const QSqlDatabase& db, const QString& rowHolderNo, bool holdersFirst)
{
    if (holdersFirst || !isSqlite(db))
        return holderKeysMatch(db, QStringLiteral("HolderData.HolderNo"), rowHolderNo);
    // The first look-up settles every row whose holder stores the number as the row does; the
    // second runs only for the others.
    const QString firstHolder =
        QStringLiteral("(SELECT HolderKey.rowid FROM HolderData HolderKey WHERE %1 ORDER BY HolderKey.HolderNo LIMIT 1)");
    return QStringLiteral("HolderData.rowid = COALESCE(%1, %2)")
        .arg(firstHolder.arg(QStringLiteral("HolderKey.HolderNo = ") + rowHolderNo),
             firstHolder.arg(keyOfColumn(QStringLiteral("HolderKey.HolderNo"), rowHolderNo)));
}

std::optional<QString> storedHolderNo(QSqlDatabase& db, const QString& holderNo, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Two holders of one key (SQLite tells "H1" and "H1 " apart) give the first of them.
    if (!query.prepare(QStringLiteral("SELECT MIN(HolderNo) FROM HolderData WHERE ") + holderKeyIs(db, QStringLiteral("HolderNo")))) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    for (const QVariant& value : holderKeyValues(holderNo))
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    return query.value(0).isNull() ? holderNo.trimmed() : query.value(0).toString();
}

QString noRowOfHolder(const QSqlDatabase& db, const QString& table, const QString& holderNo)
{
    const QString none = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 Twin WHERE %2)");
    const QString twin = QStringLiteral("Twin.HolderNo");
    QStringList tests{none.arg(table, twin + QStringLiteral(" = ") + holderNo)};
    if (isSqlite(db))
        tests << none.arg(table, keyOfColumn(twin, holderNo));
    tests << none.arg(table, sameHolderNo(twin, holderNo));
    return tests.join(QStringLiteral(" AND "));
}

QString holderGone(const QSqlDatabase& db, const QString& holderNo)
{
    return noRowOfHolder(db, QStringLiteral("HolderData"), holderNo);
}

bool removeRulesOfGoneHolders(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    return run(query,
               QStringLiteral("DELETE FROM AttendRule WHERE ") + holderGone(db, QStringLiteral("AttendRule.HolderNo")),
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
    // A rule keeps its holder's number as stored, blanks included, so that SQLite finds it by "=".
    QStringList holders;
    while (query.next()) {
        const QString holder = query.value(0).toString();
        const QString key = foldedKey(holder);
        if (!key.isEmpty() && !keys.contains(key)) {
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
            added << holder.trimmed();
    }
    return added;
}

} // namespace qz::attendance
