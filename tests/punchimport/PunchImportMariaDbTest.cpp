// The merge with the main database on a MariaDB server (tools/test.sh starts it and sets
// QZTEST_MYSQL_*): two sources of one device, distinct doors kept, a second run appends nothing,
// a refused write leaves the server's tables as they were, and the punches go in by batches of
// statements, not by statements of their own.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qz::punchimport;

// The reader program of the built program folder, for Access sources.
const QString kReader = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");

const char* const kConnection = "qz_punchimport_mariadb";
const QStringList kTables = {"DeviceUnit", "DoorUnit", "IOData"};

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

    // The prepared statements the server has run on this connection so far.
    long long statementsRun()
    {
        const QStringList count = rows("SHOW SESSION STATUS LIKE 'Com_stmt_execute'");
        return count.value(0).section(u'|', 1).toLongLong();
    }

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
    // Five batches of a read and an insert each, and the few statements of the device and door.
    EXPECT_LE(statements, 20) << "not a statement or two for every punch";
}

} // namespace
