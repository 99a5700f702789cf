#pragma once
// The writes of the working-time tables that several workstations run at once on one database.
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

// On a MariaDB server, a named lock of the database held while the object lives, so that the
// workstations whose writes would lock one another's rows write one after the other: the
// constructor waits up to two minutes for another workstation's turn to end. On SQLite every
// write transaction already waits for the one before it; the turn is always held there.
class WriteTurn {
public:
    // name: what the turn is for, unique within the suite ("worktime").
    WriteTurn(QSqlDatabase& db, const QString& name);
    ~WriteTurn();
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;

    bool held() const { return m_held; }
    // Why the turn was not taken: the server's message, or that another workstation kept it.
    QString error() const { return m_error; }

private:
    QSqlDatabase& m_db;
    QString m_name;
    QString m_error;
    bool m_named = false;
    bool m_held = false;
};

} // namespace qz::worktime
