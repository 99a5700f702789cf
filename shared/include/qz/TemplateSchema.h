#pragma once
// The tables of the template database as the start-up needs them: columns with their declared
// types and defaults, the primary key, indexes and the SQLite definition texts.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace qz {

struct ColumnDef {
    QString name;
    QString declaredType; // as written in the template, upper case: "VARCHAR(20)", "INTEGER", ...
    QString defaultValue; // SQL literal, empty when none
    bool notNull = false;
    bool autoIncrement = false;
    bool caseInsensitive = false; // COLLATE NOCASE
};

struct IndexDef {
    QString name;
    bool unique = false;
    QStringList columns;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;
    std::vector<IndexDef> indexes; // besides the primary key
    QString createSql;             // SQLite text of the table
    QStringList indexSql;          // SQLite texts of its explicit indexes

    const ColumnDef* column(const QString& name) const;
};

// Reads every user table of a SQLite database (the template), in name order.
std::vector<TableDef> readSqliteSchema(const QSqlDatabase& db);

// The statements that create the table with its keys and indexes in the dialect of db.
QStringList createTableStatements(const TableDef& table, const QSqlDatabase& db);

} // namespace qz
