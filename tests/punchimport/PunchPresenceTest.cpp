// What the punch import finds already stored, on the embedded database and (compiled once more
// with QZ_TEST_MARIADB) on a MariaDB server: a punch is present by its holder, date, time and
// controller channel whatever door number it carries now, times are compared as times and
// stored with their seconds, and a new door takes no number that other records carry.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace qz::punchimport;

const QString kReader = QStringLiteral(QZ_TEST_APP_DIR "/QZMdbReader");
const char* const kPunches = "SELECT HolderNo, IOTime, DeviceNo, DoorNo FROM IOData ORDER BY IOTime, DoorNo";

// A source with controller ID 7 (numbered 1 there) whose channel 1 is door 1, and one punch there.
const char* const kSource = R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', '2026-03-02', '08:00:00', 1, 1, 11);
)";

class PunchPresenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        m_server = qztest::addTestMariaDb(QStringLiteral("punch_presence"));
        ASSERT_TRUE(m_server.open()) << m_server.lastError().text().toStdString();
        ASSERT_TRUE(qztest::recreateTemplateTables(m_server, QStringLiteral("punch_presence_template"),
                                                   {"DeviceUnit", "DoorUnit", "IOData", "DIDOData", "AlarmData",
                                                    "LeaveData", "HolderData", "AttendRule"}));
#else
        ASSERT_TRUE(m_file.open());
#endif
    }
    void TearDown() override
    {
#ifdef QZ_TEST_MARIADB
        m_server.close();
        m_server = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("punch_presence"));
#endif
    }

#ifdef QZ_TEST_MARIADB
    QSqlDatabase& main() { return m_server; }
#else
    QSqlDatabase& main() { return m_file.db(); }
#endif

    void script(QSqlDatabase& db, const QString& text)
    {
        QString error;
        ASSERT_TRUE(qztest::runScript(db, text, &error)) << error.toStdString();
    }

    // A source database file holding the script's rows.
    QString source(const QString& text)
    {
        auto file = std::make_unique<qztest::EngineDatabase>();
        EXPECT_TRUE(file->open());
        script(file->db(), text);
        m_sources.push_back(std::move(file));
        return m_sources.back()->fileName();
    }

    ImportCounts import(const QString& file)
    {
        SourceDatabase src(kReader);
        QString error;
        EXPECT_EQ(src.open(file, QString(), &error), SourceOpenError::None) << error.toStdString();
        ImportCounts counts;
        EXPECT_EQ(importSource(main(), src.db(), {}, &counts, &error), ImportError::None) << error.toStdString();
        return counts;
    }

    QStringList rows(const char* sql) { return qztest::queryRows(main(), QString::fromUtf8(sql)); }

private:
#ifdef QZ_TEST_MARIADB
    QSqlDatabase m_server;
#else
    qztest::EngineDatabase m_file;
#endif
    std::vector<std::unique_ptr<qztest::EngineDatabase>> m_sources;
};

} // namespace

