// The door event import on SQLite files laid out like the GAVREL and TORMIX event tables:
// counts of what was stored and skipped, no duplicates across runs (also after a door came
// back under a new number, or its old number went to another door), unreadable rows and card
// numbers that are no whole numbers skipped and named, the last minute of the range included,
// and nothing stored when the main database refuses a row.
#include "AfterInserts.h"
#include "DamagedEvents.h"
#include "DamagedSqlite.h"
#include "DevicePunch.h"
#include "SourceFixture.h"
#include "SqliteWriter.h"

#include "qz/accessimport/AutoImport.h"
#include "qz/accessimport/DoorImport.h"
#include "qz/accessimport/EventImport.h"
#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QFileInfo>

#include <functional>

using namespace qz::accessimport;

namespace {

const char* const kMain = R"(
INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');
INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H2', 'Bob');
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (4, 7, 2);
INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H2', 2, '2026-03-02', '07:00:00', 7, 3, 11);
)";

const char* const kGavrel = R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-5', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-5', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '09:00:00', '007-02', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '10:00:00', '7-3', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '11:00:00', '7-1', 2, 'H9');
INSERT INTO IOData VALUES ('2026-03-01', '12:00:00', '12', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '07:00:00', '7-1', 2, 'H2');
INSERT INTO IOData VALUES ('2026-03-02 23:59:59.999', '23:59:59', '7-1', 2, 'H2');
INSERT INTO IOData VALUES ('2026-03-03', '00:00:00', '7-1', 2, 'H2');
)";

const char* const kPunches = "SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, No1 FROM IOData "
                             "ORDER BY IODate, IOTime, DoorNo";

class EventImportTest : public qztest::ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        mainScript(kMain);
    }
    bool import(Build build, QSqlDatabase& src, EventCounts* counts)
    {
        return importEventRange(build, m_main.db(), src, QDate(2026, 3, 1), QDate(2026, 3, 2), counts, &m_error);
    }
    QString m_error;
};

TEST_F(EventImportTest, GavrelEventsAreCountedAndStoredOnceAcrossRuns)
{
    QSqlDatabase& src = source(Build::GAVREL, kGavrel, eventTables(Build::GAVREL));
    EventCounts counts;
    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    // read, stored, present, no holder, no door, failed
    const QStringList gate12 = {"IODate 2026-03-01, IOTime 12:00:00, IOGateNo 12, CardNo 1, HolderNo H1: the gate is "
                                "not a device and a reader joined by \"-\""};
    EXPECT_EQ(counts, (EventCounts{8, 3, 2, 1, 1, 1, gate12}));
    const QStringList punches = {"H1|1|2026-03-01|08:00:00|7|3|11|NULL", "H1|1|2026-03-01|09:00:00|7|4|11|NULL",
                                 "H2|2|2026-03-02|07:00:00|7|3|11|NULL", "H2|2|2026-03-02|23:59:59|7|3|11|NULL"};
    EXPECT_EQ(rows(kPunches), punches);

    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts, (EventCounts{8, 0, 5, 1, 1, 1, gate12}));
    EXPECT_EQ(rows(kPunches), punches);
}

TEST_F(EventImportTest, DoorAddedAgainUnderANewNumberDoesNotDoubleItsPunches)
{
    mainScript("DELETE FROM DoorUnit;");
    const QVector<SourceDoor> hall = {{"7", "Hall", "1", "In"}};
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), hall, nullptr, &m_error)) << m_error.toStdString();
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-1', 1, 'H1');
)",
                               eventTables(Build::GAVREL));
    EventCounts counts;
    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    ASSERT_EQ(counts.stored, 1);
    // Removed and added again: the door comes back under a number no punch carries.
    for (const QVector<SourceDoor>& selection : {QVector<SourceDoor>(), hall, QVector<SourceDoor>(), hall}) {
        ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), selection, nullptr, &m_error)) << m_error.toStdString();
        ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
        EXPECT_EQ(counts.stored, 0);
    }
    EXPECT_EQ(rows("SELECT DoorNo FROM DoorUnit"), QStringList({"2"}));
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, DeviceNo, DoorNo FROM IOData WHERE HolderNo = 'H1'"),
              QStringList({"H1|08:00:00|7|1"}));
}

