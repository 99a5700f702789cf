// The attendance statistics and the attend-type setup through their windows: a scan of a period
// by department, the report and the text export of the last scan, and the setup that replaces
// the statistics window and reopens it with the saved order.
#include "AttendanceWindowFixture.h"
#include "EngineDatabase.h"
#include "FolderListing.h"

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

using namespace attendancetest;
using qztest::clickNode;
using qztest::clickRow;
using qztest::gridColumnAt;
using qztest::labelText;
using qztest::text;

namespace {

class StatisticsWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"UPDATE AttendType SET Visible = CASE AttendNo WHEN 'SH' THEN 3 WHEN 'AJ' THEN 1 WHEN 'XX' THEN 2 ELSE 0 END",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('A001', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('B002', 'Bob', 'D2', 1)",
             "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('A001', '2026-04-01', 'SH', 1200, 1)",
             "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('A001', '2026-04-30', 'SH', 690, 1)",
             "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES ('B002', '2026-04-03', 'AJ', 90, 1)"}));
    }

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
    setDate(form, "dtStart", QDate(2026, 4, 2));
    setDate(form, "dtEnd", QDate(2026, 4, 1));
    click(form, "btnScan");
    EXPECT_EQ(shownMessages(), QStringList({"InvalidDate"}));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtEnd")->date(), QDate(2026, 4, 2));

    scanApril(form);
    EXPECT_EQ(lastMessage(), "AttendNotice");
    EXPECT_EQ(gridRows(form), QStringList({"A001|Ann|1,890 / 2|0|0", "B002|Bob|0 / 0|90|0"}));
    EXPECT_EQ(labelText(form, "labValue2"), "  1,890 / 2");
    clickNode(form, "trvHolder", "Plant");
    EXPECT_EQ(gridRows(form), QStringList({"B002|Bob|0 / 0|90|0"}));

    // The report of one department joins time and count with " / "; of all with "/".
    click(form, "btnPrintA");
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
    EXPECT_EQ(text(form, "edtExample"), "\"A001\",\"1,890 / 2\",\"0\",\"0\",");
    const QString file = folder->path() + "statistics.txt";
    qztest::answerFileDialog(file);
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "DataExportOK");
    EXPECT_EQ(qztest::readTextFile(file), "\"A001\",\"1,890 / 2\",\"00\",\"00\",\r\n\"B002\",\"0 / 0\",\"90\",\"00\",\r\n");

    qztest::answerFileDialog("/proc/statistics.txt");
    click(form, "btnExport");
    EXPECT_EQ(lastMessage(), "StatisticsExportFailed");
    EXPECT_EQ(script->shown().back().flags, 16);
    closeWindow(form);
}

TEST_F(StatisticsWindowTest, TheSetupReplacesTheWindowAndItsSavedOrderReopensIt)
{
    struct Case { const char* name; bool save; QStringList titles; };
    const Case cases[] = {
        // Exit without Save keeps the order; Save renumbers every type 1..N.
        {"exit", false, {"Annual Holiday", "Overtime", "Absent"}},
        {"save", true, {"Absent", "Annual Holiday", "Overtime"}},
    };
    for (const Case& c : cases) {
        QWidget* form = openStatistics();
        ASSERT_NE(form, nullptr) << c.name;
        click(form, "btnAttendTypeSetup");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window("frmAttendanceStatistical"), nullptr) << c.name;
        QWidget* setup = window("frmAttendTypeSetup");
        ASSERT_NE(setup, nullptr) << c.name;
        EXPECT_EQ(checkFormStatus(), 1) << "the setup counts as an open window";
        // Absent (index 35 of the template, the 13th type) is moved above Annual Holiday (the 2nd).
        clickRow(setup, "dgdAttendType", "13");
        for (int i = 0; i < 11; ++i)
            click(setup, "btnUp");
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
    const auto doubleClick = [grid](int row, int column) {
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    const auto titleClick = [grid](int column) {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    // A double click turns the time value of the normal day off, never on, and says why.
    doubleClick(last, 2);
    doubleClick(last, 2);
    EXPECT_EQ(shownMessages(), QStringList({"AttendNotice", "AttendNotice"}));
    EXPECT_EQ(grid->model()->index(last, 2).data(Qt::AccessibleTextRole).toString(), "0");
    // A title click sets the whole column from the current row: the counts go on for every type.
    titleClick(3);
    click(setup, "btnOK");
    EXPECT_EQ(value("SELECT Visible FROM AttendType WHERE AttendNo = 'VV'"), "2");
    EXPECT_EQ(rows("SELECT AttendNo || '=' || Visible FROM AttendType WHERE Visible <> 2 ORDER BY AttendNo"),
              QStringList({"AJ=3", "SH=3"}));
    closeWindow(setup);
}
