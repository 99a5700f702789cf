// The holder text import and export window driven through its controls: round trips through a
// file, refused lines, overwriting, the field list, and the commands during a run.
#include "FileSizeLimit.h"
#include "PersonnelFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace personneltest;

namespace {

// The nine values of a default export line, in file order. Sorting by HolderNo makes a list taken
// before a run comparable with one taken after it, whatever order the holders were written in.
// PunchCard and the department are left out because the file does not carry them.
const QString kNineColumns = "SELECT HolderNo, HolderName, Email, Birthday, StartDate, ExpiredDate, Definable1, "
                             "Definable2, Description FROM HolderData ORDER BY HolderNo";

// Every test works on files in a directory of its own and on the department, title and type rows
// added here. The usual path is to fill the tables, open the window, drive its controls, then
// compare messages, files and rows.
class HolderTransferTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the inserts below need the database tables in place. D2
        // gets no holders from placeHolders, so a test can pick it as a department with nothing to
        // export.
        PersonnelTest::SetUp();
        // A department, title and type for the holders the tests place in them.
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Full'), ('D2', 'Empty')");
        exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'Clerk')");
        exec("INSERT INTO OccupationType (TypeNo, TypeName) VALUES ('Y1', 'Staff')");
    }
    // There is no WHERE clause, so this reaches the holders present at the time of the call. Call
    // it after inserting them and before exporting; holders added later stay without department,
    // title and type.
    void placeHolders() { exec("UPDATE HolderData SET DepartmentNo = 'D1', TitleNo = 'T1', TypeNo = 'Y1'"); }
    // A failed EXPECT does not leave the function, and an ASSERT cannot be used in one that
    // returns a value. Callers therefore check the returned pointer with ASSERT_NE before they use
    // it.
    QWidget* open()
    {
        EXPECT_EQ(run("HolderImportExport"), 1);
        return window("frmHolderImportExport");
    }
    QString filePath(const QString& name) const { return QDir(m_files.path()).filePath(name); }
    // The file is opened without text mode, so line ends and non-ASCII bytes arrive exactly as
    // given. It is closed when the function returns, before the window reads it. A failed ASSERT
    // leaves only this helper; the test itself goes on.
    void writeFile(const QString& name, const QByteArray& content) const
    {
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Bytes come back untranslated, so a "\r" before the line end stays visible to the tests. The
    // text "(missing)" keeps a file that cannot be opened apart from one that is empty.
    QByteArray readFile(const QString& name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // What the window says about the last import.
    static QString importResult(QWidget* form) { return labelText(form, "lblImportResult"); }

private:
    // Created and removed with the fixture object. Google Test builds a new one for each test, so
    // tests can reuse a file name without meeting each other's files.
    QTemporaryDir m_files;
};

// A click on a field item's caption, which selects it without including or excluding it.
void clickCaption(QWidget* form, const char* item)
{
    // findChild searches by object name through the whole window and gives null when the name or
    // the type does not match.
    auto* box = form->findChild<QCheckBox*>(item);
    ASSERT_NE(box, nullptr) << item;
    // Four pixels from the right edge at half height, so a box 120 wide and 20 high is hit at
    // (116, 10), away from the check mark at its left. A hit on the mark itself would toggle the
    // item.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
}

// The commands a user needs after a run: none stays disabled.
QStringList disabledCommands(QWidget* form)
{
    // Collecting names instead of returning a flag lets a failed comparison show which command
    // stayed disabled.
    QStringList disabled;
    for (const char* command : {"btnExport", "btnImport", "btnExportClose", "btnImportClose", "btnImportFile",
                                "btnExportFile", "btnUp", "btnDown"})
        if (!enabled(form, command))
            disabled << command;
    return disabled;
}

TEST_F(HolderTransferTest, ExportAndImportIntoAnEmptyDatabaseKeepEveryValue)
{
    // H1 brings commas, quotes, a colon and letters outside Latin-1, H2 a semicolon. H3 has
    // PunchCard 0, so it reaches the file only because chkPunchCard is clicked below.
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, Birthday, StartDate, ExpiredDate, Definable1, "
         "Definable2, Description, PunchCard) VALUES "
         "('H1', 'Lee, \"Ann\" Marie', 'ann@x.org', '1950-02-28', '2020-01-01', NULL, 'a:b', '', 'Ünal Çelik 李', 1), "
         "('H2', 'Bob', 'b;c@x', '1980-05-06', '2021-03-04', '2030-12-31', 'x', 'y', 'Ann Lee', 1), "
         "('H3', 'Zoë Ω', '', NULL, '2022-01-01', NULL, '', '', '', 0)");
    placeHolders();
    // Taken before the window opens. Null and empty text look different in these rows ("NULL"
    // against nothing), so the comparison after the import also notices one turning into the
    // other.
    const QStringList before = rows(kNineColumns);
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "chkPunchCard"); // every holder, on service or not
    chooseFile(form, "btnExportFile", filePath("holders"));
    EXPECT_EQ(text(form, "edExportFile"), filePath("holders.txt")) << "the extension is added";
    click(form, "btnExport");
    EXPECT_EQ(shownMessages(), QStringList{"ExportComplete"});
    // Lines end in "\r\n", so splitting at "\n" leaves "\r" on each line and one empty element
    // after the last. Sorted by name the order is Bob (H2), Lee (H1), Zoë (H3), which puts H1 at
    // index 1 and H3 at index 2.
    const QList<QByteArray> lines = readFile("holders.txt").split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines (by name) and the end
    // Quotes inside a value are doubled and the value is wrapped in quotes. The null ExpiredDate
    // and the empty Definable2 both come out as nothing between two commas.
    EXPECT_EQ(lines[1], "H1,\"Lee, \"\"Ann\"\" Marie\",ann@x.org,1950-02-28,2020-01-01,,\"a:b\",,\"Ünal Çelik 李\"\r");
    EXPECT_EQ(lines[2], "H3,\"Zoë Ω\",,,2022-01-01,,,,\r") << "an empty date is written empty";

    // With the old rows still present the import would find H1 to H3 already there and add
    // nothing.
    exec("DELETE FROM HolderData");
    showPage(form, 1);
    chooseFile(form, "btnImportFile", filePath("holders.txt"));
    click(form, "btnImport");
    // The file writes a null date and an empty text alike, so this holds only if an empty date is
    // read back as null and an empty text as empty text.
    EXPECT_EQ(rows(kNineColumns), before);
    EXPECT_EQ(rows("SELECT PunchCard FROM HolderData"), QStringList({"0", "0", "0"}))
        << "imported holders are not on service until the holder window puts them there";
    EXPECT_EQ(lastMessage(), "ImportComplete");
    EXPECT_EQ(importResult(form), "Added: 3, overwritten: 0, skipped (already there): 0, refused: 0.");
    closeWindow(form);
}

