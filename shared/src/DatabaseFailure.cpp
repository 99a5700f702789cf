#include "qz/DatabaseFailure.h"

#include "qz/SqlDialect.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>

namespace qz {

namespace {

// What the helpers know of one connection, by its driver, which the copies of a QSqlDatabase and
// their queries share.
struct ConnectionState {
    QSqlError lastFailure;
    bool writeTransaction = false;
    int serverLocks = 0;
};

QMutex g_mutex;
QHash<const QSqlDriver*, ConnectionState> g_states;

ConnectionState& state(const QSqlDatabase& db)
{
    return g_states[db.driver()];
}

// QSqlDriver::setOpen is protected; a pointer to it, formed in a class derived from QSqlDriver,
// marks a driver closed without closing its handle.
struct DriverOpenState : QSqlDriver {
    static void markClosed(QSqlDriver* driver) { (driver->*(&DriverOpenState::setOpen))(false); }
};

bool isFile(const QSqlDatabase& db)
{
    return SqlDialect::of(db).kind() == SqlDialect::SQLite;
}

} // namespace

DatabaseFailure classifyFailure(const QSqlError& error)
{
    if (!error.isValid())
        return DatabaseFailure::None;
    // The MySQL client's codes for a server that cannot be reached or went away (2002, 2003,
    // 2006, 2013, 2055) and the server's for a killed connection or a shutdown (1927, 1053, 4031).
    static const QStringList lost = {QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2006"),
                                     QStringLiteral("2013"), QStringLiteral("2055"), QStringLiteral("1927"),
                                     QStringLiteral("1053"), QStringLiteral("4031")};
    // Deadlock, lock wait time-out, "Failed to read auto-increment value".
    static const QStringList conflict = {QStringLiteral("1213"), QStringLiteral("1205"), QStringLiteral("1467")};
    const QString code = error.nativeErrorCode();
    if (lost.contains(code) || error.type() == QSqlError::ConnectionError)
        return DatabaseFailure::ConnectionLost;
    if (conflict.contains(code))
        return DatabaseFailure::Conflict;
    return DatabaseFailure::Other;
}

DatabaseFailure noteFailure(const QSqlDatabase& db, const QSqlError& error)
{
    if (isFile(db))
        return DatabaseFailure::Other;
    const QSqlError kept = db.isOpen() || !db.lastError().isValid() ? error : db.lastError();
    const QMutexLocker lock(&g_mutex);
    state(db).lastFailure = kept;
    return classifyFailure(kept);
}

QSqlError lastFailure(const QSqlDatabase& db)
{
    const QMutexLocker lock(&g_mutex);
    return g_states.value(db.driver()).lastFailure;
}

void forgetFailure(const QSqlDriver* driver)
{
    const QMutexLocker lock(&g_mutex);
    if (const auto found = g_states.find(driver); found != g_states.end())
        found->lastFailure = QSqlError();
}

QString describeFailure(const QSqlError& error, const QString& statement)
{
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text().trimmed() : error.databaseText().trimmed();
    QString firstLine = statement.section(u'\n', 0, 0).trimmed();
    if (firstLine.endsWith(u',')) // the first row of a multi-row VALUES list
        firstLine.chop(1);
    return firstLine.isEmpty() ? text : text + QStringLiteral(" [") + firstLine + u']';
}

bool reopenConnection(QSqlDatabase& db)
{
    if (isFile(db) || !db.isValid())
        return false;
    if (db.isOpen())
        DriverOpenState::markClosed(db.driver());
    if (db.open())
        return true;
    noteFailure(db, db.lastError());
    return false;
}

bool mayRepeat(QSqlDatabase& db)
{
    const DatabaseFailure failure = classifyFailure(lastFailure(db));
    if (writeTransactionOpen(db) || (failure == DatabaseFailure::ConnectionLost && serverLockHeld(db)))
        return false;
    if (failure == DatabaseFailure::ConnectionLost ? !reopenConnection(db) : failure != DatabaseFailure::Conflict)
        return false;
    forgetFailure(db.driver());
    return true;
}

bool writeTransactionOpen(const QSqlDatabase& db)
{
    const QMutexLocker lock(&g_mutex);
    return g_states.value(db.driver()).writeTransaction;
}

void setWriteTransactionOpen(const QSqlDatabase& db, bool open)
{
    const QMutexLocker lock(&g_mutex);
    state(db).writeTransaction = open;
}

void setServerLockHeld(const QSqlDatabase& db, bool held)
{
    const QMutexLocker lock(&g_mutex);
    int& locks = state(db).serverLocks;
    locks = held ? locks + 1 : qMax(0, locks - 1);
}

bool serverLockHeld(const QSqlDatabase& db)
{
    const QMutexLocker lock(&g_mutex);
    return g_states.value(db.driver()).serverLocks > 0;
}

} // namespace qz
