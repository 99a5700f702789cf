#pragma once
// The connection of one analysis run with a count of the statements it executes.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <stdexcept>

namespace qz::attendance {

// A failed statement; the run rolls back and reports the text: the database's own and the
// statement's first line (qz::describeFailure). The failure is noted on the connection
// (qz/DatabaseFailure.h), which tells a lost connection or a conflict.
class SqlFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqlSession {
public:
    explicit SqlSession(QSqlDatabase db) : m_db(std::move(db)) {}

    QSqlDatabase& db() { return m_db; }
    int statements() const { return m_statements; }

    // A prepared statement to run many times.
    QSqlQuery prepare(const QString& sql);
    // Binds the values in order and executes; throws SqlFailure on an error.
    void exec(QSqlQuery& query, const QVariantList& values);
    // Prepares, binds, executes and returns the query positioned before its first row.
    QSqlQuery run(const QString& sql, const QVariantList& values = {});
    // Statements run by other means on the connection (qz::RowBatch), for the count.
    void countStatements(int count) { m_statements += count; }
    // Notes the failure of a statement on the connection and throws SqlFailure.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql);

private:
    QSqlDatabase m_db;
    int m_statements = 0;
};

} // namespace qz::attendance
