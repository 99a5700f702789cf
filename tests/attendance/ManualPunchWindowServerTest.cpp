// The manual punch window on a MariaDB server shared with a second workstation: an edit saves
// only what it changed, so the other workstation's change of another column stays, and a column
// both changed is not overwritten unseen: the window asks whether to show the stored punch. A
// holder number typed in a spelling that the server's collation takes for a holder's stores the
// punch under the holder's own number, where the analysis counts it.
#include "AttendanceWindowFixture.h"

#include "MariaDbFixture.h"
#include "MorningShiftDay.h"

#include "engine/AttendanceAnalyzer.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>

using namespace attendancetest;
using qztest::setText;
using qztest::text;
using qztest::typeOverAll;

namespace {

class ManualPunchWindowOnServer : public AttendanceWindowTest, protected qztest::ServerWorkstations {
protected:
    ManualPunchWindowOnServer() : qztest::ServerWorkstations(QStringLiteral("qz_punch_window")) {}

    void SetUp() override
    {
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        AttendanceWindowTest::SetUp();
        ASSERT_TRUE(openWorkstations({"HolderData", "DepartmentData", "AttendRule", "AttendType", "CardData",
                                      "DeviceUnit", "DoorUnit", "IOData", "ShiftType", "ArrangeData", "ReAnalyseData",
                                      "UserRightDept", "DefineString", "AttendResult", "AbsentData", "ChangeShift",
                                      "LeaveData", "OverTimeData", "HolidayData"}));
        for (const char* sql :
             {"INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office')",
              "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
              "INSERT INTO CardData (CardNo, HolderNo) VALUES (4711, 'H1')",
              "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')",
              "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Main', 1, 1)"})
            onOther(QString::fromLatin1(sql));
        QSqlQuery punch(other);
        punch.prepare("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, Reason) "
                      "VALUES ('H1', 4711, ?, '08:00:00', 1, 1, 11, 1, 'Forgot the card')");
        punch.addBindValue(QDate::currentDate());
        ASSERT_TRUE(punch.exec()) << punch.lastError().text().toStdString();
        ASSERT_EQ(lend(&server), 1);
        ASSERT_EQ(run("ShowTimeAttendanceIO"), 1);
        form = window("frmTimeAttendanceIO");
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"08:00:00"}));
    }

    void TearDown() override
    {
        if (!qztest::testMariaDbConfigured())
            return;
        if (form)
            closeWindow(form);
        AttendanceWindowTest::TearDown();
        closeWorkstations();
    }

    // The mode the status bar names.
    QString modeText() const
    {
        auto* bar = form->findChild<QStatusBar*>();
        return bar ? bar->currentMessage() : QString();
    }

    QStringList stored() { return onServer("SELECT CONCAT_WS('|', IOTime, IOStatus, Reason) FROM IOData"); }

    // The other workstation stores today's 17:00 hand punch at the door; Refresh lists it after
    // the 08:00 punch.
    void otherStoresTheFiveOClockPunch(int doorNo)
    {
        QSqlQuery punch(other);
        punch.prepare("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, Reason) "
                      "VALUES ('H1', 4711, ?, '17:00:00', 1, ?, 12, 1, '')");
        punch.addBindValue(QDate::currentDate());
        punch.addBindValue(doorNo);
        ASSERT_TRUE(punch.exec()) << punch.lastError().text().toStdString();
        click(form, "btnRefresh");
        ASSERT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"08:00:00", "17:00:00"}));
    }

    // The 08:00 punch is edited to a year ago and saved: it leaves the listed period, and the
    // list keeps the 17:00 punch. The new date.
    QDate moveTheEightOClockPunchOutOfTheList()
    {
        click(form, "btnEdit");
        const QDate lastYear = QDate::currentDate().addYears(-1);
        typeOverAll(form, "dtpIODate", lastYear.toString(Qt::ISODate));
        click(form, "btnOk");
        EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"17:00:00"}));
        return lastYear;
    }

    QWidget* form = nullptr;
};

TEST_F(ManualPunchWindowOnServer, TheOtherWorkstationsChangeOfAnotherColumnStays)
{
    click(form, "btnEdit");
    ASSERT_EQ(modeText(), "Edit Mode");
    setText(form, "edtIOTime", "08:05:00");
    onOther("UPDATE IOData SET Reason = 'Bus late'");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(stored(), QStringList({"08:05:00|11|Bus late"}));

    // The fields now show the punch as stored, so its next edit does not write the old reason back.
    auto* reason = form->findChild<QComboBox*>("cmbReason");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->currentText(), "Bus late");
    ASSERT_EQ(modeText(), "View Mode");
    click(form, "btnEdit");
    setText(form, "edtIOTime", "08:06:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(stored(), QStringList({"08:06:00|11|Bus late"}));
}

