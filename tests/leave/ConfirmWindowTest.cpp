// The plug-in's entries and its leave and overtime confirmation windows through the real
// exports, driven by their controls with scripted boxes: balances kept exactly, the leave
// punches, the rights of the commands, deletion of marked records and the reminder on closing.
#include "LeaveFixture.h"
#include "WriteLock.h"

#include "engine/AttendanceAnalyzer.h"
#include "engine/Clock.h"

#include <QComboBox>
#include <QJsonArray>
#include <QSqlQueryModel>
#include <QSqlRecord>

using namespace leavetest;

namespace {

// Opens the confirmation windows through their exported entries, works their buttons and grid
// cells as a user would, then reads the result from the database, the grid and the recorded boxes.
// Seeding comes before opening, because a window lists what it finds when it opens or refreshes. A
// box that asks something takes an answer queued beforehand, so `script->answer` stands before the
// click or the closing that raises it. ReAnalyseData ties the tests together: a written change
// puts its day there, and closing the window then raises a reminder, while a window that wrote
// nothing closes without a box.
class ConfirmWindowTest : public LeaveTest {};

// The two confirmation windows: the export that opens each, the window, its grid and its table.
struct ConfirmWindow {
    const char* entry;
    const char* form;
    const char* grid;
    const char* table;
};
// Tests that loop over this table make the same demands of both windows. They click row 0 of the
// grid, so a row has to be seeded in LeaveData and in OverTimeData before the loop starts.
const ConfirmWindow kConfirmWindows[] = {
    {"ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm", "dgLeaveData", "LeaveData"},
    {"ShowTimeAttendanceOverTimeConfirm", "frmTimeAttendanceOverTimeConfirm", "dgOverTimeData", "OverTimeData"},
};


} // namespace

TEST_F(ConfirmWindowTest, EntriesCheckTheRightFirst)
{
    EXPECT_EQ(checkFormStatus(), 0);
    EXPECT_EQ(checkFormStatus(), 0);

    // The clerk holds a right, but for another program, so the entry must look for the right of
    // its own window. The return value is 1 here as well as on success; only the box and the
    // absent window tell a refusal from an opening.
    logInUser(QStringLiteral("clerk"), {{QStringLiteral("TimeAttendanceLeaveI"), 0x02}});
    EXPECT_EQ(run("ShowTimeAttendanceLeaveConfirm"), 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("NoProgramRight"));
    EXPECT_EQ(script->shown().back().flags, 16);
    EXPECT_EQ(window("frmTimeAttendanceLeaveConfirm"), nullptr);

    logInUser(QStringLiteral("boss"), {{QStringLiteral("TimeAttendanceLeaveConfirmB"), 0x7F}});
    EXPECT_EQ(run("ShowTimeAttendanceLeaveConfirm"), 1);
    // Opening again while the window is there must not leave a second one: closing one window
    // below is enough to bring checkFormStatus back from 1 to 0.
    EXPECT_EQ(run("ShowTimeAttendanceLeaveConfirm"), 1);
    EXPECT_NE(window("frmTimeAttendanceLeaveConfirm"), nullptr);
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(window("frmTimeAttendanceLeaveConfirm"));
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(ConfirmWindowTest, ConfirmAllDrawsOnOneBalanceAndRefusesWhatItDoesNotCover)
{
    // The balances are in minutes. Three BX leaves of 240 draw on BatchHoliday: 500 - 240 = 260,
    // 260 - 240 = 20, and 20 does not cover the third. The SH leave of 240 draws on
    // SpecialHoliday, where 100 is too little from the start.
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, SpecialHoliday) VALUES ('H1', 500, 100)");
    for (int d = 1; d <= 3; ++d)
        addLeave(QStringLiteral("H1"), QStringLiteral("BX"), d, 240);
    addLeave(QStringLiteral("H1"), QStringLiteral("SH"), 4, 240);
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridTitles(form, "dgLeaveData"),
              QStringList({"Holder No.", "Holder Name", "Date", "Type", "From", "To", "Hours", "Reason", "Delete Mark",
                           "Confirmed"}));
    click(form, "btnConfirmAll");
    // A refused record does not stop the run: the SH leave of day 4 is still tried after the BX
    // leave of day 3 was turned down, and each of the two balances gets a box with its own
    // wording.
    EXPECT_EQ(shownMessages(), QStringList({"PatchHolidayNotEnough", "Special Holiday Is Not Enough!!"}));
    EXPECT_EQ(value("SELECT BatchHoliday || '|' || SpecialHoliday FROM AttendRule"), "20|100");
    EXPECT_EQ(rows("SELECT Confirm FROM LeaveData ORDER BY LeaveDate"), QStringList({"1", "1", "0", "0"}));
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "Confirm"), QStringList({"\u2714", "\u2714", "\u2718", "\u2718"}));
    // Only days 1 and 2 changed their state, so the refused days 3 and 4 must not be queued for a
    // new analysis.
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"1", "2"}));

    // Taking one back gives its minutes back; confirming it again takes them once more.
    clickCell(form, "dgLeaveData", 0, "Confirm");
    // The Confirm cell is a toggle. Row 0 was confirmed, so this click withdraws it and 20 + 240 =
    // 260 is left; the next click takes the 240 again.
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "260");
    clickCell(form, "dgLeaveData", 0, "Confirm");
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "20");
    // Day 1 has now been confirmed, withdrawn and confirmed again, yet it stands in the queue
    // once: a day already there is not entered a second time.
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"1", "2"}));

    // The reminder comes up while the window is closing, so its answer has to be waiting before
    // closeWindow is called.
    script->answer("OK");
    closeWindow(form);
    EXPECT_EQ(lastMessage(), "ReAnalyseLeave");
}

