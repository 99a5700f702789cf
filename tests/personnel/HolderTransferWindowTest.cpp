// The holder text import and export window driven through its controls: round trips through a
// file, refused lines, overwriting, the field list, and the commands during a run.
#include "PersonnelFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace personneltest;

namespace {

const QString kNineColumns = "SELECT HolderNo, HolderName, Email, Birthday, StartDate, ExpiredDate, Definable1, "
                             "Definable2, Description FROM HolderData ORDER BY HolderNo";

class HolderTransferTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // The export lists holders whose department, title and type exist.
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Full'), ('D2', 'Empty')");
        exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'Clerk')");
        exec("INSERT INTO OccupationType (TypeNo, TypeName) VALUES ('Y1', 'Staff')");
    }
    void placeHolders() { exec("UPDATE HolderData SET DepartmentNo = 'D1', TitleNo = 'T1', TypeNo = 'Y1'"); }
    QWidget* open()
    {
        EXPECT_EQ(run("HolderImportExport"), 1);
        return window("frmHolderImportExport");
    }
    QString filePath(const QString& name) const { return QDir(m_files.path()).filePath(name); }
    void writeFile(const QString& name, const QByteArray& content) const
    {
        QFile file(filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile file(filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // What the window says about the last import.
    static QString importResult(QWidget* form) { return labelText(form, "lblImportResult"); }

private:
    QTemporaryDir m_files;
};

// Shows a page of the window as a click on its tab does.
void showPage(QWidget* form, int index)
{
    auto* tabs = form->findChild<QTabWidget*>("pgcHolder");
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
}

// A click on a field item's caption, which selects it without including or excluding it.
void clickCaption(QWidget* form, const char* item)
{
    auto* box = form->findChild<QCheckBox*>(item);
    ASSERT_NE(box, nullptr) << item;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
}

TEST_F(HolderTransferTest, ExportAndImportIntoAnEmptyDatabaseKeepEveryValue)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, Birthday, StartDate, ExpiredDate, Definable1, "
         "Definable2, Description, PunchCard) VALUES "
         "('H1', 'Lee, \"Ann\" Marie', 'ann@x.org', '1950-02-28', '2020-01-01', NULL, 'a:b', '', 'Ünal Çelik 李', 1), "
         "('H2', 'Bob', 'b;c@x', '1980-05-06', '2021-03-04', '2030-12-31', 'x', 'y', 'Ann Lee', 1), "
         "('H3', 'Zoë Ω', '', NULL, '2022-01-01', NULL, '', '', '', 0)");
    placeHolders();
    const QStringList before = rows(kNineColumns);
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "chkPunchCard"); // every holder, on service or not
    chooseFile(form, "btnExportFile", filePath("holders"));
    EXPECT_EQ(text(form, "edExportFile"), filePath("holders.txt")) << "the extension is added";
    click(form, "btnExport");
    EXPECT_EQ(shownMessages(), QStringList{"ExportComplete"});
    const QList<QByteArray> lines = readFile("holders.txt").split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines (by name) and the end
    EXPECT_EQ(lines[1], "H1,\"Lee, \"\"Ann\"\" Marie\",ann@x.org,1950-02-28,2020-01-01,,\"a:b\",,\"Ünal Çelik 李\"\r");
    EXPECT_EQ(lines[2], "H3,\"Zoë Ω\",,,2022-01-01,,,,\r") << "an empty date is written empty";

    exec("DELETE FROM HolderData");
    showPage(form, 1);
    chooseFile(form, "btnImportFile", filePath("holders.txt"));
    click(form, "btnImport");
    EXPECT_EQ(rows(kNineColumns), before);
    EXPECT_EQ(rows("SELECT PunchCard FROM HolderData"), QStringList({"0", "0", "0"}))
        << "imported holders are not on service until the holder window puts them there";
    EXPECT_EQ(lastMessage(), "ImportComplete");
    EXPECT_EQ(importResult(form), "Added: 3, overwritten: 0, skipped (already there): 0, refused: 0.");
    closeWindow(form);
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
    chooseItem(form, "cbxSpaceChar", 1);
    chooseFile(form, "btnImportFile", filePath("semicolons.txt"));

    script->answer("No");
    click(form, "btnImport");
    EXPECT_EQ(shownMessages(), QStringList({"ImportGoOn", "ImportStopped"}));
    EXPECT_EQ(script->shown()[0].flags, 36);
    EXPECT_EQ(importResult(form), "Lines refused (wrong number of values, no holder number or a value too long): 3, 5, 6\n"
                                  "Lines with a date that cannot be read (imported without that date): 2");
    EXPECT_TRUE(rows("SELECT HolderNo FROM HolderData").isEmpty());

    script->answer("Yes");
    click(form, "btnImport");
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Birthday FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|Ann Lee|1990-01-02", "H2|Bob|NULL"}))
        << "a bad date is left empty, not taken from the line before";
    EXPECT_EQ(shownMessages(), QStringList({"ImportGoOn", "ImportStopped", "ImportGoOn", "ImportComplete"}));
    EXPECT_TRUE(importResult(form).startsWith("Added: 2, overwritten: 0, skipped (already there): 0, refused: 3.\nLines refused"))
        << importResult(form).toStdString();
    closeWindow(form);
}

