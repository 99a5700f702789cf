// The GAVREL build of the access-data import as the main program runs it: the source settings
// tested and saved encoded, then the departments, holders and cards and the door events of a
// source file laid out like KeyLedger.mdb, with the counts the windows report.
#include "HelpPages.h"
#include "ImportWindowFixture.h"
#include "ProgressBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <functional>

#include "qz/Binders.h"

using namespace qztest;

namespace {

// The statements below insert by position, with no column list, so the order of the columns here
// is part of what kKeyLedgerRows and the larger scripts rely on. The script only creates tables;
// the damaged-file test uses it alone to start from a source without rows.
const char* const kKeyLedgerTables = R"(
CREATE TABLE ControllerData (ControllerNo INTEGER, ControllerName TEXT, LinkFlag INTEGER, DoorName1 TEXT, Door1InReader INTEGER, Door1OutReader INTEGER,
  DoorName2 TEXT, Door2InReader INTEGER, Door2OutReader INTEGER, DoorName3 TEXT, Door3InReader INTEGER, Door3OutReader INTEGER,
  DoorName4 TEXT, Door4InReader INTEGER, Door4OutReader INTEGER);
CREATE TABLE DepartmentData (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE HolderData (HolderNo TEXT, JobTitle TEXT, HolderName TEXT, DepartmentNo TEXT, GetCardNo TEXT);
CREATE TABLE CardData (CardNo INTEGER, CardID TEXT, GetCardHolder TEXT);
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, IOGateNo TEXT, CardNo INTEGER, HolderNo TEXT);
)";

// The three events differ in one respect each, so that an import counts them apart: one has both
// its holder and its gate, one uses gate 7-2, and one belongs to H9, who has no HolderData row.
// Controller 7 has its first door on an in reader, controller 8 on an out reader.
const char* const kKeyLedgerRows = R"(
INSERT INTO ControllerData VALUES (7, 'Hall', 1, 'Hall in', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (8, 'Yard', 1, 'Yard gate', 0, 1, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO DepartmentData VALUES ('D1', 'Sales');
INSERT INTO HolderData VALUES ('H1', 'J1', 'Ann', 'D1', '100');
INSERT INTO CardData VALUES (100, '12345', 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '08:00:00', '7-1', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '09:00:00', '7-2', 100, 'H1');
INSERT INTO IOData VALUES ('2026-03-02', '10:00:00', '7-1', 100, 'H9');
)";

// SetUp writes the source file but saves no settings, so a test can also look at the windows while
// they cannot reach a source. A test whose import has to read the file calls saveSettings first.
// The main database starts without the holders and doors the events need; each test imports them
// or inserts them itself.
class ImportWindowTest : public ImportWindowFixture {
protected:
    ImportWindowTest() : ImportWindowFixture(QStringLiteral("AccessImportGAVREL.so")) {}

    void SetUp() override
    {
        // Runs first, since sourcePath() goes through the base fixture's folder.
        ImportWindowFixture::SetUp();
        // The tables come first and the rows in a second call: writeSourceFile opens the file by
        // its path, so another call on the same path adds to what is there. Tests use this to
        // append events or controllers.
        writeSourceFile(sourcePath(), kKeyLedgerTables);
        writeSourceFile(sourcePath(), kKeyLedgerRows);
    }

    QString sourcePath() const { return folder->path() + "KeyLedger.db"; }

    // The settings window: the path typed, tested and saved.
    void saveSettings(const QString& path, const QString& password)
    {
        // The helper returns void because ASSERT_NE leaves the function it stands in with a plain
        // return. It ends only this helper, not the test that called it.
        QWidget* form = open("AccessImportParameter", "frmImportParameter");
        ASSERT_NE(form, nullptr);
        setText(form, "edAccessPath", path);
        setText(form, "edAccessPassword", password);
        // Save stays hidden until a test has succeeded, so the two clicks cannot change places.
        // They also leave two messages in the script, DatabaseConnectOk and Ok!!, which is why
        // later tests compare the number of boxes with an earlier count instead of with zero.
        click(form, "btnTestAccess");
        click(form, "btnSaveAccess");
        closeWindow(form);
    }
};

// Goes through one settings window from a refused path to a saved one, then reads the ini file and
// a second window. Looking at both shows that the values are unreadable in the file and still come
// back unchanged.
TEST_F(ImportWindowTest, SettingsAreSavedOnlyAfterASuccessfulTestAndStoredEncoded)
{
    QWidget* form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    auto* save = form->findChild<QPushButton*>("btnSaveAccess");
    // No file of this name was written. The refused attempt has to come before the successful one,
    // as expectTestRefused demands that exactly one box has been shown since the test began.
    setText(form, "edAccessPath", folder->path() + "missing.mdb");
    click(form, "btnTestAccess");
    expectTestRefused(form);

    setText(form, "edAccessPath", sourcePath());
    setText(form, "edAccessPassword", "ledger pass");
    click(form, "btnTestAccess");
    EXPECT_EQ(lastMessage(), "DatabaseConnectOk");
    // Ends the test if the button is still hidden, because the ini file and the reopened window
    // mean nothing without the save.
    ASSERT_FALSE(save->isHidden());
    click(form, "btnSaveAccess");
    EXPECT_EQ(lastMessage(), "Ok!!");
    closeWindow(form);

    // The path is checked by its file name and the password as a whole; neither may appear as
    // plain text anywhere in the ini file, not only in this section.
    expectStoredEncoded("GAVRELDatabase", {"ledger pass", "KeyLedger.db"});

    // A new window has to fill its boxes from what was stored, so this also checks that the
    // encoding can be undone.
    form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form, "edAccessPath"), sourcePath());
    EXPECT_EQ(text(form, "edAccessPassword"), "ledger pass");
    closeWindow(form);
}

