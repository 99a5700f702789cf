// The attendance statistics and the attend-type setup through their windows: a scan of a period
// by department, the report and the text export of the last scan, and the setup that replaces
// the statistics window and reopens it with the saved order.
#include "AttendanceWindowFixture.h"
#include "EngineDatabase.h"
#include "FolderListing.h"
#include "HelpPages.h"
#include "ProgressBox.h"

#include "qz/IniFile.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QStatusBar>
#include <QWheelEvent>

using namespace attendancetest;
using qztest::clickNode;
using qztest::clickRow;
using qztest::gridColumnAt;
using qztest::labelText;
using qztest::text;

namespace {

// Visible works as two switches: 1 shows a type's total time, 2 its number of records, 3 both
// joined, and 0 leaves the type out. The seed gives SH 3, AJ 1 and XX 2, so three types get a
// column and the three ways to show a value stand side by side.
class StatisticsWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        // Ann's two leaves lie on the first and the last day of April, so a scan that loses either
        // end of the period misses the total of 1200 + 690 = 1890. The macro passes a failed
        // statement on; a fatal failure inside the helper would otherwise end the helper alone.
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"UPDATE AttendType SET Visible = CASE AttendNo WHEN 'SH' THEN 3 WHEN 'AJ' THEN 1 WHEN 'XX' THEN 2 ELSE 0 END",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('A001', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('B002', 'Bob', 'D2', 1)",
             "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('A001', '2026-04-01', 'SH', 1200, 1)",
             "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('A001', '2026-04-30', 'SH', 690, 1)",
             "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES ('B002', '2026-04-03', 'AJ', 90, 1)"}));
    }

    // Returns null when the window did not open. EXPECT is used because a fatal assertion cannot
    // stand in a function that returns a value, so callers assert the pointer themselves.
    QWidget* openStatistics()
    {
        EXPECT_EQ(run("ShowTimeAttendanceAttendStatisticalR"), 1);
        return window("frmAttendanceStatistical");
    }

    void scanApril(QWidget* form)
    {
        setDate(form, "dtStart", QDate(2026, 4, 1));
        setDate(form, "dtEnd", QDate(2026, 4, 30));
        click(form, "btnScan");
    }

    // Each grid row's cells joined by "|".
    static QStringList gridRows(QWidget* form)
    {
        // The first column sets the number of rows; value() gives an empty string where another
        // column is shorter, so the rows keep their full width. Ann's row after an April scan
        // reads A001|Ann|1,890 / 2|0|0.
        QStringList rows;
        const QStringList first = gridColumnAt(form, "dgdAttendType", 0);
        for (int row = 0; row < first.size(); ++row) {
            QStringList cells;
            for (int column = 0; column < gridTitles(form, "dgdAttendType").size(); ++column)
                cells << gridColumnAt(form, "dgdAttendType", column).value(row);
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Thousands are grouped as the desktop's locale groups them.
    LocaleScope locale{QLocale(QLocale::English, QLocale::UnitedStates)};

    // Reads the variables a printed report left as JSON in the QZ_REPORT_OUTPUT folder. A missing
    // file gives an empty object, and a lookup in it an empty string, so an expected empty
    // variable proves something only beside one that has text.
    QJsonObject variables(const QString& templateBase) const
    {
        QFile file(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + u'/' + templateBase + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("variables").toObject();
    }
};

} // namespace

TEST_F(StatisticsWindowTest, AScanCountsThePeriodAndTheTreeChoosesTheDepartment)
{
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridTitles(form, "dgdAttendType"),
              QStringList({"Holder No.", "Holder Name", "Annual Holiday", "Overtime", "Absent"}));
    // The start lies one day after the end. The window does not swap the two: it moves the end
    // from 1 to 2 April, and the user has to search again.
    setDate(form, "dtStart", QDate(2026, 4, 2));
    setDate(form, "dtEnd", QDate(2026, 4, 1));
    click(form, "btnScan");
    // The message names the date boxes as the window labels them.
    EXPECT_EQ(shownMessages(), QStringList({"The End Date lies before the Start Date. The End Date is set to the Start "
                                            "Date; search again."}));
    EXPECT_TRUE(qztest::showsName(qztest::shownTexts(form), "Start Date"));
    EXPECT_TRUE(qztest::showsName(qztest::shownTexts(form), "End Date"));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtEnd")->date(), QDate(2026, 4, 2));

    scanApril(form);
    EXPECT_EQ(lastMessage(), "AttendNotice");
    // Ann's leaves add up to 1200 + 690 = 1890 minutes, written with their count as 1,890 / 2.
    // Overtime shows time alone, so Bob has 90, and Absent shows its count alone, hence 0.
    EXPECT_EQ(gridRows(form), QStringList({"A001|Ann|1,890 / 2|0|0", "B002|Bob|0 / 0|90|0"}));
    // The labels count the columns from the holder number as 0, so the first type is number 2. The
    // two leading blanks are part of the label's text.
    EXPECT_EQ(labelText(form, "labValue2"), "  1,890 / 2");
    // The tree narrows the rows already scanned; the scan button is not pressed again.
    clickNode(form, "trvHolder", "Plant");
    EXPECT_EQ(gridRows(form), QStringList({"B002|Bob|0 / 0|90|0"}));

    // The report of one department joins time and count with " / "; of all with "/".
    click(form, "btnPrintA");
    // In a report row, cell 1 holds the department number, cell 2 the holder number, and cell 3 +
    // n the value titled by the variable lab n. The first type is lab2 and so cell 5, while lab1
    // and cell 4 stay empty.
    QJsonArray rows = reportRows("AttendStatistical");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toArray().at(2).toString(), "B002");
    EXPECT_EQ(rows.at(0).toArray().at(5).toString(), "0 / 0");
    clickNode(form, "trvHolder", "All Departments");
    click(form, "btnPrintA");
    rows = reportRows("AttendStatistical");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toArray().at(4).toString(), "");
    EXPECT_EQ(rows.at(0).toArray().at(5).toString(), "1,890/2");
    const QJsonObject vars = variables("AttendStatistical");
    EXPECT_EQ(vars.value("lab1").toString(), "");
    EXPECT_EQ(vars.value("lab2").toString(), "Annual Holiday");
    EXPECT_EQ(vars.value("lab5").toString(), "");
    EXPECT_EQ(vars.value("labyymmdd").toString(), "2026-04-01 ~ 2026-04-30 ");
    EXPECT_EQ(vars.value("labunit").toString(), "Minutes");
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, TheExportWritesTheShownRowsWithTheChosenCharacters)
{
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    scanApril(form);
    auto* pages = form->findChild<QTabWidget*>("pcData");
    ASSERT_NE(pages, nullptr);
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(2).center());
    ASSERT_EQ(pages->currentIndex(), 2);
    chooseItem(form, "edSpaceChar", 4);       // ,
    chooseItem(form, "edFieldFirstChar", 2);  // "
    chooseItem(form, "edFieldLastChar", 2);   // "
    // Numbers are written without group separators, and 0 as 0.
    EXPECT_EQ(text(form, "edtExample"), "\"A001\",\"1890 / 2\",\"0\",\"0\",");
    const QString file = folder->path() + "statistics.txt";
    // The answer has to be prepared before the click, because the file dialog opens during the
    // click and waits there.
    qztest::answerFileDialog(file);
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "DataExportOK");
    // The file carries both rows, without the holder name. The comma follows the last value too,
    // and lines end in CR LF. The group separator has to go because 1,890 would read as two fields
    // where no field characters enclose it.
    EXPECT_EQ(qztest::readTextFile(file), "\"A001\",\"1890 / 2\",\"0\",\"0\",\r\n\"B002\",\"0 / 0\",\"90\",\"0\",\r\n");
    // Without field characters a comma still separates the values alone.
    chooseItem(form, "edFieldFirstChar", 0);
    chooseItem(form, "edFieldLastChar", 0);
    qztest::answerFileDialog(file);
    click(form, "btnExport");
    EXPECT_EQ(qztest::readTextFile(file), "A001,1890 / 2,0,0,\r\nB002,0 / 0,90,0,\r\n");

    // Linux lets nobody create files in /proc, so opening fails there even for a test run as root,
    // and the system's reason has to reach the message.
    qztest::answerFileDialog("/proc/statistics.txt");
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "The export file could not be written (No such file or directory). Nothing was exported.");
    EXPECT_EQ(script->shown().back().flags, 16);
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, TheSetupReplacesTheWindowAndItsSavedOrderReopensIt)
{
    struct Case { const char* name; bool save; QStringList titles; };
    // The exit case must run before the save case: saving changes the order that the next opening
    // reads, and the exit case expects the seeded one.
    const Case cases[] = {
        // Exit without Save keeps the order; Save renumbers every type 1..N.
        {"exit", false, {"Annual Holiday", "Overtime", "Absent"}},
        {"save", true, {"Absent", "Annual Holiday", "Overtime"}},
    };
    for (const Case& c : cases) {
        QWidget* form = openStatistics();
        ASSERT_NE(form, nullptr) << c.name;
        click(form, "btnAttendTypeSetup");
        // The test does not return to an event loop, so pending deletions are carried out by hand;
        // otherwise the old window could still be found. From here on form must not be used until
        // it is looked up again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window("frmAttendanceStatistical"), nullptr) << c.name;
        QWidget* setup = window("frmAttendTypeSetup");
        ASSERT_NE(setup, nullptr) << c.name;
        EXPECT_EQ(checkFormStatus(), 1) << "the setup counts as an open window";
        // Absent (index 35 of the template, the 13th type) is moved above Annual Holiday (the 2nd).
        clickRow(setup, "dgdAttendType", "13");
        // Each press moves the type up one place: 13 - 11 = 2.
        for (int i = 0; i < 11; ++i)
            click(setup, "btnUp");
        // OK stores the order but leaves the setup open, so both cases leave through Exit, which
        // brings the statistics window back.
        if (c.save)
            click(setup, "btnOK");
        click(setup, "btnExit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window("frmAttendTypeSetup"), nullptr) << c.name;
        form = window("frmAttendanceStatistical");
        ASSERT_NE(form, nullptr) << c.name;
        EXPECT_EQ(gridTitles(form, "dgdAttendType").mid(2), c.titles) << c.name;
        closeWindow(form);
    }
    // The first type, AH, is hidden and still takes number 1: the numbering covers hidden types as
    // well.
    EXPECT_EQ(rows("SELECT AttendNo || '=' || AttendIndex FROM AttendType ORDER BY AttendIndex, AttendNo").mid(0, 3),
              QStringList({"AH=1", "XX=2", "SH=3"}));
    EXPECT_EQ(value("SELECT MAX(AttendIndex) || '/' || COUNT(*) FROM AttendType"), "16/16");
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(StatisticsWindowTest, TheNormalDayGetsNoTimeValueFromTheSwitches)
{
    // "VV" is the last type; it shows its time value and no count.
    ASSERT_TRUE(exec("UPDATE AttendType SET Visible = 1 WHERE AttendNo = 'VV'"));
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    click(form, "btnAttendTypeSetup");
    QWidget* setup = window("frmAttendTypeSetup");
    ASSERT_NE(setup, nullptr);
    auto* grid = setup->findChild<QTableView*>("dgdAttendType");
    ASSERT_NE(grid, nullptr);
    const int last = grid->model()->rowCount() - 1;
    ASSERT_EQ(grid->model()->index(last, 1).data().toString(), "Normal");
    // A real double click reaches a widget as a click followed by a double click, so both are
    // sent, and to the viewport, which receives a table's mouse events. scrollTo comes first
    // because the rectangle of a row scrolled out of view lies outside the viewport.
    const auto doubleClick = [grid](int row, int column) {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    // sectionViewportPosition allows for horizontal scrolling, and the middle of the section keeps
    // clear of the borders, where a press would resize the column.
    const auto titleClick = [grid](int column) {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    // A double click turns the time value of the normal day off, never on, and says why.
    doubleClick(last, 2);
    // The second double click tells switching off from toggling: a toggle would bring the value
    // back to 1.
    doubleClick(last, 2);
    EXPECT_EQ(shownMessages(), QStringList({"AttendNotice", "AttendNotice"}));
    EXPECT_EQ(grid->model()->index(last, 2).data(Qt::AccessibleTextRole).toString(), "0");
    // A title click sets the whole column from the current row: the counts go on for every type.
    titleClick(3);
    click(setup, "btnOK");
    // VV started with 1, lost it to the double click and got 2 from the title. The same title
    // click turns AJ from 1 into 3, leaves SH at 3 and XX at 2, and lifts the hidden types from 0
    // to 2.
    EXPECT_EQ(value("SELECT Visible FROM AttendType WHERE AttendNo = 'VV'"), "2");
    EXPECT_EQ(rows("SELECT AttendNo || '=' || Visible FROM AttendType WHERE Visible <> 2 ORDER BY AttendNo"),
              QStringList({"AJ=3", "SH=3"}));
    closeWindow(setup);
}

TEST_F(StatisticsWindowTest, ColumnsAreTheTypesAndDepartmentsKeepTheirWholeNumber)
{
    // Overtime is renamed like the annual holiday; Ann moves to a department whose number has
    // more than ten characters.
    ASSERT_TRUE(exec("UPDATE AttendType SET AttendName = 'Annual Holiday' WHERE AttendNo = 'AJ'"));
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('WORKSHOP-0017', 'Long')"));
    ASSERT_TRUE(exec("UPDATE HolderData SET DepartmentNo = 'WORKSHOP-0017' WHERE HolderNo = 'A001'"));
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    // Two types with one title must still give two columns; a lookup by title would merge them.
    EXPECT_EQ(gridTitles(form, "dgdAttendType").mid(2), QStringList({"Annual Holiday", "Annual Holiday", "Absent"}));
    scanApril(form);
    // Bob now comes first: the rows follow the department, D2 before WORKSHOP-0017, and not the
    // holder number.
    EXPECT_EQ(gridRows(form), QStringList({"B002|Bob|0 / 0|90|0", "A001|Ann|1,890 / 2|0|0"}));
    clickNode(form, "trvHolder", "Long");
    EXPECT_EQ(gridRows(form), QStringList({"A001|Ann|1,890 / 2|0|0"}));
    click(form, "btnPrintA");
    const QJsonArray rows = reportRows("AttendStatistical");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toArray().at(1).toString(), "WORKSHOP-0017");
    // Cell 6 is the overtime, of which Ann has none. Were the two types of one name mixed up, her
    // leave would turn up here.
    EXPECT_EQ(rows.at(0).toArray().at(6).toString(), "0");
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, EveryColumnIsShownAndTheReportSaysWhichItLeavesOut)
{
    // 16 types of the template and 14 more: 30 columns, two more than the report holds.
    for (int i = 0; i < 14; ++i)
        ASSERT_TRUE(exec("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible) VALUES (?, ?, ?, 3, 2)",
                         {QStringLiteral("Q%1").arg(i, 1, 36).toUpper(), QStringLiteral("Extra %1").arg(i + 1), 100 + i}));
    // The hidden types get a count column, so all 16 types of the template show beside the 14 new
    // ones. With the holder number and name the grid has 30 + 2 = 32 columns.
    ASSERT_TRUE(exec("UPDATE AttendType SET Visible = 2 WHERE Visible = 0"));
    // The last new type has i = 13, which is D in base 36, so its number is QD and its title Extra
    // 14. One leave of it puts a count of 1 in the last column, whatever its 60 minutes.
    ASSERT_TRUE(exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('A001', '2026-04-02', 'QD', 60, 1)"));
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(gridTitles(form, "dgdAttendType").size(), 32);
    scanApril(form);
    // Page "Data": holder number, name and all 30 columns.
    EXPECT_EQ(labelText(form, "labName31"), "Extra 14:");
    EXPECT_EQ(labelText(form, "labValue31"), "  1");
    EXPECT_EQ(labelText(form, "labValue0"), "  A001");
    click(form, "btnPrintA");
    // The titles run from lab2 to lab29, which makes 28. The 28th type is Extra 12 (16 + 12), so
    // the message has to name the two after it.
    EXPECT_TRUE(lastMessage().contains("Extra 13, Extra 14")) << qPrintable(lastMessage());
    EXPECT_EQ(script->shown().back().flags, 64);
    EXPECT_EQ(variables("AttendStatistical").value("lab29").toString(), "Extra 12");
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, AScanShowsItsProgressAndNoTypeKeepsTheLastResult)
{
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(qztest::progressShownDuring([&] { scanApril(form); }));
    const QStringList first = gridRows(form);
    ASSERT_EQ(first.size(), 2);
    auto* status = form->findChild<QStatusBar*>("sbMain");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->currentMessage(), "Records: 2");

    // The wheel turned toward the user moves to the next holder, away from the user back.
    auto* grid = form->findChild<QTableView*>("dgdAttendType");
    ASSERT_NE(grid, nullptr);
    // The event is sent straight to the viewport and is handled before wheel returns. Qt counts
    // 120 for one notch, and a negative value means turned toward the user.
    const auto wheel = [grid](int delta) {
        const QPointF at(10, 10);
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(labelText(form, "labValue0"), "  B002");
    wheel(120);
    EXPECT_EQ(labelText(form, "labValue0"), "  A001");

    // No type switched on: the scan keeps what it showed.
    ASSERT_TRUE(exec("UPDATE AttendType SET Visible = 0"));
    // The rows of the first scan are the measure: a scan that emptied the grid before finding no
    // type would fail here.
    scanApril(form);
    EXPECT_EQ(gridRows(form), first);
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, TheUnitShowsTheRoundOffApart)
{
    ASSERT_TRUE(qz::IniFile::write(folder->path() + "QZMain.ini", "TimeAttendanceStatistical", "CountHour", "1"));
    ASSERT_TRUE(qz::IniFile::write(folder->path() + "QZMain.ini", "TimeAttendanceStatistical", "CountMin", "0"));
    ASSERT_TRUE(qz::IniFile::write(folder->path() + "QZMain.ini", "TimeAttendanceStatistical", "RoundOff", "1"));
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(labelText(form, "pnlUnit"), "Hours (rounded to whole hours)");
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, ExitOpensANewWindowAndTheSetupKeepsItsLayout)
{
    QWidget* form = openStatistics();
    ASSERT_NE(form, nullptr);
    click(form, "btnAttendTypeSetup");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* setup = window("frmAttendTypeSetup");
    ASSERT_NE(setup, nullptr);
    // Meanwhile the statistics are opened from the menu: a window of the columns of before.
    QPointer<QWidget> stale = openStatistics();
    // stale is a QPointer, so it turns null when its window is deleted; a plain pointer could not
    // show that.
    ASSERT_FALSE(stale.isNull());
    auto* grid = setup->findChild<QTableView*>("dgdAttendType");
    ASSERT_NE(grid, nullptr);
    // The width 97 is the mark looked for once the setup has been closed and opened again; it is
    // kept in GridLayout, where one row under the setup's key is expected.
    grid->horizontalHeader()->resizeSection(0, 97);
    clickRow(setup, "dgdAttendType", "13");
    for (int i = 0; i < 11; ++i)
        click(setup, "btnUp");
    click(setup, "btnOK");
    click(setup, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stale.isNull()) << "the window of the old columns gives way";
    form = window("frmAttendanceStatistical");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridTitles(form, "dgdAttendType").mid(2), QStringList({"Absent", "Annual Holiday", "Overtime"}));

    // The setup opens again with the column widths it was left with.
    click(form, "btnAttendTypeSetup");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setup = window("frmAttendTypeSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->findChild<QTableView*>("dgdAttendType")->horizontalHeader()->sectionSize(0), 97);
    EXPECT_EQ(value("SELECT COUNT(*) FROM GridLayout WHERE LayoutKey = 'QZTimeAttendanceTypeSetData'"), "1");
    closeWindow(setup);
}