TEST_F(EventImportTest, UnreadableRowsAreSkippedNamedAndTheRestImported)
{
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00.1234', '7-1', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '24:00:00', '7-1', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '8:05', '7-1', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '09:00:00', '7-1', 'x1', 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '', '7-1', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '10:61', '7-1', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '11:00:00', '7-1', 1, 'H1');
)",
                               eventTables(Build::GAVREL));
    EventCounts counts;
    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts.read, 7);
    EXPECT_EQ(counts.stored, 2);
    EXPECT_EQ(counts.failed, 5);
    ASSERT_EQ(counts.failedRows.size(), kNamedFailures);
    // In the source's order: by date and time text.
    EXPECT_TRUE(counts.failedRows[1].contains("IOTime 08:00:00.1234")) << counts.failedRows[1].toStdString();
    EXPECT_TRUE(counts.failedRows[1].endsWith("is not a time of day")) << counts.failedRows[1].toStdString();
    EXPECT_TRUE(counts.failedRows[2].endsWith("the card number \"x1\" is not a whole number from 0 to 9007199254740991"))
        << counts.failedRows[2].toStdString();
    EXPECT_EQ(rows("SELECT IOTime FROM IOData WHERE HolderNo = 'H1' ORDER BY IOTime"), QStringList({"08:05:00", "11:00:00"}));
    EXPECT_TRUE(eventCountsText("%1 %2 %3 %4 %5 %6", counts, "Not read: %1").startsWith("7 2 0 0 0 5\nNot read: IODate 2026-03-01"));
}

TEST_F(EventImportTest, CardNumbersMustBeWholeNumbersWithinTheColumnsRange)
{
    struct Case {
        const char* card; // as the source holds it
        const char* stored; // IOData.CardNo, or nullptr when the row is skipped and named
    };
    const Case cases[] = {{"'nan'", nullptr}, {"'inf'", nullptr},       {"'-inf'", nullptr},
                          {"1.5", nullptr},   {"-1", nullptr},          {"9007199254740992", nullptr},
                          {"'0012'", "12"},   {"9007199254740991", "9007199254740991"}, {"''", "NULL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        mainScript("DELETE FROM IOData;");
        const QString script = QStringLiteral("CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, "
                                              "HolderNo TEXT);\nINSERT INTO IOData VALUES ('2026-03-01', '08:00:00', "
                                              "'7-1', %1, 'H1');\n")
                                   .arg(QLatin1String(c.card));
        QSqlDatabase& src = source(Build::GAVREL, script.toUtf8().constData(), eventTables(Build::GAVREL));
        EventCounts counts;
        ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
        if (c.stored) {
            EXPECT_EQ(counts.stored, 1);
            EXPECT_EQ(rows("SELECT printf('%d', CardNo) FROM IOData WHERE CardNo IS NOT NULL UNION ALL "
                           "SELECT 'NULL' FROM IOData WHERE CardNo IS NULL"),
                      QStringList({QLatin1String(c.stored)}));
        } else {
            EXPECT_EQ(counts.failed, 1);
            ASSERT_EQ(counts.failedRows.size(), 1);
            EXPECT_TRUE(counts.failedRows[0].contains("is not a whole number from 0 to")) << counts.failedRows[0].toStdString();
            EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList({"0"}));
        }
    }
}

