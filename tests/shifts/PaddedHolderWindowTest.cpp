// The arrangement window and holder numbers stored with a blank after them by older data, the
// holder's rows stored under the other spelling: the window lists such a holder on both of its
// pages, Arrange All arranges its month and Clear All clears it, and the rows the window adds for
// a holder keep the number as the holder stores it. On SQLite and, built for it, on a MariaDB
// server.
#include "EitherDatabase.h"

#include <QSpinBox>
#include <QTabWidget>

using namespace qztest;

namespace {

class PaddedHolderArrangement : public EitherDatabaseTest {
protected:
    PaddedHolderArrangement() : EitherDatabaseTest(QStringLiteral("QZTimeAttendanceShift.so")) {}

    void SetUp() override
    {
        EitherDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // A5 is stored "A5 " and its month row and week rule "A5"; B6 is stored "B6" and its rows
        // "B6 "; C7 is stored "C7 " and has no rows yet. Each works the day shift on Mondays.
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
            "('D01', 'Works', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
            "('A5 ', 'Eve', 'D01', 1), ('B6', 'Fay', 'D01', 1), ('C7 ', 'Gus', 'D01', 1)");
        put("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartCheck1, EndCheck1, TotalTime) "
            "VALUES ('D1', 'Day', '08:00', '12:00', 1, 1, 240)");
        put("INSERT INTO AttendRule (HolderNo, Arrange1, KeepArrange) VALUES ('A5', 'D1', 1), ('B6 ', 'D1', 1)");
        put("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('A5', 2027, 4), ('B6 ', 2027, 4)");
    }

    // The month's rows: the number as stored and the first Monday.
    QStringList month()
    {
        return stored("SELECT HolderNo, Day5 FROM ArrangeData WHERE YearNo = 2027 AND MonthNo = 4 ORDER BY HolderNo");
    }
};

} // namespace

TEST_F(PaddedHolderArrangement, IsListedArrangedAndClearedOnBothPages)
{
    ASSERT_EQ(run("ShowTimeAttendanceShiftArrange"), 1);
    QWidget* form = window("frmTimeAttendanceShiftArrange");
    ASSERT_NE(form, nullptr);
    form->findChild<QSpinBox*>("edtYear")->setValue(2027);
    click(form, "btnMonth4");
    // C7's month row and week rule keep its number as stored.
    EXPECT_EQ(month(), QStringList({"A5|", "B6 |", "C7 |"}));
    EXPECT_EQ(stored("SELECT HolderNo FROM AttendRule ORDER BY HolderNo"), QStringList({"A5", "B6 ", "C7 "}));
    put("UPDATE AttendRule SET Arrange1 = 'D1' WHERE HolderNo LIKE 'C7%'");

    auto* pages = form->findChild<QTabWidget*>("pgcArrange");
    pages->setCurrentIndex(1);
    EXPECT_EQ(gridColumnAt(form, "dgdAttendRule"), QStringList({"A5", "B6", "C7"}));
    pages->setCurrentIndex(0);
    clickNode(form, "trvDepartment", "Works");
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList({"A5", "B6", "C7"}));

    script->answer("OK");
    click(form, "btnArrangeAll");
    EXPECT_EQ(month(), QStringList({"A5|D1", "B6 |D1", "C7 |D1"}));
    script->answer("OK");
    click(form, "btnArrangeClearHolderAll");
    EXPECT_EQ(month(), QStringList({"A5|", "B6 |", "C7 |"}));
    closeWindow(form);
}
