#include "qz/SqliteFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <vector>

namespace qz {

namespace {

// SQLite's primary result codes (the driver's native code is the extended one).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;

// An identifier of the file (a table, index or column name) as SQL names it.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The first fault of an integrity check's result ("ok", or one line per fault found, headed by
// "*** in database main ***"); empty for "ok".
QString firstFault(const QString& result)
{
    if (result == QLatin1String("ok"))
        return {};
    for (const QString& line : result.split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("***")))
            return line.simplified();
    return result.simplified();
}

// Runs an integrity check (PRAGMA quick_check or integrity_check, of the file or of one table);
// the fault of a failed statement, or None with the first fault the check found in found.
SqliteFault integrityCheck(const QSqlDatabase& db, const QString& pragma, QSqlError* error, QString* found)
{
    QSqlQuery q(db);
    if (!execSourceRead(q, pragma) || !q.next()) {
        *error = q.lastError();
        return faultOf(*error);
    }
    *found = firstFault(q.value(0).toString());
    return SqliteFault::None;
}

// An index as the agreement check reads it: its name and the table columns of its key.
struct Index {
    QString name;
    QStringList columns;
};

} // namespace

bool isSqliteDatabaseFile(const QString& path, QString* reason)
{
    // Every SQLite database file starts with these 16 bytes.
    static const QByteArray kSqliteHeader("SQLite format 3\0", 16);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(kSqliteHeader.size());
    if (head.isEmpty() || head == kSqliteHeader)
        return true;
    *reason = QStringLiteral("The file %1 is not a KELMAR-KTR database.").arg(path);
    return false;
}

bool execSourceRead(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return false;
    for (const QVariant& value : values)
        q.addBindValue(value);
    return q.exec();
}

SqliteFault faultOf(const QSqlError& error)
{
    if (!error.isValid())
        return SqliteFault::None;
    // SQLite's own text; the result code does not tell it from other errors.
    if (error.databaseText().startsWith(QLatin1String("no such collation sequence")))
        return SqliteFault::UnknownCollation;
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case kSqliteBusy:
    case kSqliteLocked:
        return SqliteFault::InUse;
    case kSqliteCorrupt:
        return SqliteFault::Damaged;
    default:
        return SqliteFault::Other;
    }
}

QString damagedFileReason(const QString& path, const QString& why)
{
    return QStringLiteral("%1 is damaged and cannot be read whole: %2").arg(path, why);
}

QString faultReason(SqliteFault fault, const QString& path, const QSqlError& error)
{
    switch (fault) {
    case SqliteFault::InUse:
        return QStringLiteral("%1 is in use: another program keeps it locked (%2). Try again when that program has "
                              "finished with it.")
            .arg(path, error.databaseText());
    case SqliteFault::Damaged:
        return damagedFileReason(path, error.databaseText());
    case SqliteFault::UnknownCollation:
        return QStringLiteral("%1 sorts by a collation that this program does not know (%2), so it cannot be read "
                              "here; the file itself may be sound.")
            .arg(path, error.databaseText());
    case SqliteFault::None:
    case SqliteFault::Other:
        break;
    }
    return QStringLiteral("%1: %2").arg(path, error.text());
}

QString readFailureReason(const QSqlDatabase& db, const QSqlError& error)
{
    const SqliteFault fault = db.driverName() == QLatin1String("QSQLITE") ? faultOf(error) : SqliteFault::Other;
    return fault == SqliteFault::Other ? error.text() : faultReason(fault, db.databaseName(), error);
}

