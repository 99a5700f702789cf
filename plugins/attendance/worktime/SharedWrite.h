#pragma once
// The writes of the working-time tables that several workstations run at once on one database.
#include "qz/ServerLock.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace qz::worktime {

// Runs body in one write transaction and commits when it returns true. On MariaDB the
// transaction reads committed rows only, so its statements lock the rows they change and no
// gaps between them: two workstations replacing or adding rows at once do not wait for each
// other's gaps, which is how they deadlocked. When the server still rolls it back for a
// deadlock or a lock wait time-out (or loses the connection), the whole transaction runs again
// after a short pause, up to five times in all. On SQLite the transaction starts with BEGIN
// IMMEDIATE, as every write does. False with the database's message in error; nothing of the
// body stays then.
bool runSharedWrite(QSqlDatabase& db, const std::function<bool(QString* error)>& body, QString* error = nullptr);

enum class TurnWrite { Written, Busy, Failed };

// The same for writers that take turns: each try takes the named lock turn (qz::ServerLock)
// before its transaction starts and gives it back after the transaction has ended, so a try
// that runs again on a reopened connection waits for its turn again. Busy when another writer
// kept the turn for the whole wait (or the wait was cancelled); nothing is written then.
TurnWrite runSharedWriteInTurn(QSqlDatabase& db, const QString& turn, const ServerLock::Wait& wait,
                               const std::function<bool(QString* error)>& body, QString* error = nullptr);

} // namespace qz::worktime
