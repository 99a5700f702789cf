#pragma once
// A lock of a database that one connection at a time holds, whichever workstation it comes
// from: on MariaDB and MySQL a named lock of the server (GET_LOCK), held by the session until
// the object goes or the session ends. SQLite needs none, since a write transaction's BEGIN
// IMMEDIATE already keeps a second writer waiting, and SQL Server is not asked for one: there
// the lock is held at once.
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace qz {

class ServerLock {
public:
    // Asked after each try while another session holds the lock; it paces the tries (it sleeps,
    // or lets a window's messages run, for a moment) and returns false to give up.
    using Wait = std::function<bool()>;
    enum class State { Held, Busy, Failed };

    // name: the lock's own name; the database's name is added to it, so that two databases on
    // one server do not share it.
    ServerLock(QSqlDatabase& db, const QString& name, const Wait& wait);
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Failed: the server's message.
    QString error() const { return m_error; }

private:
    QSqlDatabase& m_db;
    QString m_name;
    QString m_error;
    State m_state = State::Failed;
    bool m_named = false; // a named lock of the server is to be released
};

// A wait that sleeps a tenth of a second between tries, for up to seconds in all.
ServerLock::Wait sleepingWait(int seconds);

} // namespace qz
