// The leave entry window on a MariaDB server shared with a second workstation: an edit saves only
// what it changed, so the other workstation's change of another column stays, and a column both
// changed is not overwritten unseen: the window asks whether to show the stored record.
#include "LeaveFixture.h"

#include "MariaDbFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

using namespace leavetest;

namespace {

// The tables on the server with one holder whose day 2 of this month has the shift 08:00-12:00,
// 13:00-17:00; the derived fixtures add their record and open their window.
class EntryServerTest : public LeaveTest, protected ServerWorkstations {
protected:
    EntryServerTest() : ServerWorkstations(QStringLiteral("qz_leave_window")) {}

    void SetUp() override
    {
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        LeaveTest::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "AttendRule", "AttendType", "LeaveData",
                                      "OverTimeData", "ShiftType", "ArrangeData", "IOData", "DoorUnit", "DefineString",
                                      "ReAnalyseData", "UserRightDept", "CardData"}));
        onOther("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Works')");
        onOther("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)");
        onOther("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) "
                "VALUES ('SL', 'Sick Leave', 16, 3, 1, 30, 1), ('AJ', 'Overtime', 21, 1, 1, 30, 1)");
        onOther("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2) "
                "VALUES ('S1', 'Day', '08:00', '12:00', '13:00', '17:00')");
        QSqlQuery arrange(other);
        arrange.prepare("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H1', ?, ?, 'S1')");
        arrange.addBindValue(day(2).year());
        arrange.addBindValue(day(2).month());
        ASSERT_TRUE(arrange.exec()) << arrange.lastError().text().toStdString();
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

    // Adds the record as the other workstation, then opens the window through its export and
    // lists this month.
    void openWithRecord(const char* insert, const char* entry, const char* objectName)
    {
        QSqlQuery record(other);
        record.prepare(QString::fromLatin1(insert));
        record.addBindValue(day(2));
        ASSERT_TRUE(record.exec()) << record.lastError().text().toStdString();
        ASSERT_EQ(lend(&server), 1);
        ASSERT_EQ(run(entry), 1);
        form = window(objectName);
        ASSERT_NE(form, nullptr);
        click(form, ("btnMonth" + QByteArray::number(QDate::currentDate().month())).constData());
        click(form, "btnScan");
    }

    // Types a time over the To field and leaves it with Enter, which counts the minutes.
    void enterToTime(const QString& time)
    {
        setText(form, "edtToTime", time);
        QTest::keyClick(form->findChild<QLineEdit*>("edtToTime"), Qt::Key_Return);
    }

    QWidget* form = nullptr;
};

class EntryWindowOnServer : public EntryServerTest {
protected:
    void SetUp() override
    {
        EntryServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A sick leave of the morning, its minutes as the window counts them.
        openWithRecord("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
                       "TotalTime, Reason) VALUES ('H1', ?, 'SL', '08:00', '12:00', 30, 1, 240, 'Flu')",
                       "ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(gridColumn(form, "dgLeaveData", "Reason"), QStringList({"Flu"}));
    }

    QStringList stored() { return onServer("SELECT CONCAT_WS('|', FromTime, ToTime, TotalTime, Reason) FROM LeaveData"); }
};

class OverTimeWindowOnServer : public EntryServerTest {
protected:
    void SetUp() override
    {
        EntryServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two hours after the shift, one and a half times as patch holiday.
        openWithRecord("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
                       "TotalTime, BecomePatch, PatchRatio, PatchTime, Reason) "
                       "VALUES ('H1', ?, 'AJ', '18:00', '20:00', 30, 1, 120, 1, 1.5, 180, 'Stock')",
                       "ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime");
        if (HasFatalFailure())
            return;
        ASSERT_EQ(gridColumn(form, "dgOverTimeData", "Reason"), QStringList({"Stock"}));
    }