TEST_F(EventImportTest, AnOldPunchIsNotStoredAgainAfterItsDoorNumberWentToAnotherDoor)
{
    // The hall door of controller 7 gets a punch, and is then removed from the selection.
    mainScript("DELETE FROM DoorUnit;\nDELETE FROM IOData;");
    const QVector<SourceDoor> hall = {{"7", "Hall", "1", "In"}};
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), hall, nullptr, &m_error)) << m_error.toStdString();
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-1', 1, 'H1');
)",
                               eventTables(Build::GAVREL));
    EventCounts counts;
    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    ASSERT_EQ(rows("SELECT DoorNo FROM IOData"), QStringList({"1"}));
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), {}, nullptr, &m_error)) << m_error.toStdString();

    // The punch import from another database of the suite brings a door numbered 1 there, on
    // channel 2 of another controller; then the hall comes back beside it in the device import.
    auto other = std::make_unique<qztest::EngineDatabase>();
    ASSERT_TRUE(other->open());
    script(other->db(), "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Yard', 9);\n"
                        "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'Yard out', 1, 2);\n");
    {
        qz::punchimport::SourceDatabase copy(qztest::kReaderProgram);
        ASSERT_EQ(copy.open(other->fileName(), QString(), &m_error), qz::punchimport::SourceOpenError::None);
        ASSERT_EQ(qz::punchimport::importSource(m_main.db(), copy.db(), {}, nullptr, &m_error),
                  qz::punchimport::ImportError::None)
            << m_error.toStdString();
    }
    EXPECT_TRUE(rows("SELECT DoorNo FROM DoorUnit WHERE DeviceNo = 9").value(0) != "1")
        << "the number the stored punch carries is not given to another door";
    const QVector<SourceDoor> both = {{"9", "Yard", "2", "Yard out"}, {"7", "Hall", "1", "In"}};
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), both, nullptr, &m_error)) << m_error.toStdString();
    ASSERT_EQ(rows("SELECT COUNT(*) FROM DoorUnit"), QStringList({"2"}));

    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts.stored, 0);
    EXPECT_EQ(counts.present, 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList({"1"}));
}

// Door 2 of controller 7 (channel 2) holds a punch and is then removed from the selection. The
// device library adds a door for a punch on channel 3, and the selection takes channel 2 again:
// neither new door takes number 2, and the next event import finds the old punch present.
TEST_F(EventImportTest, NoWriterGivesANewDoorTheNumberAStoredPunchCarries)
{
    mainScript("DELETE FROM DoorUnit;\nDELETE FROM IOData;");
    const SourceDoor in{"7", "Hall", "1", "In"}, out{"7", "Hall", "2", "Out"}, back{"7", "Hall", "3", "Back"};
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), {in, out}, nullptr, &m_error)) << m_error.toStdString();
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-2', 1, 'H1');
)",
                               eventTables(Build::GAVREL));
    EventCounts counts;
    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    ASSERT_EQ(rows("SELECT DoorNo FROM IOData"), QStringList({"2"}));
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), {in}, nullptr, &m_error)) << m_error.toStdString();

    qztest::storeDevicePunch(m_main.db(), 7, 3, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    EXPECT_EQ(rows("SELECT DoorNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|1", "3|3"}));
    ASSERT_TRUE(saveSelection(Build::GAVREL, m_main.db(), {in, out, back}, nullptr, &m_error)) << m_error.toStdString();
    EXPECT_EQ(rows("SELECT DoorNo, DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|1", "3|3", "4|2"}));

    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts.stored, 0);
    EXPECT_EQ(counts.present, 1);
    EXPECT_EQ(rows("SELECT IOTime, DoorNo FROM IOData ORDER BY IOTime"), QStringList({"08:00:00|2", "09:00:00|3"}));
}

TEST_F(EventImportTest, APunchWhoseDoorNumberNamesADoorOfAnotherControllerMatchesItsOwnController)
{
    // The punch of controller 7 carries door 5, whose number was given by hand to a door of
    // controller 9; controller 7's channel 1 is door 6 now.
    mainScript(R"(
DELETE FROM DoorUnit;
DELETE FROM IOData;
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (5, 9, 2);
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (6, 7, 1);
INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2026-03-01', '08:00:00', 7, 5, 11);
)");
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-1', 1, 'H1');
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '9-2', 1, 'H1');
)",
                               eventTables(Build::GAVREL));
    EventCounts counts;
    ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts.present, 1);
    EXPECT_EQ(counts.stored, 1);
    EXPECT_EQ(rows("SELECT DeviceNo, DoorNo FROM IOData ORDER BY DeviceNo"), QStringList({"7|5", "9|5"}));
}

