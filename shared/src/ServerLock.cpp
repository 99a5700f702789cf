#include "qz/ServerLock.h"

#include "qz/DatabaseFailure.h"
#include "qz/SqlDialect.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <memory>

namespace qz {

namespace {

// The server's names of locks are at most 64 characters long.
const QString kLockName = QStringLiteral("LEFT(CONCAT(?, DATABASE()), 64)");

} // namespace

ServerLock::ServerLock(QSqlDatabase& db, const QString& name, const Wait& wait) : m_db(db), m_name(name)
{
    if (SqlDialect::of(db).kind() != SqlDialect::MySQL) {
        m_state = State::Held;
        return;
    }
    // The lock is asked for without a wait of the server's, so that the caller's wait paces the
    // tries and can give up.
    bool taken = false;
    const auto ask = [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (query.prepare(QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(kLockName))) {
            query.addBindValue(m_name);
            if (query.exec() && query.next()) {
                taken = query.value(0).toInt() == 1;
                return true;
            }
        }
        noteFailure(db, query.lastError());
        m_error = query.lastError().isValid() ? query.lastError().text() : lastFailure(db).text();
        return false;
    };
    // A connection found lost is opened again for the first try.
    if (!repeatOnce(db, ask))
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
    m_named = true;
}

ServerLock::~ServerLock()
{
    if (!m_named)
        return;
    QSqlQuery query(m_db);
    if (query.prepare(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(kLockName))) {
        query.addBindValue(m_name);
        query.exec();
    }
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

} // namespace qz
