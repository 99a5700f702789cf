/*
 * Gives each test a database connection with freshly made personnel tables and a few helpers to
 * fill and read them. SetUp opens the connection and creates the tables through exec, the test
 * then works on the shared handle db, and TearDown closes and unregisters it. The build flag
 * decides whether the tables come from the SQL schema file or from the template database, so the
 * same tests can run on both servers' SQL. rows reads plain SQL as text, while holdersOf runs a
 * prepared statement of the program with its bound values.
 */
#pragma once
// The personnel tables on an in-memory SQLite database laid out like the template, or (built
// with QZ_TEST_MARIADB) on the MariaDB test server with the tables the start-up makes there.
#include "ProgramFolder.h"
#include "TestMariaDb.h"

#include "qz/TemplateSchema.h"
#include "qz/records/RecordQueries.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

namespace personneltest {

class HolderDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        // The same rules on a MariaDB server, its tables made from the template as the start-up
        // makes them.
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        db = qztest::addTestMariaDb("holder_rules");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        const QStringList tables = {"HolderData", "DepartmentData", "OccupationTitle", "OccupationType",
                                    "CardPicture", "CardData", "DeviceUnit", "UserRightDept"};
        // The tables on the server outlive a test, so they are dropped first. Otherwise rows of an
        // earlier run would still be there.
        for (const QString& table : tables)
            exec("DROP TABLE IF EXISTS " + table);
        {
            // The block ends the life of this handle before removeDatabase below. Qt warns about a
            // connection that is removed while a handle to it still exists.
            QSqlDatabase templ = QSqlDatabase::addDatabase("QSQLITE", "holder_rules_template");
            templ.setDatabaseName(qztest::appDir() + "QZSource.db");
            templ.setConnectOptions("QSQLITE_OPEN_READONLY");
            ASSERT_TRUE(templ.open());
            // Only the listed tables are made, each translated into statements for the database
            // behind db.
            for (const qz::TableDef& table : qz::readSqliteSchema(templ))
                if (tables.contains(table.name))
                    for (const QString& statement : qz::createTableStatements(table, db))
                        exec(statement);
            templ.close();
        }
        QSqlDatabase::removeDatabase("holder_rules_template");
        // Takes effect only if the template did not supply the table, because an existing one is
        // left as it is.
        exec("CREATE TABLE IF NOT EXISTS CardData (CardNo DOUBLE, HolderNo VARCHAR(20), CardFlag INTEGER)");
        exec("CREATE TABLE IF NOT EXISTS DeviceUnit (DeviceNo INTEGER, DeviceEnabled INTEGER)");
#else
        db = QSqlDatabase::addDatabase("QSQLITE", "holder_rules");
        db.setDatabaseName(":memory:");
        ASSERT_TRUE(db.open());
        QFile schema(QStringLiteral(QZ_TEST_SOURCE_DIR "/schema/060_personnel.sql"));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        QStringList lines;
        // Comment lines go before the text is split at semicolons, since a semicolon within a
        // comment would cut a statement in two.
        for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n'))
            if (!line.trimmed().startsWith("--"))
                lines << line;
        // The split knows nothing of quotes, so the schema file must not have a semicolon inside a
        // text literal or a trigger body.
        for (const QString& statement : lines.join('\n').split(';'))
            if (!statement.trimmed().isEmpty())
                exec(statement);
        // NOCASE makes SQLite compare holder numbers without regard to ASCII case.
        exec("CREATE TABLE IF NOT EXISTS CardData (CardNo INTEGER, HolderNo VARCHAR(20) COLLATE NOCASE, CardFlag INTEGER)");
        exec("CREATE TABLE IF NOT EXISTS DeviceUnit (DeviceNo INTEGER, DeviceEnabled INTEGER)");
        // The user's departments, which a delete of a holder reads (none here: every department).
        exec("CREATE TABLE IF NOT EXISTS UserRightDept (UserID VARCHAR(20), DepartmentNo VARCHAR(10) COLLATE NOCASE)");
#endif
    }
    void TearDown() override
    {
        db.close();
        // The member has to let go of the connection before it is removed by name. Closing an
        // in-memory database also discards its content, so the next test starts with empty tables.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder_rules");
    }
    void exec(const QString& sql)
    {
        QSqlQuery q(db);
        // A failed ASSERT leaves only this function. The calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QStringList rows(const QString& sql)
    {
        QStringList result;
        QSqlQuery q(db);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList columns;
            // Writes NULL out, so that a test can tell it from an empty text: a row of 'A', NULL
            // and '' becomes "A|NULL|".
            for (int i = 0; i < q.record().count(); ++i)
                columns << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            result << columns.join('|');
        }
        return result;
    }
    QStringList holdersOf(const qz::records::Statement& statement)
    {
        QSqlQuery q(db);
        q.prepare(statement.sql);
        // The values are bound by position, so their order must match the placeholders in the SQL.
        for (const QVariant& v : statement.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList result;
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
    QSqlDatabase db;
};

} // namespace personneltest
