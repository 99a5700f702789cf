/*
 * Builds the select for one year's holidays and carries out the reads and writes on HolidayData.
 * Each write turns the database's answer into a Result: adding and deleting go by the number of
 * affected rows, renaming by the outcome of records::updateReadRow(). A caller can so tell a date
 * taken or a row gone from a statement that failed.
 */
#include "HolidayStore.h"

#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz::basic {

const QStringList kHolidayColumns = {QStringLiteral("HolidayNo"), QStringLiteral("YearNo"),
                                     QStringLiteral("MonthNo"), QStringLiteral("DayNo"),
                                     QStringLiteral("HolidayName")};

namespace {

bool run(QSqlQuery& query, QString* error)
{
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

// The trimmed text; an empty text is stored as an empty text, never as NULL.
QString storedText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString(QLatin1String("")) : trimmed;
}

} // namespace

records::Statement HolidayStore::yearStatement(int year, const QString& sortColumn, bool descending)
{
    QString order = QStringLiteral("YearNo, MonthNo, DayNo");
    // A column name cannot be bound as a value, so only what checkedName() returns enters the
    // statement. Without a column the date order holds and descending has no effect.
    if (const std::optional<QString> column = records::checkedName(sortColumn, kHolidayColumns))
        order = *column + (descending ? QStringLiteral(" DESC") : QString());
    return {QStringLiteral("SELECT %1 FROM HolidayData WHERE YearNo = ? ORDER BY %2")
                .arg(kHolidayColumns.join(QStringLiteral(", ")), order),
            {year}};
}

bool HolidayStore::storedYears(std::optional<int>& earliest, std::optional<int>& latest, QString* error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT MIN(YearNo), MAX(YearNo) FROM HolidayData"));
    if (!run(query, error))
        return false;
    earliest.reset();
    latest.reset();
    // MIN and MAX over an empty table still return one row, filled with NULL, so the value is
    // tested and not just the row.
    if (query.next() && !query.value(0).isNull()) {
        earliest = query.value(0).toInt();
        latest = query.value(1).toInt();
    }
    return true;
}

HolidayStore::Result HolidayStore::add(const QDate& date, const QString& name, QString* error)
{
    // This failure leaves error untouched, as no statement has run.
    if (!date.isValid())
        return Result::Failed;
    // The unique key on the date decides: a date that has a holiday, stored here or by another
    // workstation at the same moment, adds no row.
    QSqlQuery insert(m_db);
    insert.prepare(SqlDialect::of(m_db).insertOrIgnore(
        QStringLiteral("HolidayData"),
        {QStringLiteral("YearNo"), QStringLiteral("MonthNo"), QStringLiteral("DayNo"), QStringLiteral("HolidayName")},
        {QStringLiteral("YearNo"), QStringLiteral("MonthNo"), QStringLiteral("DayNo")}));
    insert.addBindValue(date.year());
    insert.addBindValue(date.month());
    insert.addBindValue(date.day());
    insert.addBindValue(storedText(name));
    if (!run(insert, error))
        return Result::Failed;
    // The database does not report an ignored insert as an error; it shows only as zero affected
    // rows.
    return insert.numRowsAffected() > 0 ? Result::Done : Result::DateTaken;
}

HolidayStore::Result HolidayStore::rename(int holidayNo, const QVariant& readName, const QString& name, QString* error)
{
    // An unchanged name writes nothing; the row is only looked for.
    std::vector<records::ChangedColumn> changes;
    // Both sides are compared trimmed, so blanks around the stored name alone cause no write. The
    // change itself carries readName as it was read, because that is what the row is checked
    // against.
    if (storedText(name) != readName.toString().trimmed())
        changes.push_back({QStringLiteral("HolidayName"), readName, storedText(name)});
    switch (records::updateReadRow(m_db, QStringLiteral("HolidayData"), {{QStringLiteral("HolidayNo"), holidayNo}},
                                   changes, error)) {
    case records::RowUpdate::Saved:
        return Result::Done;
    case records::RowUpdate::Gone:
        return Result::Missing;
    case records::RowUpdate::Changed:
        return Result::Changed;
    case records::RowUpdate::Failed:
        break;
    }
    return Result::Failed;
}

HolidayStore::Result HolidayStore::remove(int holidayNo, QString* error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM HolidayData WHERE HolidayNo = ?"));
    query.addBindValue(holidayNo);
    if (!run(query, error))
        return Result::Failed;
    // No affected row means the holiday was gone before this delete.
    return query.numRowsAffected() > 0 ? Result::Done : Result::Missing;
}

} // namespace qz::basic
