#pragma once
// The few places where SQL differs between the embedded SQLite file, MariaDB/MySQL and SQL
// Server: identifier quoting, column types of the template vocabulary, auto-numbers.
#include <QSqlDatabase>
#include <QString>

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

private:
    Kind m_kind;
};

} // namespace qz
