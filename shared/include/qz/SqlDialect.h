#pragma once
// The few places where SQL differs between the embedded SQLite file, MariaDB/MySQL and SQL
// Server: identifier quoting, column types of the template vocabulary, auto-numbers, the
// insert that adds nothing when its row would repeat a key, and temporary tables.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace qz {

struct ColumnDef;

class SqlDialect {
public:
    enum Kind { SQLite, MySQL, SQLServer };

    explicit SqlDialect(Kind kind) : m_kind(kind) {}
    static SqlDialect of(const QSqlDatabase& db);

    Kind kind() const { return m_kind; }
    QString quote(const QString& identifier) const;
    // The column's type, collation, default and NOT NULL in this dialect, without its name.
    QString columnType(const ColumnDef& column) const;
    // "<name> <type...>" as used in CREATE TABLE and ALTER TABLE ... ADD.
    QString columnDefinition(const ColumnDef& column) const;
    // An insert of one row whose values are all bound, in the order of columns, that adds
    // nothing when a row with the same value of one of the table's unique keys is stored
    // (INSERT OR IGNORE, INSERT IGNORE, or a MERGE on keyColumns): two workstations that add
    // the same row at once both succeed and one row is stored. The statement's changed-row count
    // is 1 when the row was added and 0 when it was there.
    QString insertOrIgnore(const QString& table, const QStringList& columns, const QStringList& keyColumns) const;
    // Texts compare as if the shorter one were padded with blanks, so a key stored with blanks
    // after it equals the trimmed key: the servers' collations do; SQLite compares every
    // character.
    bool ignoresTrailingBlanks() const { return m_kind != SQLite; }
    // The end of a SELECT in a write transaction that must read its rows as they are committed
    // now, not as the transaction's first read saw them: MariaDB's " FOR UPDATE", which also
    // keeps the rows from other writers until the transaction ends. SQLite's write transaction
    // keeps every other writer out and SQL Server reads committed rows: both read them so
    // without it (an empty text).
    QString currentRowsLock() const { return m_kind == MySQL ? QStringLiteral(" FOR UPDATE") : QString(); }
    // The name by which statements refer to the temporary table `name` ("#name" on SQL Server).
    QString temporaryTable(const QString& name) const;
    // The statements that create the temporary table `name`, private to the connection, with
    // the given column definitions and an index on indexColumns, unless the connection has it.
    // None of them ends an open transaction (MariaDB commits on CREATE INDEX, so the index is
    // declared with the table there).
    QStringList createTemporaryTable(const QString& name, const QStringList& columnDefinitions,
                                     const QStringList& indexColumns) const;

private:
    Kind m_kind;
};

} // namespace qz
