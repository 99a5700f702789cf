#include "qz/SqliteFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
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

// An index of a table as the checks of a read phrase it.
struct Index {
    QString name;
    QStringList keys;    // each term of its key as SQL over the table's columns, compared as the index compares it
    QStringList exact;   // the terms that the index compares other than byte for byte (a collation such as
                         // NOCASE), also compared byte for byte: the index holds the values the table holds
    QString where;       // the condition of an index of part of the table; empty for one of every row
    QString firstColumn; // the table column its key starts with; empty where it starts with an expression
    bool expressions = false; // whether a term of its key is an expression
};

// The terms of the key and the condition of a CREATE INDEX statement: the parenthesised list
// after ON (each term without ASC or DESC) and the text after WHERE. False where the text is not
// of that form.
bool parseIndexSql(const QString& sql, QStringList* terms, QString* where)
{
    static const QRegularExpression order(QStringLiteral("\\s+(ASC|DESC)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    bool on = false;
    int depth = 0;
    qsizetype start = -1;
    qsizetype i = 0;
    for (; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            i = sql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, i + 1);
            if (i < 0)
                return false;
        } else if (depth == 0 && (c.isLetter() || c == QLatin1Char('_'))) {
            qsizetype end = i;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')
                                        || sql.at(end) == QLatin1Char('$')))
                ++end;
            on = on || sql.mid(i, end - i).compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
            i = end - 1;
        } else if (c == QLatin1Char('(')) {
            if (depth == 0 && !on)
                return false;
            if (++depth == 1)
                start = i + 1;
        } else if (c == QLatin1Char(',') && depth == 1) {
            *terms << sql.mid(start, i - start).trimmed().remove(order);
            start = i + 1;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            *terms << sql.mid(start, i - start).trimmed().remove(order);
            break;
        }
    }
    if (depth != 0 || i >= sql.size())
        return false;
    const QString rest = sql.mid(i + 1).trimmed();
    static const QRegularExpression condition(QStringLiteral("^WHERE\\b(.*)$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = condition.match(rest);
    if (!rest.isEmpty() && !match.hasMatch())
        return false;
    *where = match.captured(1).trimmed();
    return true;
}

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

QString TableRead::condition() const
{
    QStringList parts;
    if (!rangeColumn.isEmpty() && from.isValid())
        parts << rangeColumn + QStringLiteral(" >= ?");
    if (!rangeColumn.isEmpty() && before.isValid())
        parts << rangeColumn + QStringLiteral(" < ?");
    if (!filter.isEmpty())
        parts << filter;
    return parts.join(QStringLiteral(" AND "));
}

QVariantList TableRead::boundValues() const
{
    QVariantList bound;
    if (!rangeColumn.isEmpty() && from.isValid())
        bound << from;
    if (!rangeColumn.isEmpty() && before.isValid())
        bound << before;
    return bound + values;
}

QString TableRead::statement() const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, table);
    if (const QString where = condition(); !where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        sql += QLatin1Char(' ') + order;
    return sql;
}

QString TableRead::countStatement() const
{
    TableRead count = *this;
    count.columns = QStringLiteral("COUNT(*)");
    count.order.clear();
    return count.statement();
}

namespace {

// Table rows within this many rowids of a row a read takes through an index are read from the
// table as well: rows written together lie together, so a row that the index lacks or lists under
// another value is found beside the rows the index gives. Rows named at most kRunGap rowids
// apart are read with every row between them.
constexpr qint64 kNeighbours = 64;
constexpr qint64 kRunGap = 4 * kNeighbours;

// What tells one state of the SQLite file at path from another: the file's identity, size and
// times, its header's change counter and page count, and the same of its write-ahead log with
// the log's header (which changes at each restart of the log). Empty where the file cannot be
// told (no such file): such a file is proven at each read.
QByteArray sourceState(const QString& path)
{
    QByteArray state;
    for (const QString& file : {path, path + QStringLiteral("-wal")}) {
        struct stat info {};
        if (::stat(QFile::encodeName(file).constData(), &info) != 0) {
            if (file == path)
                return {};
            continue;
        }
        for (const qint64 value : {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                                   qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec),
                                   qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)})
            state += QByteArray::number(value) + ' ';
        QFile head(file);
        if (head.open(QIODevice::ReadOnly))
            state += head.read(file == path ? 100 : 32).toHex() + ' ';
    }
    return state;
}