// Values holding line breaks, quotes and commas go out quoted and come back whole: over the same
// holders and into an empty database alike.
TEST_F(HolderTransferTest, LineBreaksInsideValuesSurviveExportAndImport)
{
    // In SQLite char(10) is a line feed and char(13) a carriage return. The rows cover a lone line
    // feed, the pair, a lone carriage return, and a value that begins and ends with a quote around
    // a break. The pair matters most, because it is also what ends a line of the file.
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, Description, Definable1, Definable2, PunchCard) VALUES "
         "('H1', 'Ann', '', 'two' || char(10) || 'lines', '', '', 1), "
         "('H2', 'Lee, \"Bob\"', '', 'a' || char(13) || char(10) || 'b, \"c\"', 'x' || char(13) || 'y', '', 1), "
         "('H3', 'Cy', '', 'plain', '', '\"' || char(10) || '\"', 1)");
    placeHolders();
    const QStringList before = rows(kNineColumns);
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseFile(form, "btnExportFile", filePath("breaks.txt"));
    click(form, "btnExport");
    ASSERT_EQ(lastMessage(), "ExportComplete");

    showPage(form, 1);
    // Overwriting has to be on for this first import, otherwise the three existing holders would
    // be skipped and their values never written back.
    click(form, "chkHolderCover");
    chooseFile(form, "btnImportFile", filePath("breaks.txt"));
    click(form, "btnImport");
    EXPECT_EQ(lastMessage(), "ImportComplete");
    EXPECT_EQ(importResult(form), "Added: 0, overwritten: 3, skipped (already there): 0, refused: 0.");
    // Each holder was overwritten with its own exported values, so any change here is damage done
    // on the way through the file.
    EXPECT_EQ(rows(kNineColumns), before);

    exec("DELETE FROM HolderData");
    // The file and the overwrite choice are still set from the run before. New holders count as
    // added even while overwriting is on.
    click(form, "btnImport");
    EXPECT_EQ(importResult(form), "Added: 3, overwritten: 0, skipped (already there): 0, refused: 0.");
    EXPECT_EQ(rows(kNineColumns), before);
    closeWindow(form);
}

