#pragma once
// Two connections to one database, as two workstations have them: a copy of the template
// database in a temporary folder, or (built with QZ_TEST_MARIADB) the test MariaDB server with
// the named template tables made afresh. Skips when the server is not configured.
#include "ProgramFolder.h"
#include "TestMariaDb.h"

#include "qz/TemplateSchema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qztest {

class TwoWorkstations : public ::testing::Test {
protected:
    // prefix names the connections; tables are the template tables the test uses.
    TwoWorkstations(const char* prefix, QStringList tables) : m_prefix(QString::fromLatin1(prefix)), m_tables(std::move(tables)) {}

    void SetUp() override
    {
        const QString one = m_prefix + QStringLiteral("_one");
        const QString two = m_prefix + QStringLiteral("_two");
#ifdef QZ_TEST_MARIADB
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        db = addTestMariaDb(one);
        other = addTestMariaDb(two);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        const QString templateName = m_prefix + QStringLiteral("_template");
        {
            QSqlDatabase templ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), templateName);
            templ.setDatabaseName(appDir() + QStringLiteral("QZSource.db"));
            templ.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ASSERT_TRUE(templ.open());
            for (const qz::TableDef& table : qz::readSqliteSchema(templ)) {
                if (!m_tables.contains(table.name))
                    continue;
                exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table.name));
                for (const QString& statement : qz::createTableStatements(table, db))
                    exec(db, statement);
            }
            templ.close();
        }
        QSqlDatabase::removeDatabase(templateName);
#else
        const QString file = m_dir.filePath(QStringLiteral("KELMAR.db"));
        ASSERT_TRUE(QFile::copy(appDir() + QStringLiteral("QZSource.db"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), one);
        other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), two);
        db.setDatabaseName(file);
        other.setDatabaseName(file);
        ASSERT_TRUE(db.open());
#endif
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
    }

    void TearDown() override
    {
        for (QSqlDatabase* connection : {&db, &other}) {
            const QString name = connection->connectionName();
            connection->close();
            *connection = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }

    static void exec(QSqlDatabase& on, const QString& sql)
    {
        QSqlQuery query(on);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    QSqlDatabase db;    // this workstation
    QSqlDatabase other; // the other one

private:
    QString m_prefix;
    QStringList m_tables;
    QTemporaryDir m_dir;
};

} // namespace qztest