// A source event finds its holder by the key as keys compare: "e1" is holder E1, but "é1" is
// not holder É1; once é1 is a holder its events are its own, beside É1's at the same time.
TEST_F(EventImportTest, EventsFindTheHolderOfTheirOwnKey)
{
    mainScript("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('É1', 'Émile'), ('E1', 'Eric');");
    QSqlDatabase& src = source(Build::GAVREL, R"(
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-1', 1, 'É1');
INSERT INTO IOData VALUES ('2026-03-01', '08:00:00', '7-1', 2, 'é1');
INSERT INTO IOData VALUES ('2026-03-01', '10:00:00', '7-1', 3, 'e1');
INSERT INTO IOData VALUES ('2026-03-01', '10:00:00', '7-1', 3, 'E1');
)",
                               eventTables(Build::GAVREL));
    // read, stored, present, no holder, no door, failed
    struct Case { const char* holders; EventCounts counts; QStringList punches; };
    const Case cases[] = {
        {"", {4, 2, 1, 1, 0, 0, {}}, {"É1|08:00:00", "e1|10:00:00"}},
        {"INSERT INTO HolderData (HolderNo, HolderName) VALUES ('é1', 'Élodie');", {4, 1, 3, 0, 0, 0, {}},
         {"É1|08:00:00", "é1|08:00:00", "e1|10:00:00"}},
    };
    for (const Case& c : cases) {
        mainScript(c.holders);
        EventCounts counts;
        ASSERT_TRUE(import(Build::GAVREL, src, &counts)) << m_error.toStdString();
        EXPECT_EQ(counts, c.counts) << c.holders;
        EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData WHERE IODate = '2026-03-01' ORDER BY IOTime, HolderNo"),
                  c.punches)
            << c.holders;
    }
}