// A user limited to some departments imports into them only: holders of other departments, or
// of none, are refused and named; a new holder goes into the first of the user's departments,
// or is refused when none of them exists.
TEST_F(HolderTransferTest, AUserLimitedToDepartmentsImportsOnlyIntoThem)
{
    // One round of the test: the user's department, the rows expected afterwards as number, name
    // and department, and the full text the window shows.
    struct Case {
        const char* department; // the user's one department
        QStringList left;
        QString result;
    };
    const Case cases[] = {
        {"D1",
         {"H1|Mine|D1", "H2|Old two|D2", "H3|Old three|NULL", "H9|Added|D1"},
         "Added: 1, overwritten: 1, skipped (already there): 0, refused: 2.\n"
         "Lines refused because their holders are not in your departments (nothing written): 2, 3\n"
         "New holders were placed in your department D1 (Full)."},
        {"D7",
         {"H1|Old one|D1", "H2|Old two|D2", "H3|Old three|NULL"},
         "Added: 0, overwritten: 0, skipped (already there): 0, refused: 4.\n"
         "Lines refused because their holders are not in your departments (nothing written): 1, 2, 3, 4"},
    };
    writeFile("limited.txt", "H1,Mine\r\nH2,Overwritten\r\nH3,Nobody\r\nH9,Added\r\n");
    logInUser("clerk", {{"BasicDataHolderB", 0x7F}});
    // The login happens once, before the loop, while the department right is replaced in each
    // round. The second round therefore passes only if the departments are looked up after the
    // login, so the window is opened again each time.
    for (const Case& c : cases) {
        exec("DELETE FROM HolderData");
        exec("DELETE FROM UserRightDept");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'Old one', 'D1'), "
             "('H2', 'Old two', 'D2'), ('H3', 'Old three', NULL)");
        exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', ?)", {c.department});
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        // The lines hold two values, and a line whose number of values differs from the field list
        // is refused. The list must be cut down before the import.
        keepNumberAndName(form);
        showPage(form, 1);
        click(form, "chkHolderCover");
        chooseFile(form, "btnImportFile", filePath("limited.txt"));
        click(form, "btnImport");
        EXPECT_EQ(lastMessage(), "ImportComplete") << c.department;
        EXPECT_EQ(rows("SELECT HolderNo, HolderName, DepartmentNo FROM HolderData ORDER BY HolderNo"), c.left)
            << c.department;
        EXPECT_EQ(importResult(form), c.result) << c.department;
        closeWindow(form);
    }
}

TEST_F(HolderTransferTest, RefusedLinesAreNamedAndStoppingWritesNothing)
{
    writeFile("semicolons.txt", "H1;\"Ann Lee\";1990-01-02\r\n"
                                "H2;Bob;1990-02-31\r\n"
                                "H3;Cy\r\n"
                                "\r\n"
                                "NUMBERLONGERTHAN20CHARS;Long;\r\n"
                                "H6;Dee Dee;\r\n");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    for (const char* item : {"chkEmail", "chkStartDate", "chkExpiredDate", "chkDefinable1", "chkDefinable2", "chkDescription"})
        click(form, item); // out of the field list: number, name, birthday remain
    showPage(form, 1);
    // Makes the semicolon the separator, as the file uses it. With the comma each line would be
    // read as a single value.
    chooseItem(form, "cbxSpaceChar", 1);
    chooseFile(form, "btnImportFile", filePath("semicolons.txt"));

    // The answer has to be set before the click, because the question appears while the click is
    // still being handled.
    script->answer("No");
    click(form, "btnImport");
    EXPECT_EQ(shownMessages(), QStringList({"ImportGoOn", "ImportStopped"}));
    EXPECT_EQ(script->shown()[0].flags, 36);
    // After a stop the text starts directly with the refused lines. The "Added: ..." counts are
    // absent because no import took place.
    EXPECT_EQ(importResult(form), "Lines refused (wrong number of values, no holder number, a value too long, a quote not "
                                  "closed, or cut off where the file ends): 3, 5, 6\n"
                                  "Lines with a date that cannot be read (imported without that date): 2");
    EXPECT_TRUE(rows("SELECT HolderNo FROM HolderData").isEmpty());

    // Same window, same file, other answer: a stopped import must leave everything ready for
    // another try.
    script->answer("Yes");
    click(form, "btnImport");
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Birthday FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|Ann Lee|1990-01-02", "H2|Bob|NULL"}))
        << "a bad date is left empty, not taken from the line before";
    // The list of messages grows over the whole test, so the two from the stopped run come before
    // the two from this one.
    EXPECT_EQ(shownMessages(), QStringList({"ImportGoOn", "ImportStopped", "ImportGoOn", "ImportComplete"}));
    EXPECT_TRUE(importResult(form).startsWith("Added: 2, overwritten: 0, skipped (already there): 0, refused: 3.\nLines refused"))
        << importResult(form).toStdString();
    closeWindow(form);
}

