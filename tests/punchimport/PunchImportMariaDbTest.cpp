// The merge with the main database on a MariaDB server (tools/test.sh starts it and sets
// QZTEST_MYSQL_*): two sources of one device, distinct doors kept, a second run appends nothing,
// a refused write leaves the server's tables as they were, and the punches go in by batches of
// statements, not by statements of their own, and are looked up on the whole holder index. A
// punch with a value the server's columns cannot take is skipped and named while the rest goes
// in, and two imports of one source at once, on two connections as two workstations run them,
// append each punch once.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTime>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace qz::punchimport;

// The reader program of the built program folder, for Access sources.
const QString kReader = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");

const char* const kConnection = "qz_punchimport_mariadb";
const QStringList kTables = {"DeviceUnit", "DoorUnit", "IOData", "DIDOData", "AlarmData", "LeaveData", "HolderData",
                              "AttendRule"};

class PunchImportMariaDb : public qztest::MariaDbFixture {
protected:
    PunchImportMariaDb() : MariaDbFixture(kConnection, kTables) {}

    QString source(const char* script)
    {
        auto file = std::make_unique<qztest::EngineDatabase>();
        EXPECT_TRUE(file->open());
        QString error;
        EXPECT_TRUE(qztest::runScript(file->db(), QString::fromUtf8(script), &error)) << error.toStdString();
        const QString name = file->fileName();
        m_files.push_back(std::move(file));
        return name;
    }

    ImportError import(const QString& file, ImportCounts* counts)
    {
        SourceDatabase src(kReader);
        QString error;
        EXPECT_EQ(src.open(file, QString(), &error), SourceOpenError::None);
        return importSource(db, src.db(), {}, counts, &error);
    }

    QStringList rows(const char* sql) { return qztest::queryRows(db, QString::fromUtf8(sql)); }

    // A status counter of the server for this connection so far.
    long long sessionStatus(const char* name)
    {
        const QStringList count = rows(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name)).toUtf8());
        return count.value(0).section(u'|', 1).toLongLong();
    }
    // The prepared statements the server has run on this connection so far.
    long long statementsRun() { return sessionStatus("Com_stmt_execute"); }

    std::vector<std::unique_ptr<qztest::EngineDatabase>> m_files;
};

TEST_F(PunchImportMariaDb, TwoSourcesMergeAndASecondRunAppendsNothing)
{
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (7, 'Unrelated', 99)"));
    const QString a = source(
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 1, 2);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 1, 1);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 1, 2);\n");
    const QString b = source(
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (5, 'Gate', 7);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (3, 'Out', 5, 2);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('h1', '2026-03-02', '08:00:00', 5, 3);\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H2', '2026-03-03', '09:00:00', 5, 3);\n");
    for (int run = 0; run < 2; ++run) {
        ImportCounts counts;
        ASSERT_EQ(import(a, &counts), ImportError::None);
        ASSERT_EQ(import(b, &counts), ImportError::None);
        EXPECT_EQ(counts.appended, run == 0 ? 3 : 0) << run;
        EXPECT_EQ(counts.skipped, run == 0 ? 1 : 4) << run;
    }
    EXPECT_EQ(rows("SELECT DeviceNo, DeviceID FROM DeviceUnit ORDER BY DeviceNo"), QStringList({"7|99", "8|7"}));
    EXPECT_EQ(rows("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|8|1", "2|8|2"}));
    EXPECT_EQ(rows("SELECT HolderNo, IODate, DoorNo FROM IOData ORDER BY HolderNo, DoorNo"),
              QStringList({"H1|2026-03-02|1", "H1|2026-03-02|2", "H2|2026-03-03|2"}));
}

