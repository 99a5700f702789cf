// The main-database start-up against a MariaDB server, when the test run provides one
// (tools/test.sh starts it and sets QZTEST_MYSQL_*).
#include "MainDatabaseFixture.h"
#include "TestMariaDb.h"

#include "qz/DatabaseFailure.h"
#include "qz/MainDatabase.h"
#include "qz/WriteTransaction.h"
#include "qz/records/RecordQueries.h"

#include <QSqlQueryModel>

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

namespace {

// A second session on the test server, which ends the main connection as a server restart would.
class ServerSession {
public:
    ServerSession() : m_db(qztest::addTestMariaDb(QStringLiteral("qz_server_session"))) { m_db.open(); }
    ~ServerSession()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("qz_server_session"));
    }
    static qint64 connectionId(QSqlDatabase& victim)
    {
        QSqlQuery id(victim);
        return id.exec("SELECT CONNECTION_ID()") && id.next() ? id.value(0).toLongLong() : -1;
    }
    bool kill(qint64 id) { return QSqlQuery(m_db).exec(QString("KILL CONNECTION %1").arg(id)); }
    QStringList rows(const QString& sql)
    {
        QStringList found;
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        while (query.next())
            found << query.value(0).toString();
        return found;
    }

private:
    QSqlDatabase m_db;
};

TEST_F(MariaDbTest, AWriteTransactionWhoseConnectionIsKilledIsRolledBackAndTheNextOneRuns)
{
    QSqlQuery setup(main);
    ASSERT_TRUE(setup.exec("DROP TABLE IF EXISTS Alpha"));
    ASSERT_TRUE(setup.exec("CREATE TABLE Alpha (AlphaNo VARCHAR(10) PRIMARY KEY)"));
    ServerSession server;
    const qint64 first = ServerSession::connectionId(main);

    {
        qz::WriteTransaction transaction(main);
        ASSERT_TRUE(transaction.isOpen());
        QSqlQuery insert(main);
        ASSERT_TRUE(insert.exec("INSERT INTO Alpha VALUES ('A1')"));
        ASSERT_TRUE(server.kill(first));
        EXPECT_FALSE(qz::records::execStatement(main, {"INSERT INTO Alpha VALUES (?)", {"A2"}}))
            << "a statement after the loss is not run again outside the transaction";
        EXPECT_FALSE(transaction.commit());
    }
    EXPECT_EQ(qz::classifyFailure(qz::lastFailure(main)), qz::DatabaseFailure::ConnectionLost);
    EXPECT_EQ(server.rows("SELECT AlphaNo FROM Alpha"), QStringList()) << "nothing of it was written";

    EXPECT_TRUE(qz::inWriteTransaction(main, [&] {
        return qz::records::execStatement(main, {"INSERT INTO Alpha VALUES (?)", {"A3"}});
    })) << qz::lastFailure(main).text().toStdString();
    EXPECT_EQ(server.rows("SELECT AlphaNo FROM Alpha"), QStringList({"A3"}));
    EXPECT_NE(ServerSession::connectionId(main), first) << "a new connection";
    EXPECT_EQ(main.connectionName(), QString::fromLatin1(qz::kMainConnectionName));
}

// A BEGIN sent inside a transaction commits it on MariaDB; a start inside one is refused, so
// the rollback of the outer transaction still takes back what it wrote.
TEST_F(MariaDbTest, AWriteTransactionStartedInsideAnotherIsRefusedAndTheOuterOneStillRollsBack)
{
    QSqlQuery setup(main);
    ASSERT_TRUE(setup.exec("DROP TABLE IF EXISTS Alpha"));
    ASSERT_TRUE(setup.exec("CREATE TABLE Alpha (AlphaNo VARCHAR(10) PRIMARY KEY)"));
    ServerSession server;
    {
        qz::WriteTransaction transaction(main);
        ASSERT_TRUE(transaction.isOpen());
        QSqlQuery insert(main);
        ASSERT_TRUE(insert.exec("INSERT INTO Alpha VALUES ('A1')"));
        EXPECT_FALSE(qz::beginWriteTransaction(main));
    }
    EXPECT_EQ(server.rows("SELECT AlphaNo FROM Alpha"), QStringList());
}

TEST_F(MariaDbTest, ReadsRunAgainOnTheReopenedConnectionAndAModelReadBeforeKeepsItsRows)
{
    QSqlQuery setup(main);
    ASSERT_TRUE(setup.exec("DROP TABLE IF EXISTS Alpha"));
    ASSERT_TRUE(setup.exec("CREATE TABLE Alpha (AlphaNo VARCHAR(10) PRIMARY KEY)"));
    ASSERT_TRUE(setup.exec("INSERT INTO Alpha VALUES ('A1'), ('A2')"));
    ServerSession server;
    QSqlQueryModel shown;
    ASSERT_TRUE(qz::records::openModel(shown, main, {"SELECT AlphaNo FROM Alpha WHERE AlphaNo > ? ORDER BY AlphaNo", {""}}));

    ASSERT_TRUE(server.kill(ServerSession::connectionId(main)));
    QSqlQueryModel refreshed;
    QString error;
    EXPECT_TRUE(qz::records::openModel(refreshed, main, {"SELECT AlphaNo FROM Alpha WHERE AlphaNo > ?", {"A1"}}, &error))
        << error.toStdString();
    EXPECT_EQ(refreshed.rowCount(), 1);
    EXPECT_EQ(shown.data(shown.index(1, 0)).toString(), "A2") << "rows read before the loss stay readable";

    ASSERT_TRUE(server.kill(ServerSession::connectionId(main)));
    EXPECT_EQ(qz::records::hasRow(main, {"SELECT AlphaNo FROM Alpha WHERE AlphaNo = ?", {"A2"}}, &error),
              std::optional<bool>(true)) << error.toStdString();
    ASSERT_TRUE(server.kill(ServerSession::connectionId(main)));
    EXPECT_TRUE(qz::records::execStatement(main, {"INSERT INTO Alpha VALUES (?)", {"A3"}}, &error))
        << "a write that the loss kept from running runs on the reopened connection: " << error.toStdString();
    EXPECT_EQ(server.rows("SELECT COUNT(*) FROM Alpha"), QStringList({"3"}));
}

} // namespace