TEST_F(ConfirmWindowTest, ForgottenPunchLeaveWritesAndRemovesItsManualPunchOnly)
{
    // A punch of the same holder and day that did not come from a leave, told apart by ManualCard
    // 0. It must outlive all that confirming and withdrawing the leave does to IOData.
    exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
         "VALUES ('H1', 1001, ?, '07:30:00', 1, 1, 21, 0)",
         {day(1)});
    addLeave(QStringLiteral("H1"), QStringLiteral("FP"), 1, 240, 1);
    addLeave(QStringLiteral("H2"), QStringLiteral("FP"), 2, 240, 1);
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    clickCell(form, "dgLeaveData", 0, "Confirm");
    EXPECT_EQ(rows("SELECT HolderNo, IOTime, IOStatus, ManualCard, DeviceNo, DoorNo FROM IOData ORDER BY DataNo"),
              QStringList({"H1|07:30:00|21|0|1|1", "H1|08:00:00|11|1|2|5"}));
    // One click withdraws and the next confirms again. A withdrawal that left its punch behind
    // could show up as a second 11|1 row, and one that removed punches by holder and day alone
    // would also lose the 21|0 row.
    clickCell(form, "dgLeaveData", 0, "Confirm");
    clickCell(form, "dgLeaveData", 0, "Confirm");
    EXPECT_EQ(rows("SELECT IOStatus, ManualCard FROM IOData ORDER BY DataNo"), QStringList({"21|0", "11|1"}));
    EXPECT_TRUE(shownMessages().isEmpty());

    // Bob has no card: his leave is confirmed with a warning and without a punch.
    clickCell(form, "dgLeaveData", 1, "Confirm");
    // The list of boxes runs on from the start of the test. It was empty just above, so this
    // single entry belongs to this click.
    EXPECT_EQ(shownMessages(), QStringList{"HolderWithoutCard"});
    EXPECT_EQ(value("SELECT Confirm FROM LeaveData WHERE HolderNo = 'H2'"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM IOData WHERE HolderNo = 'H2'"), "0");
    script->answer("OK");
    closeWindow(form);
}

TEST_F(ConfirmWindowTest, CommandsFollowTheRights)
{
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday) VALUES ('H1', 500)");
    addLeave(QStringLiteral("H1"), QStringLiteral("BX"), 1, 240);
    // The value 0x02 is enough to open the window but gives none of its commands, whereas the
    // tests that work the commands of a named user grant 0x7F.
    logInUser(QStringLiteral("viewer"), {{QStringLiteral("TimeAttendanceLeaveConfirmB"), 0x02}});
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    for (const char* name : {"btnConfirmAll", "btnCancelAll", "btnMarkAll", "btnCancelMark", "btnMultiDel", "btnDelete"})
        EXPECT_FALSE(enabled(form, name)) << name;
    // Reading the sounds also empties the list, so whatever opening the window recorded is gone
    // and the comparison below sees the two cell clicks alone.
    takeSounds();
    // Grid cells stay clickable when the buttons are disabled, so the click itself has to check
    // the right. It answers with a sound and no box, and neither the record nor the balance may
    // move.
    clickCell(form, "dgLeaveData", 0, "Confirm");
    clickCell(form, "dgLeaveData", 0, "DelMark");
    EXPECT_EQ(takeSounds(), QStringList({"Error", "Error"}));
    EXPECT_EQ(value("SELECT Confirm || '|' || DelMark FROM LeaveData"), "0|0");
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "500");
    closeWindow(form);
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(ConfirmWindowTest, MultiDelDeletesOnlyMarkedUnconfirmedRecords)
{
    // Day 1 carries the '**' mark and day 2 an ordinary shift, with an AH leave on both. Deleting
    // the leaves has to clear the mark but must leave a real shift alone.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1, Day2) VALUES ('H1', ?, ?, '**', 'S1')",
         {day(1).year(), day(1).month()});
    addLeave(QStringLiteral("H1"), QStringLiteral("AH"), 1, 0);
    addLeave(QStringLiteral("H1"), QStringLiteral("AH"), 2, 0);
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 3, 240);
    // Confirming by SQL keeps the window out of it, so day 3 is not queued for analysis and the
    // queue checked at the end comes from the deletions only.
    exec("UPDATE LeaveData SET Confirm = 1 WHERE AttendNo = 'SL'");
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    click(form, "btnMarkAll");
    // Mark All marks the confirmed record too. The mark therefore does not decide alone; Multi Del
    // must look at Confirm as well.
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "DelMark"), QStringList(3, QStringLiteral("\u2714")));

    // The confirmed record refuses a delete of its own, and Multi Del keeps it.
    click(form, "btnLast");
    // No answer is queued yet: a confirmed record is refused at once, without first asking whether
    // to delete it.
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList{"NotDeleteConfrim"});
    script->answer("Yes");
    click(form, "btnMultiDel");
    EXPECT_EQ(lastMessage(), "DeleteAllMarkedRecord");
    EXPECT_EQ(rows("SELECT AttendNo, DelMark FROM LeaveData"), QStringList{"SL|1"});
    EXPECT_EQ(rows("SELECT Day1 || '|' || Day2 FROM ArrangeData"), QStringList{"|S1"});
    // The two deleted leaves queue their days. The kept SL leave of day 3 changed nothing and
    // stays out.
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"1", "2"}));
    script->answer("OK");
    closeWindow(form);
}

