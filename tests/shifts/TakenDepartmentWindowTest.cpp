// The arrangement window and the advanced shift rules and the departments of their user as they
// are at each command: after a department is taken from the user while a window is open, the
// commands on one holder's cells and week rule write nothing of the department's holders, and
// the department's choice of shifts stays; the box names the holder (the department) and says
// why. On SQLite and, built for it, on a MariaDB server.
#include "TakenDepartment.h"

#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace qztest;

namespace {

constexpr int kYear = 2027;
constexpr int kMonth = 4;

class ShiftWindowRights : public TakenDepartmentTest {
protected:
    ShiftWindowRights() : TakenDepartmentTest(QStringLiteral("QZTimeAttendanceShift.so")) {}

    void SetUp() override
    {
        TakenDepartmentTest::SetUp();
        if (IsSkipped())
            return;
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
            "('D01', 'Works', '', ''), ('D02', 'Office', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
            "('H1', 'Ann', 'D01', 1), ('H3', 'Cy', 'D02', 1)");
        put("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartCheck1, EndCheck1, TotalTime) "
            "VALUES ('D1', 'Day', '08:00', '12:00', 1, 1, 240)");
        put("INSERT INTO DepartmentShift (ShiftNo, DepartmentNo, ShiftSelect) VALUES ('D1', 'D01', 1), ('D1', 'D02', 1)");
        put("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange2, VacationArrange, KeepArrange) VALUES "
            "('H1', 'D1', 'D1', 0, 1), ('H3', 'D1', 'D1', 0, 1)");
        put("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1', ?, ?, 'D1'), ('H3', ?, ?, 'D1')",
            {kYear, kMonth, kYear, kMonth});
        logInClerk({{QStringLiteral("TimeAttendanceShiftArrangeI"), 0x7F},
                    {QStringLiteral("TimeAttendanceShiftSetupI"), 0x7F}},
                   {QStringLiteral("D01"), QStringLiteral("D02")});
    }

    // What the commands may change of H3: its month, its week rule, its leave.
    QStringList h3()
    {
        return stored(QStringLiteral("SELECT Day5, Day6 FROM ArrangeData WHERE HolderNo = 'H3' AND YearNo = %1 "
                                     "AND MonthNo = %2")
                          .arg(kYear)
                          .arg(kMonth))
               + stored("SELECT Arrange1, Arrange2, VacationArrange, KeepArrange FROM AttendRule WHERE HolderNo = 'H3'")
               + stored("SELECT COUNT(*) FROM LeaveData");
    }

    // The cell of a holder's row and a field, made current by a click (or a double-click).
    static void clickHolder(QWidget* form, const char* grid, const QString& holder, const QString& field,
                            bool doubleClick = false)
    {
        const qsizetype row = gridColumn(form, grid, QStringLiteral("HolderNo")).indexOf(holder);
        ASSERT_GE(row, 0) << holder.toStdString();
        clickCell(form, grid, int(row), field, doubleClick);
    }
    static void showPage(QWidget* form, int page) { form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(page); }
    static void press(QWidget* form, const char* grid, Qt::Key key)
    {
        QTest::keyClick(form->findChild<QWidget*>(QLatin1String(grid)), key);
    }
};

struct Command {
    const char* name;
    std::function<void(QWidget*)> run; // on the arrangement window listing H1 and H3, after the take
    QStringList boxes;                 // "refusal" stands for the refusal that names H3
};

