#pragma once
// A lock of a database that one connection at a time holds, whichever workstation it comes
// from: on MariaDB and MySQL a named lock of the server (GET_LOCK), held by the session until
// the object goes or the session ends. SQLite needs none, since a write transaction's BEGIN
// IMMEDIATE already keeps a second writer waiting, and SQL Server is not asked for one: there
// the lock is held at once.
//
// The server frees the lock with a session that ends, so a lost connection is not opened again
// while a lock is held on it (qz::mayRepeat): the statements after the loss would run on a new
// session without the lock. An action that repeats after a lost connection takes its lock
// afresh on each try.
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace qz {

class ServerLock {
public:
    // Asked after each try while another session holds the lock; it paces the tries (it sleeps,
    // or lets a window's messages run, for a moment) and returns false to give up. An empty
    // wait gives up at once: the lock is tried once.
    using Wait = std::function<bool()>;
    enum class State { Held, Busy, Failed };

    // The longest own name a lock may have.
    static constexpr int kMaxNameLength = 32;

    // name: the lock's own name (at most kMaxNameLength characters); a hash of the session's
    // current database is added to it, so that two databases on one server never share it.
    ServerLock(QSqlDatabase& db, const QString& name, const Wait& wait);
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Failed: the server's message.
    QString error() const { return m_error; }

    // The name the server knows the lock of name by on db's session (for IS_USED_LOCK and the
    // like); empty when db is no MariaDB or MySQL connection or the name cannot be read.
    static QString serverName(QSqlDatabase& db, const QString& name);

private:
    QSqlDatabase& m_db;
    QString m_serverName; // the lock to release; empty while none is held on a server
    QString m_error;
    State m_state = State::Failed;
};

// A wait that sleeps a tenth of a second between tries, for up to seconds in all.
ServerLock::Wait sleepingWait(int seconds);

// A wait for a window: the thread's events run for a tenth of a second between tries, so the
// window keeps responding, for up to seconds in all. keepWaiting is asked before each pause (it
// shows what the window waits for) and returns false to give up, as a Cancel does.
ServerLock::Wait respondingWait(int seconds, const std::function<bool()>& keepWaiting);

} // namespace qz
