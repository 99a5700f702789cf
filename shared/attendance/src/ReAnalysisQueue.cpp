#include "qz/attendance/ReAnalysisQueue.h"

#include "qz/SqlDialect.h"

#include <QSqlError>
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

ReAnalysisQueueWriter::ReAnalysisQueueWriter(QSqlDatabase& db) : m_insert(db)
{
    // The row's unique key (HolderNo compared without regard to case: the column's collation on
    // SQLite, the default collation on MariaDB) makes a twin, queued here or by another
    // workstation at the same moment, a no-op instead of a duplicate.
    const QStringList columns{QStringLiteral("HolderNo"), QStringLiteral("YearNo"), QStringLiteral("MonthNo"),
                              QStringLiteral("DayNo")};
    m_prepared = m_insert.prepare(SqlDialect::of(db).insertOrIgnore(QStringLiteral("ReAnalyseData"), columns, columns));
}

bool ReAnalysisQueueWriter::queue(const QString& holderNo, const QDate& day, QString* error)
{
    const QString holder = holderNo.trimmed();
    if (holder.isEmpty())
        return fail(error, QStringLiteral("No holder number to queue"));
    if (!day.isValid())
        return fail(error, QStringLiteral("No valid day to queue"));
    if (!m_prepared)
        return fail(error, m_insert.lastError().text());
    for (const QVariant& value : QVariantList{holder, day.year(), day.month(), day.day()})
        m_insert.addBindValue(value);
    if (!m_insert.exec())
        return fail(error, m_insert.lastError().text());
    return true;
}

bool ReAnalysisQueueWriter::queueShiftChange(const QString& holderNo, const QDate& day, QString* error)
{
    return queue(holderNo, day, error) && queue(holderNo, day.addDays(1), error);
}

bool queueHolderDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    return ReAnalysisQueueWriter(db).queue(holderNo, day, error);
}

bool queueShiftChange(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    return ReAnalysisQueueWriter(db).queueShiftChange(holderNo, day, error);
}

} // namespace qz::attendance
