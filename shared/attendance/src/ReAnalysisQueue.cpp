#include "qz/attendance/ReAnalysisQueue.h"

#include "qz/SqlDialect.h"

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

// Inserts the row unless the queue holds it, in the database's own form.
QString insertOrIgnore(const QSqlDatabase& db)
{
    switch (qz::SqlDialect::of(db).kind()) {
    case qz::SqlDialect::MySQL:
        return QStringLiteral("INSERT IGNORE INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES (?, ?, ?, ?)");
    case qz::SqlDialect::SQLServer:
        return QStringLiteral("MERGE ReAnalyseData WITH (HOLDLOCK) AS T USING (SELECT ? AS HolderNo, ? AS YearNo,"
                              " ? AS MonthNo, ? AS DayNo) AS S ON T.HolderNo = S.HolderNo AND T.YearNo = S.YearNo"
                              " AND T.MonthNo = S.MonthNo AND T.DayNo = S.DayNo WHEN NOT MATCHED THEN INSERT"
                              " (HolderNo, YearNo, MonthNo, DayNo) VALUES (S.HolderNo, S.YearNo, S.MonthNo, S.DayNo);");
    case qz::SqlDialect::SQLite:
        break;
    }
    return QStringLiteral("INSERT OR IGNORE INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES (?, ?, ?, ?)");
}

} // namespace

bool queueHolderDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    const QString holder = holderNo.trimmed();
    if (holder.isEmpty())
        return fail(error, QStringLiteral("No holder number to queue"));
    if (!day.isValid())
        return fail(error, QStringLiteral("No valid day to queue"));
    // The row's unique key (HolderNo compared without regard to case: the column's collation on
    // SQLite, the default collation on MariaDB) makes a twin, queued here or by another
    // workstation at the same moment, a no-op instead of a duplicate.
    QSqlQuery insert(db);
    if (!insert.prepare(insertOrIgnore(db)))
        return fail(error, insert.lastError().text());
    for (const QVariant& value : QVariantList{holder, day.year(), day.month(), day.day()})
        insert.addBindValue(value);
    if (!insert.exec())
        return fail(error, insert.lastError().text());
    return true;
}

} // namespace qz::attendance