// The steps build on each other: the settings make the source reachable, the data import brings
// holder H1, and only then can the event import find the holder of the 08:00 punch. Reading the
// events first would count that punch as one without holder.
TEST_F(ImportWindowTest, DataAndEventsComeOverWithTheirCounts)
{
    // Without saved settings the import windows cannot reach the source and say so.
    QWidget* read = open("AccessImportRead", "frmImportRead");
    ASSERT_NE(read, nullptr);
    click(read, "btnImport");
    EXPECT_TRUE(script->shown().back().messageText.startsWith("The source database file cannot be opened"));
    closeWindow(read);

    saveSettings(sourcePath(), QString());
    // Gate 7-1 of the source is looked up as DeviceNo 7 and DoorChannel 1, and gives door 3. Gate
    // 7-2 gets no row on purpose, so its event has no door.
    exec("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)");
    QWidget* data = open("AccessImportData", "frmImportData");
    ASSERT_NE(data, nullptr);
    // Each step shows a progress box while it runs; none is left afterwards.
    EXPECT_TRUE(progressShownDuring([&] { click(data, "btnImport"); }));
    // Looks at visibility, not existence: a progress box that is hidden but not yet deleted
    // passes.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->objectName() == "frmProcess" && widget->isVisible());
    // The source holds one department, one holder and one card, and none of them is in the main
    // database yet, so each kind counts 1 added.
    EXPECT_EQ(status(data), "Departments: 1 added, 0 rewritten, 0 kept, 0 skipped. Holders: 1 added, 0 rewritten, 0 kept, "
                            "0 skipped. Cards: 1 added, 0 rewritten, 0 kept, 0 skipped.");
    EXPECT_EQ(rows("SELECT HolderNo, DepartmentNo FROM HolderData"), QStringList({"H1|D1"}));
    closeWindow(data);

    read = open("AccessImportRead", "frmImportRead");
    ASSERT_NE(read, nullptr);
    read->findChild<QDateEdit*>("dtStart")->setDate(QDate(2026, 3, 20));
    // The start was put on 20 March, yet the events of 2 March are read below. So the button has
    // to move the start back as well as set the end to the 31st.
    click(read, "btnMonth3");
    EXPECT_EQ(read->findChild<QDateEdit*>("dtEnd")->date(), QDate(2026, 3, 31));
    // A progress box shows while the events are imported and is gone afterwards.
    EXPECT_TRUE(progressShownDuring([&] { click(read, "btnImport"); }));
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->objectName() == "frmProcess" && widget->isVisible());
    // The 08:00 punch is stored; the 09:00 punch at gate 7-2 finds no door; the 10:00 punch of H9
    // finds no holder. The counts add up to the 3 events read.
    EXPECT_EQ(status(read), "3 events read: 1 stored, 0 already present, 1 without holder, 1 without door, 0 failed.");
    // A second run over the same range must not store the punch twice: it moves from stored to
    // already present. The two others were never written, so they are counted again under the same
    // reasons.
    click(read, "btnImport");
    EXPECT_EQ(status(read), "3 events read: 0 stored, 1 already present, 1 without holder, 1 without door, 0 failed.");
    // Still one row after two imports, with gate 7-1 turned into device 7 and door 3.
    EXPECT_EQ(rows("SELECT HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus FROM IOData"),
              QStringList({"H1|2026-03-02|08:00:00|7|3|11"}));
    closeWindow(read);
}

