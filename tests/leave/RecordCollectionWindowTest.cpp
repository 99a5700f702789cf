// The record-collection window of QZTimeAttendanceInput driven through its controls: sources
// added and refused, the password typed, Convert with its counts and flags, a damaged source
// and a write the main database refuses midway, each leaving the window usable and nothing of
// the failed source behind, punches with values their columns cannot take named in the summary,
// the stored list, the right.
#include "DamagedSqlite.h"
#include "PluginFixture.h"
#include "SuiteSource.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace qztest;
using leavetest::makeSuiteSource;

class RecordCollectionWindowTest : public PluginTest {
protected:
    RecordCollectionWindowTest() : PluginTest(QStringLiteral("QZTimeAttendanceInput.so")) {}

    QString sourcePath(const char* name) const { return m_sources.filePath(QLatin1String(name)); }

    QWidget* openWindow()
    {
        EXPECT_EQ(run("ShowTimeAttendanceRecordCollection"), 1);
        QWidget* form = window("frmDBConvert");
        EXPECT_NE(form, nullptr);
        return form;
    }

    // The text of the last message box.
    QString lastText() const { return script->shown().empty() ? QString() : script->shown().back().messageText; }
    // The last box shown: the key's text, then below it the reason naming what went wrong.
    void expectReasonBox(const char* text, const QString& reason) const
    {
        EXPECT_TRUE(lastText().startsWith(QLatin1String(text))) << lastText().toStdString();
        const QString below = lastText().section(QStringLiteral("\n\n"), 1);
        EXPECT_FALSE(below.isEmpty()) << lastText().toStdString();
        EXPECT_TRUE(below.contains(reason)) << lastText().toStdString();
    }

    void addSource(QWidget* form, const QString& path)
    {
        setText(form, "edtSourcePath", path);
        click(form, "btnAddDB");
    }

    static void checkAll(QWidget* form)
    {
        auto* all = form->findChild<QCheckBox*>(QStringLiteral("chkAllImport"));
        ASSERT_NE(all, nullptr);
        if (!all->isChecked())
            click(form, "chkAllImport");
    }

    static void expectCommandsEnabled(QWidget* form)
    {
        for (const char* name : {"btnConvert", "btnExit", "btnDeleteDB"})
            EXPECT_TRUE(enabled(form, name)) << name;
    }

    QStringList punches()
    {
        return rows("SELECT HolderNo || '|' || IODate || '|' || IOTime || '|' || DeviceNo || '|' || DoorNo FROM IOData "
                    "ORDER BY HolderNo, IODate, IOTime, DoorNo");
    }

    QTemporaryDir m_sources;
};

// Two sources of one device (ID 21) with doors on channels 1 and 2, one punch in both.
const QStringList kFirst = {
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 21)",
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)",
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (2, 'Out', 1, 2)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', '2026-02-02', '08:00:00', 1, 1, 11)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', '2026-02-02', '17:00:00', 1, 2, 12)",
};
const QStringList kSecond = {
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (4, 'Gate', 21)",
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (9, 'Out', 4, 2)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', '2026-02-02', '17:00:00', 4, 9, 12)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H2', '2026-02-03', '17:05:00', 4, 9, 12)",
};

TEST_F(RecordCollectionWindowTest, ConvertMergesTwoSourcesAndASecondRunAppendsNothing)
{
    makeSuiteSource(sourcePath("north.db"), kFirst);
    makeSuiteSource(sourcePath("south.db"), kSecond);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("DURMA DB Convert"));
    EXPECT_EQ(checkFormStatus(), 1);
    addSource(form, sourcePath("north.db"));
    addSource(form, sourcePath("south.db"));
    EXPECT_EQ(text(form, "edtSourcePath"), QString());
    setText(form, "edtRawPass", QStringLiteral("site password"));
    checkAll(form);
    EXPECT_FALSE(form->findChild<QDateEdit*>(QStringLiteral("dtpFrom"))->isEnabled());
    click(form, "btnConvert");

    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 0), QStringList({sourcePath("north.db"), sourcePath("south.db")}));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "1"}));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "1"}));
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 3, already present: 1, failed: 0."));
    EXPECT_EQ(rows("SELECT DeviceNo || '|' || DoorChannel FROM DoorUnit ORDER BY DoorNo"), QStringList({"21|1", "21|2"}));
    const QStringList merged = {"H1|2026-02-02|08:00:00|21|1", "H1|2026-02-02|17:00:00|21|2", "H2|2026-02-03|17:05:00|21|2"};
    EXPECT_EQ(punches(), merged);
    expectCommandsEnabled(form);

    click(form, "btnConvert");
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 0, already present: 4, failed: 0."));
    EXPECT_EQ(punches(), merged);
    // The password is used for the run only.
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmDBConvert"), nullptr);
    EXPECT_FALSE(folder->readFile(QStringLiteral("QZMain.ini")).contains("site password"));
}