TEST_F(ConfirmWindowTest, OverTimeCreditIsWithdrawnExactly)
{
    // A credit needs BecomePatch set both in the holder's rule and in the overtime itself. The
    // first overtime has both and adds its PatchTime, 30 + 90 = 120; the second has its own flag
    // at 0 and adds nothing.
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 30, 1)");
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, "
         "PatchTime) VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60, 1, 90)",
         {day(1)});
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, "
         "PatchTime) VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60, 0, 0)",
         {day(2)});
    QWidget* form = openConfirm("ShowTimeAttendanceOverTimeConfirm", "frmTimeAttendanceOverTimeConfirm");
    ASSERT_NE(form, nullptr);
    click(form, "btnConfirmAll");
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "120");
    EXPECT_EQ(rows("SELECT CreditedTime FROM OverTimeData ORDER BY OverTimeDate"), QStringList({"90", "0"}));
    // The rule is switched off between confirming and cancelling. The withdrawal must go by the
    // credit stored with the overtime, 120 - 90 = 30; going by the rule as it now stands would
    // find nothing to take back and leave 120.
    exec("UPDATE AttendRule SET BecomePatch = 0");
    click(form, "btnCancelAll");
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "30");
    EXPECT_EQ(rows("SELECT Confirm FROM OverTimeData"), QStringList({"0", "0"}));
    EXPECT_TRUE(shownMessages().isEmpty());
    script->answer("OK");
    closeWindow(form);
    EXPECT_EQ(lastMessage(), "ReAnalyseOvertime");
}

