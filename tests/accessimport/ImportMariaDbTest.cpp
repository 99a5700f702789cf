// The door selection, the department, holder and card copy and the door event import with the
// main database on the MariaDB test server: insert-or-ignore in the server's form, the same
// counts as on SQLite, a second run storing nothing, and a source row that the server's
// columns cannot take skipped while the rest is imported.
#include "MariaDbFixture.h"
#include "SourceFixture.h"

#include "qz/accessimport/DataImport.h"
#include "qz/accessimport/DoorImport.h"
#include "qz/accessimport/EventImport.h"

using namespace qz::accessimport;

namespace {

class ImportMariaDbTest : public qztest::MariaDbFixture {
protected:
    ImportMariaDbTest()
        : MariaDbFixture("access_import_mariadb",
                         {"HolderData", "DepartmentData", "OccupationTitle", "OccupationType", "CardData", "DevicePort", "DeviceUnit",
                          "DoorUnit", "IOData"})
    {
    }
    // A GAVREL source file holding the script's rows, opened.
    std::unique_ptr<SourceConnection> ledger(const char* rows)
    {
        const QString file = m_folder.filePath(QStringLiteral("KeyLedger%1.db").arg(++m_files));
        {
            QSqlDatabase source = QSqlDatabase::addDatabase("QSQLITE", "ledger");
            source.setDatabaseName(file);
            EXPECT_TRUE(source.open());
            EXPECT_TRUE(qztest::runScript(source, QStringLiteral("CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo "
                                                                 "TEXT, CardNo INTEGER, HolderNo TEXT);\n")
                                                      + QString::fromUtf8(rows)));
            source.close();
        }
        QSqlDatabase::removeDatabase("ledger");
        SourceSettings settings;
        settings.path = file;
        auto source = makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, eventTables(Build::GAVREL));
        EXPECT_TRUE(source->open(&m_error)) << m_error.toStdString();
        return source;
    }
    QString m_error;
    QTemporaryDir m_folder;
    int m_files = 0;
};

TEST_F(ImportMariaDbTest, DataDoorsAndEventsAreImportedOnce)
{
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {{"7", "Hall", "1", "In"}}, nullptr, &m_error)) << m_error.toStdString();
    DataRows rows;
    rows.departments = {{"D1", "Sales", "Sales"}};
    rows.holders = {{"H1", "Ann", "D1"}, {"H1", "Ann again", "D1"}};
    rows.cards = {{"1", "12345", "H1"}, {"2", "7", "H9"}};
    DataCounts counts;
    ASSERT_TRUE(importData(db, rows, DataSteps{}, {"D", "T", "Y"}, QDate(2026, 12, 13), &counts, &m_error))
        << m_error.toStdString();
    EXPECT_EQ(counts.holders, (StepCounts{1, 0, 1, 0, 0}));
    EXPECT_EQ(counts.cards, (StepCounts{1, 0, 0, 1, 0}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, HolderName, DepartmentNo, TitleNo FROM HolderData"),
              QStringList({"H1|Ann|D1|1"}));

    auto source = ledger("INSERT INTO IOData VALUES ('2026-03-02 23:59:59', '23:59:59', '7-1', 1, 'H1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02 23:59:59', '23:59:59', '7-1', 1, 'H1');\n");
    EventCounts events;
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(importEventRange(Build::GAVREL, db, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &events, &m_error))
            << m_error.toStdString();
    EXPECT_EQ(events, (EventCounts{2, 0, 2, 0, 0, 0, {}}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, IODate, IOTime, DeviceNo, DoorNo FROM IOData"),
              QStringList({"H1|2026-03-02|23:59:59|7|1"}));
}

TEST_F(ImportMariaDbTest, RowTheServerCannotTakeIsSkippedAndNamed)
{
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {{"7", "Hall", "1", "In"}}, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');"));
    auto source = ledger("INSERT INTO IOData VALUES ('2026-03-02', '08:00:00.1234', '7-1', 1, 'H1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '09:00:00', '7-1', 1, 'H1');\n");
    EventCounts events;
    ASSERT_TRUE(importEventRange(Build::GAVREL, db, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &events, &m_error))
        << m_error.toStdString();
    EXPECT_EQ(events.stored, 1);
    EXPECT_EQ(events.failed, 1);
    ASSERT_EQ(events.failedRows.size(), 1);
    EXPECT_TRUE(events.failedRows[0].contains("08:00:00.1234")) << events.failedRows[0].toStdString();
    EXPECT_EQ(qztest::queryRows(db, "SELECT IOTime FROM IOData"), QStringList({"09:00:00"}));
}

} // namespace
