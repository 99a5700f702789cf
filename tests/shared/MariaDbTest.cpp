// The main-database start-up against a MariaDB server, when the test run provides one
// (tools/test.sh starts it and sets QZTEST_MYSQL_*).
#include "MainDatabaseFixture.h"
#include "TestMariaDb.h"

#include "qz/DatabaseFailure.h"
#include "qz/MainDatabase.h"
#include "qz/ServerLock.h"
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
        // The skip leaves SetUp before any library is loaded, and GoogleTest then passes over the
        // test body. The port alone decides; the other QZTEST_MYSQL_ variables are read further
        // down without a check.
        if (!std::getenv("QZTEST_MYSQL_PORT"))
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        MainDatabaseTest::SetUp();
        writeDatabaseSettings({{"DatabaseType", "2"}, {"DatabaseID", std::getenv("QZTEST_MYSQL_USER")},
                               {"DatabasePassword", std::getenv("QZTEST_MYSQL_PASS")},
                               {"DatabaseIP", QString("127.0.0.1:") + std::getenv("QZTEST_MYSQL_PORT")},
                               {"DatabaseName", std::getenv("QZTEST_MYSQL_DB")}});
        ASSERT_TRUE(qz::OpenMainDatabase(&main)) << main.lastError().text().toStdString();
        // Unlike the SQLite file, which lies in the test's own folder, the server's database lives
        // on between tests, so the template's tables have to be removed.
        QSqlQuery q(main);
        for (const char* table : {"Alpha", "Beta", "Gamma", "QZKey"})
            q.exec(QString("DROP TABLE IF EXISTS %1").arg(table));
    }
};

TEST_F(MariaDbTest, SyncCreatesTablesInTheServersDialect)
{
    makeTemplate();
    QSqlQuery setup(main);
    // Lacks Extra1 and Extra2 and has a column of its own, so the sync creates only the other
    // three tables and adds two columns. The five copied rows are two of Alpha, two of Beta and
    // one of QZKey.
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
    // 'h1' has to equal the copied 'H1', so the comparison without case must also hold in the
    // server's dialect.
    EXPECT_FALSE(q.exec("INSERT INTO Beta (HolderNo, YearNo) VALUES ('h1', 2026)")) << "unique key kept";
    ASSERT_TRUE(q.exec("INSERT INTO Beta (HolderNo, YearNo) VALUES ('H2', 2026)"));
    ASSERT_TRUE(q.exec("SELECT MAX(DataNo) FROM Beta") && q.next());
    // The copied rows bring their numbers 1 and 2 with them. The test does not ask for exactly 3,
    // because the refused insert above may have used up a number.
    EXPECT_GT(q.value(0).toInt(), 2) << "auto-number continues after the copied rows";
    ASSERT_TRUE(q.exec("SELECT Other, Extra1, Extra2 FROM Gamma") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 9);
    EXPECT_EQ(q.value(1).toInt(), 5);

    // The server reports types and defaults in its own form, and a second run must still see no
    // difference.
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
    // The directory is new, so a file left by an earlier run cannot be taken for one written now.
    qztest::expectSessionRefusesWhatWrites(main, scratch.path());
}

} // namespace

