#pragma once
// A connection on which nothing can be written, for statements whose text comes from outside
// the code (report catalogues and templates): whatever such a text says, it only reads.
// SQLite: a second connection to the same file, opened read-only with query_only on.
// MariaDB/MySQL: a second connection inside START TRANSACTION READ ONLY.
// SQL Server: a second connection inside a transaction that is always rolled back.
// Some statements write even there (SQLite's VACUUM INTO creates a file, MariaDB's SELECT ...
// INTO OUTFILE writes one on the server): statements run through prepare(), which refuses
// everything that is not a plain read before it runs.
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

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

    // Prepares statement for query, a query on database(), when the statement only reads: it
    // begins with SELECT or WITH, holds no INTO (which stores a SELECT's result in a file or a
    // variable) and, on SQLite, the prepared statement writes nothing. False, with the reason in
    // error, otherwise; nothing of the statement has run then.
    bool prepare(QSqlQuery& query, const QString& statement, QString* error) const;

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

} // namespace qz