// Two overtimes saved before the entry held its ratios, Unit 32767 and ratios of 1000 over
// 00:00-23:59, each credit 1,408,981,000 patch minutes: Confirm All refuses both as a whole with
// one box that names their holder and the range, while another holder's overtime is confirmed.
TEST_F(ConfirmWindowTest, ConfirmAllRefusesAsAWholeWhatWouldTakeABalanceOutOfItsRange)
{
    // The seeded figures agree with each other: 1439 minutes times 1000 holds 43 whole units of
    // 32767, which is 1,408,981, and times 1000 again gives the PatchTime. The limit of 1,000,000
    // hours is 60,000,000 minutes, so one of these credits alone is far beyond it, and the two
    // together, 2,817,962,000, do not even fit a signed 32-bit integer.
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 0, 1), ('H2', 30, 1)");
    for (int d = 1; d <= 2; ++d)
        exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
             "TotalTime, BecomePatch, PatchRatio, PatchTime) "
             "VALUES ('H1', ?, 'AJ', '00:00', '23:59', 32767, 1000, 1408981, 1, 1000, 1408981000)",
             {day(d)});
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, "
         "PatchTime) VALUES ('H2', ?, 'AJ', '18:00', '19:00', 60, 1, 90)",
         {day(3)});
    QWidget* form = openConfirm("ShowTimeAttendanceOverTimeConfirm", "frmTimeAttendanceOverTimeConfirm");
    ASSERT_NE(form, nullptr);
    takeSounds();
    click(form, "btnConfirmAll");
    // Two records are refused but one box is shown, since the refusal goes by holder. The
    // assertion stops the test here if no box came, because the next line reads the last one.
    ASSERT_EQ(shownMessages(),
              QStringList{"The holiday balance of holder H1 would leave the range a balance takes, -1000000 to 1000000 "
                          "hours, so that holder's confirmation was not changed. Nothing of it was written."});
    EXPECT_EQ(script->shown().back().flags, 16);
    EXPECT_TRUE(takeSounds().contains("Error"));
    // H1 keeps 0, with neither overtime confirmed, while H2 gets 30 + 90 = 120. One holder's
    // refusal must not undo or block the writes of another.
    EXPECT_EQ(rows("SELECT HolderNo, BatchHoliday FROM AttendRule ORDER BY HolderNo"), QStringList({"H1|0", "H2|120"}));
    EXPECT_EQ(rows("SELECT Confirm, CreditedTime FROM OverTimeData ORDER BY OverTimeDate"),
              QStringList({"0|0", "0|0", "1|90"}));
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "Confirm"), QStringList({"\u2718", "\u2718", "\u2714"}));
    // The refused holder's days 1 and 2 are not queued; the reminder answered below is owed to H2
    // alone.
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H2|3"});
    script->answer("OK");
    closeWindow(form);
}

TEST_F(ConfirmWindowTest, AUserWithDepartmentsSeesOnlyTheirRecords)
{
    // Both leaves have the same day, type and length, so the holder's department is the only thing
    // that can keep one of them off the list.
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 1, 60);
    addLeave(QStringLiteral("H2"), QStringLiteral("SL"), 1, 60);
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveConfirmB"), 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1')");
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "cmbDepartment"), QStringList({"ALL : All Departments", "D1 : Works"}));
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList{"H1"});
    closeWindow(form);
}