    QStringList stored()
    {
        return onServer("SELECT CONCAT_WS('|', FromTime, ToTime, TotalTime, PatchTime, Reason) FROM OverTimeData");
    }
};

// A count ratio whose minutes the record cannot hold is refused, and nothing reaches the server
// (a 32-bit column there once took the minutes wrapped); the largest ratio is stored.
TEST_F(EntryWindowOnServer, ARatioWhoseMinutesTheRecordCannotHoldIsRefusedAndTheLargestStored)
{
    click(form, "btnAdd");
    setText(form, "edtHolderNo", "H1");
    QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    form->findChild<QDateEdit*>("dtpLeaveDate")->setDate(day(2));
    auto* type = form->findChild<QComboBox*>("cmbType");
    ASSERT_NE(type, nullptr);
    const int sickLeave = type->findText("SL", Qt::MatchStartsWith);
    ASSERT_GE(sickLeave, 0);
    type->setCurrentIndex(sickLeave);
    emit type->activated(sickLeave);
    setText(form, "edtCountRatio", "40000000");
    setText(form, "edtFromTime", "08:00");
    enterToTime("09:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"Count Ratio takes a number from -100 to 100; \"40000000\" lies outside "
                                            "that range. Nothing was saved."}));
    EXPECT_EQ(stored(), QStringList({"08:00|12:00|240|Flu"}));
    EXPECT_EQ(onServer("SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"0"}));

    setText(form, "edtCountRatio", "100");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(onServer("SELECT CONCAT_WS('|', FromTime, ToTime, TotalTime) FROM LeaveData ORDER BY DataNo"),
              QStringList({"08:00|12:00|240", "08:00|09:00|6000"}));
}

// A holder number stored with a blank after it by older data ("H5 "), with its arrangement and
// leave: an edit of the leave saves, as on SQLite; the holder number, not edited, stays as stored.
TEST_F(EntryServerTest, TheLeaveOfAHolderNumberStoredWithABlankAfterItIsSaved)
{
    onOther("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5 ', 'Eve', 'D1', 1)");
    QSqlQuery arrange(other);
    arrange.prepare("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H5 ', ?, ?, 'S1')");
    arrange.addBindValue(day(2).year());
    arrange.addBindValue(day(2).month());
    ASSERT_TRUE(arrange.exec()) << arrange.lastError().text().toStdString();
    openWithRecord("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, "
                   "Reason) VALUES ('H5 ', ?, 'SL', '08:00', '12:00', 30, 1, 240, 'Flu')",
                   "ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    click(form, "btnEdit");
    ASSERT_EQ(modeText(form), "Edit Mode");
    setText(form, "edtReason", "Flu, doctor's note");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(onServer("SELECT CONCAT_WS('|', HolderNo, TotalTime, Reason) FROM LeaveData"),
              QStringList({"H5 |240|Flu, doctor's note"}));
}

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

// The other workstation moves the start of the leave and counts it again; this one, still
// showing the old start, moves the end and counts from its old start. The minutes do not hold
// beside the other's start: the save asks, and Yes shows the record as stored.
TEST_F(EntryWindowOnServer, MinutesCountedFromATimeTheOtherWorkstationChangedAreNotStored)
{
    click(form, "btnEdit");
    onOther("UPDATE LeaveData SET FromTime = '09:00', TotalTime = 180");
    enterToTime("11:00");
    EXPECT_EQ(text(form, "edtTotalTime"), "3");
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"09:00|12:00|180|Flu"}));
    EXPECT_EQ(text(form, "edtFromTime"), "09:00");

    // The end typed again over the stored record counts from the stored start.
    enterToTime("11:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"09:00|11:00|120|Flu"}));
}

// The same in the overtime window, whose patch minutes are counted from the times too: the other
// workstation starts the overtime half an hour later; this one ends it half an hour earlier and
// counts the same minutes from its old start.
TEST_F(OverTimeWindowOnServer, MinutesCountedFromATimeTheOtherWorkstationChangedAreNotStored)
{
    click(form, "btnEdit");
    ASSERT_EQ(modeText(form), "Edit Mode");
    onOther("UPDATE OverTimeData SET FromTime = '18:30', TotalTime = 90, PatchTime = 135");
    enterToTime("19:30");
    EXPECT_EQ(text(form, "edtTotalTime"), "1.5");
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"18:30|20:00|90|135|Stock"}));
    EXPECT_EQ(modeText(form), "Edit Mode");

    // A change of a column outside the times is saved beside the other's times.
    setText(form, "edtReason", "Stock taking");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"18:30|20:00|90|135|Stock taking"}));
}

} // namespace
