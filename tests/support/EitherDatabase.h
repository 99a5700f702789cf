#pragma once
// A plug-in run on its own SQLite database or, built with QZ_TEST_MARIADB, on the test MariaDB
// server it is lent, where every table of the template is made afresh: the fixture of the window
// tests that hold on both databases. put() and stored() reach the data wherever it lies.
#include "PluginFixture.h"
#ifdef QZ_TEST_MARIADB
#include "MariaDbFixture.h"
#endif

#include "qz/Binders.h"
#include "qz/ExportTypes.h"
#include "qz/TemplateSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <dlfcn.h>

namespace qztest {

class EitherDatabaseTest : public PluginTest
#ifdef QZ_TEST_MARIADB
    , protected ServerWorkstations
#endif
{
protected:
    explicit EitherDatabaseTest(QString library)
        : PluginTest(std::move(library))
#ifdef QZ_TEST_MARIADB
        , ServerWorkstations(QStringLiteral("qz_either_database"))
#endif
    {
    }

    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
#endif
        PluginTest::SetUp();
#ifdef QZ_TEST_MARIADB
        QStringList tables;
        for (const qz::TableDef& table : qz::readSqliteSchema(db))
            tables << table.name;
        ASSERT_TRUE(openWorkstations(tables));
        ASSERT_EQ(lend(&server), 1);
        // The report engine reads the printed records on the connection the main program lends
        // it, as the plug-in does.
        auto lendUtility =
            reinterpret_cast<qz::types::SetADOConnection_t>(dlsym(qz::g_modules.utility, "SetADOConnection"));
        ASSERT_NE(lendUtility, nullptr);
        lendUtility(&server);
#endif
    }

    void TearDown() override
    {
#ifdef QZ_TEST_MARIADB
        if (!testMariaDbConfigured())
            return;
#endif
        PluginTest::TearDown();
#ifdef QZ_TEST_MARIADB
        closeWorkstations();
#endif
    }

    // Runs a statement on the data with its values bound in order.
    void put(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(data());
        ASSERT_TRUE(query.prepare(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // The rows of a statement on the data, columns joined by "|", NULL as "NULL".
    QStringList stored(const QString& sql)
    {
        QStringList found;
        QSqlQuery query(data());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            found << columns.join(u'|');
        }
        return found;
    }

private:
    QSqlDatabase& data()
    {
#ifdef QZ_TEST_MARIADB
        return other;
#else
        return db;
#endif
    }
};

} // namespace qztest