namespace {

// A second session on the test server, which ends the main connection as a server restart would.
class ServerSession {
public:
    // The connection name is fixed, so only one ServerSession may exist at a time. A failed open
    // is not reported here but shows in the first kill() or rows().
    ServerSession() : m_db(qztest::addTestMariaDb(QStringLiteral("qz_server_session"))) { m_db.open(); }
    ~ServerSession()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("qz_server_session"));
    }
    // The victim has to be asked itself, as the number belongs to its current session and changes
    // when the connection is opened again. -1 means it could not answer.
    static qint64 connectionId(QSqlDatabase& victim)
    {
        QSqlQuery id(victim);
        return id.exec("SELECT CONNECTION_ID()") && id.next() ? id.value(0).toLongLong() : -1;
    }
    // The server ends the session at once, but the client learns of it only with its next
    // statement.
    bool kill(qint64 id) { return QSqlQuery(m_db).exec(QString("KILL CONNECTION %1").arg(id)); }
    // Gives the first column only. As a separate session it sees what was committed, not what the
    // main connection has merely written in an open transaction.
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
    // Taken before the loss, to kill this session and to recognise the new one later.
    const qint64 first = ServerSession::connectionId(main);

    {
        qz::WriteTransaction transaction(main);
        ASSERT_TRUE(transaction.isOpen());
        QSqlQuery insert(main);
        ASSERT_TRUE(insert.exec("INSERT INTO Alpha VALUES ('A1')"));
        ASSERT_TRUE(server.kill(first));
        // The server has already rolled back A1. Run again on a new connection, this insert would
        // write A2 alone, half of what the transaction was to do.
        EXPECT_FALSE(qz::records::execStatement(main, {"INSERT INTO Alpha VALUES (?)", {"A2"}}))
            << "a statement after the loss is not run again outside the transaction";
        // The caller must learn here that nothing was kept, even if it ignored the failed
        // statement before.
        EXPECT_FALSE(transaction.commit());
    }
    // Read after the transaction has ended, so its cleanup must not wipe out the record of why it
    // failed.
    EXPECT_EQ(qz::classifyFailure(qz::lastFailure(main)), qz::DatabaseFailure::ConnectionLost);
    EXPECT_EQ(server.rows("SELECT AlphaNo FROM Alpha"), QStringList()) << "nothing of it was written";

    // No transaction is open any more, so the connection may be opened again before the new one
    // begins. The whole action lies in the callback and runs inside it.
    EXPECT_TRUE(qz::inWriteTransaction(main, [&] {
        return qz::records::execStatement(main, {"INSERT INTO Alpha VALUES (?)", {"A3"}});
    })) << qz::lastFailure(main).text().toStdString();
    EXPECT_EQ(server.rows("SELECT AlphaNo FROM Alpha"), QStringList({"A3"}));
    EXPECT_NE(ServerSession::connectionId(main), first) << "a new connection";
    // The session is new but the Qt connection name is the same, so code that looks the connection
    // up by name still finds it.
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
        // Had a BEGIN been sent here, A1 would be committed and the query below would find it. The
        // block then ends without commit(), which rolls the outer transaction back.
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
    // The bound text sorts before both keys, so the model holds A1 and A2, with A2 in row 1.
    ASSERT_TRUE(qz::records::openModel(shown, main, {"SELECT AlphaNo FROM Alpha WHERE AlphaNo > ? ORDER BY AlphaNo", {""}}));

    ASSERT_TRUE(server.kill(ServerSession::connectionId(main)));
    QSqlQueryModel refreshed;
    QString error;
    // The first statement after the loss. The condition leaves only A2, so one row proves that the
    // bound value was sent again with the repeated read.
    EXPECT_TRUE(qz::records::openModel(refreshed, main, {"SELECT AlphaNo FROM Alpha WHERE AlphaNo > ?", {"A1"}}, &error))
        << error.toStdString();
    EXPECT_EQ(refreshed.rowCount(), 1);
    EXPECT_EQ(shown.data(shown.index(1, 0)).toString(), "A2") << "rows read before the loss stay readable";

    // The number is asked for anew before each kill, since the reopened connection has a different
    // one.
    ASSERT_TRUE(server.kill(ServerSession::connectionId(main)));
    EXPECT_EQ(qz::records::hasRow(main, {"SELECT AlphaNo FROM Alpha WHERE AlphaNo = ?", {"A2"}}, &error),
              std::optional<bool>(true)) << error.toStdString();
    ASSERT_TRUE(server.kill(ServerSession::connectionId(main)));
    // Outside a transaction the insert stands alone, so running it again loses nothing that
    // belongs with it. Inside one the same call is refused.
    EXPECT_TRUE(qz::records::execStatement(main, {"INSERT INTO Alpha VALUES (?)", {"A3"}}, &error))
        << "a write that the loss kept from running runs on the reopened connection: " << error.toStdString();
    // A1, A2 and A3: the repeated insert ran exactly once.
    EXPECT_EQ(server.rows("SELECT COUNT(*) FROM Alpha"), QStringList({"3"}));
}