// A file cut inside a quoted value, and a quote that a later line closes, as a user meets them:
// every line they take is named before anything is written, and none of them is written.
TEST_F(HolderTransferTest, CutAndUnclosedValuesNameEveryLineTheyTake)
{
    writeFile("cut.txt", "Q1,\"unclosed\r\n"
                         "Q2,plain\r\n"
                         "Q3,\"Q three\"\r\n"
                         "Q4,four\r\n"
                         "U2,\"quoted, wi");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    for (const char* item : {"chkEmail", "chkBirthday", "chkStartDate", "chkExpiredDate", "chkDefinable1",
                             "chkDefinable2", "chkDescription"})
        click(form, item); // out of the field list: number and name remain
    showPage(form, 1);
    chooseFile(form, "btnImportFile", filePath("cut.txt"));
    script->answer("Yes");
    click(form, "btnImport");
    EXPECT_EQ(shownMessages(), QStringList({"ImportGoOn", "ImportComplete"}));
    EXPECT_EQ(importResult(form), "Added: 1, overwritten: 0, skipped (already there): 0, refused: 4.\n"
                                  "Lines refused (wrong number of values, no holder number, a value too long, a quote "
                                  "not closed, or cut off where the file ends): 1, 2, 3, 5");
    EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData"), QStringList({"Q4|four"}));
    closeWindow(form);
}

TEST_F(HolderTransferTest, AnUnreadableDateKeepsTheStoredOneWhenOverwriting)
{
    // Both stored dates differ from those in the file, so the result shows for each one whether it
    // was kept or replaced.
    exec("INSERT INTO HolderData (HolderNo, HolderName, Birthday, StartDate) VALUES ('H1', 'Old', '1960-06-06', "
         "'2020-01-01')");
    writeFile("dates.txt", "H1;New;1990-02-31;2021-03-04\r\nH2;Fresh;someday;2022-05-06\r\n");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    for (const char* item : {"chkEmail", "chkExpiredDate", "chkDefinable1", "chkDefinable2", "chkDescription"})
        click(form, item); // number, name, birthday, start date remain
    showPage(form, 1);
    chooseItem(form, "cbxSpaceChar", 1);
    // Without overwriting, H1 would be skipped and the stored birthday would prove nothing.
    click(form, "chkHolderCover");
    chooseFile(form, "btnImportFile", filePath("dates.txt"));
    script->answer("Yes");
    click(form, "btnImport");

    // An unreadable date alone is enough to raise the question, although no line is refused here.
    EXPECT_EQ(shownMessages(), QStringList({"ImportGoOn", "ImportComplete"}));
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Birthday, StartDate FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|New|1960-06-06|2021-03-04", "H2|Fresh|NULL|2022-05-06"}))
        << "the stored birthday stays; the readable values of the same line are written";
    EXPECT_EQ(importResult(form), "Added: 1, overwritten: 1, skipped (already there): 0, refused: 0.\n"
                                  "Lines with a date that cannot be read (imported without that date): 1, 2");
    closeWindow(form);
}