// The punch is imported at door 1 (channel 1); door 1 is removed and channel 2 becomes door 2,
// so the source's door comes back as door 3. Imported again, the punch is found present.
TEST_F(PunchPresenceTest, APunchStaysPresentAfterItsDoorWasRemovedAndTheChannelNumberedAnew)
{
    const QString file = source(QString::fromUtf8(kSource));
    EXPECT_EQ(import(file).appended, 1);
    ASSERT_EQ(rows(kPunches), QStringList({"H1|08:00:00|7|1"}));
    script(main(), "DELETE FROM DoorUnit WHERE DoorNo = 1;\n"
                   "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 7, 2);\n");

    const ImportCounts again = import(file);
    EXPECT_EQ(again.appended, 0);
    EXPECT_EQ(again.skipped, 1);
    EXPECT_EQ(rows("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"2|7|2", "3|7|1"}));
    EXPECT_EQ(rows(kPunches), QStringList({"H1|08:00:00|7|1"}));
}

// A time is written "HH:MM:SS" and found present as a time: a stored "17:00" is "17:00:00".
TEST_F(PunchPresenceTest, TimesAreStoredWithTheirSecondsAndComparedAsTimes)
{
    const struct {
        const char* stored; // the main database's punch at door 1, or nullptr for none
        const char* source; // the source punch's time
        int appended;
        QStringList punches;
    } cases[] = {
        {nullptr, "8:05", 1, {"H1|08:05:00|7|1"}},
        {"17:00", "17:00:00", 0, {"H1|17:00|7|1"}},
        {"08:00:00", "8:00", 0, {"H1|08:00:00|7|1"}},
        {"08:00", "08:00:30", 1, {"H1|08:00|7|1", "H1|08:00:30|7|1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " / " + c.source);
        script(main(), "DELETE FROM IOData;\nDELETE FROM DoorUnit;\nDELETE FROM DeviceUnit;\n"
                       "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (7, 'Gate', 7);\n"
                       "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 7, 1);\n");
        if (c.stored)
            script(main(), QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) "
                                          "VALUES ('H1', '2026-03-02', '%1', 7, 1);\n")
                               .arg(QLatin1String(c.stored)));
        const QString file =
            source(QString::fromUtf8(kSource).replace("'08:00:00'", QStringLiteral("'%1'").arg(QLatin1String(c.source))));
        const ImportCounts counts = import(file);
        EXPECT_EQ(counts.appended, c.appended);
        EXPECT_EQ(rows(kPunches), c.punches);
    }
}

// Door events, alarms and a leave whose confirmation writes a punch hold the numbers of their
// doors as stored punches do: a new door takes another number. A leave that writes no punch
// holds none.
TEST_F(PunchPresenceTest, ANewDoorTakesNoNumberThatOtherRecordsCarry)
{
    const struct {
        const char* record;
        int door; // the number the source's door 1 takes
    } cases[] = {
        {"INSERT INTO DIDOData (DeviceNo, DoorNo, IODate, IOTime) VALUES (3, 1, '2026-03-01', '08:00:00')", 2},
        {"INSERT INTO AlarmData (DeviceNo, DoorNo, IODate, IOTime) VALUES (3, 1, '2026-03-01', '08:00:00')", 2},
        {"INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, CreatIOData, DeviceNo, DoorNo, Confirm) "
         "VALUES ('H1', '2026-03-01', 'FP', 1, '3', '1', 0)", 2},
        {"INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, CreatIOData, DeviceNo, DoorNo, Confirm) "
         "VALUES ('H1', '2026-03-01', 'AL', 0, '3', '1', 0)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        script(main(), "DELETE FROM IOData;\nDELETE FROM DoorUnit;\nDELETE FROM DeviceUnit;\nDELETE FROM DIDOData;\n"
                       "DELETE FROM AlarmData;\nDELETE FROM LeaveData;\n");
        script(main(), QString::fromLatin1(c.record) + QStringLiteral(";\n"));
        import(source(QString::fromUtf8(kSource)));
        EXPECT_EQ(rows("SELECT DoorNo, DeviceNo, DoorChannel FROM DoorUnit"), QStringList({QStringLiteral("%1|7|1").arg(c.door)}));
    }
}

// A punch without a holder (a card no holder has, or a deleted holder's card; HolderNo NULL or
// empty alike) is present when a stored punch without a holder has its card, day, time,
// controller and channel.
TEST_F(PunchPresenceTest, APunchWithoutAHolderIsPresentByItsCardDayTimeAndDoor)
{
    const struct {
        const char* stored; // HolderNo, CardNo, IOTime, DoorNo of the main database's punch
        const char* source; // the same of the source's punch (its door 1 is channel 1, door 2 channel 2)
        int appended;
    } cases[] = {
        {"NULL, 9999, '09:00:00', 1", "'', 9999, '09:00:00', 1", 0},
        {"'', 9999, '09:00:00', 1", "NULL, 9999, '09:00:00', 1", 0},
        {"'', 9999, '09:00', 1", "NULL, 9999, '9:00', 1", 0},
        {"NULL, NULL, '09:00:00', 1", "'', NULL, '09:00:00', 1", 0},
        {"NULL, 9999, '09:00:00', 1", "NULL, 8888, '09:00:00', 1", 1},
        {"NULL, 9999, '09:00:00', 1", "NULL, NULL, '09:00:00', 1", 1},
        {"NULL, 9999, '09:00:00', 1", "NULL, 9999, '09:00:00', 2", 1},
        {"NULL, 9999, '09:00:00', 1", "NULL, 9999, '09:01:00', 1", 1},
        {"'H1', 9999, '09:00:00', 1", "NULL, 9999, '09:00:00', 1", 1},
        {"NULL, 9999, '09:00:00', 1", "'H1', 9999, '09:00:00', 1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.source);
        script(main(), "DELETE FROM IOData;\nDELETE FROM DoorUnit;\nDELETE FROM DeviceUnit;\n"
                       "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (7, 'Gate', 7);\n"
                       "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 7, 1);\n"
                       "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 7, 2);\n");
        script(main(), QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IOTime, DoorNo, IODate, DeviceNo) "
                                      "VALUES (%1, '2026-03-02', 7);\n")
                           .arg(QLatin1String(c.stored)));
        const QString file = source(
            QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 7);\n"
                           "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1);\n"
                           "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 1, 2);\n"
                           "INSERT INTO IOData (HolderNo, CardNo, IOTime, DoorNo, IODate, DeviceNo, IOStatus) "
                           "VALUES (%1, '2026-03-02', 1, 11);\n")
                .arg(QLatin1String(c.source)));
        const ImportCounts first = import(file);
        EXPECT_EQ(first.appended, c.appended);
        EXPECT_EQ(first.skipped, 1 - c.appended);
        // Whatever the first run found, a second finds the punch present.
        const ImportCounts second = import(file);
        EXPECT_EQ(second.appended, 0);
        EXPECT_EQ(second.skipped, 1);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList({QString::number(1 + c.appended)}));
    }
}
