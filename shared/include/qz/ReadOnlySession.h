#pragma once
// A connection on which nothing can be written, for statements whose text comes from outside
// the code (report catalogues and templates): whatever such a text says, it only reads.
// SQLite: a second connection to the same file, opened read-only with query_only on.
// MariaDB/MySQL: a second connection inside START TRANSACTION READ ONLY.
// SQL Server: a second connection inside a transaction that is always rolled back.
#include <QSqlDatabase>
#include <QString>

namespace qz {

class ReadOnlySession {
public:
    explicit ReadOnlySession(const QSqlDatabase& main);
    // Ends the transaction and drops the connection; queries on it must be gone by then.
    ~ReadOnlySession();
    ReadOnlySession(const ReadOnlySession&) = delete;
    ReadOnlySession& operator=(const ReadOnlySession&) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase database() const;

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

} // namespace qz