// The settings test has to look at columns and not only open the file, or a source of another
// layout would be saved and fail later, at the import.
TEST_F(ImportWindowTest, TestChecksTheColumnsEachImportReads)
{
    // All five tables exist, so only columns can be missing: ControllerData has nothing but its
    // number, and IOData lacks IOGateNo.
    writeSourceFile(folder->path() + "Other.db", R"(
CREATE TABLE ControllerData (ControllerNo INTEGER);
CREATE TABLE DepartmentData (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE HolderData (HolderNo TEXT, JobTitle TEXT, HolderName TEXT, DepartmentNo TEXT, GetCardNo TEXT);
CREATE TABLE CardData (CardNo INTEGER, CardID TEXT, GetCardHolder TEXT);
CREATE TABLE IOData (IODate TEXT, IOTime TEXT, CardNo INTEGER, HolderNo TEXT);
)");
    QWidget* form = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(form, nullptr);
    setText(form, "edAccessPath", folder->path() + "Other.db");
    click(form, "btnTestAccess");
    expectTestRefused(form);
    const QString shown = script->shown().back().messageText;
    // The two checks name different tables, so the message has to collect the gaps of the whole
    // source and not stop at the first table that lacks something.
    EXPECT_TRUE(shown.contains("ControllerName, LinkFlag")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("the columns IOGateNo of the table IOData")) << shown.toStdString();
    closeWindow(form);
}

// One import window stays open while the file under it is renamed, extended and replaced. Each
// click on Import therefore has to open and check the source again; a connection or a result kept
// from an earlier click would fail here.
TEST_F(ImportWindowTest, EachImportReadsTheSourceAsItIsAndNamesTheFailingSide)
{
    saveSettings(sourcePath(), QString());
    // The data import is not run in this test, so the holder and the door that the events need are
    // inserted directly.
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')");
    exec("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)");
    QWidget* read = open("AccessImportRead", "frmImportRead");
    ASSERT_NE(read, nullptr);
    read->findChild<QDateEdit*>("dtStart")->setDate(QDate(2026, 3, 1));
    read->findChild<QDateEdit*>("dtEnd")->setDate(QDate(2026, 3, 31));

    // The file gone since the window opened: the source is named as what failed.
    ASSERT_TRUE(QFile::rename(sourcePath(), sourcePath() + ".away"));
    // Saving the settings has already shown boxes, so the test counts from here.
    const size_t before = script->shown().size();
    click(read, "btnImport");
    ASSERT_EQ(script->shown().size(), before + 1);
    EXPECT_TRUE(script->shown().back().messageText.startsWith("The source database file cannot be opened"))
        << script->shown().back().messageText.toStdString();
    EXPECT_TRUE(script->shown().back().messageText.contains("does not exist"));

    // Back with a new event: the next import reads it.
    ASSERT_TRUE(QFile::rename(sourcePath() + ".away", sourcePath()));
    // The failed attempt stored nothing, so this import brings over both the old punch of 2 March
    // and the new one of 3 March.
    writeSourceFile(sourcePath(), "INSERT INTO IOData VALUES ('2026-03-03', '08:30:00', '7-1', 100, 'H1');");
    click(read, "btnImport");
    EXPECT_EQ(rows("SELECT IODate, IOTime FROM IOData ORDER BY IODate"),
              QStringList({"2026-03-02|08:00:00", "2026-03-03|08:30:00"}));

    // A file of another layout is refused as a source with the columns it lacks, not blamed on
    // the main database.
    QFile::remove(sourcePath());
    writeSourceFile(sourcePath(), "CREATE TABLE IOData (IODate TEXT, IOTime TEXT, CardNo INTEGER, HolderNo TEXT);");
    click(read, "btnImport");
    // The last box is from this import. It has to begin as the message for the missing file did,
    // so that the user looks at the source and not at the main database.
    const QString shown = script->shown().back().messageText;
    EXPECT_TRUE(shown.startsWith("The source database file cannot be opened")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("IOGateNo")) << shown.toStdString();
    closeWindow(read);
}

// Every range the date boxes take reads its events, to the last day they take as well; a range
// whose first date lies after its last is refused, naming the boxes as the window shows them,
// and reads nothing.
TEST_F(ImportWindowTest, EveryRangeTheDateBoxesTakeReadsItsEventsAndAReversedOneIsRefused)
{
    saveSettings(sourcePath(), QString());
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')");
    exec("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel) VALUES (3, 7, 1)");
    QWidget* read = open("AccessImportRead", "frmImportRead");
    ASSERT_NE(read, nullptr);
    auto* start = read->findChild<QDateEdit*>("dtStart");
    auto* end = read->findChild<QDateEdit*>("dtEnd");

    // The dates are typed, as a user would, start before end. The boxes have to accept the
    // reversed pair, and it is the import that refuses it.
    typeOverAll(read, "dtStart", "2026-03-03");
    typeOverAll(read, "dtEnd", "2026-03-02");
    // Had a box corrected the other one, the range would no longer be reversed and the refusal
    // below would not be tested.
    ASSERT_EQ(start->date(), QDate(2026, 3, 3));
    ASSERT_EQ(end->date(), QDate(2026, 3, 2));
    const size_t before = script->shown().size();
    click(read, "btnImport");
    ASSERT_EQ(script->shown().size(), before + 1);
    EXPECT_EQ(script->shown().back().messageText,
              "Nothing was imported: in \"Date Range\" the date before \"to\", 2026-03-03, lies after the date after "
              "it, 2026-03-02.");
    EXPECT_EQ(script->shown().back().flags, 48);
    // An empty status bar shows that no counts were reported, and the empty table below that no
    // event was written.
    EXPECT_EQ(status(read), "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "0");

    // To the last day the boxes take.
    typeOverAll(read, "dtStart", "1800-01-01");
    typeOverAll(read, "dtEnd", "9999-12-31");
    // Makes sure the boxes kept the typed limits. A box that silently moved 9999-12-31 to another
    // day would leave the end of the range untested.
    ASSERT_EQ(start->date(), QDate(1800, 1, 1));
    ASSERT_EQ(end->date(), QDate(9999, 12, 31));
    ASSERT_EQ(end->maximumDate(), QDate(9999, 12, 31)) << "the last day the boxes take";
    click(read, "btnImport");
    // The count is still the one after the refused range, so the widest range brought no new box.
    // A range end computed as the day after the last one would leave the four-digit years here.
    EXPECT_EQ(script->shown().size(), before + 1) << script->shown().back().messageText.toStdString();
    EXPECT_EQ(status(read), "3 events read: 1 stored, 0 already present, 1 without holder, 1 without door, 0 failed.");
    EXPECT_EQ(rows("SELECT IODate, IOTime, DeviceNo, DoorNo FROM IOData"), QStringList({"2026-03-02|08:00:00|7|3"}));
    closeWindow(read);
}

// A source file cut short, by a byte or by all but the first byte of its last page, may read as
// fewer rows, or a value cut, without an error. Each import refuses it with a message that says
// it is damaged, and the main database stays as it was: no door is removed because its
// controller was on the lost page, no holder, card or event is written. The rows each import
// reads are written last, so that they fill the last page of the file, controller 7 the very
// last.
TEST_F(ImportWindowTest, EveryImportRefusesASourceCutShortAndChangesNothing)
{
    saveSettings(sourcePath(), QString());
    // These rows give a wrong import something to damage: device 7 with its door 3, which would go
    // if the source seemed to have lost controller 7, and holder H1 without a department, who
    // would otherwise gain D1.
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (7, 'Hall')");
    exec("INSERT INTO DoorUnit (DoorNo, DeviceNo, DoorChannel, DoorName, AttendanceSelect) VALUES (3, 7, 1, 'Hall in', 1)");
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Ann')");
    // Joins the tables the three imports write into one list, so a single comparison covers them.
    // The ORDER BY clauses keep the list the same from call to call; for IOData the number of rows
    // is enough, as it starts empty.
    const auto mainRows = [this] {
        return rows("SELECT DeviceNo, DeviceName FROM DeviceUnit ORDER BY DeviceNo")
            + rows("SELECT DoorNo, DeviceNo, DoorChannel, DoorName FROM DoorUnit ORDER BY DoorNo")
            + rows("SELECT DepartmentNo FROM DepartmentData ORDER BY DepartmentNo")
            + rows("SELECT HolderNo, DepartmentNo FROM HolderData ORDER BY HolderNo")
            + rows("SELECT CardNo FROM CardData ORDER BY CardNo")
            + rows("SELECT COUNT(*) FROM IOData");
    };
    const QStringList before = mainRows();
    // The recursion yields 901 controllers, numbered 100 to 1000, to spread the table over many
    // pages. Controller 7, the one the main database knows, is written after them.
    const char* const controllers = R"(
WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO ControllerData SELECT i, 'Controller ' || i, 1, 'Door ' || i, 1, 0, '', 0, 0, '', 0, 0, '', 0, 0 FROM n;
INSERT INTO ControllerData VALUES (7, 'Hall', 1, 'Hall in', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
)";
    // The single department and holder come first and 3000 cards follow, numbered 1001 to 4000, so
    // the end of the file holds cards.
    const char* const cards = R"(
INSERT INTO DepartmentData VALUES ('D1', 'Sales');
INSERT INTO HolderData VALUES ('H1', 'J1', 'Ann', 'D1', '100');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
INSERT INTO CardData SELECT 1000 + i, printf('%08d', i), 'H1' FROM n;
)";
    // Integer division puts 40 events on a day: i = 39 is still 2026-01-01, i = 40 is 2026-01-02,
    // and i = 6000 is 2026-05-31. The time follows i as minutes and seconds, so i = 75 gives
    // 08:01:15. A time repeats only after 3600 events, 90 days later, so no two events coincide.
    const char* const events = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)
INSERT INTO IOData SELECT date('2026-01-01', '+' || (i / 40) || ' days'), printf('08:%02d:%02d', (i / 60) % 60, i % 60),
  '7-1', 100, 'H1' FROM n;
)";
    const auto devices = [this] {
        QWidget* form = open("AccessImportDevice", "frmImportDevice");
        ASSERT_NE(form, nullptr);
        // What a user does to make the controllers those of the source.
        for (const char* button : {"btnEdit", "btnAllRemove", "btnAllAdd", "btnOk"})
            click(form, button);
        closeWindow(form);
    };
    const auto data = [this] {
        QWidget* form = open("AccessImportData", "frmImportData");
        ASSERT_NE(form, nullptr);
        click(form, "btnImport");
        closeWindow(form);
    };
    const auto read = [this] {
        QWidget* form = open("AccessImportRead", "frmImportRead");
        ASSERT_NE(form, nullptr);
        // The range covers the whole year, so it includes the events at the end of the file.
        typeOverAll(form, "dtStart", "2026-01-01");
        typeOverAll(form, "dtEnd", "2026-12-31");
        click(form, "btnImport");
        closeWindow(form);
    };
    // Pairs the rows written last with the import that reads them. The lambdas have different
    // types, so std::function holds them.
    const struct {
        const char* what;
        const char* lastRows;
        std::function<void()> import;
    } cases[] = {{"devices and doors", controllers, devices}, {"departments, holders and cards", cards, data},
                 {"door events", events, read}};
    const QString whole = folder->path() + "Whole.db";
    for (const auto& c : cases) {
        // The complete file is kept under its own name and only copies are cut, so the second cut
        // starts from an undamaged file again.
        QFile::remove(whole);
        writeSourceFile(whole, kKeyLedgerTables);
        writeSourceFile(whole, c.lastRows);
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(18);
        file.close();
        // The page size as the file's header gives it; 1 stands for 65536.
        const int stored = uchar(head.at(16)) << 8 | uchar(head.at(17));
        const int pageSize = stored == 1 ? 65536 : stored;
        const qint64 size = file.size();
        // The file has to consist of whole pages, or taking off one byte might not leave a partial
        // page at the end.
        ASSERT_EQ(size % pageSize, 0);
        // With pages of 4096 bytes the cuts are 1 and 4095, which leave 4095 bytes or 1 byte of
        // the last page. A cut of a full page would end on a page boundary and not inside a page.
        for (const qint64 cut : {qint64(1), qint64(pageSize - 1)}) {
            SCOPED_TRACE(std::string(c.what) + ", cut by " + std::to_string(cut));
            // The file the saved settings name is cut short.
            QFile::remove(sourcePath());
            // QFile::copy does not overwrite an existing file, so the copy from the round before
            // has to be removed first.
            ASSERT_TRUE(QFile::copy(whole, sourcePath()));
            ASSERT_TRUE(QFile::resize(sourcePath(), size - cut));
            const size_t shown = script->shown().size();
            c.import();
            // Ends the test unless exactly one box was added, so the message read next is sure to
            // be this import's.
            ASSERT_EQ(script->shown().size(), shown + 1);
            const QString message = script->shown().back().messageText;
            EXPECT_TRUE(message.contains(sourcePath() + " is damaged and cannot be read whole: the file ends inside a page"))
                << message.toStdString();
            // The same snapshot serves all the rounds, as a refused import leaves nothing to
            // restore.
            EXPECT_EQ(mainRows(), before);
        }
    }
}

