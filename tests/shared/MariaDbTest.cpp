// The main-database start-up against a MariaDB server, when the test run provides one
// (tools/test.sh starts it and sets QZTEST_MYSQL_*).
#include "MainDatabaseFixture.h"

#include <QTemporaryDir>

#include <cstdlib>

using qztest::MainDatabaseTest;

namespace {

class MariaDbTest : public MainDatabaseTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("QZTEST_MYSQL_PORT"))
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        MainDatabaseTest::SetUp();
        writeDatabaseSettings({{"DatabaseType", "2"}, {"DatabaseID", std::getenv("QZTEST_MYSQL_USER")},
                               {"DatabasePassword", std::getenv("QZTEST_MYSQL_PASS")},
                               {"DatabaseIP", QString("127.0.0.1:") + std::getenv("QZTEST_MYSQL_PORT")},
                               {"DatabaseName", std::getenv("QZTEST_MYSQL_DB")}});
        ASSERT_TRUE(qz::OpenMainDatabase(&main)) << main.lastError().text().toStdString();
        QSqlQuery q(main);
        for (const char* table : {"Alpha", "Beta", "Gamma", "QZKey"})
            q.exec(QString("DROP TABLE IF EXISTS %1").arg(table));
    }
};

TEST_F(MariaDbTest, SyncCreatesTablesInTheServersDialect)
{
    makeTemplate();
    QSqlQuery setup(main);
    ASSERT_TRUE(setup.exec("CREATE TABLE Gamma (GammaNo VARCHAR(10) PRIMARY KEY, Other INT)"));
    ASSERT_TRUE(setup.exec("INSERT INTO Gamma VALUES ('G1', 9)"));

    QSqlDatabase templ = qz::OpenTemplateDatabase(folder.path());
    qz::SyncReport report;
    qz::SyncDatabase(templ, main, &report);
    EXPECT_EQ(report.tablesCreated, 3);
    EXPECT_EQ(report.columnsAdded, 2);
    EXPECT_EQ(report.rowsCopied, 5);
    EXPECT_EQ(report.errors, 0);

    QSqlQuery q(main);
    EXPECT_FALSE(q.exec("INSERT INTO Beta (HolderNo, YearNo) VALUES ('h1', 2026)")) << "unique key kept";
    ASSERT_TRUE(q.exec("INSERT INTO Beta (HolderNo, YearNo) VALUES ('H2', 2026)"));
    ASSERT_TRUE(q.exec("SELECT MAX(DataNo) FROM Beta") && q.next());
    EXPECT_GT(q.value(0).toInt(), 2) << "auto-number continues after the copied rows";
    ASSERT_TRUE(q.exec("SELECT Other, Extra1, Extra2 FROM Gamma") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 9);
    EXPECT_EQ(q.value(1).toInt(), 5);

    qz::SyncReport again;
    qz::SyncDatabase(templ, main, &again);
    EXPECT_EQ(again.tablesCreated + again.columnsAdded + again.rowsCopied + again.errors, 0);
    templ.close();
}

TEST_F(MariaDbTest, AReadOnlySessionOnlyReads)
{
    qztest::expectSessionOnlyReads(main);
}

TEST_F(MariaDbTest, AReadOnlySessionRefusesWhatWritesBeforeItRuns)
{
    // An OUTFILE is written by the server, which runs on this machine.
    QTemporaryDir scratch;
    qztest::expectSessionRefusesWhatWrites(main, scratch.path());
}

} // namespace