// A department taken from the user while the confirmation window is open is listed no more at
// the next Refresh, under all departments and chosen by itself.
TEST_F(ConfirmWindowTest, ADepartmentTakenFromTheUserMeanwhileIsListedNoMore)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 1, 60);
    addLeave(QStringLiteral("H2"), QStringLiteral("SL"), 1, 60);
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveConfirmB"), 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1'), ('works', 'D2')");
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H1", "H2"}));
    // The row is deleted straight from the database and the window is not told, so Refresh has to
    // read the user's departments anew instead of keeping those found at opening.
    exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D2'");
    click(form, "btnRefresh");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList{"H1"});
    auto* departments = form->findChild<QComboBox*>("cmbDepartment");
    ASSERT_NE(departments, nullptr);
    departments->setCurrentIndex(departments->findData("D2"));
    // In Qt, setCurrentIndex does not emit activated, which stands for a choice by the user, so
    // the test emits it to reach whatever the window ties to that signal.
    emit departments->activated(departments->currentIndex());
    click(form, "btnRefresh");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList());
    closeWindow(form);
}

// An overtime ticked "Become Patch" whose holder's rule does not turn overtime into patch
// holiday is confirmed with a box saying that nothing was credited.
TEST_F(ConfirmWindowTest, ConfirmingAPatchOverTimeAgainstTheRuleSaysNothingWasCredited)
{
    // The overtime asks for patch holiday but the rule has BecomePatch 0. The confirmation itself
    // still goes through; only the credit is left out, which CreditedTime 0 and the unchanged 30
    // show.
    exec("INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 30, 0)");
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, "
         "PatchTime) VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60, 1, 90)",
         {day(1)});
    QWidget* form = openConfirm("ShowTimeAttendanceOverTimeConfirm", "frmTimeAttendanceOverTimeConfirm");
    ASSERT_NE(form, nullptr);
    click(form, "btnConfirmAll");
    EXPECT_EQ(shownMessages(), QStringList{"PatchNotCredited"});
    EXPECT_EQ(script->shown().at(0).flags, 64);
    EXPECT_EQ(rows("SELECT Confirm, CreditedTime FROM OverTimeData"), QStringList{"1|0"});
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule"), "30");
    script->answer("OK");
    closeWindow(form);
}

// A title click sorts descending unless the sort in force is a descending one, whichever column
// that was; the Confirm and DelMark titles leave the order alone.
TEST_F(ConfirmWindowTest, TitlesSortDescendingUnlessTheSortInForceIsDescending)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 1, 60);
    addLeave(QStringLiteral("H2"), QStringLiteral("SL"), 2, 60);
    QWidget* form = openConfirm("ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H1", "H2"}));
    clickTitle(form, "dgLeaveData", "HolderNo");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H2", "H1"}));
    clickTitle(form, "dgLeaveData", "Confirm");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H2", "H1"}));
    // The descending sort by holder is still in force, for the click on Confirm changed neither
    // order nor direction. This title therefore sorts ascending, day 1 before day 2, and the next
    // click, finding an ascending sort, turns to descending again.
    clickTitle(form, "dgLeaveData", "LeaveDate");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H1", "H2"}));
    clickTitle(form, "dgLeaveData", "HolderNo");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H2", "H1"}));
    closeWindow(form);
}