TEST_F(PunchImportMariaDb, PunchesAreMergedByBatchesWithTheirDuplicatesSkipped)
{
    // 450 punches of one door; the 2nd and the 151st repeat the 1st (one in its batch, one in a
    // later batch), and the main database has the 11th already (its holder in other letters).
    QString script = QStringLiteral(
        "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n");
    for (int n = 0; n < 450; ++n) {
        const int same = n == 1 || n == 150 ? 0 : n;
        script += QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                 "VALUES ('H%1', %2, '2026-03-%3', '08:%4:00', 1, 1, 11);\n")
                      .arg(same % 30)
                      .arg(1000 + same % 30)
                      .arg(2 + same / 30, 2, 10, QLatin1Char('0'))
                      .arg(same % 60, 2, 10, QLatin1Char('0'));
    }
    const QString file = source(script.toUtf8().constData());
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7)"));
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)"));
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                   "VALUES ('h10', '2026-03-02', '08:10:00', 1, 1, 11)"));

    const long long before = statementsRun();
    ImportCounts counts;
    ASSERT_EQ(import(file, &counts), ImportError::None);
    const long long statements = statementsRun() - before;
    EXPECT_EQ(counts.punchesSelected, 450);
    EXPECT_EQ(counts.appended, 447);
    EXPECT_EQ(counts.skipped, 3);
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(DISTINCT HolderNo, IODate, IOTime), SUM(CardNo IS NULL) FROM IOData"),
              QStringList({"448|448|1"}));
    EXPECT_EQ(rows("SELECT CardNo, IOStatus, ManualCard FROM IOData WHERE HolderNo = 'H29' AND IODate = '2026-03-02'"),
              QStringList({"1029|11|0"}));
    // Five batches of a read and an insert each, the few statements of the device and door, and
    // the lookup of each of the 30 numbers, which are no holder's.
    EXPECT_LE(statements, 20 + 30) << "not a statement or two for every punch";
}

// A run that finds every punch of a branch present looks each punch without a holder up on the
// whole holder index (holder, day, time), as it does a holder's punch: the server reads about
// one row a punch, not every stored punch without a holder for each batch. The main database
// is a site in use, with many holders' punches and statistics of them.
TEST_F(PunchImportMariaDb, PunchesWithoutAHolderAreLookedUpOnTheWholeHolderIndex)
{
    const char* const site = "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                             "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n";
    ASSERT_TRUE(qztest::runScript(db, QString::fromLatin1(site)));
    // 3,000 punches of 1,000 holders in February.
    QStringList holders;
    for (int n = 0; n < 3000; ++n)
        holders << QStringLiteral("('H%1', %2, '2026-02-%3', '%4', 1, 1, 11)")
                       .arg(n % 1000)
                       .arg(1000 + n % 1000)
                       .arg(1 + n / 100 % 28, 2, 10, QLatin1Char('0'))
                       .arg(QTime(7, 0).addSecs(n).toString("HH:mm:ss"));
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                   "VALUES " + holders.join(u',')));
    // The branch: 2,000 punches of unknown cards, NULL and empty holder numbers in turn, on
    // one day, as a controller's download stored them.
    constexpr int kPunches = 2000;
    QString script = QString::fromLatin1(site);
    for (int n = 0; n < kPunches; n += 200) {
        QStringList values;
        for (int k = n; k < n + 200; ++k)
            values << QStringLiteral("(%1, %2, '2026-03-02', '%3', 1, 1, 11)")
                          .arg(k % 2 == 0 ? "NULL" : "''")
                          .arg(900000 + k % 400)
                          .arg(QTime(7, 0).addSecs(15 * k).toString("HH:mm:ss"));
        script += "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
            + values.join(u',') + ";\n";
    }
    const QString file = source(script.toUtf8().constData());
    ImportCounts first;
    ASSERT_EQ(import(file, &first), ImportError::None);
    ASSERT_EQ(first.appended, kPunches);
    ASSERT_TRUE(QSqlQuery(db).exec("ANALYZE TABLE IOData"));

    // The index entries the server reads: those it checks inside the storage engine against the
    // rest of a term (Handler_icp_attempts) and those it hands on (Handler_read_next).
    const auto entriesRead = [&] { return sessionStatus("Handler_icp_attempts") + sessionStatus("Handler_read_next"); };
    const long long before = entriesRead();
    ImportCounts again;
    ASSERT_EQ(import(file, &again), ImportError::None);
    const long long read = entriesRead() - before;
    EXPECT_EQ(again.appended, 0);
    EXPECT_EQ(again.skipped, kPunches);
    EXPECT_LE(read, 3 * kPunches) << "index entries read by the second run";
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList({"5000"}));
}