TEST_F(EventImportTest, RefusedRowStoresNothingAndSaysWhy)
{
    QSqlDatabase& src = source(Build::GAVREL, kGavrel, eventTables(Build::GAVREL));
    const QStringList before = rows(kPunches);
    mainScript("CREATE TRIGGER refuse BEFORE INSERT ON IOData WHEN NEW.IOTime = '23:59:59' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EventCounts counts;
    FailedSide side = FailedSide::Source;
    EXPECT_FALSE(importEventRange(Build::GAVREL, m_main.db(), src, QDate(2026, 3, 1), QDate(2026, 3, 2), &counts,
                                  &m_error, {}, &side));
    EXPECT_EQ(side, FailedSide::Main);
    EXPECT_TRUE(m_error.contains("refused")) << m_error.toStdString();
    EXPECT_EQ(counts, EventCounts{});
    EXPECT_EQ(rows(kPunches), before);
}

// A source whose index on the event date disagrees with its table, which quick_check does not
// find, reads as fewer events without an error: one byte of an entry changed (row 1601 of
// 2026-03-05 found under 2026-03-15: the day read alone selects none of its 400 events), and a
// torn copy, its last page of events older than the index (6,591 events of 6,600). The import
// refuses it as damaged, the file named, and stores nothing; the same file whole imports.
TEST_F(EventImportTest, ASourceWhoseDateIndexDisagreesWithItsTableIsRefusedAsDamaged)
{
    mainScript(R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (4, 'Front', 40);
INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (500, '', 'H1');
)");
    const struct {
        Build build;
        const char* table;
        const char* rows; // the events first (%1) to last (%2), 400 a day from 2026-03-01
    } sources[] = {
        {Build::GAVREL, "CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT)",
         "INSERT INTO IOData SELECT date('2026-03-01', '+' || ((i - 1) / 400) || ' days'), %3, '7-1', 1, 'H1' FROM n"},
        {Build::TORMIX, "CREATE TABLE InOut (IODate TEXT, IOTime TEXT, InOutTypeNo INTEGER, ControllerID INTEGER, CardNo INTEGER)",
         "INSERT INTO InOut SELECT date('2026-03-01', '+' || ((i - 1) / 400) || ' days'), %3, 11, 40, 500 FROM n"},
    };
    const auto events = [](const char* rows, int first, int last) {
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ")
                   .arg(first)
                   .arg(last)
            + QString::fromLatin1(rows).arg(QStringLiteral("printf('%02d:%02d:%02d', 6 + i % 12, i % 60, (i / 60) % 60)"));
    };
    const char* const punches = "SELECT COUNT(*) FROM IOData";
    for (const auto& c : sources) {
        SCOPED_TRACE(buildName(c.build).toStdString());
        const QString table = QString::fromLatin1(c.table);
        const QString index = QStringLiteral("CREATE INDEX Events_Date ON %1 (IODate)").arg(table.section(u' ', 2, 2));
        const QString whole = m_folder.filePath(buildName(c.build) + QStringLiteral("-whole.db"));
        const QString changed = m_folder.filePath(buildName(c.build) + QStringLiteral("-changed.db"));
        const QString newer = m_folder.filePath(buildName(c.build) + QStringLiteral("-newer.db"));
        const QString torn = m_folder.filePath(buildName(c.build) + QStringLiteral("-torn.db"));
        qztest::runOnFile(whole, {table, index, events(c.rows, 1, 6000)});
        ASSERT_TRUE(QFile::copy(whole, changed));
        qztest::changeFileEntry(changed, qztest::textIndexEntry("2026-03-05", 1601), 3 + 8, '1');
        qztest::runOnFile(newer, {table, index, events(c.rows, 1, 6600)});
        qztest::writeTornCopy(newer, QStringLiteral("FROM %1 WHERE rowid > 6591").arg(table.section(u' ', 2, 2)), torn);
        for (const auto& [file, from, to] : {std::tuple{changed, QDate(2026, 3, 5), QDate(2026, 3, 5)},
                                             {changed, QDate(2026, 3, 1), QDate(2026, 3, 31)},
                                             {torn, QDate(2026, 3, 1), QDate(2026, 3, 31)}}) {
            SCOPED_TRACE(QFileInfo(file).fileName().toStdString() + " from " + from.toString(Qt::ISODate).toStdString());
            ASSERT_EQ(qztest::checkOfFile(file, "PRAGMA quick_check"), QStringLiteral("ok"));
            qz::accessimport::SourceSettings settings;
            settings.path = file;
            const auto source = makeSourceConnection(c.build, settings, qztest::kReaderProgram, eventTables(c.build));
            QString error;
            ASSERT_TRUE(source->open(&error)) << error.toStdString();
            const QStringList before = rows(punches);
            EventCounts counts;
            FailedSide side = FailedSide::Main;
            EXPECT_FALSE(importEventRange(c.build, m_main.db(), source->db(), from, to, &counts, &error, {}, &side));
            EXPECT_EQ(side, FailedSide::Source);
            EXPECT_TRUE(error.startsWith(file + QStringLiteral(" is damaged and cannot be read whole: the index Events_Date")))
                << error.toStdString();
            EXPECT_EQ(counts, EventCounts{});
            EXPECT_EQ(rows(punches), before);
        }
        qz::accessimport::SourceSettings settings;
        settings.path = whole;
        const auto source = makeSourceConnection(c.build, settings, qztest::kReaderProgram, eventTables(c.build));
        QString error;
        ASSERT_TRUE(source->open(&error)) << error.toStdString();
        EventCounts counts;
        ASSERT_TRUE(importEventRange(c.build, m_main.db(), source->db(), QDate(2026, 3, 5), QDate(2026, 3, 5), &counts, &error))
            << error.toStdString();
        EXPECT_EQ(counts.read, 400);
    }
}

// A source whose event table disagrees with one of its indexes reads as other events, or fewer,
// without an error, whichever index the read goes through and wherever the damage lies: a byte of
// event 1608's holder or date changed in the table, a torn copy of an update, entries changed in
// an index whose name holds a bracket, an entry changed in the date index of a table that a view
// IOData reads, a date-index entry changed among events of the 5th written late among those of
// the 10th to the 15th, a holder changed alike in the table and its index (which then lists it out
// of order), and entries changed in an index that serves the reads of a view alone. The imports of
// the 5th, of the month, of the 5th again and of the 1st, far from the damage, refuse each on the
// source side, the file named as damaged, and store nothing: every read of the file in the
// process has one verdict.
TEST_F(EventImportTest, ASourceWhoseTableDisagreesWithAnyOfItsIndexesIsRefusedAsDamaged)
{
    using qztest::EventDamage;
    for (const EventDamage damage : {EventDamage::Holder, EventDamage::Date, EventDamage::Torn, EventDamage::Named,
                                     EventDamage::Viewed, EventDamage::LateDay, EventDamage::HolderTwice,
                                     EventDamage::Covered, EventDamage::CoveredHolder}) {
        const QString file = m_folder.filePath(QStringLiteral("events%1.db").arg(int(damage)));
        qztest::writeEventFile(file, damage);
        for (const auto& [from, to] : {std::pair{QDate(2026, 3, 5), QDate(2026, 3, 5)}, {QDate(2026, 3, 1), QDate(2026, 3, 31)},
                                       {QDate(2026, 3, 5), QDate(2026, 3, 5)}, {QDate(2026, 3, 1), QDate(2026, 3, 1)}}) {
            SCOPED_TRACE(QStringLiteral("damage %1 from %2 to %3").arg(int(damage)).arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)).toStdString());
            ASSERT_EQ(qztest::checkOfFile(file, "PRAGMA quick_check"), QStringLiteral("ok"));
            qz::accessimport::SourceSettings settings;
            settings.path = file;
            const auto source = makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, eventTables(Build::GAVREL));
            QString error;
            ASSERT_TRUE(source->open(&error)) << error.toStdString();
            const QStringList before = rows(kPunches);
            EventCounts counts;
            FailedSide side = FailedSide::Main;
            EXPECT_FALSE(importEventRange(Build::GAVREL, m_main.db(), source->db(), from, to, &counts, &error, {}, &side));
            EXPECT_EQ(side, FailedSide::Source);
            EXPECT_TRUE(error.startsWith(file + QStringLiteral(" is damaged and cannot be read whole: the index ")))
                << error.toStdString();
            EXPECT_EQ(counts, EventCounts{});
            EXPECT_EQ(rows(kPunches), before);
        }
    }
    const QString whole = m_folder.filePath(QStringLiteral("whole.db"));
    qztest::writeEventFile(whole, EventDamage::None);
    qz::accessimport::SourceSettings settings;
    settings.path = whole;
    const auto source = makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, eventTables(Build::GAVREL));
    QString error;
    ASSERT_TRUE(source->open(&error)) << error.toStdString();
    EventCounts counts;
    ASSERT_TRUE(importEventRange(Build::GAVREL, m_main.db(), source->db(), QDate(2026, 3, 5), QDate(2026, 3, 5), &counts, &error))
        << error.toStdString();
    EXPECT_EQ(counts.read, 400);
}

