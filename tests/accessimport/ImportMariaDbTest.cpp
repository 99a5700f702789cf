// The door selection, the department, holder and card copy and the door event import with the
// main database on the MariaDB test server: insert-or-ignore in the server's form, the same
// counts as on SQLite, a second run storing nothing, a source row that the server's columns or
// collation cannot take skipped while the rest is imported, and long names cut as on SQLite. Two imports of one source at once,
// on two connections as two workstations run them, store each event once: the second waits
// for the first, and the automatic import tries again later. An event finds only the holder of
// its own key.
#include "ControllerNumberRows.h"
#include "DevicePunch.h"
#include "KeyAndNameRows.h"
#include "MariaDbFixture.h"
#include "MissingNameRows.h"
#include "SourceFixture.h"
#include "UnfitDataRows.h"

#include "qz/accessimport/AutoImport.h"
#include "qz/accessimport/DataImport.h"
#include "qz/accessimport/DoorImport.h"
#include "qz/accessimport/EventImport.h"
#include "qz/accessimport/InOutReport.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using namespace qz::accessimport;

namespace {

// Runs body in a thread of its own on a connection of its own to the test server, as another
// workstation runs an import.
std::thread onOwnConnection(const QString& name, std::function<void(QSqlDatabase&)> body)
{
    return std::thread([name, body = std::move(body)] {
        {
            QSqlDatabase db = qztest::addTestMariaDb(name);
            if (db.open())
                body(db);
            else
                ADD_FAILURE() << db.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}

// Waits until a flag is set, for up to a few seconds.
bool waitForFlag(const std::atomic<bool>& flag)
{
    QDeadlineTimer deadline(10000);
    while (!flag && !deadline.hasExpired())
        QThread::msleep(10);
    return flag;
}

class ImportMariaDbTest : public qztest::MariaDbFixture {
protected:
    ImportMariaDbTest()
        : MariaDbFixture("access_import_mariadb",
                         {"HolderData", "DepartmentData", "OccupationTitle", "OccupationType", "CardData", "DevicePort", "DeviceUnit",
                          "DoorUnit", "IOData", "DIUnit", "KM490Door", "DIDOData", "AlarmData", "CommunicationError",
                          "DeviceEventMark", "IODataExportLine", "LeaveData"})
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
    // A GAVREL source file of count events of holder H1 on 2026-03-02 at gate 7-1, one a second
    // from 08:00:00; its path.
    QString ledgerFile(int count)
    {
        QString rows;
        for (int n = 0; n < count; ++n)
            rows += QStringLiteral("INSERT INTO IOData VALUES ('2026-03-02', '%1', '7-1', 1, 'H1');\n")
                        .arg(QTime(8, 0).addSecs(n).toString(QStringLiteral("HH:mm:ss")));
        auto opened = ledger(rows.toUtf8().constData());
        const QString file = m_folder.filePath(QStringLiteral("KeyLedger%1.db").arg(m_files));
        opened->close();
        return file;
    }
    // The same source opened again, on the calling thread.
    static std::unique_ptr<SourceConnection> openLedger(const QString& file)
    {
        SourceSettings settings;
        settings.path = file;
        auto source = makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, eventTables(Build::GAVREL));
        QString error;
        EXPECT_TRUE(source->open(&error)) << error.toStdString();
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

// The server would cut a key longer than its column under insert-or-ignore and then take the
// second cut key for a present row: such keys and card numbers that are no whole numbers are
// not written, each counted as failed and named; "kept" is only a row already present.
TEST_F(ImportMariaDbTest, DataRowsWhoseKeyOrCardTheColumnCannotTakeAreSkippedAndNamed)
{
    DataCounts counts;
    ASSERT_TRUE(importData(db, qztest::unfitDataRows(), DataSteps{}, {"D", "T", "Y"}, QDate(2026, 12, 13), &counts,
                           &m_error))
        << m_error.toStdString();
    EXPECT_EQ(counts.departments, (StepCounts{1, 0, 0, 0, 2, counts.departments.failedRows}));
    EXPECT_EQ(counts.holders, (StepCounts{1, 0, 0, 0, 2, counts.holders.failedRows}));
    EXPECT_EQ(counts.cards, (StepCounts{1, 0, 0, 0, 5, counts.cards.failedRows}));
    const QStringList named = qztest::unfitRowsNamed(counts);
    ASSERT_EQ(named.size(), 9) << named.join('\n').toStdString();
    EXPECT_TRUE(named[1].contains("DEPT-0123456789-ABCDEFGHIJ-TWO")) << named[1].toStdString();
    EXPECT_TRUE(named[2].contains("HOLD-0123456789-ABCDEFGHIJ-ONE")) << named[2].toStdString();
    EXPECT_TRUE(named[5].contains("\"nan\"")) << named[5].toStdString();
    EXPECT_TRUE(named[6].contains("\"inf\"")) << named[6].toStdString();
    EXPECT_TRUE(named[7].contains("\"-1\"")) << named[7].toStdString();
    EXPECT_EQ(qztest::queryRows(db, "SELECT DepartmentNo FROM DepartmentData ORDER BY DepartmentNo"), QStringList({"D1"}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo FROM HolderData ORDER BY HolderNo"), QStringList({"H1"}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT CardNo, HolderNo FROM CardData ORDER BY CardNo"), QStringList({"7|H1"}));
}

// The server's collation takes keys that differ by an accent, by a non-ASCII letter's case or by
// ß for s for one: the first is stored, every later one is failed and named, neither kept nor
// written over the first, and its card finds no holder. "e1" is the stored E1.
TEST_F(ImportMariaDbTest, KeysTheServerTakesForADifferentKeyAreSkippedAndNamed)
{
    const auto taken = [](const char* column, const char* key, const char* stored) {
        return QStringLiteral("%1 \"%2\" is taken by the main database for the different key \"%3\"")
            .arg(QLatin1String(column), QString::fromUtf8(key), QString::fromUtf8(stored));
    };
    const QStringList holdersFailed = {taken("HolderNo", "É1", "E1"), taken("HolderNo", "é1", "E1"),
                                       taken("HolderNo", "ß1", "s1")};
    const struct {
        bool over;
        StepCounts holders;
        const char* e1;
    } cases[] = {{false, {1, 0, 1, 0, 3, holdersFailed}, "E1|Ann|A"}, {true, {1, 1, 0, 0, 3, holdersFailed}, "E1|Eve|A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over ? "over" : "without over");
        qztest::storeOnly(db, qztest::kStoredBeforeAccentedKeys);
        DataCounts counts;
        ASSERT_TRUE(qztest::importRows(db, qztest::accentedKeyRows(), c.over, &counts, &m_error)) << m_error.toStdString();
        EXPECT_EQ(counts.departments, (StepCounts{0, 0, 0, 0, 1, {taken("DepartmentNo", "Å", "A")}}));
        EXPECT_EQ(counts.holders, c.holders);
        EXPECT_EQ(counts.cards, (StepCounts{1, 0, 0, 3, 0}));
        EXPECT_EQ(qztest::sortedRows(db, "SELECT DepartmentNo, DepartmentName FROM DepartmentData"), QStringList({"A|Alpha"}));
        EXPECT_EQ(qztest::sortedRows(db, "SELECT HolderNo, HolderName, DepartmentNo FROM HolderData"),
                  QStringList({c.e1, "s1|Sam|A"}));
        EXPECT_EQ(qztest::sortedRows(db, "SELECT CardNo, HolderNo FROM CardData"), QStringList({"4|s1"}));
    }
}

// An event finds the holder of its own key, not one the server's collation takes for it: with
// holder É1 stored, the events of é1 and E1 find no holder.
TEST_F(ImportMariaDbTest, EventsFindOnlyTheHolderOfTheirOwnKey)
{
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {{"7", "Hall", "1", "In"}}, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('É1', 'Émile');"));
    auto source = ledger("INSERT INTO IOData VALUES ('2026-03-02', '08:00:00', '7-1', 1, 'É1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '09:00:00', '7-1', 2, 'é1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '10:00:00', '7-1', 3, 'E1');\n");
    EventCounts events;
    ASSERT_TRUE(importEventRange(Build::GAVREL, db, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &events, &m_error))
        << m_error.toStdString();
    EXPECT_EQ(events, (EventCounts{3, 1, 0, 2, 0, 0, {}}));
    EXPECT_EQ(qztest::queryRows(db, "SELECT HolderNo, IOTime FROM IOData"), QStringList({"É1|08:00:00"}));
}

TEST_F(ImportMariaDbTest, NamesLongerThanTheirColumnsAreCutAndNamed) { qztest::expectLongNamesCutAndNamed(db); }

TEST_F(ImportMariaDbTest, MissingNamesAreTakenAsEmptyNames)
{
    qztest::expectMissingNamesTakenAsEmpty(db, m_folder.path());
}

TEST_F(ImportMariaDbTest, ControllersTheEventsCannotFindAreRefusedAndNamed)
{
    qztest::expectOnlyControllersTheEventsFindAreImported(db, m_folder.path());
}

TEST_F(ImportMariaDbTest, RowTheServerCannotTakeIsSkippedAndNamed)
{
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {{"7", "Hall", "1", "In"}}, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');"));
    auto source = ledger("INSERT INTO IOData VALUES ('2026-03-02', '08:00:00.1234', '7-1', 1, 'H1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '08:01:00', '7-1', 'nan', 'H1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '08:02:00', '7-1', 'inf', 'H1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '08:03:00', '7-1', '-inf', 'H1');\n"
                         "INSERT INTO IOData VALUES ('2026-03-02', '09:00:00', '7-1', 1, 'H1');\n");
    EventCounts events;
    ASSERT_TRUE(importEventRange(Build::GAVREL, db, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &events, &m_error))
        << m_error.toStdString();
    EXPECT_EQ(events.stored, 1);
    EXPECT_EQ(events.failed, 4);
    ASSERT_EQ(events.failedRows.size(), 4);
    EXPECT_TRUE(events.failedRows[0].contains("08:00:00.1234")) << events.failedRows[0].toStdString();
    for (int row = 1; row < 4; ++row)
        EXPECT_TRUE(events.failedRows[row].contains("the card number")) << events.failedRows[row].toStdString();
    EXPECT_EQ(qztest::queryRows(db, "SELECT IOTime, CardNo FROM IOData"), QStringList({"09:00:00|1"}));
}

// Door 2 of controller 7 (channel 2) holds a punch and is then removed from the selection. The
// device library adds a door for a punch on channel 3, and the selection takes channel 2 again:
// neither new door takes number 2, and the next event import finds the old punch present.
TEST_F(ImportMariaDbTest, NoWriterGivesANewDoorTheNumberAStoredPunchCarries)
{
    const SourceDoor in{"7", "Hall", "1", "In"}, out{"7", "Hall", "2", "Out"}, back{"7", "Hall", "3", "Back"};
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {in, out}, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');"));
    auto source = ledger("INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-2', 1, 'H1');\n");
    EventCounts events;
    const auto importAgain = [&] {
        return importEventRange(Build::GAVREL, db, source->db(), QDate(2026, 3, 1), QDate(2026, 3, 1), &events, &m_error);
    };
    ASSERT_TRUE(importAgain()) << m_error.toStdString();
    ASSERT_EQ(qztest::queryRows(db, "SELECT DoorNo FROM IOData"), QStringList({"2"}));
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {in}, nullptr, &m_error)) << m_error.toStdString();

    qztest::storeDevicePunch(db, 7, 3, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const char* const doors = "SELECT DoorNo, DoorChannel FROM DoorUnit ORDER BY DoorNo";
    EXPECT_EQ(qztest::queryRows(db, doors), QStringList({"1|1", "3|3"}));
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {in, out, back}, nullptr, &m_error)) << m_error.toStdString();
    EXPECT_EQ(qztest::queryRows(db, doors), QStringList({"1|1", "3|3", "4|2"}));

    ASSERT_TRUE(importAgain()) << m_error.toStdString();
    EXPECT_EQ(events.stored, 0);
    EXPECT_EQ(events.present, 1);
    EXPECT_EQ(qztest::queryRows(db, "SELECT IOTime, DoorNo FROM IOData ORDER BY IOTime"),
              QStringList({"08:00:00|2", "09:00:00|3"}));
}

TEST_F(ImportMariaDbTest, TwoImportsAtOnceStoreEachEventOnce)
{
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {{"7", "Hall", "1", "In"}}, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');"));
    const QString file = ledgerFile(300);

    // The first import has read the day's stored punches and stores its events while the second
    // one, on another connection, asks for the lock.
    std::atomic<bool> firstStoring = false;
    std::atomic<bool> secondAsked = false;
    EventCounts first;
    EventCounts second;
    std::thread one = onOwnConnection("access_import_one", [&](QSqlDatabase& main) {
        auto source = openLedger(file);
        QString error;
        EXPECT_TRUE(importEventRange(Build::GAVREL, main, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &first, &error,
                                     [&](int done, int) {
                                         if (done != 1)
                                             return;
                                         firstStoring = true;
                                         waitForFlag(secondAsked);
                                     }))
            << error.toStdString();
    });
    ASSERT_TRUE(waitForFlag(firstStoring));
    std::thread two = onOwnConnection("access_import_two", [&](QSqlDatabase& main) {
        auto source = openLedger(file);
        QString error;
        // Told each time the second import found the lock held.
        const qz::ServerLock::Wait slept = qz::sleepingWait(60);
        EXPECT_TRUE(importEventRange(Build::GAVREL, main, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &second,
                                     &error, {}, nullptr, [&] {
                                         secondAsked = true;
                                         return slept();
                                     }))
            << error.toStdString();
    });
    one.join();
    two.join();
    EXPECT_TRUE(secondAsked) << "the second import found the lock of the first";
    EXPECT_EQ(first.stored, 300);
    EXPECT_EQ(second.stored, 0);
    EXPECT_EQ(second.present, 300);
    EXPECT_EQ(qztest::queryRows(db, "SELECT COUNT(*), COUNT(DISTINCT IOTime) FROM IOData"), QStringList({"300|300"}));
}

TEST_F(ImportMariaDbTest, AnAutomaticAttemptBesideAManualImportTriesAgainLater)
{
    ASSERT_TRUE(saveSelection(Build::GAVREL, db, {{"7", "Hall", "1", "In"}}, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_TRUE(qztest::runScript(db, "INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');"));
    const QString file = ledgerFile(300);

    // A manual import on another workstation stores its events while an automatic attempt runs.
    std::atomic<bool> manualStoring = false;
    std::atomic<bool> attempted = false;
    EventCounts manual;
    std::thread other = onOwnConnection("access_import_manual", [&](QSqlDatabase& main) {
        auto source = openLedger(file);
        QString error;
        EXPECT_TRUE(importEventRange(Build::GAVREL, main, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 2), &manual,
                                     &error, [&](int done, int) {
                                         if (done != 1)
                                             return;
                                         manualStoring = true;
                                         waitForFlag(attempted);
                                     }))
            << error.toStdString();
    });
    ASSERT_TRUE(waitForFlag(manualStoring));
    SourceSettings settings;
    settings.path = file;
    AutoImporter importer(qztest::kReaderProgram);
    EventCounts automatic;
    QString error;
    const AutoImporter::Outcome beside = importer.attempt(db, settings, QDate(2026, 3, 5), 10, &automatic, &error);
    attempted = true;
    other.join();
    EXPECT_EQ(beside, AutoImporter::Outcome::Busy) << error.toStdString();
    EXPECT_EQ(manual.stored, 300);

    // The next attempt finds the manual import's punches.
    EXPECT_EQ(importer.attempt(db, settings, QDate(2026, 3, 5), 10, &automatic, &error), AutoImporter::Outcome::Completed)
        << error.toStdString();
    EXPECT_EQ(automatic.stored, 0);
    EXPECT_EQ(automatic.present, 300);
    EXPECT_EQ(qztest::queryRows(db, "SELECT COUNT(*) FROM IOData"), QStringList({"300"}));
}

// The in/out report's whole-day window (00:00 to 23:59) holds the day's last minute with its
// seconds on the server too.
TEST_F(ImportMariaDbTest, TheInOutReportsWholeDayWindowHoldsTheLastMinute)
{
    ASSERT_TRUE(qztest::runScript(
        db, "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (7, 'Hall');\n"
            "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2024-02-28', '23:59:30', 7, 1, 11);\n"
            "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2024-02-29', '00:00:00', 7, 1, 11);\n"
            "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2024-02-29', '23:59', 7, 1, 12);\n"
            "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2024-02-29', '23:59:30', 7, 1, 12);\n"
            "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2024-02-29', '23:59:59', 7, 1, 12);\n"
            "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2024-03-01', '00:00:00', 7, 1, 11);\n"));
    InOutRequest request;
    request.from = request.to = QDate(2024, 2, 29);
    request.timeWindow = true;
    request.startTime = QStringLiteral("00:00");
    request.endTime = QStringLiteral("23:59");
    QString error;
    const std::optional<std::vector<InOutRow>> rows = readInOut(db, request, &error);
    ASSERT_TRUE(rows) << error.toStdString();
    QStringList times;
    for (const InOutRow& row : *rows)
        times << row.time;
    EXPECT_EQ(times, QStringList({"00:00:00", "23:59", "23:59:30", "23:59:59"}));
}

} // namespace
