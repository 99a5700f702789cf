// The automatic import of door events: the date window, the reconnect time, the periods read
// within their ranges, one notice per failure spell and a bounded back-off, and a source file
// that appears, grows, vanishes and returns without a punch stored twice.
#include "DamagedEvents.h"
#include "SourceFixture.h"
#include "SqliteWriter.h"

#include "qz/accessimport/AutoImport.h"

#include <QFile>
#include <QFileInfo>

using namespace qz::accessimport;
using Outcome = AutoImporter::Outcome;

namespace {

TEST(AutoImportRulesTest, DateWindowNeverReachesBehindThePreviousMonth)
{
    const std::tuple<QDate, int, QDate> cases[] = {
        {QDate(2012, 3, 5), 10, QDate(2012, 2, 24)}, {QDate(2012, 3, 5), 5, QDate(2012, 2, 29)},
        {QDate(2011, 3, 1), 30, QDate(2011, 2, 10)}, {QDate(2012, 3, 20), 10, QDate(2012, 3, 10)},
        {QDate(2012, 1, 3), 5, QDate(2011, 12, 29)}, {QDate(2012, 3, 5), 0, QDate(2012, 2, 24)},
    };
    for (const auto& [today, period, start] : cases)
        EXPECT_EQ(dateWindowStart(today, period), start) << today.toString(Qt::ISODate).toStdString() << " " << period;
}

TEST(AutoImportRulesTest, ReconnectTimeAddsTheErrorPeriodWithoutWrapping)
{
    EXPECT_EQ(reconnectTime(QTime(23, 30), 60), "24:30");
    EXPECT_EQ(reconnectTime(QTime(9, 0), 5), "9:5");
    EXPECT_EQ(reconnectTime(QTime(8, 50), 130), "11:0");
}

TEST(AutoImportRulesTest, PeriodsOutsideTheirRangesReadAsTheirDefaults)
{
    qz::IniFile ini;
    ini.setValue("System", "EnabledAutoImport", "1");
    ini.setValue("System", "DBPeriod", "0");
    ini.setValue("System", "DatePeriod", "x");
    ini.setValue("System", "DBErrorPeriod", "7000");
    ini.setValue("System", "AlarmPeriod", "7");
    const AutoImportSettings read = readAutoImportSettings(ini);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.periodSeconds, 120) << "a period of 0 would make the timer spin";
    EXPECT_EQ(read.datePeriodDays, 10);
    EXPECT_EQ(read.errorPeriodMinutes, 60);
    EXPECT_EQ(read.alarmPeriod, 7);
    EXPECT_EQ(checkedPeriod(" 30 ", kDatePeriod), 30);
    EXPECT_EQ(checkedPeriod("31", kDatePeriod), std::nullopt);
    EXPECT_EQ(checkedPeriod("119", kPeriod), std::nullopt);
}

TEST(AutoImportRulesTest, AFailureIsToldOnceAndTheBackOffIsBounded)
{
    AutoImportSchedule schedule;
    AutoImportSettings settings;
    settings.periodSeconds = 300;
    EXPECT_TRUE(schedule.after(Outcome::SourceMissing, settings).notify);
    EXPECT_FALSE(schedule.after(Outcome::SourceMissing, settings).notify);
    EXPECT_FALSE(schedule.after(Outcome::SourceBroken, settings).notify);
    EXPECT_EQ(schedule.after(Outcome::Completed, settings).delaySeconds, 300);
    EXPECT_TRUE(schedule.after(Outcome::SourceMissing, settings).notify) << "told again after the source returned";
    // An attempt that gave way to another import looks again soon, and tells nothing.
    const AutoImportSchedule::Next busy = schedule.after(Outcome::Busy, settings);
    EXPECT_EQ(busy.delaySeconds, AutoImportSchedule::kWaitSeconds);
    EXPECT_FALSE(busy.notify);
    EXPECT_FALSE(schedule.after(Outcome::SourceMissing, settings).notify) << "the failure before was told already";

    int delay = 0;
    for (int i = 0; i < 200; ++i)
        delay = schedule.after(Outcome::Unchanged, settings).delaySeconds;
    EXPECT_EQ(delay, 300 + AutoImportSchedule::kMaxBackOffSeconds);
    EXPECT_EQ(schedule.after(Outcome::Completed, settings).delaySeconds, 300);
}

class AutoImporterTest : public qztest::ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        mainScript(R"(
INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann');
INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1);
)");
        m_settings.path = m_folder.filePath(QStringLiteral("KeyLedger.db"));
    }
    // Writes events into the product's file (made when missing).
    void addEvents(const char* script)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("product"));
            db.setDatabaseName(m_settings.path);
            ASSERT_TRUE(db.open());
            ImportFixture::script(db, "CREATE TABLE IF NOT EXISTS IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);");
            ImportFixture::script(db, script);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("product"));
    }
    Outcome attempt()
    {
        m_counts = EventCounts();
        return m_importer.attempt(m_main.db(), m_settings, kToday, 10, &m_counts, &m_error);
    }

    const QDate kToday = QDate(2026, 3, 12);
    AutoImporter m_importer{qztest::kReaderProgram};
    SourceSettings m_settings;
    EventCounts m_counts;
    QString m_error;
};