// A controller whose number the door event import cannot find again is not written: the device
// import names it under its counts.
TEST_F(ImportWindowTest, TheDeviceImportRefusesAndNamesControllersTheEventsCannotFind)
{
    // Adds to controllers 7 and 8 from SetUp one number below the accepted range of 1 to 9998 and
    // one above it. The second is also too large for 32 bits.
    writeSourceFile(sourcePath(), R"(
INSERT INTO ControllerData VALUES (0, 'Zero', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
INSERT INTO ControllerData VALUES (12345678901, 'Eleven', 1, 'In', 1, 0, '', 0, 0, '', 0, 0, '', 0, 0);
)");
    saveSettings(sourcePath(), QString());
    QWidget* form = open("AccessImportDevice", "frmImportDevice");
    ASSERT_NE(form, nullptr);
    // The source grid still lists all four, ordered by number and not as written: 0 was inserted
    // after 7 and 8 but stands first. The refusal comes only with OK.
    EXPECT_EQ(gridColumnAt(form, "dgdImportDevice", 0), QStringList({"0", "7", "8", "12345678901"}));
    click(form, "btnEdit");
    click(form, "btnAllAdd");
    click(form, "btnOk");
    // Start and end of the text are checked apart, because the remark on missing ports and
    // addresses stands between them.
    EXPECT_TRUE(status(form).startsWith("2 devices written; doors: 0 updated, 2 added, 0 removed."))
        << status(form).toStdString();
    EXPECT_TRUE(status(form).endsWith(
        "\nNot written, as the door event import would not find their controller numbers (2; the first few): "
        "DeviceNo \"0\" (Zero) is not a whole number from 1 to 9998\n"
        "DeviceNo \"12345678901\" (Eleven) is not a whole number from 1 to 9998"))
        << status(form).toStdString();
    EXPECT_EQ(rows("SELECT DeviceNo FROM DeviceUnit ORDER BY DeviceNo"), QStringList({"7", "8"}));
    // The grid of the main database has to agree with the table after OK, without the refused
    // controllers.
    EXPECT_EQ(gridColumnAt(form, "dgdDevice", 0), QStringList({"7", "8"}));
    closeWindow(form);
}

// Three rounds of Edit and OK on one window: a first import, an overwrite of the same doors, and a
// removal. They check that a door keeps its number, as stored punches refer to a door by DoorNo.
TEST_F(ImportWindowTest, DevicesAndDoorsAreSelectedAndWrittenInPlace)
{
    saveSettings(sourcePath(), QString());
    QWidget* form = open("AccessImportDevice", "frmImportDevice");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumnAt(form, "dgdImportDevice", 3), QStringList({"Hall in", "Yard gate"}));
    EXPECT_EQ(modeText(form), "View Mode");
    click(form, "btnAllAdd");
    EXPECT_EQ(takeSounds().back(), "Error") << "rows move only in edit mode";
    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    click(form, "btnAllAdd");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");
    const char* doors = "SELECT DoorNo, DeviceNo, DoorChannel, DoorName, AttendanceSelect FROM DoorUnit ORDER BY DoorNo";
    // With DoorUnit empty the new doors are numbered from 1, and both start with AttendanceSelect
    // 1.
    EXPECT_EQ(rows(doors), QStringList({"1|7|1|Hall in|1", "2|8|1|Yard gate|1"}));

    // The user clears the first door's attendance choice; a punch is stored at the second.
    exec("UPDATE DoorUnit SET AttendanceSelect = 0 WHERE DoorNo = 1");
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo) VALUES ('H1', '2026-03-02', '08:00:00', 8, 2)");
    // Adding the selected doors again asks once and, on Yes, overwrites both; OK keeps the
    // numbers and the choice.
    click(form, "btnEdit");
    // The answer has to be ready before the click, as the question is asked while the click is
    // being handled.
    script->answer("Yes");
    click(form, "btnAllAdd");
    // The first two messages come from saveSettings; only the third belongs to this window.
    EXPECT_EQ(shownMessages(), QStringList({"DatabaseConnectOk", "Ok!!", "OvereRecord"})) << "one question for both rows";
    click(form, "btnOk");
    EXPECT_EQ(rows(doors), QStringList({"1|7|1|Hall in|0", "2|8|1|Yard gate|1"}));

    // Removing the first door and adding none keeps the second door's number.
    click(form, "btnEdit");
    click(form, "btnOneRemove");
    click(form, "btnOk");
    // The gap at number 1 stays open. Closing it would make door 2 into door 1 and leave the punch
    // stored above without its door.
    EXPECT_EQ(rows(doors), QStringList({"2|8|1|Yard gate|1"}));
    closeWindow(form);
}

