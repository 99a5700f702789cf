/*
 * Puts one holder's day into ReAnalyseData unless a row for it exists, so a repeated call adds
 * nothing and still succeeds. A blank holder or an invalid date is refused before the database is
 * touched, and a false return leaves its reason in error where the caller passed one.
 */
#include "qz/leave/DayQueue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::leave {

// Interim: the suite's shared queue writer takes this place once it is available here.
bool queueChangedDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    const QString holder = holderNo.trimmed();
    if (holder.isEmpty() || !day.isValid()) {
        if (error)
            *error = QStringLiteral("No holder-day to queue");
        return false;
    }
    // Both statements bind these values by position, so their order must match the WHERE clause
    // and the column list.
    const QVariantList key{holder, day.year(), day.month(), day.day()};
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM ReAnalyseData WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ? AND DayNo = ?"));
    for (const QVariant& value : key)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    if (query.value(0).toInt() > 0)
        return true;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES (?, ?, ?, ?)"));
    for (const QVariant& value : key)
        insert.addBindValue(value);
    if (!insert.exec()) {
        if (error)
            *error = insert.lastError().text();
        return false;
    }
    return true;
}

} // namespace qz::leave