TEST_F(AutoImporterTest, SourceThatAppearsGrowsVanishesAndReturnsIsImportedOnce)
{
    const char* punches = "SELECT IODate, IOTime, DeviceNo, DoorNo FROM IOData ORDER BY IODate, IOTime";
    EXPECT_EQ(m_importer.attempt(m_main.db(), SourceSettings(), kToday, 10, &m_counts, &m_error), Outcome::NoSource);
    EXPECT_EQ(attempt(), Outcome::SourceMissing);

    addEvents("INSERT INTO IOData VALUES ('2026-03-05', '08:00:00', '7-1', 1, 'H1');");
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.stored, 1);
    EXPECT_EQ(attempt(), Outcome::Unchanged);

    // The old event deleted and a new one added keep the source's count of one: the new one is
    // found all the same.
    addEvents("DELETE FROM IOData;");
    addEvents("INSERT INTO IOData VALUES ('2026-03-12', '09:00:00', '7-1', 1, 'H1');");
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts, (EventCounts{1, 1, 0, 0, 0, 0, {}}));
    addEvents("INSERT INTO IOData VALUES ('2026-03-05', '08:00:00', '7-1', 1, 'H1');");
    ASSERT_EQ(attempt(), Outcome::Completed);
    EXPECT_EQ(m_counts.present, 2) << "nothing stored twice";

    // The window runs from the 2nd to the last minute of today.
    addEvents("INSERT INTO IOData VALUES ('2026-03-12 23:59:59', '23:59:59', '7-1', 1, 'H1');");
    addEvents("INSERT INTO IOData VALUES ('2026-03-01', '10:00:00', '7-1', 1, 'H1');");
    ASSERT_EQ(attempt(), Outcome::Completed);
    EXPECT_EQ(m_counts.stored, 1);

    ASSERT_TRUE(QFile::rename(m_settings.path, m_settings.path + ".away"));
    EXPECT_EQ(attempt(), Outcome::SourceMissing);
    ASSERT_TRUE(QFile::rename(m_settings.path + ".away", m_settings.path));
    addEvents("INSERT INTO IOData VALUES ('2026-03-12', '17:00:00', '7-1', 1, 'H1');");
    ASSERT_EQ(attempt(), Outcome::Completed);
    EXPECT_EQ(m_counts.stored, 1);
    EXPECT_EQ(rows(punches), QStringList({"2026-03-05|08:00:00|7|3", "2026-03-12|09:00:00|7|3",
                                          "2026-03-12|17:00:00|7|3", "2026-03-12|23:59:59|7|3"}));
}

TEST_F(AutoImporterTest, BrokenSourceIsToldApartByTheUsersFileName)
{
    QFile file(m_settings.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    file.close();
    EXPECT_EQ(attempt(), Outcome::SourceBroken);
    EXPECT_TRUE(m_error.startsWith(m_settings.path + " ")) << m_error.toStdString();
}

// The product's file cut short by less than a page, its last page lost: the attempt is refused
// as damaged, under the user's file name, and nothing of it is stored; the whole file afterwards
// is imported whole.
TEST_F(AutoImporterTest, ASourceCutShortIsRefusedAsDamagedAndReadWholeLater)
{
    addEvents("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
              "INSERT INTO IOData SELECT '2026-03-' || printf('%02d', 2 + i % 10), printf('08:%02d:%02d', (i / 60) % 50, i % 60), "
              "'7-1', 1, 'H1' FROM n;");
    const QString whole = m_settings.path + ".whole";
    ASSERT_TRUE(QFile::copy(m_settings.path, whole));
    ASSERT_TRUE(QFile::resize(m_settings.path, QFileInfo(whole).size() - 4000));
    EXPECT_EQ(attempt(), Outcome::SourceBroken);
    EXPECT_TRUE(m_error.startsWith(m_settings.path + " is damaged and cannot be read whole")) << m_error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList{"0"});

    ASSERT_TRUE(QFile::remove(m_settings.path));
    ASSERT_TRUE(QFile::copy(whole, m_settings.path));
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList{"3000"});
}