TEST_F(PunchImportMariaDb, APunchTheServerCannotTakeIsSkippedAndNamedAndTheRestGoesIn)
{
    // 100 punches; three of them hold a time with a fraction, a holder number of 30 characters
    // and an infinite card number.
    QString script = QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                                    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n");
    for (int n = 0; n < 100; ++n)
        script += QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                 "VALUES ('%1', %2, '2026-03-02', '%3', 1, 1, 11);\n")
                      .arg(n == 40 ? QStringLiteral("H23456789012345678901234567890") : QStringLiteral("H1"))
                      .arg(n == 60 ? QStringLiteral("'inf'") : QStringLiteral("100"))
                      .arg(n == 20 ? QStringLiteral("08:00:00.123") : QTime(8, 0).addSecs(60 * n).toString("HH:mm:ss"));
    ImportCounts counts;
    ASSERT_EQ(import(source(script.toUtf8().constData()), &counts), ImportError::None);
    EXPECT_EQ(counts.appended, 97);
    EXPECT_EQ(counts.failed, 3);
    ASSERT_EQ(counts.failedRows.size(), 3);
    EXPECT_TRUE(counts.failedRows[0].contains("IOTime \"08:00:00.123\"")) << counts.failedRows[0].toStdString();
    EXPECT_TRUE(counts.failedRows[1].contains("HolderNo")) << counts.failedRows[1].toStdString();
    EXPECT_TRUE(counts.failedRows[2].contains("CardNo \"inf\"")) << counts.failedRows[2].toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*), MAX(LENGTH(IOTime)), MAX(CardNo) FROM IOData"), QStringList({"97|8|100"}));
}

TEST_F(PunchImportMariaDb, TwoImportsAtOnceAppendEachPunchOnce)
{
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7)"));
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)"));
    QString script = QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                                    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n");
    for (int n = 0; n < 300; ++n)
        script += QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                                 "VALUES ('H1', '2026-03-02', '%1', 1, 1, 11);\n")
                      .arg(QTime(8, 0).addSecs(n).toString("HH:mm:ss"));
    const QString file = source(script.toUtf8().constData());

    const auto waitForFlag = [](const std::atomic<bool>& flag) {
        QDeadlineTimer deadline(10000);
        while (!flag && !deadline.hasExpired())
            QThread::msleep(10);
        return flag.load();
    };
    // Each import on a connection of its own, as another workstation runs it; the first is
    // storing its punches when the second asks for the lock.
    const auto importOn = [&](const QString& name, ImportCounts* counts, const Progress& progress,
                              const ImportLock::Wait& wait) {
        return std::thread([=, &file] {
            {
                QSqlDatabase main = qztest::addTestMariaDb(name);
                ASSERT_TRUE(main.open()) << main.lastError().text().toStdString();
                SourceDatabase src(kReader);
                QString error;
                ASSERT_EQ(src.open(file, QString(), &error), SourceOpenError::None) << error.toStdString();
                EXPECT_EQ(importSource(main, src.db(), {}, counts, &error, progress, wait), ImportError::None)
                    << error.toStdString();
                main.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    };
    std::atomic<bool> firstStoring = false;
    std::atomic<bool> secondAsked = false;
    ImportCounts first;
    ImportCounts second;
    std::thread one = importOn("punch_import_one", &first,
                               [&](Pass pass, int done, int) {
                                   if (pass == Pass::Punches && done == 1) {
                                       firstStoring = true;
                                       waitForFlag(secondAsked);
                                   }
                               },
                               {});
    ASSERT_TRUE(waitForFlag(firstStoring));
    // The second import is told each time it found the lock held.
    const ImportLock::Wait slept = qz::sleepingWait(60);
    std::thread two = importOn("punch_import_two", &second, {}, [&] {
        secondAsked = true;
        return slept();
    });
    one.join();
    two.join();
    EXPECT_TRUE(secondAsked) << "the second import found the lock of the first";
    EXPECT_EQ(first.appended + second.appended, 300);
    EXPECT_EQ(second.skipped, 300);
    EXPECT_EQ(rows("SELECT COUNT(*), COUNT(DISTINCT IOTime) FROM IOData"), QStringList({"300|300"}));
}

} // namespace
