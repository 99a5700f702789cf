// The arrangement window on a MariaDB server: the year typed into the year box is taken on Enter
// and on the arrows only; a month chosen after the server ended the window's connection (as a
// restart does) gets its rows, and one chosen while the server cannot be reached says so and
// leaves the window at the month it showed; a department taken from the user on another
// workstation lists nobody at the next click and a copy leaves its holders.
#include "PluginFixture.h"

#include "MariaDbFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace qztest;

namespace {

class ArrangeWindowOnServer : public PluginTest, protected ServerWorkstations {
protected:
    ArrangeWindowOnServer()
        : PluginTest(QStringLiteral("QZTimeAttendanceShift.so")), ServerWorkstations(QStringLiteral("qz_arrange_window"))
    {
    }

    void SetUp() override
    {
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        PluginTest::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "ShiftType", "DepartmentShift", "ArrangeData",
                                      "AttendRule", "HolidayData", "AttendType", "LeaveData", "UserRightDept"}));
        onOther("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works')");
        onOther("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                "('H1', 'Ann', 'D01', 1), ('H2', 'Bob', 'D01', 1)");
        ASSERT_EQ(lend(&server), 1);
        ASSERT_EQ(run("ShowTimeAttendanceShiftArrange"), 1);
        form = window("frmTimeAttendanceShiftArrange");
        ASSERT_NE(form, nullptr);
        yearBox = form->findChild<QSpinBox*>("edtYear");
        ASSERT_NE(yearBox, nullptr);
        // The window has the keyboard, as the user's active window has.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    void TearDown() override
    {
        if (!testMariaDbConfigured())
            return;
        if (form)
            closeWindow(form);
        PluginTest::TearDown();
        closeWorkstations();
    }

    // The year and month of the arrangement rows on the server, "year/month" with their count.
    QStringList monthsWithRows()
    {
        return onServer("SELECT CONCAT(YearNo, '/', MonthNo, ':', COUNT(*)) FROM ArrangeData "
                        "GROUP BY YearNo, MonthNo ORDER BY YearNo, MonthNo");
    }

    // Types into the year box as a user does: a click into it, the whole text selected, the keys.
    void typeYear(const QString& keys)
    {
        QLineEdit* text = yearBox->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        QTest::mouseClick(text, Qt::LeftButton);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, keys);
    }

    QStringList gridHolders()
    {
        auto* grid = form->findChild<QTableView*>("dgdArrange");
        QStringList holders;
        for (int row = 0; grid && row < grid->model()->rowCount(); ++row)
            holders << grid->model()->index(row, 0).data().toString().trimmed();
        return holders;
    }

    int checkedMonth()
    {
        for (int month = 1; month <= 12; ++month)
            if (form->findChild<QAbstractButton*>(QStringLiteral("btnMonth%1").arg(month))->isChecked())
                return month;
        return 0;
    }

    QWidget* form = nullptr;
    QSpinBox* yearBox = nullptr;
};

QString thisMonth()
{
    const QDate today = QDate::currentDate();
    return QStringLiteral("%1/%2:2").arg(today.year()).arg(today.month());
}

TEST_F(ArrangeWindowOnServer, ATypedYearIsTakenOnEnterAndTheArrowsOnly)
{
    ASSERT_EQ(monthsWithRows(), QStringList({thisMonth()}));
    const int month = QDate::currentDate().month();
    const QString logLines = QStringLiteral("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceShiftArrangeI'");
    const int logged = rows(logLines).value(0).toInt();

    // Typing writes nothing for the years on the way ("2", "20", "202"); Enter takes 2027.
    typeYear("2027");
    EXPECT_EQ(monthsWithRows(), QStringList({thisMonth()}));
    QTest::keyClick(yearBox->findChild<QLineEdit*>(), Qt::Key_Return);
    EXPECT_EQ(monthsWithRows(), QStringList({thisMonth(), QStringLiteral("2027/%1:2").arg(month)}));
    EXPECT_EQ(gridHolders(), QStringList({"H1", "H2"}));
    EXPECT_EQ(rows(logLines).value(0).toInt(), logged + 2) << "the two rows of 2027 logged, nothing else";

    // The arrow takes the next year at once.
    QTest::keyClick(yearBox->findChild<QLineEdit*>(), Qt::Key_Up);
    EXPECT_EQ(yearBox->value(), 2028);
    EXPECT_EQ(monthsWithRows().last(), QStringLiteral("2028/%1:2").arg(month));

    // A year typed and left without Enter is not chosen: a month button shows the year of the grid.
    typeYear("19");
    QTest::mouseClick(form->findChild<QPushButton*>("btnMonth1"), Qt::LeftButton);
    EXPECT_EQ(yearBox->value(), 2028);
    EXPECT_EQ(yearBox->text(), "2028");
    EXPECT_EQ(monthsWithRows().filter(QRegularExpression("^19/")), QStringList());
    EXPECT_TRUE(monthsWithRows().contains("2028/1:2"));
}

