#pragma once
// The set-up shared by the tests that run SQL on the test MariaDB server (see TestMariaDb.h):
// a fixture that skips without a server and otherwise holds an open connection for the test,
// and fresh copies of template tables in the server's dialect.
#include "TestMariaDb.h"

#include "qz/TemplateSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <utility>

#include <gtest/gtest.h>

namespace qztest {

// Drops the named tables on the server (db) and creates them again, empty, as the template
// database (templ) defines them; other tables on the server are left alone. False, with the
// failing statement reported, when one cannot be created.
inline bool recreateTables(QSqlDatabase& db, QSqlDatabase& templ, const QStringList& tables)
{
    for (const qz::TableDef& table : qz::readSqliteSchema(templ)) {
        if (!tables.contains(table.name))
            continue;
        QSqlQuery q(db);
        q.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table.name));
        for (const QString& sql : qz::createTableStatements(table, db)) {
            if (!q.exec(sql)) {
                ADD_FAILURE() << sql.toStdString() << q.lastError().text().toStdString();
                return false;
            }
        }
    }
    return true;
}

// The same with the program folder's template database QZSource.db, read in place through a
// connection of the given name.
inline bool recreateTemplateTables(QSqlDatabase& db, const QString& templateConnection, const QStringList& tables)
{
    bool done = false;
    {
        QSqlDatabase templ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), templateConnection);
        templ.setDatabaseName(QStringLiteral(QZ_TEST_APP_DIR "/QZSource.db"));
        templ.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (templ.open())
            done = recreateTables(db, templ, tables);
        else
            ADD_FAILURE() << "template: " << templ.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(templateConnection);
    return done;
}

class MariaDbFixture : public ::testing::Test {
protected:
    // connectionName names the test's own connection, removed again after each test; tables
    // are made afresh from the template database before each test.
    explicit MariaDbFixture(const char* connectionName, QStringList tables = {})
        : m_connection(QString::fromLatin1(connectionName)), m_tables(std::move(tables))
    {
    }

    void SetUp() override
    {
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        db = addTestMariaDb(m_connection);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        if (!m_tables.isEmpty()) {
            ASSERT_TRUE(recreateTemplateTables(m_tables));
        }
    }

    void TearDown() override
    {
        if (db.isValid())
            db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }

    // See the free functions below.
    bool recreateTables(QSqlDatabase& templ, const QStringList& tables) { return qztest::recreateTables(db, templ, tables); }
    bool recreateTemplateTables(const QStringList& tables)
    {
        return qztest::recreateTemplateTables(db, m_connection + QStringLiteral("_template"), tables);
    }

    QSqlDatabase db;

private:
    QString m_connection;
    QStringList m_tables;
};

// The connection a window is lent on the test server and a second connection to the same
// database, as another workstation has it: the window tests of a shared server derive from it
// beside their plug-in fixture.
class ServerWorkstations {
protected:
    // prefix names the two connections.
    explicit ServerWorkstations(const QString& prefix)
        : m_serverName(prefix + QStringLiteral("_server")), m_otherName(prefix + QStringLiteral("_other"))
    {
    }
    ServerWorkstations(const ServerWorkstations&) = delete;
    ServerWorkstations& operator=(const ServerWorkstations&) = delete;
    ~ServerWorkstations() { closeWorkstations(); }

    // Opens both connections and makes the named template tables afresh; false, with the test
    // failed, when the server refuses.
    bool openWorkstations(const QStringList& tables)
    {
        server = addTestMariaDb(m_serverName);
        other = addTestMariaDb(m_otherName);
        for (QSqlDatabase* connection : {&server, &other}) {
            if (!connection->open()) {
                ADD_FAILURE() << connection->lastError().text().toStdString();
                return false;
            }
        }
        return qztest::recreateTemplateTables(server, m_serverName + QStringLiteral("_template"), tables);
    }

    // Closes both connections; the window using the server connection must be gone.
    void closeWorkstations()
    {
        for (QSqlDatabase* connection : {&server, &other}) {
            connection->close();
            *connection = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(m_serverName);
        QSqlDatabase::removeDatabase(m_otherName);
    }

    // Runs a statement as the other workstation.
    bool onOther(const QString& sql)
    {
        QSqlQuery query(other);
        const bool done = query.exec(sql);
        EXPECT_TRUE(done) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return done;
    }

    // The first column of each row of a query, read as the other workstation sees the server.
    QStringList onServer(const QString& sql)
    {
        QStringList found;
        QSqlQuery query(other);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next())
            found << query.value(0).toString();
        return found;
    }

    // Ends the window's connection from the other session, as a server restart does.
    void endConnection()
    {
        QSqlQuery id(server);
        ASSERT_TRUE(id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next()) << id.lastError().text().toStdString();
        ASSERT_TRUE(onOther(QStringLiteral("KILL CONNECTION %1").arg(id.value(0).toLongLong())));
    }

    QSqlDatabase server; // the connection lent to the plug-in
    QSqlDatabase other;  // another workstation

private:
    QString m_serverName;
    QString m_otherName;
};

} // namespace qztest