// The reason box takes what its column holds (255 characters): the server stores the text cut as
// SQLite does, instead of refusing the save.
TEST_F(ManualPunchWindowOnServer, AReasonLongerThanItsColumnIsCutAsOnSQLite)
{
    const QString typed = QStringLiteral("Forgot the card at the gate, Straße ").repeated(10).left(300);
    click(form, "btnEdit");
    typeOverAll(form, "cmbReason", typed);
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(stored(), QStringList({"08:00:00|11|" + typed.left(255)}));
}

TEST_F(ManualPunchWindowOnServer, TheSameColumnChangedByBothAsksAndYesShowsTheStoredPunch)
{
    click(form, "btnEdit");
    setText(form, "edtIOTime", "08:05:00");
    onOther("UPDATE IOData SET IOTime = '08:10:00'");
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"08:10:00|11|Forgot the card"}));
    EXPECT_EQ(modeText(), "Edit Mode");
    EXPECT_EQ(text(form, "edtIOTime"), "08:10:00");

    // No keeps the typed time; a punch the other deleted is reported and leaves the list.
    setText(form, "edtIOTime", "08:05:00");
    onOther("UPDATE IOData SET IOTime = '08:15:00'");
    script->answer("No");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged", "RecordChanged"}));
    EXPECT_EQ(text(form, "edtIOTime"), "08:05:00");
    EXPECT_EQ(stored(), QStringList({"08:15:00|11|Forgot the card"}));
    onOther("DELETE FROM IOData");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages().last(), "RecordDeleted");
    EXPECT_EQ(modeText(), "View Mode");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList());
}

// A punch moved out of the listed period stays in the entry fields after its save, and Edit goes
// on with it; its next saves still write only what they change, each column only while the other
// workstation has not changed it since.
TEST_F(ManualPunchWindowOnServer, APunchSavedOutOfTheListedPeriodIsStillSavedOnlyWithItsChanges)
{
    click(form, "btnEdit");
    const QDate lastYear = QDate::currentDate().addYears(-1);
    typeOverAll(form, "dtpIODate", lastYear.toString(Qt::ISODate));
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    ASSERT_EQ(onServer("SELECT IODate FROM IOData"), QStringList({lastYear.toString(Qt::ISODate)}));
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList());
    ASSERT_EQ(modeText(), "View Mode");

    onOther("UPDATE IOData SET Reason = 'Bus late'");
    click(form, "btnEdit");
    setText(form, "edtIOTime", "08:05:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(stored(), QStringList({"08:05:00|11|Bus late"}));

    // A column both changed asks; No keeps the entry and writes nothing.
    onOther("UPDATE IOData SET IOTime = '08:10:00'");
    click(form, "btnEdit");
    setText(form, "edtIOTime", "08:15:00");
    script->answer("No");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(stored(), QStringList({"08:10:00|11|Bus late"}));
    EXPECT_EQ(text(form, "edtIOTime"), "08:15:00");
}

// After the edited punch left the list, the list's first punch is another one, at another door:
// editing the punch the fields show again keeps its own door.
TEST_F(ManualPunchWindowOnServer, APunchThatLeftTheListKeepsItsOwnDoorWhenEditedAgain)
{
    onOther("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (2, 'Side', 1, 1)");
    ASSERT_NO_FATAL_FAILURE(otherStoresTheFiveOClockPunch(2));
    const QDate lastYear = moveTheEightOClockPunchOutOfTheList();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(modeText(), "View Mode");
    click(form, "btnEdit");
    ASSERT_EQ(modeText(), "Edit Mode");
    EXPECT_EQ(comboItems(form, "cmbDoor"), QStringList({"1=Main"}));
    setText(form, "edtIOTime", "08:05:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(onServer("SELECT CONCAT_WS('|', IODate, IOTime, DoorNo, Reason) FROM IOData ORDER BY DataNo"),
              QStringList({lastYear.toString(Qt::ISODate) + "|08:05:00|1|Forgot the card",
                           QDate::currentDate().toString(Qt::ISODate) + "|17:00:00|2|"}));
}