TEST_F(HolderTransferTest, HolderCoverDecidesOverExistingHolders)
{
    struct Case {
        bool cover;
        QStringList left;
        const char* summary;
    };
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
    clickCaption(form, "chkHolderName");
    EXPECT_TRUE(form->findChild<QCheckBox*>("chkHolderName")->isChecked()) << "a click on the caption only selects";
    click(form, "btnUp");
    click(form, "btnUp"); // already at the top
    click(form, "chkEmail");
    chooseFile(form, "btnExportFile", filePath("order.txt"));
    click(form, "btnExport");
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
    chooseItem(form, "cbxDepartment", 1);
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "ExportNoData");
    EXPECT_EQ(readFile("kept.txt"), "earlier export\r\n");

    chooseFile(form, "btnExportFile", filePath("no-such-folder/x.txt"));
    chooseItem(form, "cbxDepartment", 0);
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "OpenExportFileError");

    chooseFile(form, "btnExportFile", filePath("kept.txt"));
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "ExportComplete");
    EXPECT_EQ(readFile("kept.txt"), "H1,Ann,,,,,,,\r\n");
    EXPECT_EQ(QDir(filePath("")).entryList(QDir::Files), QStringList{"kept.txt"}) << "no temporary file is left";
    closeWindow(form);
}

TEST_F(HolderTransferTest, WritingHoldersNeedsAWriteRightAndOldFilesReadAsLatin1)
{
    logInUser("reader", {{"BasicDataHolderB", 0x02}});
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnExport"));
    EXPECT_FALSE(enabled(form, "btnImport"));
    closeWindow(form);

    logInUser("clerk", {{"BasicDataHolderB", 0x01}});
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
    writeFile("in.txt", "H7,x,,,,,,,\r\nH8,y,,,,,,,\r\n");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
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
        const auto connection = QObject::connect(progress, &QProgressBar::valueChanged, form, [&] {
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
        const int before = int(script->shown().size());
        click(form, start);
        QObject::disconnect(connection);
        EXPECT_TRUE(seen) << bar;
        EXPECT_TRUE(enabledDuringRun.isEmpty()) << enabledDuringRun.join(',').toStdString();
        EXPECT_EQ(int(script->shown().size()), before + 1) << "one run, one box";
        EXPECT_TRUE(form->isVisible()) << "the window stays open until the run ends";
        EXPECT_TRUE(enabled(form, start));
    }
    EXPECT_EQ(readFile("out.txt"), "H1,a,,,,,,,\r\nH2,b,,,,,,,\r\nH3,c,,,,,,,\r\n");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolderData"), QStringList{"5"});
    closeWindow(form);
}

} // namespace
