#pragma once
// A write lock that a second connection holds on the SQLite file of a connection, as another
// program writing the same file holds it: while the object lives, every write transaction of the
// connection is refused with "database is locked" at once (its busy wait is set to nothing and set
// back afterwards); reads go on.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace qztest {

class HeldWriteLock {
public:
    explicit HeldWriteLock(QSqlDatabase& db)
        : m_db(db), m_name(db.connectionName() + QStringLiteral("_write_lock"))
    {
        QSqlQuery wait(m_db);
        EXPECT_TRUE(wait.exec(QStringLiteral("PRAGMA busy_timeout")) && wait.next()) << wait.lastError().text().toStdString();
        m_busyWaitMs = wait.value(0).toInt();
        EXPECT_TRUE(wait.exec(QStringLiteral("PRAGMA busy_timeout = 0"))) << wait.lastError().text().toStdString();
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        other.setDatabaseName(m_db.databaseName());
        EXPECT_TRUE(other.open()) << other.lastError().text().toStdString();
        QSqlQuery lock(other);
        EXPECT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE"))) << lock.lastError().text().toStdString();
    }

    ~HeldWriteLock()
    {
        {
            QSqlDatabase other = QSqlDatabase::database(m_name, false);
            QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
            other.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_busyWaitMs));
    }

    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

private:
    QSqlDatabase& m_db;
    QString m_name;
    int m_busyWaitMs = 0;
};

} // namespace qztest
