#pragma once
// Failed statements on a database server that several workstations share. Two kinds need more
// than the window's own message: a lost connection (the server restarted, or the connection was
// killed; the driver keeps reporting it open) and a conflict with another workstation's writes
// (a deadlock, a lock wait time-out, an auto-increment value the server could not read). When an
// action of the shared helpers fails so outside a write transaction, a lost connection is opened
// again with the same settings, and the action runs once more where that is safe.
// SQLite reports neither kind: its "database is locked" is waited out by the busy timeout.
#include <QSqlDatabase>
#include <QSqlError>

class QSqlDriver;

namespace qz {

enum class DatabaseFailure { None, Other, ConnectionLost, Conflict };

DatabaseFailure classifyFailure(const QSqlError& error);

// Keeps error as the last failure of db's connection and returns its kind. A statement on a
// connection that is not open failed for want of the server: then the connection's own error
// (the failed reopening) is kept. Failures on SQLite are not kept: a file is never lost, and
// "database is locked" is the busy timeout's.
DatabaseFailure noteFailure(const QSqlDatabase& db, const QSqlError& error);
// The failure noted on db since forgetFailure(); an invalid error when there was none.
QSqlError lastFailure(const QSqlDatabase& db);
// Called when a statement or a write transaction starts on the connection of this driver.
void forgetFailure(const QSqlDriver* driver);

// A failed statement as a log line tells it: the database's own text of the failure, then the
// first line of the statement in brackets (a multi-row INSERT of qz::RowBatch names its table,
// columns and one row there, not its thousand placeholders).
QString describeFailure(const QSqlError& error, const QString& statement);

// Opens db again with the settings it was opened with. The lost handle is not closed: the rows
// that open windows' grids still read belong to it, and closing it would free them under the
// grids. False, with the failure noted, when the server still cannot be reached; the connection
// is closed then, and the next failed statement on it tries again.
bool reopenConnection(QSqlDatabase& db);
// Whether a WriteTransaction is under way on db's connection. Inside one a lost connection is
// never reopened: the statements after the loss would run outside the transaction.
bool writeTransactionOpen(const QSqlDatabase& db);
void setWriteTransactionOpen(const QSqlDatabase& db, bool open);
// Counts the named server locks (qz::ServerLock) held on db's connection. While one is held a
// lost connection is never reopened: the session that held the lock is gone with it, and the
// statements after the loss would run without the lock.
void setServerLockHeld(const QSqlDatabase& db, bool held);
bool serverLockHeld(const QSqlDatabase& db);

// After an action on db failed: whether it may run once more, because its last failure was a
// lost connection (now opened again, unless a server lock was held on it) or a conflict,
// outside a write transaction (inside one the transaction is gone with the connection, and a
// deadlock rolls it back as a whole).
bool mayRepeat(QSqlDatabase& db);

// Runs attempt (returning true on success) and, when mayRepeat() allows, once more. Only for an
// action that is safe to repeat: a read, a statement that did not reach the server, or a whole
// write transaction that was rolled back.
template <typename F>
bool repeatOnce(QSqlDatabase& db, F&& attempt)
{
    forgetFailure(db.driver());
    return attempt() || (mayRepeat(db) && attempt());
}

} // namespace qz