SqliteFault isWholeSqliteDatabase(const QSqlDatabase& db, const QString& path, const QStringList& tables,
                                  QString* reason)
{
    QSqlQuery query(db);
    if (!execSourceRead(query, QStringLiteral("PRAGMA page_size")) || !query.next()) {
        const SqliteFault fault = faultOf(query.lastError());
        *reason = faultReason(fault == SqliteFault::InUse ? fault : SqliteFault::Damaged, path, query.lastError());
        return fault == SqliteFault::InUse ? fault : SqliteFault::Damaged;
    }
    // SQLite writes its file in whole pages, with a write-ahead log as without one.
    const qint64 pageSize = query.value(0).toLongLong();
    const qint64 size = QFileInfo(path).size();
    if (pageSize <= 0 || size % pageSize != 0) {
        *reason = damagedFileReason(path, QStringLiteral("the file ends inside a page (%1 bytes in pages of %2): it was "
                                                         "cut short.")
                                              .arg(size)
                                              .arg(pageSize));
        return SqliteFault::Damaged;
    }
    query.finish();
    QSqlError error;
    QString fault;
    SqliteFault failed = integrityCheck(db, QStringLiteral("PRAGMA quick_check"), &error, &fault);
    // Another program's index may sort by a collation of its own, which the whole file's check
    // needs; the check of each table read needs only the collations of that table's indexes.
    if (failed == SqliteFault::UnknownCollation) {
        failed = SqliteFault::None;
        for (const QString& table : tables) {
            failed = integrityCheck(db, QStringLiteral("PRAGMA quick_check(%1)").arg(quoted(table)), &error, &fault);
            if (failed != SqliteFault::None || !fault.isEmpty())
                break;
        }
    }
    if (failed == SqliteFault::InUse || failed == SqliteFault::UnknownCollation) {
        *reason = faultReason(failed, path, error);
        return failed;
    }
    if (failed != SqliteFault::None) {
        *reason = damagedFileReason(path, error.databaseText());
        return SqliteFault::Damaged;
    }
    if (!fault.isEmpty()) {
        *reason = damagedFileReason(path, fault);
        return SqliteFault::Damaged;
    }
    return SqliteFault::None;
}

QString TableRead::statement() const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, table);
    if (!filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    if (!order.isEmpty())
        sql += QLatin1Char(' ') + order;
    return sql;
}

QString TableRead::countStatement() const
{
    return TableRead{table, QStringLiteral("COUNT(*)"), filter, {}, values}.statement();
}