TEST_F(ArrangeWindowOnServer, AfterARestartTheFirstChoiceOfAMonthCreatesItsRows)
{
    // A month other than the current one, whose rows the year's choice does not make.
    const int month = QDate::currentDate().month() == 5 ? 6 : 5;
    onOther(QStringLiteral("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2030, %1, 1, 'Feast')")
                .arg(month));
    yearBox->setValue(2030);
    endConnection();
    click(form, qPrintable(QStringLiteral("btnMonth%1").arg(month)));
    EXPECT_EQ(shownMessages(), QStringList({"Notifiaction"})) << "the month's rows are made, nothing else is said";
    EXPECT_TRUE(monthsWithRows().contains(QStringLiteral("2030/%1:2").arg(month)));
    EXPECT_EQ(gridHolders(), QStringList({"H1", "H2"}));
    auto* grid = form->findChild<QTableView*>("dgdArrange");
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red))
        << "the holiday on the 1st is read";
}

TEST_F(ArrangeWindowOnServer, WhileTheServerCannotBeReachedAMonthChoiceSaysSoAndKeepsTheMonthShown)
{
    const int shown = checkedMonth();
    const int target = shown == 1 ? 2 : 1;
    const int port = server.port();
    endConnection();
    server.setPort(1); // nothing listens there: the server is down
    click(form, qPrintable(QStringLiteral("btnMonth%1").arg(target)));
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(lastMessage().startsWith("The database server cannot be reached.\n\n")) << lastMessage().toStdString();
    EXPECT_GT(lastMessage().size(), QStringLiteral("The database server cannot be reached.\n\n").size())
        << "the database's own text follows";
    EXPECT_EQ(checkedMonth(), shown);
    EXPECT_EQ(gridHolders(), QStringList({"H1", "H2"}));
    EXPECT_EQ(monthsWithRows(), QStringList({thisMonth()}));

    // The server is back: the next choice opens the connection again and creates the rows.
    server.setPort(port);
    click(form, qPrintable(QStringLiteral("btnMonth%1").arg(target)));
    EXPECT_EQ(shownMessages().size(), 2);
    EXPECT_EQ(lastMessage(), "Notifiaction");
    EXPECT_EQ(checkedMonth(), target);
    EXPECT_EQ(monthsWithRows().size(), 2);
}

TEST_F(ArrangeWindowOnServer, ADepartmentTakenFromTheUserElsewhereListsNobodyAndTheCopyLeavesIt)
{
    closeWindow(form);
    form = nullptr;
    onOther("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    onOther("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    logInUser("works", {{"TimeAttendanceShiftArrangeI", 0x7F}});
    onOther("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01'), ('works', 'D02')");
    ASSERT_EQ(run("ShowTimeAttendanceShiftArrange"), 1);
    form = window("frmTimeAttendanceShiftArrange");
    ASSERT_NE(form, nullptr);
    const QDate today = QDate::currentDate();
    ASSERT_EQ(gridHolders(), QStringList({"H1", "H2", "H3"}));
    onOther(QStringLiteral("UPDATE ArrangeData SET Day1 = 'X1' WHERE HolderNo = 'H1' AND YearNo = %1 AND MonthNo = %2")
                .arg(today.year())
                .arg(today.month()));
    auto* grid = form->findChild<QTableView*>("dgdArrange");
    grid->setCurrentIndex(grid->model()->index(0, 2)); // H1
    QStringList nodeListed{"<not read>"};
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* copy = QApplication::activeModalWidget();
        ASSERT_NE(copy, nullptr);
        clickNode(copy, "trvDepartment", "All Departments", true);
        onOther("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
        clickNode(copy, "trvDepartment", "Office");
        nodeListed = gridColumnAt(copy, "dbgAttendRule");
        click(copy, "btnOk");
        ran = true;
    });
    click(form, "btnArrangeCopy");
    ASSERT_TRUE(ran);
    EXPECT_EQ(nodeListed, QStringList());
    EXPECT_EQ(onServer(QStringLiteral("SELECT CONCAT(HolderNo, ':', COALESCE(Day1, '')) FROM ArrangeData WHERE YearNo = %1 "
                                      "AND MonthNo = %2 ORDER BY HolderNo")
                           .arg(today.year())
                           .arg(today.month())),
              QStringList({"H1:X1", "H2:X1", "H3:"}));
    clickNode(form, "trvDepartment", "Office");
    EXPECT_EQ(gridHolders(), QStringList());
}

} // namespace