TEST_F(ShiftWindowRights, TheArrangementWritesNoCellOrWeekRuleOfATakenDepartment)
{
    const Command commands[] = {
        {"double-click with the chosen shift",
         [](QWidget* form) { clickHolder(form, "dgdArrange", QStringLiteral("H3"), QStringLiteral("Day6"), true); },
         {"refusal"}},
        {"F6 day off",
         [](QWidget* form) {
             clickHolder(form, "dgdArrange", QStringLiteral("H3"), QStringLiteral("Day6"));
             press(form, "dgdArrange", Qt::Key_F6);
         },
         {"refusal"}},
        {"Space",
         [](QWidget* form) {
             clickHolder(form, "dgdArrange", QStringLiteral("H3"), QStringLiteral("Day5"));
             press(form, "dgdArrange", Qt::Key_Space);
         },
         {"refusal"}},
        {"Paste",
         [](QWidget* form) {
             clickHolder(form, "dgdArrange", QStringLiteral("H1"), QStringLiteral("Day5"));
             form->findChild<QAction*>("mnuCopy")->trigger();
             clickHolder(form, "dgdArrange", QStringLiteral("H3"), QStringLiteral("Day6"));
             form->findChild<QAction*>("mnuPaste")->trigger();
         },
         {"refusal"}},
        {"Clear Day",
         [this](QWidget* form) {
             clickHolder(form, "dgdArrange", QStringLiteral("H3"), QStringLiteral("Day5"));
             script->answer("OK");
             click(form, "btnArrangeClearDay");
         },
         {"ClearDayMonthArrangeRecord", "refusal"}},
        {"Clear Holder",
         [this](QWidget* form) {
             clickHolder(form, "dgdArrange", QStringLiteral("H3"), QStringLiteral("Day5"));
             script->answer("OK");
             click(form, "btnArrangeClearHolder");
         },
         {"ClearMonthArrangeRecord", "refusal"}},
        {"the week rule's Vacation switch",
         [](QWidget* form) {
             showPage(form, 1);
             clickHolder(form, "dgdAttendRule", QStringLiteral("H3"), QStringLiteral("VacationArrange"));
         },
         {"refusal"}},
        {"Arrange for one holder",
         [this](QWidget* form) {
             showPage(form, 1);
             clickHolder(form, "dgdAttendRule", QStringLiteral("H3"), QStringLiteral("Arrange2"));
             script->answer("OK");
             click(form, "btnWeekRuleArrange");
         },
         {"ArrangeByBaseShift", "refusal"}},
    };
    const QStringList unchanged = h3();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        // H3 as each command finds it.
        put("UPDATE ArrangeData SET Day5 = 'D1', Day6 = '' WHERE HolderNo = 'H3' AND YearNo = ? AND MonthNo = ?",
            {kYear, kMonth});
        put("UPDATE AttendRule SET Arrange1 = 'D1', Arrange2 = 'D1', VacationArrange = 0, KeepArrange = 1 "
            "WHERE HolderNo = 'H3'");
        put("DELETE FROM LeaveData");
        ASSERT_EQ(run("ShowTimeAttendanceShiftArrange"), 1);
        QWidget* form = window("frmTimeAttendanceShiftArrange");
        ASSERT_NE(form, nullptr);
        form->findChild<QSpinBox*>("edtYear")->setValue(kYear);
        click(form, qPrintable(QStringLiteral("btnMonth%1").arg(kMonth)));
        ASSERT_EQ(gridColumn(form, "dgdArrange", QStringLiteral("HolderNo")), QStringList({"H1", "H3"}));
        showPage(form, 0);
        take(QStringLiteral("D02"));
        const qsizetype before = shownMessages().size();
        c.run(form);
        QStringList boxes = c.boxes;
        EXPECT_EQ(shownMessages().mid(before),
                  boxes.replaceInStrings(QStringLiteral("refusal"), holderRefusal(QStringLiteral("H3"))));
        EXPECT_EQ(h3(), unchanged);
        closeWindow(form);
        give(QStringLiteral("D02"));
    }
}

// The advanced shift rules list the department shifts of D01 and D02: after D02 is taken, a click
// in the Select cell of its row changes nothing and says why.
TEST_F(ShiftWindowRights, TheAdvancedRulesKeepTheShiftChoiceOfATakenDepartment)
{
    ASSERT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* setup = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(setup, nullptr);
    QStringList boxes{"<not run>"};
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        click(dialog, "btnEdit");
        auto* pages = dialog->findChild<QTabWidget*>("pagType");
        pages->setCurrentWidget(pages->findChild<QWidget*>("tbsDepartmentShift"));
        ASSERT_EQ(gridColumnAt(dialog, "dgdSet", 2), QStringList({"Works", "Office"}));
        take(QStringLiteral("D02"));
        const qsizetype before = shownMessages().size();
        clickCell(dialog, "dgdSet", 1, QStringLiteral("ShiftSelect"));
        boxes = shownMessages().mid(before);
        click(dialog, "btnExit");
    });
    click(setup, "btnAdvance");
    EXPECT_EQ(boxes, QStringList({"Department D02 is not among the departments you may use now, so its choice of "
                                  "shifts was not changed."}));
    EXPECT_EQ(stored("SELECT DepartmentNo, ShiftSelect FROM DepartmentShift ORDER BY DepartmentNo"),
              QStringList({"D01|1", "D02|1"}));
    closeWindow(setup);
}

} // namespace