// Work on two days without a shift, as the analysis records it for a holder whose rule makes such
// work overtime: one record a stretch of work, none for the time between. The overtime
// confirmation lists each and confirms each by its own click; the summary counts each.
TEST_F(ConfirmWindowTest, EachStretchOfWorkOnADayWithoutAShiftIsListedConfirmedAndCountedOnItsOwn)
{
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')");
    exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1)");
    exec("INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H1', 1)");
    // Day2 and Day3 are empty, so neither day has a shift, and OtNoArrange 1 in the rule above
    // lets the analysis record the work on them as overtime.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2, Day3) VALUES ('H1', ?, ?, '', '')",
         {day(1).year(), day(1).month()});
    // Two stretches on the 2nd, the arrival and the return tapped twice; three on the 3rd.
    const std::pair<int, const char*> punches[] = {
        {2, "07:58:10"}, {2, "07:59:30"}, {2, "12:00:05"}, {2, "13:00:00"}, {2, "13:01:20"}, {2, "16:00:40"},
        {3, "09:00:00"}, {3, "12:00:00"}, {3, "13:00:00"}, {3, "15:00:00"}, {3, "15:30:00"}, {3, "18:00:00"},
    };
    for (const auto& [d, time] : punches)
        exec("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
             "VALUES ('H1', 1001, ?, ?, 1, 1, 11, 0)",
             {day(d), QString::fromLatin1(time)});
    // The clock stands on the first day of the following month, so the whole month to be analysed
    // lies in the past whatever the real date is.
    const qz::attendance::FixedClock clock(day(1).addMonths(1));
    qz::attendance::AnalysisRequest month;
    month.from = day(1);
    month.to = day(1).addMonths(1).addDays(-1);
    ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db, clock).analyse(month).ok);

    QWidget* form = openConfirm("ShowTimeAttendanceOverTimeConfirm", "frmTimeAttendanceOverTimeConfirm");
    ASSERT_NE(form, nullptr);
    // The stretches that the punches must give, seconds dropped. On the 2nd, 07:58:10 opens the
    // first and 12:00:05 closes it, while the second tap at 07:59:30 neither closes it nor starts
    // another; 13:01:20 is passed over in the same way. On the 3rd six punches pair up into three
    // stretches.
    const QStringList times{"07:58-12:00", "13:00-16:00", "09:00-12:00", "13:00-15:00", "15:30-18:00"};
    const auto listed = [form] {
        const QStringList from = gridColumn(form, "dgOverTimeData", "FromTime");
        const QStringList to = gridColumn(form, "dgOverTimeData", "ToTime");
        QStringList shown;
        // QStringList::value gives an empty string past the end, so a shorter ToTime column shows
        // up as a wrong entry in the comparison, not as an access out of range.
        for (int row = 0; row < from.size(); ++row)
            shown << from[row] + u'-' + to.value(row);
        return shown;
    };
    ASSERT_EQ(listed(), times);
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "AttendNo"), QStringList(5, "JJ"));
    for (int row = 0; row < int(times.size()); ++row) {
        clickCell(form, "dgOverTimeData", row, "Confirm");
        // The count shows that one click confirms one record and leaves the day's other stretches
        // alone. The query after it shows which one: rows 0 and 1 belong to the 2nd and the later
        // rows to the 3rd, so row 2 must be 09:00-12:00 on the 3rd.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OverTimeData WHERE Confirm = 1")), QString::number(row + 1));
        EXPECT_EQ(value(QStringLiteral("SELECT Confirm FROM OverTimeData WHERE FromTime || '-' || ToTime = '%1' "
                                       "AND OverTimeDate = '%2'")
                            .arg(times[row], day(row < 2 ? 2 : 3).toString(Qt::ISODate))),
                  "1")
            << "the clicked row is confirmed";
    }
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "Confirm"), QStringList(5, "\u2714"));
    // Five confirmations fall on two days, and each day is queued once.
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"2", "3"}));
    script->answer("OK");
    closeWindow(form);

    // The summary of the month: 242 + 180 + 180 + 120 + 150 minutes in five records.
    EXPECT_EQ(run("ShowTimeAttendanceOverTimeStatisticalRU"), 1);
    QWidget* summary = window("frmSumOverTimeR");
    ASSERT_NE(summary, nullptr);
    // The month buttons are named by number, so the name is built from the month the test days lie
    // in.
    click(summary, QStringLiteral("btn%1").arg(day(1).month()).toLatin1().constData());
    click(summary, "btnView");
    const QJsonArray summed = reportRows("SumOverTime");
    ASSERT_EQ(summed.size(), 1);
    QStringList cells;
    for (const QJsonValue& cell : summed.at(0).toArray())
        cells << cell.toString();
    // The five stretches add up to 872 minutes, and 872 / 60 is 14.53 hours to two places; 5x is
    // the number of records.
    EXPECT_TRUE(cells.contains("14.53h/5x")) << cells.join(u'|').toStdString();
    closeWindow(summary);
}