TEST_F(HolderTransferTest, HolderCoverDecidesOverExistingHolders)
{
    struct Case {
        bool cover;
        QStringList left;
        const char* summary;
    };
    // The rounds build on each other and their order matters. The first skips H1 and adds H2; the
    // second finds both and overwrites them, hence 2. Email and DepartmentNo of H1 stay as they
    // were in both, since the file carries neither.
    const Case cases[] = {
        {false, {"H1|Old|old@x|D1", "H2|New||"}, "Added: 1, overwritten: 0, skipped (already there): 1"},
        {true, {"H1|Changed|old@x|D1", "H2|New||"}, "Added: 0, overwritten: 2, skipped (already there): 0"},
    };
    writeFile("two.txt", "H1,Changed\r\nH2,New\r\n");
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, DepartmentNo) VALUES ('H1', 'Old', 'old@x', 'D1')");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    for (const char* item : {"chkEmail", "chkBirthday", "chkStartDate", "chkExpiredDate", "chkDefinable1",
                             "chkDefinable2", "chkDescription"})
        click(form, item);
    showPage(form, 1);
    chooseFile(form, "btnImportFile", filePath("two.txt"));
    for (const Case& c : cases) {
        auto* cover = form->findChild<QCheckBox*>("chkHolderCover");
        // A click toggles the box, so it is made only when the state differs from what the round
        // needs.
        if (cover->isChecked() != c.cover)
            click(form, "chkHolderCover");
        click(form, "btnImport");
        EXPECT_EQ(rows("SELECT HolderNo, HolderName, Email, DepartmentNo FROM HolderData ORDER BY HolderNo"), c.left)
            << c.cover;
        EXPECT_TRUE(importResult(form).startsWith(c.summary)) << importResult(form).toStdString();
    }
    closeWindow(form);
}

TEST_F(HolderTransferTest, FieldListOrderIsChosenByClicks)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, Birthday, PunchCard) VALUES ('H1', 'Ann', 'a@x', '1990-01-02', 1)");
    placeHolders();
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // The name starts in second place, behind the number. Selecting it is what tells btnUp which
    // field to move.
    clickCaption(form, "chkHolderName");
    EXPECT_TRUE(form->findChild<QCheckBox*>("chkHolderName")->isChecked()) << "a click on the caption only selects";
    click(form, "btnUp");
    click(form, "btnUp"); // already at the top
    // This click excludes the e-mail address, so its value must be missing from the line below.
    click(form, "chkEmail");
    chooseFile(form, "btnExportFile", filePath("order.txt"));
    click(form, "btnExport");
    // Eight values remain of nine, hence seven commas: name, number, birthday, and five empty
    // ones.
    EXPECT_EQ(readFile("order.txt"), "Ann,H1,1990-01-02,,,,,\r\n");
    closeWindow(form);
}

TEST_F(HolderTransferTest, ExportWithoutHoldersOrFileKeepsTheOldFile)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1', 'Ann', 1)");
    placeHolders();
    writeFile("kept.txt", "earlier export\r\n");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseFile(form, "btnExportFile", filePath("kept.txt"));
    click(form, "rbDepartment");
    // Entry 1 is D2, which has no holders; entry 0, used further down, is D1, where placeHolders
    // put H1.
    chooseItem(form, "cbxDepartment", 1);
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "ExportNoData");
    // An export that finds no holders must not touch the chosen file, not even to empty it.
    EXPECT_EQ(readFile("kept.txt"), "earlier export\r\n");

    // The folder does not exist, so the write fails although there is a holder to export. The
    // department goes back to D1 for that reason; otherwise the run would end at ExportNoData
    // again.
    chooseFile(form, "btnExportFile", filePath("no-such-folder/x.txt"));
    chooseItem(form, "cbxDepartment", 0);
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "The export file could not be written (No such file or directory). An earlier file of that "
                             "name is left as it was.");

    chooseFile(form, "btnExportFile", filePath("kept.txt"));
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "ExportComplete");
    // A successful export replaces the old content completely; nothing of the earlier text is left
    // before or after the new line.
    EXPECT_EQ(readFile("kept.txt"), "H1,Ann,,,,,,,\r\n");
    EXPECT_EQ(QDir(filePath("")).entryList(QDir::Files), QStringList{"kept.txt"}) << "no temporary file is left";
    closeWindow(form);
}