// Punches of cards no holder has, and of a deleted holder's card, are found again by their
// card, day, time and door: a second Convert appends none of them and counts them present.
TEST_F(RecordCollectionWindowTest, ASecondRunFindsThePunchesOfCardsWithoutAHolder)
{
    makeSuiteSource(sourcePath("branch.db"), leavetest::kBranchWithCardsOfNoHolder);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    addSource(form, sourcePath("branch.db"));
    checkAll(form);
    click(form, "btnConvert");
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 6, already present: 0, failed: 0."));
    const QStringList stored = rows("SELECT COALESCE(HolderNo, '-') || '|' || CardNo || '|' || IODate || '|' || IOTime "
                                    "|| '|' || DoorNo FROM IOData ORDER BY IODate, IOTime");
    EXPECT_EQ(stored.size(), 6);

    click(form, "btnConvert");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 0, already present: 6, failed: 0."));
    EXPECT_EQ(rows("SELECT COALESCE(HolderNo, '-') || '|' || CardNo || '|' || IODate || '|' || IOTime || '|' || DoorNo "
                   "FROM IOData ORDER BY IODate, IOTime"),
              stored);
    closeWindow(form);
}

TEST_F(RecordCollectionWindowTest, ADamagedSourceStopsTheRunAndLeavesTheWindowUsable)
{
    makeSuiteSource(sourcePath("good.db"), kFirst);
    QFile damaged(sourcePath("damaged.db"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("SQLite format 3", 16) + QByteArray(4000, '\x01'));
    damaged.close();
    makeSuiteSource(sourcePath("later.db"), kSecond);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"good.db", "damaged.db", "later.db"})
        addSource(form, sourcePath(name));
    checkAll(form);
    takeSounds();
    click(form, "btnConvert");

    // The message says why the damaged file cannot be read, as the log does.
    EXPECT_EQ(script->shown().size(), 1u);
    expectReasonBox("The source file is not a database of this suite", sourcePath("damaged.db") + ": ");
    EXPECT_TRUE(takeSounds().contains(QStringLiteral("Error")));
    // The source before the damaged one is imported; the damaged one and the later one are not.
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "0", "0"}));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "0", "0"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("2"));
    expectCommandsEnabled(form);

    // Without the damaged source the later one is imported; a missing file after it says so in
    // a message of its own.
    clickRow(form, "dbgCollection", sourcePath("damaged.db"));
    click(form, "btnDeleteDB");
    addSource(form, sourcePath("gone.db"));
    click(form, "btnConvert");
    expectReasonBox("The source database cannot be found", sourcePath("gone.db") + " does not exist.");
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "1", "0"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("3"));
    expectCommandsEnabled(form);
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(RecordCollectionWindowTest, ADamagedAccessSourceStopsTheRunWithTheSameMessage)
{
    // Access sources are read by the reader program of the program folder. On this file, cut
    // short, libmdb allocates without end until the reader's memory limit stops it.
    folder->copyFromApp({QStringLiteral("QZMdbReader")});
    makeSuiteSource(sourcePath("good.db"), kFirst);
    QFile sample(QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/fixtures/mdb/jet4_users.mdb"));
    QFile cut(sourcePath("cut.mdb"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(sample.read(125351));
    cut.close();
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"good.db", "cut.mdb"})
        addSource(form, sourcePath(name));
    checkAll(form);
    click(form, "btnConvert");

    EXPECT_EQ(script->shown().size(), 1u);
    expectReasonBox("The source file is not a database of this suite", QString());
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "0"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("2"));
    expectCommandsEnabled(form);
}