// The product's file with its event table disagreeing with one of its indexes, which quick_check
// does not find (a byte of an event's holder or date, a torn copy of an update, an index
// whose name holds a bracket, a view of the table, an entry changed among events written late, a
// holder changed alike in the table and its index, an index that serves the reads of a view
// alone): each attempt, the first and the next, is refused as damaged, under the user's file
// name, and nothing of it is stored; the whole file afterwards is imported.
TEST_F(AutoImporterTest, ASourceWhoseTableDisagreesWithAnyOfItsIndexesIsRefusedAsDamaged)
{
    using qztest::EventDamage;
    for (const EventDamage damage : {EventDamage::Holder, EventDamage::Date, EventDamage::Torn, EventDamage::Named,
                                     EventDamage::Viewed, EventDamage::LateDay, EventDamage::HolderTwice,
                                     EventDamage::Covered, EventDamage::CoveredHolder}) {
        SCOPED_TRACE(int(damage));
        qztest::writeEventFile(m_settings.path, damage);
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(attempt(), Outcome::SourceBroken);
            EXPECT_TRUE(m_error.startsWith(m_settings.path + " is damaged and cannot be read whole: the index "))
                << m_error.toStdString();
            EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList{"0"});
        }
    }
    qztest::writeEventFile(m_settings.path, EventDamage::None);
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.stored, 4400) << "the 2nd to the 12th";
}

// The product's file, which its program keeps writing in rollback-journal mode, read while the
// program is amid a commit that moves the events of the 2nd to the 12th (its cache too small to
// hold them, so that part of them already lies in the file, the rest in its journal): the
// attempt waits for the program and, as the program keeps the file locked past the wait, says
// the file is in use, storing nothing and calling nothing damaged; once the program has
// committed, the next attempt imports the window whole.
TEST_F(AutoImporterTest, ASourceItsProgramIsAmidWritingIsToldInUseAndLaterReadWhole)
{
    qztest::writeEventFile(m_settings.path, qztest::EventDamage::None);
    qztest::SqliteWriter writer(m_settings.path);
    ASSERT_EQ(writer.run(QStringLiteral("PRAGMA cache_size = 10; BEGIN IMMEDIATE; UPDATE IOData SET rowid = rowid + "
                                        "100000 WHERE IODate BETWEEN '2026-03-02' AND '2026-03-12';")),
              QStringLiteral("ok"));
    EXPECT_EQ(attempt(), Outcome::SourceBroken);
    EXPECT_TRUE(m_error.startsWith(m_settings.path + " is in use: another program keeps it locked")) << m_error.toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData"), QStringList{"0"});

    ASSERT_EQ(writer.run(QStringLiteral("COMMIT")), QStringLiteral("ok"));
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.read, 4400) << "the 2nd to the 12th";
    EXPECT_EQ(m_counts.stored + m_counts.present, 4400);
}

// The product's file kept open by its program in WAL mode, which writes events in commits of ten
// that stay in the file's log (no checkpoint moves them into the file): each attempt after some
// were written imports them, and only an attempt after none were says the file is unchanged.
TEST_F(AutoImporterTest, EventsHeldInTheLogOfAnOpenSourceAreImported)
{
    qztest::writeEventFile(m_settings.path, qztest::EventDamage::None);
    qztest::SqliteWriter writer(m_settings.path);
    ASSERT_EQ(writer.journal("WAL"), QStringLiteral("ok wal,0"));
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.stored, 4400);
    const qint64 fileSize = QFileInfo(m_settings.path).size();
    int written = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int commit = 0; commit < 18; ++commit, written += 10)
            ASSERT_EQ(writer.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ") + QString::number(written)
                                 + QStringLiteral(" UNION ALL SELECT i + 1 FROM n WHERE i < ") + QString::number(written + 9)
                                 + QStringLiteral(") INSERT INTO IOData SELECT '2026-03-12', printf('19:%02d:%02d', i / "
                                                  "60, i % 60), '7-1', 1, 'H1' FROM n;")),
                      QStringLiteral("ok"));
        ASSERT_EQ(QFileInfo(m_settings.path).size(), fileSize) << "the events lie in the log alone";
        ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
        EXPECT_EQ(m_counts.stored, 180);
        EXPECT_EQ(m_counts.read, 4400 + written);
        EXPECT_EQ(attempt(), Outcome::Unchanged);
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IOData WHERE IOTime >= '19:00:00'"), QStringList{"540"});
}

TEST_F(AutoImporterTest, SkippedEventsAreReadAgainWhenHoldersOrDoorsChange)
{
    addEvents("INSERT INTO IOData VALUES ('2026-03-05', '08:00:00', '7-1', 1, 'H2');\n"
              "INSERT INTO IOData VALUES ('2026-03-05', '09:00:00', '8-1', 1, 'H1');");
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.noHolder, 1);
    EXPECT_EQ(m_counts.noDoor, 1);
    EXPECT_EQ(attempt(), Outcome::Unchanged);

    // The source file stays as it was.
    mainScript("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H2', 'Bob');");
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.stored, 1);
    mainScript("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (4, 8, 1);");
    ASSERT_EQ(attempt(), Outcome::Completed) << m_error.toStdString();
    EXPECT_EQ(m_counts.stored, 1);
    EXPECT_EQ(attempt(), Outcome::Unchanged);
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, DoorNo FROM IOData ORDER BY IOTime"),
              QStringList({"H2|08:00:00|3", "H1|09:00:00|4"}));
}

} // namespace