// An export the disk cannot hold: 7 KB of holder numbers, smaller than the write buffer of a file
// device (16 KB), whose failed write used to show only when the buffer was flushed, and 45 KB of
// all nine fields.
TEST_F(HolderTransferTest, AnExportTheDiskCannotHoldKeepsTheEarlierFileAndSaysWhy)
{
    // The recursive query counts from 1 to 1000 and gives H0001 to H1000. A line with the number
    // alone takes 7 bytes with its line end, so that export is 7000 bytes long.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
         "INSERT INTO HolderData (HolderNo, HolderName, PunchCard) "
         "SELECT printf('H%04d', i), printf('Holder number %04d of the site', i), 1 FROM n");
    placeHolders();
    writeFile("kept.txt", "earlier export\r\n");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    chooseFile(form, "btnExportFile", filePath("kept.txt"));
    // Each limit lies below the size of its export: 8192 bytes against about 45 KB, and 2048
    // against 7000. The field choice of the second case stays in force after the loop, so the
    // cases must keep this order.
    const struct {
        const char* name;
        std::function<void()> chooseFields;
        qint64 limit;
    } cases[] = {
        {"all nine fields", [] {}, 8 * 1024},
        {"the holder number alone",
         [form] {
             // Leaves number and name; the click that follows takes the name out as well. The
             // lambda holds a copy of the window pointer, which stays valid because the window is
             // closed only at the end of the test.
             keepNumberAndName(form);
             click(form, "chkHolderName");
         },
         2 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.chooseFields();
        takeSounds();
        {
            // The inner block ends the limit's lifetime right after the click, so it covers the
            // export and not the checks below. The ASSERT stops the test if the limit did not take
            // hold, since the export would then simply succeed.
            qztest::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            click(form, "btnExport");
        }
        EXPECT_EQ(lastMessage(), "The export file could not be written (File too large). An earlier file of that name "
                                 "is left as it was.");
        EXPECT_EQ(readFile("kept.txt"), "earlier export\r\n");
        EXPECT_EQ(QDir(filePath("")).entryList(QDir::Files), QStringList{"kept.txt"}) << "no partial file is left";
        // A failed export must give back its commands, or the next round and the last export could
        // not start.
        EXPECT_EQ(disabledCommands(form), QStringList());
    }
    // The same window exports once the limit is gone. The field list still holds only the number,
    // so the first two lines are 2 x 7 = 14 bytes.
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "ExportComplete");
    EXPECT_EQ(readFile("kept.txt").left(14), "H0001\r\nH0002\r\n");
    closeWindow(form);
}

TEST_F(HolderTransferTest, WritingHoldersNeedsAWriteRightAndOldFilesReadAsLatin1)
{
    // With 0x02 alone the window opens but neither command can be used. With 0x01, further down,
    // the import runs.
    logInUser("reader", {{"BasicDataHolderB", 0x02}});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnExport"));
    EXPECT_FALSE(enabled(form, "btnImport"));
    closeWindow(form);

    logInUser("clerk", {{"BasicDataHolderB", 0x01}});
    // The byte 0xFC is "ü" in Latin-1 and cannot occur in valid UTF-8, so the name comes out right
    // only if the file is read as Latin-1. The escape ends before the "r", which is not a
    // hexadecimal digit.
    writeFile("latin1.txt", QByteArray("H1,J\xfcrgen\r\n"));
    form = open();
    ASSERT_NE(form, nullptr);
    for (const char* item : {"chkEmail", "chkBirthday", "chkStartDate", "chkExpiredDate", "chkDefinable1",
                             "chkDefinable2", "chkDescription"})
        click(form, item);
    showPage(form, 1);
    chooseFile(form, "btnImportFile", filePath("latin1.txt"));
    click(form, "btnImport");
    EXPECT_EQ(rows("SELECT HolderName FROM HolderData"), QStringList{"Jürgen"});
    closeWindow(form);
}

