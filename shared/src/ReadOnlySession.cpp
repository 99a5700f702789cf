#include "qz/ReadOnlySession.h"

#include "qz/SqlDialect.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace qz {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("qz_read_only_%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

ReadOnlySession::ReadOnlySession(const QSqlDatabase& main)
    : m_name(nextConnectionName())
{
    const SqlDialect::Kind kind = SqlDialect::of(main).kind();
    QSqlDatabase db;
    if (kind == SqlDialect::SQLite) {
        const QString file = main.databaseName();
        if (file.isEmpty() || file == QLatin1String(":memory:") || file.startsWith(QLatin1String("file:"))) {
            m_error = QStringLiteral("the database is not a file that can be opened for reading");
            return;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::cloneDatabase(main, m_name);
    }
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    QSqlQuery start(db);
    switch (kind) {
    case SqlDialect::SQLite:
        m_open = start.exec(QStringLiteral("PRAGMA query_only = 1"));
        break;
    case SqlDialect::MySQL:
        // The session default as well: a DDL statement ends the transaction it runs in, and
        // the next one is read-only again.
        m_open = start.exec(QStringLiteral("SET SESSION TRANSACTION READ ONLY"))
            && start.exec(QStringLiteral("START TRANSACTION READ ONLY"));
        break;
    case SqlDialect::SQLServer:
        m_open = db.transaction();
        break;
    }
    if (!m_open)
        m_error = start.lastError().text().isEmpty() ? db.lastError().text() : start.lastError().text();
}

ReadOnlySession::~ReadOnlySession()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen() && SqlDialect::of(db).kind() != SqlDialect::SQLite)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ReadOnlySession::database() const
{
    return QSqlDatabase::database(m_name, false);
}

} // namespace qz