// What Import Devices and Doors says names what the user finds: the program where the source's
// path is set as the menu names it (it shows the path box), and, for controllers that cannot be
// polled yet, that the suite has no window for their port, address and type, where they are
// set instead, and the type the import gave them.
TEST_F(ImportWindowTest, TheDeviceImportNamesWhereTheSourceAndTheControllersAreSet)
{
    const QString settings = qz::programCaption(QStringLiteral("AccessImportGAVRELParameterI"));
    EXPECT_EQ(settings, "Source Settings (GAVREL)");
    QWidget* form = open("AccessImportDevice", "frmImportDevice");
    ASSERT_NE(form, nullptr);
    // Entering edit mode already needs the source, and no settings are saved yet, so the message
    // comes before anything can be selected.
    click(form, "btnEdit");
    const QString notConnected = script->shown().back().messageText;
    EXPECT_TRUE(notConnected.startsWith("The source database file cannot be opened. Check its path in " + settings + "."))
        << notConnected.toStdString();
    closeWindow(form);
    QWidget* parameter = open("AccessImportParameter", "frmImportParameter");
    ASSERT_NE(parameter, nullptr);
    EXPECT_TRUE(showsName(shownTexts(parameter), "Path"));
    closeWindow(parameter);

    saveSettings(sourcePath(), QString());
    form = open("AccessImportDevice", "frmImportDevice");
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    click(form, "btnAllAdd");
    click(form, "btnOk");
    const QString written = status(form);
    EXPECT_EQ(written, "2 devices written; doors: 0 updated, 2 added, 0 removed. Of these devices 2 have no port and 2 "
                       "no address: the source does not name them. No window of the suite sets a controller's port, "
                       "address or type: they are DevicePortNo (a row of DevicePort), DeviceID and DeviceTypeNo of its "
                       "row in DeviceUnit, set in the database itself, where the headless collector reads them (see the "
                       "section \"Simulated controllers\" of the README). Controllers imported here get type 2.");
    // The status bar grows to show every line of it.
    auto* panel = form->findChild<QLabel*>("sbInfo");
    ASSERT_NE(panel, nullptr);
    // The new height takes effect as events are processed. The limit of 10 rounds lets a panel
    // that never grows fail the comparison below instead of keeping the test in the loop.
    for (int round = 0; round < 10 && panel->height() < panel->heightForWidth(panel->width()); ++round)
        QCoreApplication::processEvents();
    // Guards the next check: a text of one line would fit the panel even if it never grew.
    EXPECT_GT(panel->heightForWidth(panel->width()), 2 * panel->fontMetrics().height()) << "the text runs to lines";
    EXPECT_GE(panel->height(), panel->heightForWidth(panel->width()));
    // The zeros in DeviceID and DevicePortNo are what the text counts as no address and no port.
    EXPECT_EQ(rows("SELECT DeviceNo, DeviceTypeNo, DeviceID, DevicePortNo FROM DeviceUnit ORDER BY DeviceNo"),
              QStringList({"7|2|0|0", "8|2|0|0"}));
    // The window sends the user to this section, so renaming the heading has to fail a test. The
    // line breaks on both sides make the match a whole line.
    EXPECT_TRUE(readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR "/README.md")).contains("\n## Simulated controllers\n"));
    closeWindow(form);
}

