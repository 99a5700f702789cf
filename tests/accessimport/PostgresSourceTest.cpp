// The PELVA source on a PostgreSQL server (the one tools/test.sh starts; the tests skip
// without it): the doors, departments, holders, cards and door events read through Qt's
// PostgreSQL driver and imported into the main database.
#include "PelvaSource.h"
#include "SourceFixture.h"

#include "qz/accessimport/DataImport.h"
#include "qz/accessimport/DoorImport.h"
#include "qz/accessimport/EventImport.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>

using namespace qz::accessimport;

namespace {

// Fills a server database with a known PELVA source and checks what arrives in the main database.
// SetUp opens m_source and runs kPelvaSource over it, so the source is ready before a test body
// starts. Departments, holders and cards are first read into plain structures, which importData
// then writes to m_main. Events take another path: importEventRange is handed both databases and
// no door list, so the doors must already be saved in the main one.
class PostgresSourceTest : public qztest::ImportFixture {
protected:
    void SetUp() override
    {
        // Stands before the base SetUp because GTEST_SKIP returns at once and the test body is
        // then not run: without a server neither m_main nor m_source is opened.
        if (!std::getenv("QZTEST_PG_PORT"))
            GTEST_SKIP() << "no PostgreSQL server configured (QZTEST_PG_PORT)";
        ImportFixture::SetUp();
        SourceSettings settings = defaultSourceSettings(Build::PELVA);
        settings.serverName = QStringLiteral("127.0.0.1:") + QString::fromLatin1(std::getenv("QZTEST_PG_PORT"));
        // The check above covers the port alone. An unset user or database variable gives a null
        // QString, which replaces the default setting.
        settings.userName = QString::fromLocal8Bit(std::getenv("QZTEST_PG_USER"));
        settings.databaseName = QString::fromLocal8Bit(std::getenv("QZTEST_PG_DB"));
        m_source = makeSourceConnection(Build::PELVA, settings, qztest::kReaderProgram, {});
        QString error;
        ASSERT_TRUE(m_source->open(&error)) << error.toStdString();
        QSqlQuery q(m_source->db());
        // Cutting at a semicolon plus line end leaves a semicolon inside a line alone.
        // SkipEmptyParts drops empty pieces but not blank ones, hence the trimmed test before
        // exec. The script runs before each test on the same database, so it must cope with what
        // an earlier test left there, such as D2 and E4 below.
        for (const QString& statement : QString::fromUtf8(qztest::kPelvaSource).split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
            ASSERT_TRUE(statement.trimmed().isEmpty() || q.exec(statement)) << q.lastError().text().toStdString();
    }

    std::unique_ptr<SourceConnection> m_source;
    QString m_error;
};

TEST_F(PostgresSourceTest, DoorsDataAndEventsComeOverFromTheServer)
{
    QSqlDatabase& src = m_source->db();
    QVector<SourceDoor> doors;
    ASSERT_TRUE(readSourceDoors(Build::PELVA, src, &doors, &m_error)) << m_error.toStdString();
    // The comparison covers the order too: by device, then by door number within the device.
    EXPECT_EQ(doors, (QVector<SourceDoor>{{"2", "Hall", "1", "Hall in"}, {"2", "Hall", "3", "Hall side"},
                                          {"3", "Yard", "1", "Yard gate"}}));
    ASSERT_TRUE(saveSelection(Build::PELVA, m_main.db(), doors, nullptr, &m_error)) << m_error.toStdString();

    DataRows data;
    ASSERT_TRUE(readDataRows(Build::PELVA, src, DataSteps{}, HolderKey::HolderNo, &data, &m_error)) << m_error.toStdString();
    DataCounts counts;
    ASSERT_TRUE(importData(m_main.db(), data, DataSteps{}, {"D", "T", "Y"}, QDate(2026, 12, 13), &counts, &m_error));
    EXPECT_EQ(rows("SELECT DepartmentNo, Description FROM DepartmentData"), QStringList({"D1|Sales_floor"}));
    EXPECT_EQ(rows("SELECT HolderNo, DepartmentNo FROM HolderData ORDER BY HolderNo"), QStringList({"E1|D1", "E3|D1"}));
    EXPECT_EQ(counts.holders.skipped, 1);
    // Card 101 is not among the stored cards, yet its event below is still imported for holder E3.
    EXPECT_EQ(rows("SELECT CardNo, CardID, HolderNo FROM CardData"), QStringList({"100|0000000000012345|E1"}));

    // The last moment of the range's last day is inside it; a device 0 has no door.
    EventCounts events;
    ASSERT_TRUE(importEventRange(Build::PELVA, m_main.db(), src, QDate(2026, 3, 1), QDate(2026, 3, 2), &events, &m_error))
        << m_error.toStdString();
    EXPECT_EQ(events, (EventCounts{4, 3, 0, 0, 1, 0, {}}));
    EXPECT_EQ(rows("SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus FROM IOData ORDER BY IODate, IOTime"),
              QStringList({"E1|100|2026-03-01|08:05:03|2|2|11", "E3|101|2026-03-01|10:00:00|3|3|11",
                           "E1|100|2026-03-02|23:59:59|2|2|12"}));
    // The same range again adds nothing: the three events stored before are now counted as
    // present. As events still held stored = 3 from the first call, the 0 also shows that the
    // counts are set anew and not added up.
    ASSERT_TRUE(importEventRange(Build::PELVA, m_main.db(), src, QDate(2026, 3, 1), QDate(2026, 3, 2), &events, &m_error));
    EXPECT_EQ(events.stored, 0);
    EXPECT_EQ(events.present, 3);
}

// A department or holder the server names with NULL is imported with an empty name, also over a
// stored one, as with an empty name.
TEST_F(PostgresSourceTest, MissingNamesAreTakenAsEmptyNames)
{
    QSqlQuery q(m_source->db());
    for (const char* statement : {"INSERT INTO depdata VALUES ('D2', NULL, NULL)",
                                  "UPDATE users SET name = NULL WHERE empno = 'E3'",
                                  "INSERT INTO users VALUES (4, 'E4', NULL, 'D2')"})
        ASSERT_TRUE(q.exec(QString::fromLatin1(statement))) << q.lastError().text().toStdString();
    mainScript("INSERT INTO HolderData (HolderNo, HolderName, ShowText) VALUES ('E3', 'Old', 'Old');");
    DataSteps steps;
    // E3 is already stored as Old; this step option lets the import write over it.
    steps.overHolders = true;
    DataRows data;
    ASSERT_TRUE(readDataRows(Build::PELVA, m_source->db(), steps, HolderKey::HolderNo, &data, &m_error))
        << m_error.toStdString();
    DataCounts counts;
    ASSERT_TRUE(importData(m_main.db(), data, steps, {"D", "T", "Y"}, QDate(2026, 12, 13), &counts, &m_error))
        << m_error.toStdString();
    // E1 and E4 are new to the main database, which makes two appended; E3 was there, which makes
    // one rewritten.
    EXPECT_EQ(counts.holders.appended, 2);
    EXPECT_EQ(counts.holders.rewritten, 1);
    EXPECT_EQ(rows("SELECT DepartmentNo, DepartmentName, Description FROM DepartmentData ORDER BY DepartmentNo"),
              QStringList({"D1|Sales|Sales_floor", "D2||"}));
    // The holder's name fills both HolderName and ShowText, so E3 loses Old in both. It also gains
    // department D1, which its stored row did not have.
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, ShowText, DepartmentNo FROM HolderData ORDER BY HolderNo"),
              QStringList({"E1|Ann|Ann|D1", "E3|||D1", "E4|||D2"}));
}

} // namespace