// A source cut short, by a byte or by all but the first byte of its last page, reads as fewer
// punches, or a value cut, without an error. The run stops at it with a message that says it is
// damaged, and nothing of it is read: the source before it is imported, it and the one after it
// are not touched.
TEST_F(RecordCollectionWindowTest, ASourceCutShortIsRefusedAsDamagedAndNothingOfItIsRead)
{
    makeSuiteSource(sourcePath("good.db"), kFirst);
    makeSuiteSource(sourcePath("later.db"), kSecond);
    makeSuiteSource(sourcePath("whole.db"),
                    {"INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate', 21)",
                     "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In', 1, 1)",
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                     "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                     "SELECT 'B' || (i % 50), date('2026-01-01', '+' || (i / 50) || ' days'), "
                     "printf('09:%02d:%02d', (i / 60) % 60, i % 60), 1, 1, 11 FROM n"});
    QFile whole(sourcePath("whole.db"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray head = whole.read(18);
    whole.close();
    const int pageSize = uchar(head.at(16)) << 8 | uchar(head.at(17));
    ASSERT_EQ(whole.size() % pageSize, 0);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"good.db", "cut.db", "later.db"})
        addSource(form, sourcePath(name));
    checkAll(form);
    for (const qint64 cut : {qint64(1), qint64(pageSize - 1)}) {
        SCOPED_TRACE(cut);
        exec("DELETE FROM IOData");
        QFile::remove(sourcePath("cut.db"));
        ASSERT_TRUE(QFile::copy(sourcePath("whole.db"), sourcePath("cut.db")));
        ASSERT_TRUE(QFile::resize(sourcePath("cut.db"), whole.size() - cut));
        const size_t shown = script->shown().size();
        takeSounds();
        click(form, "btnConvert");
        ASSERT_EQ(script->shown().size(), shown + 1);
        expectReasonBox("The source database is damaged and cannot be read whole",
                        sourcePath("cut.db") + " is damaged and cannot be read whole: the file ends inside a page");
        EXPECT_TRUE(takeSounds().contains(QStringLiteral("Error")));
        EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "0", "0"}));
        EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "0", "0"}));
        EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("2"));
        expectCommandsEnabled(form);
    }
    closeWindow(form);
}