// The imports of a product's file: the door event import and the automatic import of the events
// of 2026-03-02 to 2026-03-12, both of them reading the file through its source connection.
struct FileImport {
    const char* name;
    std::function<bool(QSqlDatabase& main, const QString& file, EventCounts* counts, QString* error)> import;
};

std::vector<FileImport> fileImports()
{
    return {{"door event import",
             [](QSqlDatabase& main, const QString& file, EventCounts* counts, QString* error) {
                 SourceSettings settings;
                 settings.path = file;
                 const auto source =
                     makeSourceConnection(Build::GAVREL, settings, qztest::kReaderProgram, eventTables(Build::GAVREL));
                 return source->open(error)
                        && importEventRange(Build::GAVREL, main, source->db(), QDate(2026, 3, 2), QDate(2026, 3, 12),
                                            counts, error);
             }},
            {"automatic import", [](QSqlDatabase& main, const QString& file, EventCounts* counts, QString* error) {
                 SourceSettings settings;
                 settings.path = file;
                 AutoImporter importer(qztest::kReaderProgram);
                 return importer.attempt(main, settings, QDate(2026, 3, 12), 10, counts, error)
                        == AutoImporter::Outcome::Completed;
             }}};
}

// A product's file that its program writes while its door events are imported, by the door
// event import and by the automatic import, in rollback-journal mode and in WAL mode: the program
// moves ten events of 2026-03-05 to the end of the table in each commit (every committed state
// holds the day's 400), told to do so while the import writes the events into the main database,
// every 50 events stored. The import reads a copy of one state of the file, taken under SQLite's
// lock, and holds no lock on the file while it writes the main database: each commit goes
// through at once, without a busy wait, and in WAL mode the log restarts. The import stores the
// state it copied whole.
TEST_F(EventImportTest, AProductsFileIsFreeWhileItsEventsAreStored)
{
    for (const qztest::WriteWhileImported& c : qztest::writesWhileImported("IOData", "IODate", "2026-03-05")) {
        for (const FileImport& i : fileImports()) {
            SCOPED_TRACE(std::string(c.journal) + ", " + i.name);
            mainScript("DELETE FROM IOData;");
            const QString file = m_folder.filePath(QStringLiteral("events-%1.db").arg(QLatin1String(c.journal)));
            qztest::writeEventFile(file, qztest::EventDamage::None);
            qztest::SqliteWriter writer(file);
            ASSERT_EQ(writer.journal(c.journal), QStringLiteral("ok %1,0").arg(QString::fromLatin1(c.journal).toLower()));
            ASSERT_EQ(writer.run(qztest::moveTenRows("IOData", "IODate", "2026-03-05")), QStringLiteral("ok"));
            QStringList answers;
            const qztest::AfterInserts written(m_main.db(), "IOData", [&](int stored) {
                if (stored % 50 == 1)
                    answers << writer.runOrRollBack(c.write);
            });
            EventCounts counts;
            QString error;
            EXPECT_TRUE(i.import(m_main.db(), file, &counts, &error)) << error.toStdString();
            EXPECT_EQ(counts.read, 4400) << "the 2nd to the 12th";
            EXPECT_EQ(counts.stored, 4400);
            EXPECT_EQ(answers.size(), 88);
            for (const QString& answer : answers)
                EXPECT_TRUE(answer.startsWith(QLatin1String(c.answered))) << answer.toStdString();
            EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData WHERE IODate = '2026-03-05'"), QStringList{"400"});
        }
    }
}

