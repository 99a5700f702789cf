/*
 * Holds the lent connection and the logged-in user behind one mutex, which each member function
 * that touches them locks.
 */
#include "Session.h"

namespace qz::userright {

Session& Session::instance()
{
    static Session session;
    return session;
}

void Session::setConnection(QSqlDatabase* connection)
{
    std::lock_guard lock(m_mutex);
    m_connection = connection;
}

QSqlDatabase* Session::connection() const
{
    std::lock_guard lock(m_mutex);
    return m_connection && m_connection->isOpen() ? m_connection : nullptr;
}

std::optional<LoginUser> Session::user() const
{
    std::lock_guard lock(m_mutex);
    // Hands out a copy, so the caller can use it after the lock is released while another thread
    // logs out.
    return m_user;
}

void Session::logIn(const LoginUser& user)
{
    std::lock_guard lock(m_mutex);
    m_user = user;
}

void Session::logOut()
{
    std::lock_guard lock(m_mutex);
    m_user.reset();
}

void Session::renamed(const QString& id, const QString& name)
{
    std::lock_guard lock(m_mutex);
    // Only the logged-in user's own id, trimmed and in any case, changes the name.
    if (m_user && m_user->id.compare(id.trimmed(), Qt::CaseInsensitive) == 0)
        m_user->name = name.trimmed();
}

} // namespace qz::userright