// A source whose index disagrees with its table, which quick_check does not find, reads as fewer
// punches without an error: one byte of an IOData_Date entry changed (the day read alone then
// selects none of its 400 punches), and a torn copy (its last IOData page older than its
// indexes, 6,591 punches of 6,600 in the table). The run stops at it with the message that it
// is damaged, and nothing of it is read: the source before it is imported, it and the one after
// it are not touched.
TEST_F(RecordCollectionWindowTest, ASourceWhoseIndexDisagreesWithItsTableIsRefusedAsDamaged)
{
    makeSuiteSource(sourcePath("good.db"), kFirst);
    makeSuiteSource(sourcePath("later.db"), kSecond);
    const QStringList site = {kFirst.at(0), kFirst.at(1)};
    makeSuiteSource(sourcePath("whole.db"), site + QStringList{qztest::punchDays(1, 6000)});
    makeSuiteSource(sourcePath("newer.db"), site + QStringList{qztest::punchDays(1, 6600)});
    qztest::runOnFile(sourcePath("whole.db"), {});
    qztest::runOnFile(sourcePath("newer.db"), {});
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"good.db", "damaged.db", "later.db"})
        addSource(form, sourcePath(name));
    const auto makeDamaged = [&](bool torn) {
        QFile::remove(sourcePath("damaged.db"));
        if (torn) {
            qztest::writeTornCopy(sourcePath("newer.db"), QStringLiteral("FROM IOData WHERE DataNo > 6591"),
                                  sourcePath("damaged.db"));
            return;
        }
        ASSERT_TRUE(QFile::copy(sourcePath("whole.db"), sourcePath("damaged.db")));
        QFile::setPermissions(sourcePath("damaged.db"), QFile::ReadOwner | QFile::WriteOwner);
        qztest::changeFileEntry(sourcePath("damaged.db"), qztest::textIndexEntry("2026-03-05", 1601), 3 + 8, '1');
    };
    for (const bool torn : {false, true}) {
        SCOPED_TRACE(torn ? "torn copy" : "an index entry changed");
        makeDamaged(torn);
        ASSERT_EQ(qztest::checkOfFile(sourcePath("damaged.db"), "PRAGMA quick_check"), QStringLiteral("ok"));
        if (torn) {
            checkAll(form);
        } else {
            // The run takes the day of the changed entry, and the days of good.db.
            typeOverAll(form, "dtpFrom", QStringLiteral("2026-02-01"));
            typeOverAll(form, "dtpTo", QStringLiteral("2026-03-05"));
        }
        exec("DELETE FROM IOData");
        const size_t shown = script->shown().size();
        takeSounds();
        click(form, "btnConvert");
        ASSERT_EQ(script->shown().size(), shown + 1);
        expectReasonBox("The source database is damaged and cannot be read whole",
                        sourcePath("damaged.db") + " is damaged and cannot be read whole: the index ");
        EXPECT_TRUE(takeSounds().contains(QStringLiteral("Error")));
        // The damaged file opens; its reads are refused before anything of it is written.
        EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "1", "0"}));
        EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "0", "0"}));
        EXPECT_EQ(punches(), QStringList({"H1|2026-02-02|08:00:00|21|1", "H1|2026-02-02|17:00:00|21|2"}));
        expectCommandsEnabled(form);
    }
    closeWindow(form);
}

// A source that another program keeps locked for longer than the busy wait (5 s) is told as in
// use, to be converted again later, not as a file of another kind; nothing of it is read.
TEST_F(RecordCollectionWindowTest, ASourceAnotherProgramKeepsLockedIsToldInUse)
{
    makeSuiteSource(sourcePath("good.db"), kFirst);
    makeSuiteSource(sourcePath("locked.db"), kSecond);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"good.db", "locked.db"})
        addSource(form, sourcePath(name));
    checkAll(form);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(sourcePath("locked.db"));
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << lock.lastError().text().toStdString();
        click(form, "btnConvert");
        lock.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    EXPECT_EQ(script->shown().size(), 1u);
    expectReasonBox("The source database is in use: another program keeps it locked", sourcePath("locked.db") + " is in use");
    EXPECT_TRUE(lastText().contains(QLatin1String("Convert again when that program has finished with it.")));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "0"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("2"));
    expectCommandsEnabled(form);

    click(form, "btnConvert");
    EXPECT_EQ(script->shown().size(), 1u);
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "1"}));
    closeWindow(form);
}

