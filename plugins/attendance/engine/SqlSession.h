#pragma once
// The connection of one analysis run with a count of the statements it executes.
#include "qz/KeyLists.h"
#include "qz/RowBatch.h"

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
    explicit SqlSession(QSqlDatabase db) : m_db(std::move(db)), m_keyLists(m_db) {}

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
    // The multi-row INSERTs the run's batches prepared, kept for its later batches: a run writes
    // the records of the night before its range and those of the range in batches of their own.
    qz::RowBatch::Statements* batchStatements() { return &m_batchStatements; }
    // Notes the failure of a statement on the connection and throws SqlFailure.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql);
    // Stores the keys as a list of the run's key table (qz::KeyLists) and returns its number,
    // which the list's SELECT binds; throws SqlFailure when a statement fails.
    int storeKeys(const QStringList& keys);
    // The SELECT of a stored list's keys, read through expression of "L.K" (qz::KeyLists::select).
    QString keyList(const QString& expression = QStringLiteral("L.K")) const { return m_keyLists.select(expression); }

private:
    QSqlDatabase m_db;
    qz::KeyLists m_keyLists;
    qz::RowBatch::Statements m_batchStatements;
    int m_statements = 0;
};

} // namespace qz::attendance