TEST_F(ImportWindowTest, DeviceGridsKeepTheirColumnWidths)
{
    saveSettings(sourcePath(), QString());
    QWidget* form = open("AccessImportDevice", "frmImportDevice");
    ASSERT_NE(form, nullptr);
    // The two grids get different columns and widths, so widths stored under the wrong grid's key
    // would be noticed.
    form->findChild<QTableView*>("dgdImportDevice")->horizontalHeader()->resizeSection(0, 123);
    form->findChild<QTableView*>("dgdDevice")->horizontalHeader()->resizeSection(1, 111);
    closeWindow(form);
    // One row per grid, looked for after the window has closed.
    EXPECT_EQ(rows("SELECT LayoutKey FROM GridLayout ORDER BY LayoutKey"),
              QStringList({"QZAccessImportGAVRELOfDevice", "QZAccessImportGAVRELOfImportDevice"}));

    form = open("AccessImportDevice", "frmImportDevice");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QTableView*>("dgdImportDevice")->horizontalHeader()->sectionSize(0), 123);
    EXPECT_EQ(form->findChild<QTableView*>("dgdDevice")->horizontalHeader()->sectionSize(1), 111);
    closeWindow(form);
}

TEST_F(ImportWindowTest, ReportListsTheEventsOfEachFilter)
{
    // The rows include loose ends: H2 is in department D9, which has no row, and H9 has no holder
    // row. Both must still be listed when no filter is set, so the report may not drop an event
    // for lack of a name.
    for (const char* statement :
         {"INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Sales')",
          "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'Ann', 'D1')",
          "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H2', 'Bob', 'D9')",
          "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (7, 'Hall')",
          "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (8, 'Yard')",
          "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2026-03-02', '08:00:00', 7, 1, 11)",
          "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1', 1, '2026-03-02', '17:30:00', 8, 2, 12)",
          "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H2', 2, '2026-03-02', '09:00:00', 7, 1, 11)",
          "INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H9', 9, '2026-03-03', '10:00:00', 7, 1, 22)"})
        exec(statement);
    QWidget* form = open("AccessImportView", "frmImportView");
    ASSERT_NE(form, nullptr);
    form->findChild<QDateEdit*>("dtStart")->setDate(QDate(2026, 3, 2));
    form->findChild<QDateEdit*>("dtEnd")->setDate(QDate(2026, 3, 3));
    // Turns each report row into one line: the time, which is the part of the first value after
    // its last space, then holder, device and status. An unknown holder leaves an empty name,
    // hence the two spaces before Hall in the lines of H9.
    const auto printed = [this] {
        QStringList lines;
        for (const QJsonValue& row : reportRows("InOut")) {
            const QJsonArray values = row.toArray();
            lines << values.at(0).toString().section(' ', -1) + " " + values.at(1).toString() + " " +
                         values.at(2).toString() + " " + values.at(3).toString();
        }
        return lines;
    };
    // A box with a value is a text field to fill; a value without a box is chosen in a combo box;
    // with neither, the radio button alone is the filter.
    struct Case {
        const char* radio;
        const char* box;
        const char* value;
        QStringList rows;
    };
    // The typed values are not exact on purpose: 0001 has to find card 1, and H1 is found despite
    // the spaces around it. The 10:00 line comes last because it belongs to the next day. Status
    // 11 prints as Start Work, 12 as Finish Work and 22 as Invalid Card.
    const Case cases[] = {
        {"rbAll", nullptr, nullptr,
         {"08:00:00 Ann Hall Start Work", "09:00:00 Bob Hall Start Work", "17:30:00 Ann Yard Finish Work",
          "10:00:00  Hall Invalid Card"}},
        {"rbCardNo", "edCardNo", "0001", {"08:00:00 Ann Hall Start Work", "17:30:00 Ann Yard Finish Work"}},
        {"rbStaff", "edStaff", " H1 ", {"08:00:00 Ann Hall Start Work", "17:30:00 Ann Yard Finish Work"}},
        {"rbHolder", "edHolder", "Ann", {"08:00:00 Ann Hall Start Work", "17:30:00 Ann Yard Finish Work"}},
        {"rbDevice", nullptr, "Yard", {"17:30:00 Ann Yard Finish Work"}},
        {"rbDepartment", nullptr, "Sales", {"08:00:00 Ann Hall Start Work", "17:30:00 Ann Yard Finish Work"}},
    };
    for (const Case& c : cases) {
        form->findChild<QAbstractButton*>(c.radio)->click();
        if (c.box)
            setText(form, c.box, QString::fromLatin1(c.value));
        else if (c.value)
            form->findChild<QComboBox*>(QString(c.radio) == "rbDevice" ? "edDevice" : "edDepartment")
                ->setCurrentText(QString::fromLatin1(c.value));
        click(form, "btnView");
        EXPECT_EQ(printed(), c.rows) << c.radio;
    }
    // The daily time window runs from its start minute through its end minute.
    form->findChild<QAbstractButton*>("rbAll")->click();
    form->findChild<QAbstractButton*>("chkTime")->click();
    form->findChild<QSpinBox*>("edtSHH")->setValue(8);
    form->findChild<QSpinBox*>("edtEHH")->setValue(17);
    // An end of 17:29 leaves out the punch at 17:30:00, and 17:30 below brings it back. The window
    // applies to each day on its own: 10:00 on 3 March is listed, though 17:29 of 2 March has
    // passed.
    form->findChild<QSpinBox*>("edtEMI")->setValue(29);
    click(form, "btnView");
    EXPECT_EQ(printed(), QStringList({"08:00:00 Ann Hall Start Work", "09:00:00 Bob Hall Start Work",
                                      "10:00:00  Hall Invalid Card"}));
    form->findChild<QSpinBox*>("edtEMI")->setValue(30);
    click(form, "btnView");
    EXPECT_EQ(printed(), QStringList({"08:00:00 Ann Hall Start Work", "09:00:00 Bob Hall Start Work",
                                      "17:30:00 Ann Yard Finish Work", "10:00:00  Hall Invalid Card"}));
    // A quote in a typed value is only a character of the value.
    form->findChild<QAbstractButton*>("rbHolder")->click();
    // No holder has this name, so the expected answer is the message that there is no data.
    setText(form, "edHolder", "x' OR '1'='1");
    click(form, "btnView");
    EXPECT_EQ(lastMessage(), "ReportNoData");
    closeWindow(form);
}