// A range whose first date lies after its last is refused before anything is read, as the door
// event import refuses it, and the boxes keep the dates as typed; with all punches chosen the
// dates do not count.
TEST_F(RecordCollectionWindowTest, AReversedRangeIsRefusedAndTheBoxesKeepWhatWasTyped)
{
    makeSuiteSource(sourcePath("north.db"), kFirst);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    addSource(form, sourcePath("north.db"));
    auto* from = form->findChild<QDateEdit*>(QStringLiteral("dtpFrom"));
    auto* to = form->findChild<QDateEdit*>(QStringLiteral("dtpTo"));
    ASSERT_TRUE(from && to);
    const struct {
        const char* from;
        const char* to;
    } ranges[] = {{"2026-03-06", "2026-03-05"}, {"9999-12-31", "9999-12-30"}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.from);
        typeOverAll(form, "dtpFrom", QLatin1String(range.from));
        typeOverAll(form, "dtpTo", QLatin1String(range.to));
        ASSERT_EQ(from->date(), QDate::fromString(QLatin1String(range.from), Qt::ISODate));
        ASSERT_EQ(to->date(), QDate::fromString(QLatin1String(range.to), Qt::ISODate));
        const size_t shown = script->shown().size();
        takeSounds();
        click(form, "btnConvert");
        ASSERT_EQ(script->shown().size(), shown + 1);
        EXPECT_EQ(lastText(), QStringLiteral("Nothing was imported: the date in \"From\", %1, lies after the date in \"To\", %2.")
                                  .arg(QLatin1String(range.from), QLatin1String(range.to)));
        EXPECT_EQ(script->shown().back().flags, 48);
        EXPECT_TRUE(takeSounds().contains(QStringLiteral("Error")));
        EXPECT_EQ(from->date(), QDate::fromString(QLatin1String(range.from), Qt::ISODate));
        EXPECT_EQ(to->date(), QDate::fromString(QLatin1String(range.to), Qt::ISODate));
        EXPECT_EQ(labelText(form, "pnlCount"), QString());
        EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"0"}));
        EXPECT_EQ(value("SELECT COUNT(*) FROM DeviceUnit"), QStringLiteral("0"));
        expectCommandsEnabled(form);
    }
    checkAll(form);
    click(form, "btnConvert");
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 2, already present: 0, failed: 0."));
    closeWindow(form);
}

// A source that renames device ID 21 and brings device ID 22 with a door and three punches; the
// main database refuses the punch of holder H3, the second of them.
const QStringList kRefusedMidway = {
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (1, 'Gate renamed', 21)",
    "INSERT INTO DeviceUnit (DeviceNo, DeviceName, DeviceID) VALUES (2, 'Side', 22)",
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (1, 'In renamed', 1, 1)",
    "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel) VALUES (3, 'Side in', 2, 1)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H2', '2026-02-03', '08:00:00', 2, 3, 11)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H3', '2026-02-03', '08:05:00', 2, 3, 11)",
    "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H4', '2026-02-03', '08:10:00', 2, 3, 11)",
};

TEST_F(RecordCollectionWindowTest, AWriteRefusedMidwayUndoesThatSourceAndARunAfterwardsMergesIt)
{
    makeSuiteSource(sourcePath("north.db"), kFirst);
    makeSuiteSource(sourcePath("south.db"), kRefusedMidway);
    const auto contents = [this] {
        return rows("SELECT DeviceNo || '|' || DeviceName || '|' || DeviceID FROM DeviceUnit ORDER BY DeviceNo")
               + rows("SELECT DoorNo || '|' || DoorName || '|' || DeviceNo || '|' || DoorChannel FROM DoorUnit "
                      "ORDER BY DoorNo")
               + punches();
    };
    ASSERT_TRUE(exec("CREATE TRIGGER refuse_h3 BEFORE INSERT ON IOData WHEN NEW.HolderNo = 'H3' "
                     "BEGIN SELECT RAISE(ABORT, 'holder H3 is locked'); END"));
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    addSource(form, sourcePath("north.db"));
    addSource(form, sourcePath("south.db"));
    checkAll(form);
    takeSounds();
    click(form, "btnConvert");

    // One box: the language text with the database's reason, as an error.
    const std::vector<ShownMessage> boxes = script->shown();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].messageText.startsWith(QStringLiteral("The import of this source failed and was undone (")))
        << boxes[0].messageText.toStdString();
    EXPECT_TRUE(boxes[0].messageText.contains(QStringLiteral("holder H3 is locked"))) << boxes[0].messageText.toStdString();
    EXPECT_EQ(boxes[0].icon, QStringLiteral("Critical"));
    EXPECT_EQ(boxes[0].captionText, QStringLiteral("System Message"));
    EXPECT_TRUE(takeSounds().contains(QStringLiteral("Error")));
    // The first source stays whole; nothing of the second, not even its renames or the punch
    // before the refused one.
    const QStringList firstOnly = {"21|Gate|21", "1|In|21|1", "2|Out|21|2", "H1|2026-02-02|08:00:00|21|1",
                                   "H1|2026-02-02|17:00:00|21|2"};
    EXPECT_EQ(contents(), firstOnly);
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 1), QStringList({"1", "1"}));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "0"}));
    expectCommandsEnabled(form);
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmDBConvert"), nullptr);
    EXPECT_EQ(checkFormStatus(), 0);

    // Without the trigger the stored list runs again: the second source is merged and the first
    // one's rows are found, not doubled.
    ASSERT_TRUE(exec("DROP TRIGGER refuse_h3"));
    form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 0), QStringList({sourcePath("north.db"), sourcePath("south.db")}));
    checkAll(form);
    click(form, "btnConvert");
    EXPECT_EQ(script->shown().size(), 1u);
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "1"}));
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 3, already present: 2, failed: 0."));
    EXPECT_EQ(contents(), QStringList({"21|Gate renamed|21", "22|Side|22", "1|In renamed|21|1", "2|Out|21|2",
                                       "3|Side in|22|1", "H1|2026-02-02|08:00:00|21|1", "H1|2026-02-02|17:00:00|21|2",
                                       "H2|2026-02-03|08:00:00|22|3", "H3|2026-02-03|08:05:00|22|3",
                                       "H4|2026-02-03|08:10:00|22|3"}));
    closeWindow(form);
}