// A lost connection is not opened again while a lock is held on it: the server gave the lock back
// with the session, and the statements after the loss would run without it. Once the lock is
// gone, the next action opens the connection again.
TEST_F(MariaDbTest, ALostConnectionIsNotReopenedWhileALockIsHeldOnIt)
{
    ServerSession server;
    const qint64 first = ServerSession::connectionId(main);
    {
        const qz::ServerLock lock(main, QStringLiteral("qz.test."), {});
        ASSERT_TRUE(lock.held()) << lock.error().toStdString();
        ASSERT_TRUE(server.kill(first));
        QString error;
        // No value means that the question could not be asked, which differs from false for "no
        // such row". A read, a write and the start of a transaction are each tried, since any of
        // them could otherwise open the connection again.
        EXPECT_FALSE(qz::records::hasRow(main, {"SELECT ?", {1}}, &error).has_value());
        EXPECT_FALSE(qz::records::execStatement(main, {"DO ?", {1}}, &error));
        const qz::WriteTransaction transaction(main);
        EXPECT_FALSE(transaction.isOpen());
        EXPECT_EQ(qz::classifyFailure(qz::lastFailure(main)), qz::DatabaseFailure::ConnectionLost);
    }
    QString error;
    // The lock object is gone, so the same statement that was refused above now opens the
    // connection and runs.
    EXPECT_TRUE(qz::records::execStatement(main, {"DO ?", {1}}, &error)) << error.toStdString();
    EXPECT_NE(ServerSession::connectionId(main), first) << "a new connection";
}

// The lock of a database is its own, whatever its name's length, also for a session without a
// current database; two sessions of one database share it.
TEST_F(MariaDbTest, EachDatabaseHasALockOfItsOwn)
{
    const QString test = QString::fromLocal8Bit(std::getenv("QZTEST_MYSQL_DB"));
    // Two names of 64 characters, the longest a database name may be, that differ in their
    // last character only.
    const QString stem = (QStringLiteral("qzsetup_") + test + QStringLiteral("_lock_")).leftJustified(63, u'x');
    const QStringList longNames = {stem + u'1', stem + u'2'};
    ServerSession server;
    QSqlQuery create(main);
    // IF NOT EXISTS accepts databases left by a run that stopped before the DROP at the end.
    for (const QString& name : longNames)
        ASSERT_TRUE(create.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(name)))
            << create.lastError().text().toStdString();
    struct Case {
        const char* name;
        QString holder, asker; // the current databases of the two sessions; empty: none
        qz::ServerLock::State expected;
    };
    // Busy is expected where both sessions have the same current database or both have none; in
    // the other cases each gets its own lock.
    const Case cases[] = {
        {"one database", test, test, qz::ServerLock::State::Busy},
        {"two long names with one start", longNames[0], longNames[1], qz::ServerLock::State::Held},
        {"a session without a database beside one with", test, QString(), qz::ServerLock::State::Held},
        {"two sessions without a database", QString(), QString(), qz::ServerLock::State::Busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QSqlDatabase holder = qztest::addTestMariaDb(QStringLiteral("qz_lock_holder"));
            QSqlDatabase asker = qztest::addTestMariaDb(QStringLiteral("qz_lock_asker"));
            // An empty name opens the session without a current database.
            holder.setDatabaseName(c.holder);
            asker.setDatabaseName(c.asker);
            ASSERT_TRUE(holder.open() && asker.open());
            {
                // Held while the second lock is asked for; declared first, it is also given back
                // last. Both use the same prefix, so only the database can tell the two locks
                // apart.
                const qz::ServerLock held(holder, QStringLiteral("qz.worktime."), {});
                EXPECT_TRUE(held.held()) << held.error().toStdString();
                const qz::ServerLock asked(asker, QStringLiteral("qz.worktime."), {});
                EXPECT_EQ(asked.state(), c.expected) << asked.error().toStdString();
            }
            holder.close();
            asker.close();
        }
        // The two handles ended with the block above, so the names are free for the next case.
        QSqlDatabase::removeDatabase(QStringLiteral("qz_lock_holder"));
        QSqlDatabase::removeDatabase(QStringLiteral("qz_lock_asker"));
    }
    // These databases would otherwise stay on the server after the test.
    for (const QString& name : longNames)
        EXPECT_TRUE(create.exec(QStringLiteral("DROP DATABASE `%1`").arg(name)));
}

} // namespace