// The whole day's window that ticking the time filter sets (00:00 to 23:59) holds the day's
// last minute with its seconds; a holder name that came with a control character reaches the
// report, marked where the character was, instead of failing the report's data file.
TEST_F(ImportWindowTest, TheWholeDaysWindowListsTheLastMinuteAndANameWithAControlCharacter)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Sales')");
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (7, 'Hall')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'Ann', 'D1')");
    // Puts the character U+0001 between the o and the b of the name; QString::arg takes the digit
    // as the marker and leaves the b as text.
    exec(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H2', 'Bo%1b', 'D1')")
             .arg(QChar(0x01)));
    const auto punch = [this](const char* holder, const char* date, const char* time) {
        exec(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) "
                            "VALUES ('%1', 1, '%2', '%3', 7, 1, 11)")
                 .arg(QLatin1String(holder), QLatin1String(date), QLatin1String(time)));
    };
    // This punch and the one at midnight on 1 March lie just outside the chosen day. The first
    // falls in the same last minute, so only its date can keep it out.
    punch("H1", "2024-02-28", "23:59:30");
    // The times surround the last minute: 23:58:59 is just before it, and 23:59:00, 23:59:30 and
    // 23:59:59 lie in it. An end taken as 23:59:00 would lose the last two.
    for (const char* time : {"00:00:00", "12:00:00", "23:58:59", "23:59:00", "23:59:30", "23:59:59"})
        punch("H1", "2024-02-29", time);
    punch("H1", "2024-03-01", "00:00:00");
    punch("H2", "2024-02-29", "12:30:00");
    QWidget* form = open("AccessImportView", "frmImportView");
    ASSERT_NE(form, nullptr);
    form->findChild<QDateEdit*>("dtStart")->setDate(QDate(2024, 2, 29));
    form->findChild<QDateEdit*>("dtEnd")->setDate(QDate(2024, 2, 29));
    click(form, "chkTime");
    // The test sets no times itself, so it first makes sure that ticking the box gave an end of
    // 23:59.
    ASSERT_EQ(form->findChild<QSpinBox*>("edtEHH")->value(), 23);
    ASSERT_EQ(form->findChild<QSpinBox*>("edtEMI")->value(), 59);
    const auto printed = [this] {
        QStringList rows;
        for (const QJsonValue& row : reportRows("InOut")) {
            const QJsonArray values = row.toArray();
            rows << values.at(0).toString().section(' ', -1) + " " + values.at(1).toString();
        }
        return rows;
    };

    form->findChild<QAbstractButton*>("rbStaff")->click();
    setText(form, "edStaff", "H1");
    click(form, "btnView");
    EXPECT_EQ(printed(), QStringList({"00:00:00 Ann", "12:00:00 Ann", "23:58:59 Ann", "23:59:00 Ann", "23:59:30 Ann",
                                      "23:59:59 Ann"}));

    form->findChild<QAbstractButton*>("rbAll")->click();
    click(form, "btnView");
    EXPECT_TRUE(script->shown().empty()) << lastMessage().toStdString();
    // The control character is replaced by U+FFFD, the replacement character, and the rest of the
    // name is kept.
    EXPECT_EQ(printed().filter("12:30:00"), QStringList(QStringLiteral("12:30:00 Bo%1b").arg(QChar(0xFFFD))));
    // Six punches of H1 and one of H2 make 7; more would mean that a neighbouring day had slipped
    // in.
    EXPECT_EQ(printed().size(), 7);
    closeWindow(form);
}

} // namespace