TEST_F(RecordCollectionWindowTest, AddRefusesOtherFilesAndDuplicatesAndTheListIsStoredOnClose)
{
    folder->writeFile(QStringLiteral("QZMain.ini"), "[TimeAttendanceDBImport]\nDBLocation=/data/one.mdb;/data/two.db\n");
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 0), QStringList({"/data/one.mdb", "/data/two.db"}));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"0", "0"}));

    const std::pair<QString, const char*> refused[] = {
        {QStringLiteral("/data/one.mdb"), "DuplicatedSelected"},
        {QStringLiteral("/data/three.MDB"), "SelectDatabaseAgain"},
        {QStringLiteral("/data/notes.txt"), "SelectDatabaseAgain"},
        {QStringLiteral("   "), "SelectDatabaseAgain"},
    };
    for (const auto& [path, key] : refused) {
        addSource(form, path);
        EXPECT_EQ(lastMessage(), QLatin1String(key)) << path.toStdString();
    }
    addSource(form, QStringLiteral("/data/one.mdb ")); // a trailing blank makes another location
    clickRow(form, "dbgCollection", QStringLiteral("/data/two.db"));
    click(form, "btnDeleteDB");
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"0", "0"}));
    click(form, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(folder->readFile(QStringLiteral("QZMain.ini")).contains("DBLocation=/data/one.mdb;/data/one.mdb ;"));

    form = openWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 0).size(), 2);
    closeWindow(form);
    EXPECT_TRUE(folder->readFile(QStringLiteral("QZMain.ini")).contains("DBLocation=/data/one.mdb;/data/one.mdb ;"));
}

TEST_F(RecordCollectionWindowTest, MonthButtonsAndTheDateRangeSelectPunches)
{
    makeSuiteSource(sourcePath("north.db"), kFirst);
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    auto* from = form->findChild<QDateEdit*>(QStringLiteral("dtpFrom"));
    auto* to = form->findChild<QDateEdit*>(QStringLiteral("dtpTo"));
    ASSERT_TRUE(from && to);
    from->setDate(QDate(2026, 12, 5));
    click(form, "btn2");
    EXPECT_EQ(from->date(), QDate(2026, 2, 1));
    EXPECT_EQ(to->date(), QDate(2026, 2, 28));
    addSource(form, sourcePath("north.db"));
    click(form, "btnConvert");
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("2"));

    click(form, "btn3");
    exec("DELETE FROM IOData");
    click(form, "btnConvert");
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), QStringLiteral("0"));
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"0"}));
    EXPECT_TRUE(labelText(form, "pnlCount").startsWith(QStringLiteral("No punches in the selection.")));
    closeWindow(form);
}

