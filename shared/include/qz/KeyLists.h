#pragma once
// Lists of keys (holder numbers and their spellings) that statements select rows by, held in a
// temporary table private to the connection: a statement names a list by its number,
// "column IN (SELECT L.K FROM KeyList L WHERE L.ListNo = ?)", where one bound value per key would
// cost the SQLite driver time in the square of the keys when it prepares the statement. The keys
// go in with multi-row INSERTs of bounded size (qz::RowBatch).
//
// The key column compares as the suite's key columns do (COLLATE NOCASE on SQLite, the database's
// collation on a server). List numbers are unique in the process, so objects that use one
// connection in turn or nested keep their lists apart; an object removes its lists when it goes.
// Inside a transaction the lists go with it when it rolls back.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace qz {

class KeyLists {
public:
    explicit KeyLists(QSqlDatabase db);
    ~KeyLists();
    KeyLists(const KeyLists&) = delete;
    KeyLists& operator=(const KeyLists&) = delete;

    // Stores the keys as they are, as a new list, and returns its number; -1 when a statement
    // failed (lastError(), failedStatement()).
    int store(const QStringList& keys);
    // "SELECT <expression> FROM <the table> L WHERE L.ListNo = ?": the keys of a list for an IN
    // condition, the list's number bound to its one placeholder; expression reads the key as
    // "L.K" (the default: the key as stored).
    QString select(const QString& expression = QStringLiteral("L.K")) const;

    // The statements run so far.
    int statements() const { return m_statements; }
    QSqlError lastError() const { return m_error; }
    QString failedStatement() const { return m_failedStatement; }

private:
    bool run(const QString& sql);

    QSqlDatabase m_db;
    QString m_table;
    bool m_tableMade = false;
    QVariantList m_lists; // the numbers of the lists stored
    int m_statements = 0;
    QSqlError m_error;
    QString m_failedStatement;
};

} // namespace qz
