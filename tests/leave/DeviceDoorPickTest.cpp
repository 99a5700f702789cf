// The device and door picker of the leave entry window: a WP leave opens it at once, an FP leave
// after its question; the device and door picked reach the stored leave, Exit leaves the
// window's choice as it was, and a picker whose leave window closed first hands nothing back.
#include "LeaveFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>

using namespace leavetest;

namespace {

class DeviceDoorPickTest : public LeaveTest {
protected:
    void SetUp() override
    {
        LeaveTest::SetUp();
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2) "
             "VALUES ('S1', 'Day', '08:00', '12:00', '13:00', '17:00')");
        exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H1', ?, ?, 'S1')",
             {day(2).year(), day(2).month()});
        exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate'), (3, 'Gate A')");
        exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES "
             "(1, 'Main', 1, 1, 1), (14, 'Side', 3, 3, 1), (12, 'Main Door', 3, 1, 1), (13, 'Yard', 3, 2, 0)");
    }

    // A new leave of the type for H1 on day 2 from 08:00 to 09:00; the picker it opened, if any.
    QWidget* enterLeave(const QString& type)
    {
        EXPECT_EQ(run("ShowTimeAttendanceLeave"), 1);
        form = window("frmTimeAttendanceLeave");
        EXPECT_NE(form, nullptr);
        click(form, "btnAdd");
        setText(form, "edtHolderNo", "H1");
        QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
        form->findChild<QDateEdit*>("dtpLeaveDate")->setDate(day(2));
        auto* combo = form->findChild<QComboBox*>("cmbType");
        const int index = combo->findText(type + " :", Qt::MatchStartsWith);
        EXPECT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        setText(form, "edtFromTime", "08:00");
        setText(form, "edtToTime", "09:00");
        return window("frmTimeAttendanceDeviceDoorPick");
    }

    QWidget* form = nullptr;
};

} // namespace

TEST_F(DeviceDoorPickTest, TheDeviceAndDoorPickedReachTheLeave)
{
    QWidget* picker = enterLeave("WP");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(comboItems(picker, "cmbDevice"), QStringList({"1=Gate", "3=Gate A"}));
    auto* device = picker->findChild<QComboBox*>("cmbDevice");
    device->setCurrentIndex(0);
    EXPECT_EQ(comboItems(picker, "cmbDoor"), QStringList{"1=Main"});
    // Another device empties the doors before listing its own attendance doors.
    device->setCurrentIndex(1);
    EXPECT_EQ(comboItems(picker, "cmbDoor"), QStringList({"12=Main Door", "14=Side"}));
    EXPECT_EQ(picker->findChild<QComboBox*>("cmbDoor")->currentText(), "12=Main Door");
    click(picker, "btnOK");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT AttendNo, CreatIOData, DeviceNo, DoorNo FROM LeaveData"), QStringList{"WP|1|3|12"});
}

TEST_F(DeviceDoorPickTest, ExitKeepsWhatTheWindowHeld)
{
    script->answer("Yes");
    QWidget* picker = enterLeave("FP");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(shownMessages(), QStringList{"AddAttendanceIORec"});
    picker->findChild<QComboBox*>("cmbDevice")->setCurrentIndex(1);
    click(picker, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceDeviceDoorPick"), nullptr);
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT AttendNo, CreatIOData, DeviceNo, DoorNo FROM LeaveData"), QStringList{"FP|1||"});
}

TEST_F(DeviceDoorPickTest, APickerWhoseLeaveWindowClosedFirstHandsNothingBack)
{
    script->answer("Yes");
    QWidget* picker = enterLeave("FP");
    ASSERT_NE(picker, nullptr);
    script->answer("No");
    closeWindow(form);
    EXPECT_EQ(window("frmTimeAttendanceLeave"), nullptr);
    QPointer<QWidget> guard(picker);
    picker->findChild<QComboBox*>("cmbDevice")->setCurrentIndex(1);
    click(picker, "btnOK");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData"), "0");
}