// A product's file that its program keeps locked for a write is in use, and is never called a
// file without the table read: the table check reads no empty answer of a locked file as a table
// missing, and the door event import and the automatic import say the file is in use, storing
// nothing; once the write is committed, they import it.
TEST_F(EventImportTest, ASourceItsProgramKeepsLockedIsInUseNeverWithoutItsTable)
{
    const QString file = m_folder.filePath(QStringLiteral("events.db"));
    qztest::writeEventFile(file, qztest::EventDamage::None);
    qztest::SqliteWriter writer(file);
    ASSERT_EQ(writer.run(QStringLiteral("BEGIN EXCLUSIVE")), QStringLiteral("ok"));
    const QString inUse = file + QStringLiteral(" is in use: another program keeps it locked");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locked"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
        ASSERT_TRUE(db.open());
        QString error;
        EXPECT_FALSE(checkSourceTables(db, eventTables(Build::GAVREL), &error));
        EXPECT_TRUE(error.startsWith(inUse)) << error.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locked"));
    const QStringList before = rows(kPunches);
    for (const FileImport& i : fileImports()) {
        SCOPED_TRACE(i.name);
        EventCounts counts;
        QString error;
        EXPECT_FALSE(i.import(m_main.db(), file, &counts, &error));
        EXPECT_TRUE(error.startsWith(inUse)) << error.toStdString();
        EXPECT_EQ(rows(kPunches), before);
    }
    ASSERT_EQ(writer.run(QStringLiteral("COMMIT")), QStringLiteral("ok"));
    for (const FileImport& i : fileImports()) {
        SCOPED_TRACE(i.name);
        mainScript("DELETE FROM IOData;");
        EventCounts counts;
        QString error;
        EXPECT_TRUE(i.import(m_main.db(), file, &counts, &error)) << error.toStdString();
        EXPECT_EQ(counts.stored, 4400);
    }
}

