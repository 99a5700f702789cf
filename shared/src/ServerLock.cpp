#include "qz/ServerLock.h"

#include "qz/DatabaseFailure.h"
#include "qz/SqlDialect.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace qz {

namespace {

// Runs a one-value SELECT with its bound values; false with the failure noted and its text in
// error.
bool selectValue(QSqlDatabase& db, const QString& sql, const QVariantList& values, QVariant* value, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (query.exec() && query.next()) {
            *value = query.value(0);
            return true;
        }
    }
    noteFailure(db, query.lastError());
    if (error)
        *error = query.lastError().isValid() ? query.lastError().text() : lastFailure(db).text();
    return false;
}

bool onServer(const QSqlDatabase& db)
{
    return SqlDialect::of(db).kind() == SqlDialect::MySQL;
}

// The server's names of locks are at most 64 characters long: the own name and the 32 hex
// digits of the MD5 of the current database's name (of an empty name when the session has no
// current database) fit whole.
bool readServerName(QSqlDatabase& db, const QString& name, QString* serverName, QString* error)
{
    Q_ASSERT(name.size() <= ServerLock::kMaxNameLength);
    QVariant value;
    if (!selectValue(db, QStringLiteral("SELECT CONCAT(?, MD5(COALESCE(DATABASE(), '')))"), {name}, &value, error))
        return false;
    *serverName = value.toString();
    return true;
}

} // namespace

ServerLock::ServerLock(QSqlDatabase& db, const QString& name, const Wait& wait) : m_db(db)
{
    if (!onServer(db)) {
        m_state = State::Held;
        return;
    }
    // The lock is asked for without a wait of the server's, so that the caller's wait paces the
    // tries and can give up.
    QString serverName;
    bool taken = false;
    const auto ask = [&] {
        QVariant value;
        if (!selectValue(db, QStringLiteral("SELECT GET_LOCK(?, 0)"), {serverName}, &value, &m_error))
            return false;
        taken = value.toInt() == 1;
        return true;
    };
    // A connection found lost is opened again for the first try.
    if (!repeatOnce(db, [&] { return readServerName(db, name, &serverName, &m_error) && ask(); }))
        return;
    while (!taken) {
        if (!wait || !wait()) {
            m_state = State::Busy;
            return;
        }
        if (!ask())
            return;
    }
    m_error.clear();
    m_state = State::Held;
    m_serverName = serverName;
    setServerLockHeld(db, true);
}

ServerLock::~ServerLock()
{
    if (m_serverName.isEmpty())
        return;
    setServerLockHeld(m_db, false);
    QSqlQuery query(m_db);
    if (query.prepare(QStringLiteral("SELECT RELEASE_LOCK(?)"))) {
        query.addBindValue(m_serverName);
        query.exec();
    }
}

QString ServerLock::serverName(QSqlDatabase& db, const QString& name)
{
    QString serverName;
    if (!onServer(db) || !readServerName(db, name, &serverName, nullptr))
        return QString();
    return serverName;
}

ServerLock::Wait sleepingWait(int seconds)
{
    auto deadline = std::make_shared<QDeadlineTimer>(seconds * 1000);
    return [deadline] {
        if (deadline->hasExpired())
            return false;
        QThread::msleep(100);
        return true;
    };
}

ServerLock::Wait respondingWait(int seconds, const std::function<bool()>& keepWaiting)
{
    auto deadline = std::make_shared<QDeadlineTimer>(seconds * 1000);
    return [deadline, keepWaiting] {
        if (deadline->hasExpired() || (keepWaiting && !keepWaiting()))
            return false;
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        // A Cancel pressed during the pause ends the wait at once.
        return !keepWaiting || keepWaiting();
    };
}

} // namespace qz
