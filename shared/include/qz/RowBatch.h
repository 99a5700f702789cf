#pragma once
// Appends rows to one table with multi-row INSERTs: up to 100 rows a statement, and never more
// than 999 bound values (the smallest limit of host parameters that SQLite builds have), so a
// row costs no round trip of its own on a server. Each statement size is prepared once and run
// again for every statement of that size. Each row of a statement stands on a line of its own,
// so the first line of a failed statement (qz::describeFailure) names the table, its columns and
// one row.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>

namespace qz {

class RowBatch {
public:
    // Statements prepared on one connection by their text, kept by a caller that writes the same
    // table again in batches of their own (a statement of many rows costs more to prepare than
    // to run), so that a later batch runs them without preparing them again.
    using Statements = std::map<QString, QSqlQuery>;

    // columns: the bound columns; constants: columns with their SQL literal, the same for every
    // row. Table and column names are constants of the caller's code. kept: where the statements
    // are looked up and left for later batches on db, or none.
    RowBatch(QSqlDatabase db, const QString& table, const QStringList& columns,
             const QList<QPair<QString, QString>>& constants = {}, Statements* kept = nullptr);

    // Holds a row (its values in the order of the columns) and writes the rows held once they
    // fill a statement. False when that write failed; the rows it held are dropped then.
    bool add(const QVariantList& row);
    // Writes the rows still held; false when that failed.
    bool flush();

    // The statements run so far.
    int statements() const { return m_statements; }
    // The failure of the last write that failed, and that statement's text.
    QSqlError lastError() const { return m_error; }
    QString failedStatement() const { return m_failedStatement; }

private:
    QSqlDatabase m_db;
    int m_columns;
    int m_perStatement;
    QString m_prefix;
    QString m_row;
    std::map<int, QSqlQuery> m_prepared; // by rows per statement
    Statements* m_kept;
    QVariantList m_values;
    int m_statements = 0;
    QSqlError m_error;
    QString m_failedStatement;
};

} // namespace qz