// The punch moved out of the list stays shown after its save while the list's current row is the
// other workstation's 17:00 punch: Delete, Record Copy and Patch IO are disabled, and neither
// the button nor the Delete key deletes the punch that is not shown. Once the list's punch is
// shown, Delete removes that one.
TEST_F(ManualPunchWindowOnServer, APunchNotShownIsNeverDeleted)
{
    ASSERT_NO_FATAL_FAILURE(otherStoresTheFiveOClockPunch(1));
    const QDate lastYear = moveTheEightOClockPunchOutOfTheList();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(text(form, "edtIOTime"), "08:00:00");
    for (const char* command : {"btnDelete", "btnRecordCopy", "btnPatch"})
        EXPECT_FALSE(qztest::enabled(form, command)) << command;
    QTest::mouseClick(form->findChild<QWidget*>("btnDelete"), Qt::LeftButton);
    QTest::keyClick(form->findChild<QWidget*>("dgReIOData"), Qt::Key_Delete);
    EXPECT_EQ(shownMessages(), QStringList());
    EXPECT_EQ(onServer("SELECT IOTime FROM IOData ORDER BY IOTime"), QStringList({"08:00:00", "17:00:00"}));

    ASSERT_EQ(modeText(), "View Mode");
    attendancetest::clickCell(form, "dgReIOData", 0, "IOTime");
    ASSERT_EQ(text(form, "edtIOTime"), "17:00:00");
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList({"DeleteRecord"}));
    EXPECT_EQ(onServer("SELECT CONCAT_WS('|', IODate, IOTime) FROM IOData"),
              QStringList({lastYear.toString(Qt::ISODate) + "|08:00:00"}));
}

// Holder É1 works 08:00 to 12:00 today. Its punches are typed in as "é1" and as "e1", which the
// server's collation takes for É1: each is stored under É1, and the analysed day reads VV.
TEST_F(ManualPunchWindowOnServer, ANumberTypedInAnotherSpellingOfAHoldersIsStoredAsTheHolderTableHasIt)
{
    const QDate today = QDate::currentDate();
    for (const QString& sql :
         QStringList{QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                                    "('É1', 'Émile', 'D1', 1)"),
                     QStringLiteral("INSERT INTO CardData (CardNo, HolderNo) VALUES (4712, 'É1')")}
             + qztest::morningShiftDay(QStringLiteral("É1"), today))
        ASSERT_TRUE(onOther(sql));
    const struct {
        const char* typed;
        const char* time;
        const char* status;
    } entries[] = {{"é1", "075500", "11=Start work"}, {"e1", "120300", "12=End work"}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.typed);
        click(form, "btnAdd");
        qztest::clickAndType(form, "edtHolderNo", QString::fromUtf8(entry.typed));
        QTest::keyClick(form->findChild<QWidget*>("edtHolderNo"), Qt::Key_Return);
        EXPECT_EQ(text(form, "edtHolderNo"), "É1") << "the holder's own number shows";
        EXPECT_EQ(text(form, "edtHolderName"), "Émile");
        typeOverAll(form, "edtIOTime", QString::fromLatin1(entry.time)); // over the shift's start the day offers
        form->findChild<QComboBox*>("cmbIOStatus")->setEditText(QString::fromUtf8(entry.status));
        click(form, "btnOk");
        EXPECT_EQ(shownMessages(), QStringList());
    }
    EXPECT_EQ(onServer("SELECT CONCAT_WS('|', HolderNo, IOTime, CardNo) FROM IOData WHERE HolderNo <> 'H1' ORDER BY IOTime"),
              QStringList({"É1|07:55:00|4712", "É1|12:03:00|4712"}));
    EXPECT_EQ(onServer("SELECT HolderNo FROM ReAnalyseData WHERE HolderNo <> 'H1'"), QStringList({"É1"}));

    qz::attendance::AnalysisRequest request;
    request.from = request.to = today;
    ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(server).analyse(request).ok);
    const QStringList day = onServer(QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = 'É1'").arg(today.day()));
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0].left(2), "VV") << day[0].toStdString();
}

// A punch stored without a door (device 0, door 0) is listed on the server too.
TEST_F(ManualPunchWindowOnServer, APunchWithoutADoorIsListed)
{
    QSqlQuery punch(other);
    punch.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                  "VALUES ('H1', ?, '17:00:00', 0, 0, 12, 1)");
    punch.addBindValue(QDate::currentDate());
    ASSERT_TRUE(punch.exec()) << punch.lastError().text().toStdString();
    click(form, "btnRefresh");
    EXPECT_EQ(gridColumn(form, "dgReIOData", "IOTime"), QStringList({"08:00:00", "17:00:00"}));
    EXPECT_EQ(gridColumn(form, "dgReIOData", "DoorNo"), QStringList({"1", "0"}));
}

} // namespace