// The tables of each source file whose indexes were counted against them, in the state of the
// file they were counted in.
struct CountedTables {
    QByteArray state;
    QSet<QString> tables;
};
QMutex countedLock;
QHash<QString, CountedTables> counted;

bool countedBefore(const QString& path, const QByteArray& state, const QString& table)
{
    const QMutexLocker locker(&countedLock);
    const auto found = counted.constFind(path);
    return !state.isEmpty() && found != counted.constEnd() && found->state == state && found->tables.contains(table);
}

void rememberCounted(const QString& path, const QByteArray& state, const QString& table)
{
    if (state.isEmpty())
        return;
    const QMutexLocker locker(&countedLock);
    CountedTables& tables = counted[path];
    if (tables.state != state)
        tables = {state, {}};
    tables.tables.insert(table);
}

// The SQL aggregate qz_entry_sum(value, ...): the sum (modulo 2^64) of a 64-bit hash of each row's
// values, their types and bytes. The rows of a table and the entries of an index over it (their
// key values and rowids) give the same sum where they hold the same entries, in whatever order.
void entrySumStep(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto* const sum = static_cast<quint64*>(sqlite3_aggregate_context(context, sizeof(quint64)));
    if (!sum) {
        sqlite3_result_error_nomem(context);
        return;
    }
    quint64 hash = 14695981039346656037ULL; // FNV-1a over the values, then mixed
    const auto mix = [&hash](const void* data, int bytes) {
        const auto* const byte = static_cast<const unsigned char*>(data);
        for (int i = 0; i < bytes; ++i)
            hash = (hash ^ byte[i]) * 1099511628211ULL;
    };
    for (int i = 0; i < count; ++i) {
        const int type = sqlite3_value_type(values[i]);
        mix(&type, sizeof type);
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_value_int64(values[i]);
            mix(&value, sizeof value);
        } else if (type == SQLITE_FLOAT) {
            const double value = sqlite3_value_double(values[i]);
            mix(&value, sizeof value);
        } else if (type != SQLITE_NULL) {
            const void* const bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(values[i]))
                                                          : sqlite3_value_blob(values[i]);
            const int size = sqlite3_value_bytes(values[i]);
            mix(&size, sizeof size);
            mix(bytes, size);
        }
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    *sum += hash;
}

void entrySumFinal(sqlite3_context* context)
{
    const auto* const sum = static_cast<quint64*>(sqlite3_aggregate_context(context, 0));
    sqlite3_result_int64(context, sum ? sqlite3_int64(*sum) : 0);
}

// Makes qz_entry_sum known to the SQLite connection db; false where it is not one.
bool addEntrySum(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* const connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection
           && sqlite3_create_function_v2(connection, "qz_entry_sum", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         nullptr, entrySumStep, entrySumFinal, nullptr)
                  == SQLITE_OK;
}

