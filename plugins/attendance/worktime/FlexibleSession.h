#pragma once
// The session keys of the flexible working-time rows: each window's rows carry the key of its
// session, and a session that no longer exists (its program was killed, its connection lost)
// must be recognisable so that its rows can be removed. On MariaDB the key names a lock that
// the window's connection holds while the window is open: the server frees it when the
// connection ends. On SQLite the key records the host, the process id and the process's start,
// which tell on the same host whether that process still runs.
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace qz::attendance {

// A new session key for one window's rows on db (at most 40 characters); on MariaDB its lock is
// taken on db's connection.
QString newFlexibleSessionKey(QSqlDatabase& db);

// Makes sure that db's session holds the lock of key when db made the key (MariaDB), taking it
// again on a connection that was opened again since; a write of the session's rows runs this
// first, so that the rows it writes are not taken for those of a session that is over. False
// with the database's message when the lock cannot be asked for.
bool holdFlexibleSession(QSqlDatabase& db, const QString& key, QString* error = nullptr);

// Whether the session of key still exists; nullopt when that cannot be told (a key of another
// form or database, or of another host).
std::optional<bool> flexibleSessionAlive(QSqlDatabase& db, const QString& key);

// Removes the rows of FlexibleWT, FlexibleWTSix and FlexibleWTSum of every session known to be
// over, in one transaction; the rows of live and of unknown sessions stay. The number of
// sessions removed, or nullopt with the database's message in error.
std::optional<int> purgeEndedFlexibleSessions(QSqlDatabase& db, QString* error = nullptr);

// Ends the session: its lock is given back (MariaDB).
void endFlexibleSession(QSqlDatabase& db, const QString& key);

} // namespace qz::attendance
