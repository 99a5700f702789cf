#pragma once
// Write transactions of the suite. On SQLite a plain BEGIN starts a read transaction that
// fails with "database is locked" when it later tries to write while another connection
// writes; BEGIN IMMEDIATE takes the write lock at once, so a second writer waits for the busy
// timeout and then runs. Other databases start an ordinary transaction.
#include <QSqlDatabase>
#include <QString>

namespace qz {

// Starts a write transaction on db. False when one is already open or the lock cannot be had
// within the busy timeout; then nothing was started. A connection to a server that was lost
// before is opened again first (qz/DatabaseFailure.h).
bool beginWriteTransaction(QSqlDatabase& db, QString* error = nullptr);

// A write transaction that rolls back when it goes out of scope without a successful commit.
// While it is open, the shared helpers never reopen a lost connection under it: its statements
// after the loss fail, and it ends rolled back (the server dropped it with the connection).
class WriteTransaction {
public:
    explicit WriteTransaction(QSqlDatabase& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool isOpen() const { return m_open; }
    // Commits; on failure rolls back and keeps the database's message in error().
    bool commit();
    void rollback();
    QString error() const { return m_error; }

private:
    QSqlDatabase& m_db;
    QString m_error; // declared before m_open, which the constructor fills it through
    bool m_open = false;
};

// Runs body inside one write transaction; commits when it returns true, rolls back otherwise.
template <typename F>
bool inWriteTransaction(QSqlDatabase& db, F&& body)
{
    WriteTransaction transaction(db);
    return transaction.isOpen() && body() && transaction.commit();
}

} // namespace qz
