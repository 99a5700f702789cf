// The leave entry window on a MariaDB server shared with a second workstation: an edit saves only
// what it changed, so the other workstation's change of another column stays, and a column both
// changed is not overwritten unseen: the window asks whether to show the stored record.
#include "LeaveFixture.h"

#include "MariaDbFixture.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace leavetest;

namespace {

class EntryWindowOnServer : public LeaveTest, protected ServerWorkstations {
protected:
    EntryWindowOnServer() : ServerWorkstations(QStringLiteral("qz_leave_window")) {}

    void SetUp() override
    {
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        LeaveTest::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "AttendRule", "AttendType", "LeaveData",
                                      "ShiftType", "ArrangeData", "IOData", "DoorUnit", "DefineString",
                                      "ReAnalyseData", "UserRightDept", "CardData"}));
        onOther("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Works')");
        onOther("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)");
        onOther("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) "
                "VALUES ('SL', 'Sick Leave', 16, 3, 1, 30, 1)");
        onOther("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2) "
                "VALUES ('S1', 'Day', '08:00', '12:00', '13:00', '17:00')");
        QSqlQuery arrange(other);
        arrange.prepare("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H1', ?, ?, 'S1')");
        arrange.addBindValue(day(2).year());
        arrange.addBindValue(day(2).month());
        ASSERT_TRUE(arrange.exec()) << arrange.lastError().text().toStdString();
        // A sick leave of the morning, its minutes as the window counts them.
        QSqlQuery leave(other);
        leave.prepare("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
                      "TotalTime, Reason) VALUES ('H1', ?, 'SL', '08:00', '12:00', 30, 1, 240, 'Flu')");
        leave.addBindValue(day(2));
        ASSERT_TRUE(leave.exec()) << leave.lastError().text().toStdString();
        ASSERT_EQ(lend(&server), 1);
        ASSERT_EQ(run("ShowTimeAttendanceLeave"), 1);
        form = window("frmTimeAttendanceLeave");
        ASSERT_NE(form, nullptr);
        click(form, ("btnMonth" + QByteArray::number(QDate::currentDate().month())).constData());
        click(form, "btnScan");
        ASSERT_EQ(gridColumn(form, "dgLeaveData", "Reason"), QStringList({"Flu"}));
    }

    void TearDown() override
    {
        if (!testMariaDbConfigured())
            return;
        if (form)
            closeWindow(form);
        LeaveTest::TearDown();
        closeWorkstations();
    }

    QStringList stored() { return onServer("SELECT CONCAT_WS('|', FromTime, ToTime, TotalTime, Reason) FROM LeaveData"); }

    QWidget* form = nullptr;
};

TEST_F(EntryWindowOnServer, TheOtherWorkstationsChangeOfAnotherColumnStays)
{
    click(form, "btnEdit");
    ASSERT_EQ(modeText(form), "Edit Mode");
    setText(form, "edtReason", "Flu, doctor's note");
    onOther("UPDATE LeaveData SET ToTime = '11:00', TotalTime = 180");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(stored(), QStringList({"08:00|11:00|180|Flu, doctor's note"}));
}

TEST_F(EntryWindowOnServer, TheSameColumnChangedByBothAsksAndYesShowsTheStoredRecord)
{
    click(form, "btnEdit");
    setText(form, "edtReason", "Mine");
    onOther("UPDATE LeaveData SET Reason = 'Theirs'");
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"08:00|12:00|240|Theirs"}));
    EXPECT_EQ(modeText(form), "Edit Mode");
    EXPECT_EQ(text(form, "edtReason"), "Theirs");

    // Typed again over the stored record, the reason is saved.
    setText(form, "edtReason", "Mine after all");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"08:00|12:00|240|Mine after all"}));
}

TEST_F(EntryWindowOnServer, NoKeepsTheEntryAndARecordTheOtherDeletedIsReported)
{
    click(form, "btnEdit");
    setText(form, "edtReason", "Mine");
    onOther("UPDATE LeaveData SET Reason = 'Theirs'");
    script->answer("No");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(text(form, "edtReason"), "Mine");
    EXPECT_EQ(stored(), QStringList({"08:00|12:00|240|Theirs"}));

    onOther("DELETE FROM LeaveData");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged", "RecordDeleted"}));
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "Reason"), QStringList());
}

} // namespace
