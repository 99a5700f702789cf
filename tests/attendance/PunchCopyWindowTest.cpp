// The punch copy opened from the manual punch window's Record Copy: copies are hand-made punches
// carrying each holder's lowest card number, every copied holder-day is queued, holders who
// have the punch or no card are left out, and a Cancel in the progress box adds nothing.
#include "AttendanceWindowFixture.h"
#include "ProgressBox.h"

using namespace attendancetest;
using qztest::clickNode;
using qztest::clickRow;
using qztest::treeTexts;

namespace {

const QString kSkipped = QStringLiteral("Skipped, as the punch was there already or could not be made");
const QString kAnalyse =
    QStringLiteral("Manual punches were changed. Run the re-analysis (Update in Attendance Results) so that the results show them.");

class PunchCopyWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cid', 'D2', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H4', 'Dan', 'D2', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5', 'Eve', 'D2', 0)",
             "INSERT INTO CardData (CardNo, HolderNo) VALUES (4711, 'H1')",
             // Bob's higher card comes first in the table: the copy still takes the lowest.
             "INSERT INTO CardData (CardNo, HolderNo) VALUES (900, 'H2')",
             "INSERT INTO CardData (CardNo, HolderNo) VALUES (300, 'H2')",
             "INSERT INTO CardData (CardNo, HolderNo) VALUES (55, 'H3')",
             "INSERT INTO CardData (CardNo, HolderNo) VALUES (66, 'H5')",
             "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')",
             "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (2, 'Main', 1, 1)"}));
        ASSERT_TRUE(exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, "
                         "Reason) VALUES ('H1', 4711, ?, '08:00:00', 1, 2, 11, 1, 'Bus')",
                         {QDate::currentDate()}));
    }

    // The manual punch window listing today's punch, and the copy window opened on it.
    std::pair<QWidget*, QWidget*> openCopy()
    {
        EXPECT_EQ(run("ShowTimeAttendanceIO"), 1);
        QWidget* punches = window("frmTimeAttendanceIO");
        EXPECT_NE(punches, nullptr);
        if (!punches)
            return {};
        EXPECT_EQ(gridColumn(punches, "dgReIOData", "HolderNo"), QStringList{"H1"});
        click(punches, "btnRecordCopy");
        QWidget* copy = window("frmAttendanceIOCopy");
        EXPECT_NE(copy, nullptr);
        if (copy) {
            EXPECT_EQ(qztest::text(copy, "edtHolderNo"), "H1");
            EXPECT_EQ(qztest::text(copy, "edtHolderName"), "Ann");
        }
        return {punches, copy};
    }

    // The texts of the information boxes shown so far.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& box : script->shown()) {
            EXPECT_EQ(box.flags, 64) << box.messageText.toStdString();
            texts << box.messageText;
        }
        return texts;
    }

    QString today(const char* holder) const
    {
        const QDate day = QDate::currentDate();
        return QStringLiteral("%1|%2|%3|%4").arg(QLatin1String(holder)).arg(day.year()).arg(day.month()).arg(day.day());
    }
};

TEST_F(PunchCopyWindowTest, CopiesAreHandMadeWithTheLowestCardAndEveryCopiedDayIsQueued)
{
    auto [punches, copy] = openCopy();
    ASSERT_NE(copy, nullptr);
    // The department Plant (H3, H4; H5 is not on service), Bob, and Ann who has the punch.
    clickNode(copy, "trvDepartment", "Plant", true);
    clickNode(copy, "trvDepartment", "All Departments");
    clickRow(copy, "dbgAttendRule", "H2", true);
    clickRow(copy, "dbgAttendRule", "H2", true);
    clickRow(copy, "dbgAttendRule", "H1", true);
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "  H2 : Bob", "  H1 : Ann", "Department", "  Plant"}));
    click(copy, "btnOk");
    // Ann has the punch and Dan no card: both are skipped.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Punches written: 2. %1: 2.\n%2").arg(kSkipped, kAnalyse)});
    EXPECT_EQ(window("frmAttendanceIOCopy"), nullptr);
    EXPECT_EQ(rows("SELECT HolderNo, CardNo, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, Reason FROM IOData "
                   "ORDER BY HolderNo"),
              (QStringList{"H1|4711|08:00:00|1|2|11|1|Bus", "H2|300|08:00:00|1|2|11|1|Bus", "H3|55|08:00:00|1|2|11|1|Bus"}));
    EXPECT_EQ(rows("SELECT DISTINCT IODate FROM IOData"), QStringList{QDate::currentDate().toString(Qt::ISODate)});
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY HolderNo"),
              (QStringList{today("H2"), today("H3")}));
    // The manual punch window lists the copies.
    EXPECT_EQ(gridColumn(punches, "dgReIOData", "HolderNo"), (QStringList{"H1", "H2", "H3"}));
    closeWindow(punches);
}

TEST_F(PunchCopyWindowTest, CancelInTheProgressBoxAddsNoPunchAndNoQueueRow)
{
    ASSERT_TRUE(exec("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H9', 2020, 1, 1)"));
    auto [punches, copy] = openCopy();
    ASSERT_NE(copy, nullptr);
    clickNode(copy, "trvDepartment", "All Departments", true);
    EXPECT_TRUE(qztest::cancelProgressDuring([&] { click(copy, "btnOk"); }));
    EXPECT_EQ(shownMessages(), QStringList{"RunCancelled"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "1");
    EXPECT_EQ(rows("SELECT HolderNo FROM ReAnalyseData"), QStringList{"H9"});
    // The window stays for another try; with nothing chosen Copy closes it and writes nothing.
    ASSERT_EQ(window("frmAttendanceIOCopy"), copy);
    click(copy, "btnRemoveAll");
    click(copy, "btnOk");
    EXPECT_EQ(window("frmAttendanceIOCopy"), nullptr);
    EXPECT_EQ(shownMessages(), QStringList{"RunCancelled"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "1");
    closeWindow(punches);
}

// A copy that writes nothing says so and does not ask for an analysis.
TEST_F(PunchCopyWindowTest, ACopyThatWritesNothingCountsTheSkippedHolders)
{
    auto [punches, copy] = openCopy();
    ASSERT_NE(copy, nullptr);
    clickRow(copy, "dbgAttendRule", "H1", true);
    clickRow(copy, "dbgAttendRule", "H4", true);
    click(copy, "btnOk");
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Punches written: 0. %1: 2.").arg(kSkipped)});
    EXPECT_EQ(window("frmAttendanceIOCopy"), nullptr);
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    closeWindow(punches);
}

// The copy's source is the punch shown when Record Copy was pressed: once its holder's
// department is taken from the user, the copy writes nothing and the window stays.
TEST_F(PunchCopyWindowTest, ACopyFromAHolderOfADepartmentTakenFromTheUserWritesNothing)
{
    logInUser("clerk", {{"TimeAttendanceIOI", 0x7F}});
    restrictUser("clerk", {"D1", "D2"});
    auto [punches, copy] = openCopy();
    ASSERT_NE(copy, nullptr);
    clickNode(copy, "trvDepartment", "Plant", true);
    ASSERT_TRUE(exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D1'"));
    takeSounds();
    click(copy, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList{"CopySourceNotYours"});
    EXPECT_TRUE(takeSounds().contains("Error"));
    EXPECT_EQ(window("frmAttendanceIOCopy"), copy);
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    closeWindow(punches);
}

} // namespace