// A statement and the values of its placeholders, written in the order they appear in it.
struct Statement {
    QString sql;
    QVariantList values;
    Statement& add(const QString& text, const QVariantList& bound = {})
    {
        sql += text;
        values += bound;
        return *this;
    }
};

} // namespace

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

    // What the name read is, by the schema. A name the schema does not hold is left to the read.
    if (!execSourceRead(q,
                        QStringLiteral("SELECT type, sql FROM sqlite_schema WHERE name = ? COLLATE NOCASE AND type IN "
                                       "('table', 'view')"),
                        {read.table}))
        return failed();
    if (!q.next())
        return SqliteFault::None;
    if (q.value(0).toString() == QLatin1String("view")) {
        // A view has no indexes of its own: every row of each table its read opens (by the
        // program SQLite makes of the read, a table by its root page) is proven against that
        // table's indexes.
        const QString sql = QStringLiteral("EXPLAIN ") + read.statement();
        if (!execSourceRead(q, sql, read.boundValues()))
            return failed();
        QVariantList pages;
        while (q.next())
            if (q.value(1).toString() == QLatin1String("OpenRead") && q.value(4).toInt() == 0)
                pages << q.value(3);
        QStringList tables;
        for (const QVariant& page : pages) {
            if (!execSourceRead(q, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage = ?"),
                                {page}))
                return failed();
            if (q.next() && !tables.contains(q.value(0).toString()))
                tables << q.value(0).toString();
        }
        for (const QString& name : tables)
            if (const SqliteFault fault = checkTableRead(db, TableRead{name, QStringLiteral("*"), {}, {}, {}}, reason);
                fault != SqliteFault::None)
                return fault;
        return SqliteFault::None;
    }
    // A table without rowid keeps its rows in its primary key's index: SQLite's own check of the
    // table compares its other indexes with it.
    static const QRegularExpression withoutRowid(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID"),
                                                 QRegularExpression::CaseInsensitiveOption);
    bool phrased = !withoutRowid.match(q.value(1).toString()).hasMatch();

    // The table's indexes, by the schema: their names, the terms of their keys with the
    // collation each is compared by, and the condition of an index of part of the table.
    std::vector<Index> indexes;
    if (phrased) {
        if (!execSourceRead(q, QStringLiteral("SELECT il.name, il.partial, s.sql FROM pragma_index_list(?) AS il LEFT "
                                              "JOIN sqlite_schema AS s ON s.type = 'index' AND s.name = il.name"),
                            {read.table}))
            return failed();
        struct Listed {
            Index index;
            bool partial;
            QString sql; // the CREATE INDEX statement; empty for an index of a constraint
        };
        std::vector<Listed> listed;
        while (q.next())
            listed.push_back({Index{q.value(0).toString(), {}, {}, {}, {}}, q.value(1).toInt() != 0, q.value(2).toString()});
        for (auto& [index, partial, sql] : listed) {
            // Key columns in order: a column of the table (cid 0 and up) or an expression (-2).
            if (!execSourceRead(q, QStringLiteral("SELECT cid, name, coll FROM pragma_index_xinfo(?) WHERE key = 1 "
                                                  "ORDER BY seqno"),
                                {index.name}))
                return failed();
            // Each term as SQL over the table's columns: a column (cid 0 and up) in the index's
            // collation, or an expression (-2), taken from the index's own statement.
            while (q.next()) {
                if (q.value(0).toInt() < 0) {
                    index.expressions = true;
                    index.keys << QString();
                    index.exact << QString();
                    continue;
                }
                const QString column = quoted(q.value(1).toString());
                const QString collation = q.value(2).toString();
                if (index.keys.isEmpty())
                    index.firstColumn = q.value(1).toString();
                index.keys << QStringLiteral("%1 COLLATE %2").arg(column, quoted(collation));
                // An index compares by its collation; it holds the table's values byte for byte.
                index.exact << (collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ? QString() : column);
            }
            QStringList terms;
            if (index.expressions || partial) {
                if (!parseIndexSql(sql, &terms, &index.where) || terms.size() != index.keys.size()) {
                    phrased = false;
                    break;
                }
                for (qsizetype k = 0; k < terms.size(); ++k)
                    if (index.keys.at(k).isEmpty())
                        index.keys[k] = QLatin1Char('(') + terms.at(k) + QLatin1Char(')');
            }
            indexes.push_back(std::move(index));
        }
    }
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
    if (indexes.empty())
        return SqliteFault::None;

    // Once for each state of the file: every index lists as many entries as the table holds rows
    // (of its part of the table). With the rows read each found in every index below, an index
    // then lists no entry beside them.
    const QByteArray state = sourceState(path);
    if (!countedBefore(path, state, read.table)) {
        if (!execSourceRead(q, QStringLiteral("SELECT COUNT(*) FROM %1 NOT INDEXED").arg(table)) || !q.next())
            return failed();
        const qint64 rows = q.value(0).toLongLong();
        for (const Index& index : indexes) {
            // An index of part of the table against the rows of that part.
            const QString part = QStringLiteral(" WHERE ") + index.where;
            if (!execSourceRead(q, index.where.isEmpty() ? QStringLiteral("SELECT %1, (SELECT COUNT(*) FROM %2 INDEXED BY %3)")
                                                                 .arg(QString::number(rows), table, quoted(index.name))
                                                           : QStringLiteral("SELECT (SELECT COUNT(*) FROM %2 NOT INDEXED%4), "
                                                                            "(SELECT COUNT(*) FROM %2 INDEXED BY %3%4)")
                                                                 .arg(table, quoted(index.name), part))
                || !q.next())
                return failed();
            if (q.value(0).toLongLong() != q.value(1).toLongLong())
                return damaged(QStringLiteral("the index %1 of the table %2 does not agree with the table: the table "
                                              "holds %3 rows, the index lists %4.")
                                   .arg(index.name, read.table, QString::number(q.value(0).toLongLong()),
                                        QString::number(q.value(1).toLongLong())));
        }
        if (sourceState(path) == state)
            rememberCounted(path, state, read.table);
    }

    // The rows read, by the table's own values. A read of every row, or by a condition other than
    // a range, reads the table. A read of a range of one column through an index that starts with
    // it reads the table's rows beside the entries of the range in each such index (whichever of
    // them SQLite goes through) and beside the entries just outside the range, which a damaged
    // index may list in the range's place.
    const QString condition = read.condition();
    const QString filter = condition.isEmpty() ? QString() : QLatin1Char('(') + condition + QLatin1Char(')');
    const QVariantList values = read.boundValues();
    std::vector<const Index*> ranged;
    if (!read.rangeColumn.isEmpty())
        for (const Index& index : indexes)
            if (index.where.isEmpty() && index.firstColumn.compare(read.rangeColumn, Qt::CaseInsensitive) == 0)
                ranged.push_back(&index);
    Statement rows;
    if (ranged.empty()) {
        rows.add(QStringLiteral("%1 AS t NOT INDEXED").arg(table));
    } else {
        // The runs of rowids those entries name, each widened by the neighbours on both sides.
        Statement named;
        const QString column = quoted(read.rangeColumn);
        for (const Index* index : ranged) {
            const QString name = quoted(index->name);
            named.add((named.sql.isEmpty() ? QString() : QStringLiteral(" UNION "))
                          + QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2 WHERE %3").arg(table, name, filter),
                      values);
            if (read.from.isValid())
                named.add(QStringLiteral(" UNION SELECT * FROM (SELECT rowid FROM %1 INDEXED BY %2 WHERE %3 < ? ORDER "
                                         "BY %3 DESC LIMIT 1)")
                              .arg(table, name, column),
                          {read.from});
            if (read.before.isValid())
                named.add(QStringLiteral(" UNION SELECT * FROM (SELECT rowid FROM %1 INDEXED BY %2 WHERE %3 >= ? ORDER "
                                         "BY %3 LIMIT 1)")
                              .arg(table, name, column),
                          {read.before});
        }
        if (!execSourceRead(q, named.sql + QStringLiteral(" ORDER BY 1"), named.values))
            return failed();
        QStringList runs;
        qint64 first = 0;
        qint64 last = 0;
        bool any = false;
        const auto endRun = [&] {
            if (any)
                runs << QStringLiteral("[%1,%2]").arg(first - kNeighbours).arg(last + kNeighbours);
        };
        while (q.next()) {
            const qint64 rowid = q.value(0).toLongLong();
            if (any && rowid - last <= kRunGap) {
                last = rowid;
                continue;
            }
            endRun();
            first = last = rowid;
            any = true;
        }
        if (q.lastError().isValid())
            return failed();
        endRun();
        rows.add(QStringLiteral("(SELECT json_extract(value, '$[0]') AS qz_from, json_extract(value, '$[1]') AS qz_to "
                                "FROM json_each(?)) AS qz_run CROSS JOIN %1 AS t NOT INDEXED ON t.rowid BETWEEN "
                                "qz_run.qz_from AND qz_run.qz_to")
                     .arg(table),
                 {QLatin1Char('[') + runs.join(QLatin1Char(',')) + QLatin1Char(']')});
    }

    // A read of every row: each index of every row over columns of the table lists the entries
    // the table's rows make, by the sums of their entries (one pass over the table and one over
    // each such index). The other indexes are proven row by row below.
    std::vector<const Index*> rowByRow;
    for (const Index& index : indexes)
        rowByRow.push_back(&index);
    if (filter.isEmpty() && addEntrySum(db)) {
        std::vector<const Index*> summed;
        QStringList tableSums;
        for (const Index& index : indexes)
            if (index.where.isEmpty() && !index.expressions) {
                summed.push_back(&index);
                tableSums << QStringLiteral("qz_entry_sum(rowid, %1)").arg(index.keys.join(QStringLiteral(", ")));
            }
        if (!summed.empty()) {
            if (!execSourceRead(q, QStringLiteral("SELECT %1 FROM %2 NOT INDEXED").arg(tableSums.join(QStringLiteral(", ")), table))
                || !q.next())
                return failed();
            std::vector<qint64> sums;
            for (size_t i = 0; i < summed.size(); ++i)
                sums.push_back(q.value(int(i)).toLongLong());
            for (size_t i = 0; i < summed.size(); ++i) {
                const Index& index = *summed[i];
                if (!execSourceRead(q, QStringLiteral("SELECT qz_entry_sum(rowid, %1) FROM %2 INDEXED BY %3")
                                           .arg(index.keys.join(QStringLiteral(", ")), table, quoted(index.name)))
                    || !q.next())
                    return failed();
                if (q.value(0).toLongLong() != sums[i])
                    return damaged(QStringLiteral("the index %1 of the table %2 does not agree with the table over the "
                                                  "rows read: it lists other entries than the table's rows make.")
                                       .arg(index.name, read.table));
                rowByRow.erase(std::find(rowByRow.begin(), rowByRow.end(), &index));
            }
        }
    }

    // Each row read is listed by every index (an index of part of the table where the row belongs
    // to that part) under the values the table holds; each index the range is read through lists
    // as many entries in the range as the table holds rows there, so it lists no other.
    if (rowByRow.empty() && ranged.empty())
        return SqliteFault::None;
    Statement proof;
    proof.add(QStringLiteral("WITH qz_row AS (SELECT t.rowid AS qz_rowid"));
    for (size_t i = 0; i < rowByRow.size(); ++i) {
        const Index& index = *rowByRow[i];
        for (qsizetype k = 0; k < index.keys.size(); ++k)
            proof.add(QStringLiteral(", %1 AS qz_key%2_%3").arg(index.keys.at(k), QString::number(i), QString::number(k)));
        if (!index.where.isEmpty())
            proof.add(QStringLiteral(", CASE WHEN %1 THEN 1 END AS qz_part%2").arg(index.where, QString::number(i)));
    }
    proof.add(QStringLiteral(" FROM ")).add(rows.sql, rows.values);
    if (!filter.isEmpty())
        proof.add(QStringLiteral(" WHERE ") + filter, values);
    proof.add(QStringLiteral(") SELECT COUNT(*)"));
    for (size_t i = 0; i < rowByRow.size(); ++i) {
        const Index& index = *rowByRow[i];
        QStringList same;
        if (!index.where.isEmpty())
            same << QLatin1Char('(') + index.where + QLatin1Char(')');
        for (qsizetype k = 0; k < index.keys.size(); ++k) {
            same << QStringLiteral("%1 IS qz_row.qz_key%2_%3").arg(index.keys.at(k), QString::number(i), QString::number(k));
            if (!index.exact.at(k).isEmpty())
                same << QStringLiteral("%1 IS qz_row.qz_key%2_%3 COLLATE BINARY")
                            .arg(index.exact.at(k), QString::number(i), QString::number(k));
        }
        proof.add(QStringLiteral(", COUNT(CASE WHEN %1NOT EXISTS (SELECT 1 FROM %2 INDEXED BY %3 WHERE %4 AND rowid = "
                                 "qz_row.qz_rowid) THEN 1 END)")
                      .arg(index.where.isEmpty() ? QString() : QStringLiteral("qz_part%1 = 1 AND ").arg(i), table,
                           quoted(index.name), same.join(QStringLiteral(" AND "))));
    }
    for (const Index* index : ranged)
        proof.add(QStringLiteral(", (SELECT COUNT(*) FROM %1 INDEXED BY %2 WHERE %3)").arg(table, quoted(index->name), filter),
                  values);
    proof.add(QStringLiteral(" FROM qz_row"));
    if (!execSourceRead(q, proof.sql, proof.values) || !q.next())
        return failed();

    const qint64 taken = q.value(0).toLongLong();
    for (size_t i = 0; i < rowByRow.size(); ++i)
        if (const qint64 missing = q.value(1 + int(i)).toLongLong(); missing != 0)
            return damaged(QStringLiteral("the index %1 of the table %2 does not agree with the table over the rows "
                                          "read: %3 of the %4 rows read are missing from it or listed there with other "
                                          "values.")
                               .arg(rowByRow[i]->name, read.table, QString::number(missing), QString::number(taken)));
    for (size_t r = 0; r < ranged.size(); ++r)
        if (const qint64 listed = q.value(1 + int(rowByRow.size() + r)).toLongLong(); listed != taken)
            return damaged(QStringLiteral("the index %1 of the table %2 does not agree with the table over the rows "
                                          "read: the table holds %3 of them, the index lists %4.")
                               .arg(ranged[r]->name, read.table, QString::number(taken), QString::number(listed)));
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