SqliteFault checkTableRead(const QSqlDatabase& db, const TableRead& read, QString* reason)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return SqliteFault::None;
    const QString path = db.databaseName();
    QSqlQuery q(db);
    const auto failed = [&] {
        const SqliteFault fault = faultOf(q.lastError());
        *reason = faultReason(fault, path, q.lastError());
        return fault;
    };
    const auto damaged = [&](const QString& why) {
        *reason = damagedFileReason(path, why);
        return SqliteFault::Damaged;
    };
    const QString table = quoted(read.table);

    // The table's indexes and the columns of their keys. A view or a virtual table has none.
    std::vector<Index> indexes;
    bool phrased = true;
    if (!execSourceRead(q, QStringLiteral("PRAGMA index_list(%1)").arg(table)))
        return failed();
    while (q.next()) {
        indexes.push_back({q.value(1).toString(), {}});
        phrased = phrased && q.value(4).toInt() == 0; // not partial
    }
    if (indexes.empty())
        return SqliteFault::None;
    for (Index& index : indexes) {
        if (!execSourceRead(q, QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoted(index.name))))
            return failed();
        // Key columns first; -2 names an expression. The rowid comes last, outside the key.
        while (q.next())
            if (q.value(5).toInt() == 1) {
                phrased = phrased && q.value(1).toInt() >= 0;
                index.columns << q.value(2).toString();
            }
    }
    // A table without rowid keeps its rows in its primary key's index.
    static const QRegularExpression withoutRowid(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (!execSourceRead(q, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?"),
                        {read.table}))
        return failed();
    phrased = phrased && !(q.next() && withoutRowid.match(q.value(0).toString()).hasMatch());
    if (!phrased) {
        QSqlError error;
        QString fault;
        const SqliteFault checked =
            integrityCheck(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(table), &error, &fault);
        if (checked != SqliteFault::None) {
            *reason = faultReason(checked, path, error);
            return checked;
        }
        return fault.isEmpty() ? SqliteFault::None : damaged(fault);
    }

    // The indexes the read goes through, by SQLite's plan of it.
    QStringList plan;
    if (!execSourceRead(q, QStringLiteral("EXPLAIN QUERY PLAN ") + read.statement(), read.values))
        return failed();
    while (q.next())
        plan << q.value(3).toString();
    const auto readThrough = [&](const QString& index) {
        static const QRegularExpression usingIndex(QStringLiteral("USING (?:COVERING )?INDEX (.+?)(?: \\(|$)"));
        for (const QString& step : plan)
            if (const QRegularExpressionMatch match = usingIndex.match(step); match.hasMatch() && match.captured(1) == index)
                return true;
        return false;
    };

    // The table's rows, the sum of their rowids and the rows the filter takes, read from the table
    // alone.
    const QString taken =
        read.filter.isEmpty() ? QStringLiteral("1") : QStringLiteral("CASE WHEN %1 THEN 1 END").arg(read.filter);
    if (!execSourceRead(q,
                        QStringLiteral("SELECT COUNT(*), TOTAL(rowid), COUNT(%1) FROM %2 NOT INDEXED").arg(taken, table),
                        read.values)
        || !q.next())
        return failed();
    const qint64 rows = q.value(0).toLongLong();
    const double rowids = q.value(1).toDouble();
    const qint64 rowsTaken = q.value(2).toLongLong();
    for (const Index& index : indexes) {
        const QString name = quoted(index.name);
        if (!execSourceRead(q, QStringLiteral("SELECT COUNT(*), TOTAL(rowid) FROM %1 INDEXED BY %2").arg(table, name))
            || !q.next())
            return failed();
        if (q.value(0).toLongLong() != rows || q.value(1).toDouble() != rowids)
            return damaged(QStringLiteral("the index %1 of the table %2 does not agree with the table: the table holds "
                                          "%3 rows, the index lists %4 (or other rows).")
                               .arg(index.name, read.table, QString::number(rows),
                                    QString::number(q.value(0).toLongLong())));
        if (!readThrough(index.name))
            continue;
        // Each entry of the rows the filter takes, against the row it names, read from the table:
        // the values of the key are read from the index itself.
        QStringList keys;
        QStringList same;
        for (int k = 0; k < index.columns.size(); ++k) {
            keys << QStringLiteral("%1 AS k%2").arg(quoted(index.columns[k]), QString::number(k));
            same << QStringLiteral("t.%1 IS i.k%2").arg(quoted(index.columns[k]), QString::number(k));
        }
        const QString entries = TableRead{table + QStringLiteral(" INDEXED BY ") + name,
                                          QStringLiteral("rowid AS r, ") + keys.join(QStringLiteral(", ")), read.filter,
                                          {}, read.values}
                                    .statement();
        if (!execSourceRead(q,
                            QStringLiteral("SELECT COUNT(*), COUNT(t.rowid) FROM (%1) AS i LEFT JOIN %2 AS t NOT "
                                           "INDEXED ON t.rowid = i.r AND %3")
                                .arg(entries, table, same.join(QStringLiteral(" AND "))),
                            read.values)
            || !q.next())
            return failed();
        const qint64 entriesTaken = q.value(0).toLongLong();
        const qint64 asStored = q.value(1).toLongLong();
        if (entriesTaken != rowsTaken || asStored != entriesTaken)
            return damaged(QStringLiteral("the index %1 of the table %2 does not agree with the table over the rows "
                                          "read: the table holds %3 of them, the index lists %4, %5 of those with the "
                                          "values the table holds.")
                               .arg(index.name, read.table, QString::number(rowsTaken), QString::number(entriesTaken),
                                    QString::number(asStored)));
    }
    return SqliteFault::None;
}

SourceReadTransaction::SourceReadTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    m_open = m_db.driverName() == QLatin1String("QSQLITE") && m_db.transaction();
}

SourceReadTransaction::~SourceReadTransaction()
{
    // A read transaction ends alike either way; COMMIT leaves a read still under way unharmed.
    if (m_open)
        m_db.commit();
}

} // namespace qz