TEST_F(HolderTransferTest, CommandsWaitWhileARunGoesOn)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, PunchCard) VALUES ('H1', 'a', 1), ('H2', 'b', 1), ('H3', 'c', 1)");
    placeHolders();
    // Nine values per line, seven of them empty, to match the full field list. H7 and H8 are new,
    // so the import has something to write.
    writeFile("in.txt", "H7,x,,,,,,,\r\nH8,y,,,,,,,\r\n");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // Both files are chosen up front, so each round of the loop only has to show its page and
    // click the start button.
    chooseFile(form, "btnExportFile", filePath("out.txt"));
    showPage(form, 1);
    chooseFile(form, "btnImportFile", filePath("in.txt"));
    showPage(form, 0);
    for (const char* bar : {"pbExportProcess", "pbImportProcess"}) {
        const bool exporting = QByteArray(bar) == "pbExportProcess";
        const char* start = exporting ? "btnExport" : "btnImport";
        showPage(form, exporting ? 0 : 1);
        QStringList enabledDuringRun;
        bool seen = false;
        auto* progress = form->findChild<QProgressBar*>(bar);
        // The slot runs directly inside the click below, at the moment the bar changes, which is
        // how the test looks into a run that has not ended. It captures the locals of this round
        // by reference.
        const auto connection = QObject::connect(progress, &QProgressBar::valueChanged, form, [&] {
            // The bar changes more than once in a run. Looking only at the first change keeps the
            // second click and the close attempt to one each.
            if (seen)
                return;
            seen = true;
            for (const char* command : {"btnExport", "btnImport", "btnExportClose", "btnImportClose", "btnUp"})
                if (form->findChild<QPushButton*>(command)->isEnabled())
                    enabledDuringRun << command;
            // The user tries again and tries to close the window meanwhile.
            QTest::mouseClick(form->findChild<QPushButton*>(start), Qt::LeftButton);
            form->close();
        });
        // Boxes from the earlier round are still in the list, so only the increase counts.
        const int before = int(script->shown().size());
        click(form, start);
        // Must happen before the round ends: the slot refers to locals that are gone afterwards,
        // and a later change of the bar would still call it.
        QObject::disconnect(connection);
        EXPECT_TRUE(seen) << bar;
        EXPECT_TRUE(enabledDuringRun.isEmpty()) << enabledDuringRun.join(',').toStdString();
        EXPECT_EQ(int(script->shown().size()), before + 1) << "one run, one box";
        EXPECT_TRUE(form->isVisible()) << "the window stays open until the run ends";
        EXPECT_TRUE(enabled(form, start));
    }
    // Written in the first round, before the import, so H7 and H8 are not in it.
    EXPECT_EQ(readFile("out.txt"), "H1,a,,,,,,,\r\nH2,b,,,,,,,\r\nH3,c,,,,,,,\r\n");
    // Three holders were there and two came from the file.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolderData"), QStringList{"5"});
    closeWindow(form);
}

TEST_F(HolderTransferTest, AWriteTheDatabaseRefusesUndoesTheWholeImport)
{
    // The file adds H1 and H3 and names the existing H2; a trigger refuses one of the writes.
    struct Case {
        const char* what;
        const char* trigger;
        bool cover;
        const char* reason;
        QStringList afterRetry;
    };
    // In the first case H1 is already inserted when H3 fails, in the second when H2 fails, so both
    // have a write to undo. On the retry the first case skips H2, which stays "Kept"; the second
    // overwrites it with "Changed".
    const Case cases[] = {
        {"an added holder",
         "CREATE TRIGGER refuse_holder BEFORE INSERT ON HolderData WHEN NEW.HolderNo = 'H3' "
         "BEGIN SELECT RAISE(ABORT, 'holder H3 is locked'); END",
         false, "holder H3 is locked", {"H1|First", "H2|Kept", "H3|Third"}},
        {"an overwritten holder",
         "CREATE TRIGGER refuse_holder BEFORE UPDATE ON HolderData WHEN NEW.HolderNo = 'H2' "
         "BEGIN SELECT RAISE(ABORT, 'holder H2 is locked'); END",
         true, "holder H2 is locked", {"H1|First", "H2|Changed", "H3|Third"}},
    };
    writeFile("three.txt", "H1,First\r\nH2,Changed\r\nH3,Third\r\n");
    for (const Case& c : cases) {
        exec("DELETE FROM HolderData");
        exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H2', 'Kept')");
        // Both cases use the same trigger name, so the trigger has to be dropped before the next
        // round can create its own. That happens ahead of the retry.
        exec(c.trigger);
        QWidget* form = open();
        ASSERT_NE(form, nullptr);
        keepNumberAndName(form);
        showPage(form, 1);
        if (c.cover)
            click(form, "chkHolderCover");
        chooseFile(form, "btnImportFile", filePath("three.txt"));
        const int before = int(script->shown().size());
        click(form, "btnImport");

        // An ASSERT, because the next checks look at the last box and would otherwise judge one
        // from an earlier run, or none.
        ASSERT_EQ(int(script->shown().size()), before + 1) << c.what;
        EXPECT_EQ(lastMessage(), "ImportFailed") << c.what;
        EXPECT_EQ(script->shown().back().flags, 16) << c.what;
        EXPECT_TRUE(importResult(form).contains(c.reason)) << c.what << ": " << importResult(form).toStdString();
        // Only the row from the start of the round may remain. A leftover H1 would mean the import
        // was written in part.
        EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData ORDER BY HolderNo"), QStringList{"H2|Kept"})
            << c.what << ": the lines before the refused one are undone too";
        EXPECT_TRUE(disabledCommands(form).isEmpty()) << c.what << ": " << disabledCommands(form).join(',').toStdString();

        // Once the database takes the holders, the same click imports the file.
        exec("DROP TRIGGER refuse_holder");
        click(form, "btnImport");
        EXPECT_EQ(lastMessage(), "ImportComplete") << c.what;
        EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData ORDER BY HolderNo"), c.afterRetry) << c.what;
        closeWindow(form);
    }
}