TEST_F(RecordCollectionWindowTest, ConvertNeedsTheOkRightAndEveryShowIsLogged)
{
    const struct {
        int mask;
        bool convert;
    } cases[] = {{0x10, true}, {0x01 | 0x04, false}};
    int user = 0;
    for (const auto& c : cases) {
        const QString id = QStringLiteral("clerk%1").arg(++user);
        logInUser(id, {{QStringLiteral("TimeAttendanceRecordCollectionI"), c.mask}});
        QWidget* form = openWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(enabled(form, "btnConvert"), c.convert) << c.mask;
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ProgramRun WHERE UserID = '%1' AND ProgramCode = "
                                       "'TimeAttendanceRecordCollectionI' AND Detail = 'Record collection opened'")
                            .arg(id)),
                  QStringLiteral("1"));
        closeWindow(form);
    }
    logInUser(QStringLiteral("nobody"), {});
    EXPECT_EQ(run("ShowTimeAttendanceRecordCollection"), 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("NoProgramRight"));
    EXPECT_EQ(window("frmDBConvert"), nullptr);
}

// A folder given as a source is named as a folder; a door whose device is not in the source is
// counted in the summary.
TEST_F(RecordCollectionWindowTest, AFolderSourceSaysSoAndDoorsNotCopiedAreCounted)
{
    makeSuiteSource(sourcePath("north.db"), QStringList(kFirst) << "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, "
                                                               "DoorChannel) VALUES (3, 'Lost', 7, 1)");
    ASSERT_TRUE(QDir(m_sources.path()).mkdir(QStringLiteral("archive.db")));
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    addSource(form, sourcePath("north.db"));
    addSource(form, sourcePath("archive.db"));
    checkAll(form);
    click(form, "btnConvert");
    EXPECT_EQ(script->shown().size(), 1u);
    expectReasonBox("The source location is a folder", sourcePath("archive.db") + " is a folder.");
    EXPECT_EQ(gridColumnAt(form, "dbgCollection", 2), QStringList({"1", "0"}));
    EXPECT_EQ(labelText(form, "pnlCount"), QStringLiteral("Punches appended: 2, already present: 0, failed: 0. "
                                                          "Doors not copied, as their device is not in the source: 1."));
    EXPECT_EQ(rows("SELECT DoorName FROM DoorUnit ORDER BY DoorNo"), QStringList({"In", "Out"}));
    expectCommandsEnabled(form);
}

// Punches with a value their column cannot take are not copied and the summary names them; the
// rest of the source is copied.
TEST_F(RecordCollectionWindowTest, PunchesWithValuesTheirColumnsCannotTakeAreNamed)
{
    makeSuiteSource(sourcePath("north.db"),
               QStringList(kFirst)
                   << "INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
                      "('H2', '2026-02-02', '08:00:00.123', 1, 1, 11)"
                   << "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
                      "('H3', 'inf', '2026-02-02', '08:00:00', 1, 1, 11)");
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    addSource(form, sourcePath("north.db"));
    checkAll(form);
    click(form, "btnConvert");
    EXPECT_TRUE(script->shown().empty());
    EXPECT_EQ(labelText(form, "pnlCount"),
              QStringLiteral("Import finished. Punches appended: 2, already present: 0, failed: 2.\n"
                             "Not copied (the first few): IOData DataNo 3 (H2, 2026-02-02 08:00:00.123): IOTime "
                             "\"08:00:00.123\" is not a time of day (HH:MM or HH:MM:SS)\n"
                             "IOData DataNo 4 (H3, 2026-02-02 08:00:00): CardNo \"inf\" is not a whole number from 0 to "
                             "9007199254740991"));
    EXPECT_EQ(rows("SELECT HolderNo, IOTime FROM IOData ORDER BY IOTime"), QStringList({"H1|08:00:00", "H1|17:00:00"}));
    // The summary is read whole: its lines wrap within the window.
    auto* summary = form->findChild<QLabel*>(QStringLiteral("pnlCount"));
    ASSERT_NE(summary, nullptr);
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    const QRect needed = summary->fontMetrics().boundingRect(QRect(0, 0, summary->width(), 10000), Qt::TextWordWrap,
                                                             summary->text());
    EXPECT_LE(needed.height(), summary->height());
    EXPECT_LE(summary->geometry().right(), form->width());
    expectCommandsEnabled(form);
}

} // namespace
