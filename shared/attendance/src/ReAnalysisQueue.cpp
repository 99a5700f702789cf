#include "qz/attendance/ReAnalysisQueue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::attendance {

namespace {

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool queueHolderDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    const QString holder = holderNo.trimmed();
    if (holder.isEmpty())
        return fail(error, QStringLiteral("No holder number to queue"));
    if (!day.isValid())
        return fail(error, QStringLiteral("No valid day to queue"));
    const QVariantList key{holder, day.year(), day.month(), day.day()};

    // HolderNo compares without regard to case (the column's collation on SQLite, the default
    // collation on MariaDB); trimming on write keeps stored keys comparable.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM ReAnalyseData WHERE HolderNo = ? AND YearNo = ? "
                                      "AND MonthNo = ? AND DayNo = ?")))
        return fail(error, query.lastError().text());
    for (const QVariant& value : key)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return fail(error, query.lastError().text());
    if (query.value(0).toInt() > 0)
        return true;
    query.finish();

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) "
                                       "VALUES (?, ?, ?, ?)")))
        return fail(error, insert.lastError().text());
    for (const QVariant& value : key)
        insert.addBindValue(value);
    if (!insert.exec())
        return fail(error, insert.lastError().text());
    return true;
}

} // namespace qz::attendance