TEST_F(HolderTransferTest, AnImportFileThatIsGoneOrCannotBeReadChangesNothing)
{
    // afterChoice changes the chosen path between the choice and the click, so the import meets a
    // different state from the one the dialog saw.
    struct Case {
        const char* what;
        bool choose; // false: the file dialog is cancelled
        std::function<void(const QString&)> afterChoice;
        const char* message;
        int flags;
    };
    // A path that is not there, or was never chosen, gives ImportFileMissing. One that exists but
    // cannot be taken as a holder file, being a folder or too large, gives ImportFileReadError.
    const Case cases[] = {
        {"no file chosen", false, [](const QString&) {}, "ImportFileMissing", 64},
        {"deleted after the choice", true, [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); },
         "ImportFileMissing", 64},
        {"replaced by a folder", true,
         [](const QString& path) {
             // The file has to go first, since a folder cannot be made under a name already in
             // use. A failed ASSERT leaves only the lambda, not the test.
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkdir(path));
         },
         "ImportFileReadError", 16},
        {"grown past the size of a holder file", true,
         [](const QString& path) {
             // Sparse: the holder line stays at its start.
             QFile file(path);
             // 64 x 1024 x 1024 + 1 = 67108865 bytes, one more than 64 MiB. The lines at the start
             // are still good, so size is the only ground for refusing the file.
             ASSERT_TRUE(file.resize(qint64(64) * 1024 * 1024 + 1));
         },
         "ImportFileReadError", 16},
    };
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H2', 'Kept')");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    keepNumberAndName(form);
    showPage(form, 1);
    // With overwriting on, an import that went ahead would change H2 and add H1, so the one check
    // on the rows below catches both.
    click(form, "chkHolderCover");
    int file = 0;
    for (const Case& c : cases) {
        // Each round needs a fresh name: the third leaves a folder behind, and writeFile could not
        // open that path as a file.
        const QString name = QStringLiteral("in%1.txt").arg(++file);
        writeFile(name, "H1,New\r\nH2,Changed\r\n");
        // An empty string stands for the cancelled dialog, after which the file field stays empty.
        chooseFile(form, "btnImportFile", c.choose ? filePath(name) : QString());
        EXPECT_EQ(text(form, "edImportFile"), c.choose ? filePath(name) : QString()) << c.what;
        c.afterChoice(filePath(name));
        const int before = int(script->shown().size());
        click(form, "btnImport");

        ASSERT_EQ(int(script->shown().size()), before + 1) << c.what;
        EXPECT_EQ(lastMessage(), c.message) << c.what;
        EXPECT_EQ(script->shown().back().flags, c.flags) << c.what;
        EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData ORDER BY HolderNo"), QStringList{"H2|Kept"}) << c.what;
        // No counts may appear for a file that was not read, so the result text stays empty.
        EXPECT_TRUE(importResult(form).isEmpty()) << c.what << ": " << importResult(form).toStdString();
        EXPECT_TRUE(disabledCommands(form).isEmpty()) << c.what;
    }
    closeWindow(form);
}

} // namespace