// A product's file whose program was killed amid a write (the events of 2026-03-02 to 2026-03-12
// moved, part of them in the file already, the pages they replaced in the hot journal beside
// it) is read as it was last committed, as the sqlite3 program reads it, which undoes the write
// on opening the file: the door event import and the automatic import store the window's 4,400
// events, and leave the file and its journal as they were.
TEST_F(EventImportTest, ASourceLeftAmidAWriteIsReadAsLastCommittedAndLeftAsItWas)
{
    const QString file = m_folder.filePath(QStringLiteral("events.db"));
    qztest::writeEventFile(file, qztest::EventDamage::None);
    qztest::killAmidWrite(file, QStringLiteral("UPDATE IOData SET rowid = rowid + 100000, IODate = '2027-01-01' "
                                               "WHERE IODate BETWEEN '2026-03-02' AND '2026-03-12';"));
    const QByteArray left = qztest::fileAndJournalBytes(file);
    for (const FileImport& i : fileImports()) {
        SCOPED_TRACE(i.name);
        mainScript("DELETE FROM IOData;");
        EventCounts counts;
        QString error;
        EXPECT_TRUE(i.import(m_main.db(), file, &counts, &error)) << error.toStdString();
        EXPECT_EQ(counts.read, 4400);
        EXPECT_EQ(counts.stored, 4400);
        EXPECT_EQ(qztest::fileAndJournalBytes(file), left);
    }
}

TEST_F(EventImportTest, TormixEventsFindTheirDeviceAndTheCardsHolder)
{
    mainScript(R"(
INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (4, 'Front', 40);
INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (500, '', 'H1');
INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (502, '', 'H8');
)");
    QSqlDatabase& src = source(Build::TORMIX, R"(
CREATE TABLE InOut (IODate TEXT, IOTime TEXT, InOutTypeNo INTEGER, ControllerID INTEGER, CardNo INTEGER);
INSERT INTO InOut VALUES ('2026-03-01', '08:00:00', 11, 40, 500);
INSERT INTO InOut VALUES ('2026-03-01', '08:00:00', 12, 40, 500);
INSERT INTO InOut VALUES ('2026-03-01', '17:00:00', 12, 40, 500);
INSERT INTO InOut VALUES ('2026-03-01', '17:30:00', 13, 40, 500);
INSERT INTO InOut VALUES ('2026-03-01', '18:00:00', 11, 41, 500);
INSERT INTO InOut VALUES ('2026-03-01', '19:00:00', 11, 40, 501);
INSERT INTO InOut VALUES ('2026-03-01', '20:00:00', 11, 40, 502);
)",
                                 eventTables(Build::TORMIX));
    EventCounts counts;
    ASSERT_TRUE(import(Build::TORMIX, src, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts, (EventCounts{6, 2, 1, 2, 1, 0, {}}));
    EXPECT_EQ(rows("SELECT HolderNo, CardNo, IOTime, DeviceNo, DoorNo, IOStatus FROM IOData WHERE DeviceNo = 4 ORDER BY IOTime"),
              QStringList({"H1|500|08:00:00|4|4|11", "H1|500|17:00:00|4|4|12"}));
}

} // namespace