// A confirmation the database refuses says why below the window's text, and the record stays
// unconfirmed.
TEST_F(ConfirmWindowTest, AConfirmationTheDatabaseRefusesSaysWhy)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("FP"), 1, 240);
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
         "VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60)",
         {day(1)});
    for (const ConfirmWindow& c : kConfirmWindows) {
        // The trigger aborts any UPDATE of the table with a text of its own, which makes the
        // reason in the box recognisable. It is created after the rows were inserted and affects
        // no reading, so the window still opens and lists them.
        exec(QStringLiteral("CREATE TRIGGER NoConfirming BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, "
                            "'the month is closed'); END")
                 .arg(QLatin1String(c.table)));
        QWidget* form = openConfirm(c.entry, c.form);
        ASSERT_NE(form, nullptr) << c.entry;
        // The list of boxes runs on through both rounds of the loop, so what a round adds is
        // measured against its size at this point.
        const qsizetype before = shownMessages().size();
        clickCell(form, c.grid, 0, "Confirm");
        ASSERT_EQ(shownMessages().size(), before + 1) << c.entry;
        EXPECT_TRUE(lastMessage().startsWith(refusal("SaveError", "the month is closed")))
            << c.entry << ": " << lastMessage().toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT Confirm FROM %1").arg(QLatin1String(c.table))), "0") << c.entry;
        // Both rounds use the same trigger name, so it has to go before the next round can create
        // it for the other table.
        exec("DROP TRIGGER NoConfirming");
        // Nothing was written: closing says nothing of records to analyse again.
        closeWindow(form);
        EXPECT_EQ(shownMessages().size(), before + 1) << c.entry;
    }
}

// While another program holds a write lock on the database file, a delete, a delete of the marked
// records and a confirmation are refused with the database's reason and write nothing; closing
// the window then says nothing of records to analyse again.
TEST_F(ConfirmWindowTest, WritesTheDatabaseRefusesLeaveNothingToAnalyseAgain)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 1, 240);
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
         "VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60)",
         {day(1)});
    for (const ConfirmWindow& c : kConfirmWindows) {
        SCOPED_TRACE(c.entry);
        const QString table = QLatin1String(c.table);
        QWidget* form = openConfirm(c.entry, c.form);
        ASSERT_NE(form, nullptr);
        // Marking writes DelMark, so it has to happen before the lock is taken; otherwise Multi
        // Del would find no marked record to try.
        click(form, "btnMarkAll");
        const qsizetype before = shownMessages().size();
        {
            // The inner block limits the lock to the three commands under test. The checks and the
            // closing of the window come after it has ended.
            const HeldWriteLock lock(db);
            script->answer("Yes");
            click(form, "btnDelete");
            script->answer("Yes");
            click(form, "btnMultiDel");
            clickCell(form, c.grid, 0, "Confirm");
        }
        const QStringList shown = shownMessages().mid(before);
        // Two deletes give a question and a refusal each, and the confirmation, which asks
        // nothing, gives a refusal only: 2 + 2 + 1 = 5. The assertion also guards the indexes 0 to
        // 4 used below.
        ASSERT_EQ(shown.size(), 5);
        EXPECT_EQ(shown[0], "DeleteRecord");
        EXPECT_TRUE(shown[1].startsWith(refusal("DeleteError", "database is locked"))) << shown[1].toStdString();
        EXPECT_EQ(shown[2], "DeleteAllMarkedRecord");
        EXPECT_TRUE(shown[3].startsWith(refusal("DeleteError", "database is locked"))) << shown[3].toStdString();
        EXPECT_TRUE(shown[4].startsWith(refusal("SaveError", "database is locked"))) << shown[4].toStdString();
        // The record is still there with the mark set before the lock, and it is unconfirmed, so
        // none of the three commands left a partial write.
        EXPECT_EQ(rows(QStringLiteral("SELECT DelMark, Confirm FROM %1").arg(table)), QStringList{"1|0"});
        EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
        closeWindow(form);
        EXPECT_EQ(shownMessages().size(), before + 5) << "closing says nothing";
    }
}
