// The attendance plug-in through its exports, driven by its controls: the programs of later
// windows, the analysis window (period check, a run equal to the engine's, cancel), the door
// choice, the review of shift changes, the month result view and the re-analysis of queued days.
#include "AttendanceWindowFixture.h"

#include "EngineDatabase.h"

#include "engine/AttendanceAnalyzer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace attendancetest;

namespace {

// Path of the SQL script that fills the database for one golden case, taken from the source tree.
QString golden(const char* name)
{
    return QStringLiteral(QZ_TEST_SOURCE_DIR) + "/tests/attendance/golden/" + name + "/input.sql";
}

// Every table an analysis writes, row by row without the row numbers.
const char* const kAnalysisTables[] = {
    "SELECT HolderNo, YearNo, MonthNo, Day1, Day2, Day3, Day4, Day5, Day6, Day7, Day8, Day9, Day10, Day11, Day12, "
    "Day13, Day14, Day15, Day16, Day17, Day18, Day19, Day20, Day21, Day22, Day23, Day24, Day25, Day26, Day27, Day28, "
    "Day29, Day30, Day31 FROM AttendResult ORDER BY HolderNo, YearNo, MonthNo",
    "SELECT HolderNo, ArrangeDate, ArrangeTime, IODate, IOTime, AttendNo, TotalTime, Reason FROM AbsentData "
    "ORDER BY HolderNo, ArrangeDate, ArrangeTime, AttendNo",
    "SELECT HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime FROM LeaveData ORDER BY HolderNo, LeaveDate, FromTime",
    "SELECT HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime FROM OverTimeData ORDER BY HolderNo, OverTimeDate, FromTime",
    "SELECT HolderNo, YearNo, MonthNo, Day5 FROM ArrangeData ORDER BY HolderNo, YearNo, MonthNo",
    "SELECT HolderNo, IODate, oShiftNo, cShiftNo, ChangeShift FROM ChangeShift ORDER BY HolderNo, IODate",
    "SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY HolderNo, DayNo",
};

class AnalysisWindowTest : public AttendanceWindowTest {
protected:
    // Each query text goes in front of its rows, so a row that moved from one table to another
    // cannot leave two snapshots equal, and a failed comparison shows which table differs.
    QStringList tables()
    {
        QStringList all;
        for (const char* sql : kAnalysisTables)
            all << QString::fromLatin1(sql) << qztest::queryRows(db, QString::fromLatin1(sql));
        return all;
    }
    // Analyses from the window over a range; the messages the run showed.
    QStringList analyseFromWindow(const QDate& from, const QDate& to, const std::function<void(QWidget*)>& before = {})
    {
        // script keeps the messages of the whole test; the count taken here cuts off those shown
        // before this run.
        const qsizetype shownBefore = script->shown().size();
        EXPECT_EQ(runModal("ShowTimeAttendanceAnalyze", [&](QWidget* form) {
                      // As a user does: a date of another month takes that month whole first.
                      setDate(form, "picTo", to);
                      // For 5 to 5 March the first To date brings the pickers to that month, then
                      // From and To are set within it. Without that first step, setting From to a
                      // day of another month would take the month whole and lose the day, as 26
                      // March becomes 1 March in the door choice test.
                      setDate(form, "picFrom", from);
                      setDate(form, "picTo", to);
                      // The extra step comes after the dates and right before the run, so it can
                      // also change the database under the open window.
                      if (before)
                          before(form);
                      click(form, "btnAnalysis");
                  }),
                  1);
        return shownMessages().mid(shownBefore);
    }
};

} // namespace

TEST_F(AttendanceWindowTest, ProgramsOfLaterWindowsCheckTheRightFirst)
{
    // A right for another program opens nothing here.
    logInUser("clerk", {{"TimeAttendanceDeviceR", 0x7F}});
    const char* entries[] = {"ShowTimeAttendanceAbsenceViewR", "ShowTimeAttendanceAttendStatisticalR",
                             "ShowTimeAttendanceWorkingTimeR", "ShowTimeAttendanceDayR", "ShowTimeAttendanceMonthR",
                             "ShowTimeAttendanceSupervisorR", "ShowTimeAttendanceSpeciaPatchR",
                             "ShowTimeAttendanceIODataViewR", "ShowTimeAttendanceFlexibleWorkingTimeR",
                             "ShowTimeAttendanceIO", "ShowTimeAttendanceViewR", "ShowTimeAttendanceAnalyze"};
    // A refused entry still returns 1; the refusal shows in the message alone. The modal analysis
    // window can stand in this list without runModal because nothing opens that would wait for the
    // test.
    for (const char* entry : entries)
        EXPECT_EQ(run(entry), 1) << entry;
    // One refusal for each of the twelve entries and no other message.
    EXPECT_EQ(shownMessages(), QStringList(std::size(entries), "NoProgramRight"));
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(AttendanceWindowTest, TheResultViewOpensOnceAndCountsAsOpenUntilClosed)
{
    EXPECT_EQ(checkFormStatus(), 0);
    ASSERT_EQ(run("ShowTimeAttendanceViewR"), 1);
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(shownMessages(), QStringList({"AfterEditMustAnalyze"}));
    // The second call has to come while the first window is open; getting the same pointer
    // afterwards then means the window was reused.
    ASSERT_EQ(run("ShowTimeAttendanceViewR"), 1);
    EXPECT_EQ(window("frmTimeAttendanceView"), view) << "no second instance";
    EXPECT_EQ(checkFormStatus(), 1);
    // Update closes the view and opens the re-analysis window, which counts as open too.
    click(view, "btnUpdateModify");
    // Carries out the view's delayed deletion; without it the lookup could still find the closed
    // view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceView"), nullptr);
    QWidget* update = window("frmTimeAttendanceAnalyzeUpdate");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(update);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(AnalysisWindowTest, TheRangeMustLieInOneAttendancePeriod)
{
    struct Case { const char* field; QDate from, to; QStringList messages; };
    const QStringList ran{"AfterEditMustAnalyze"}; // the result view opens after a run
    // AnalyzeField lists where the periods of a month are cut. With 0,26 March falls into 1 to 25
    // and 26 to 31, so 20 to 28 March crosses a border and is refused; with 0 alone the month is
    // one period. An entry that is no number makes even 1 to 2 March invalid, and a range that
    // runs backwards draws two messages.
    const Case cases[] = {
        {"0,26", {2024, 3, 1}, {2024, 3, 25}, ran},
        {"0,26", {2024, 3, 26}, {2024, 3, 31}, ran},
        {"0,26", {2024, 3, 20}, {2024, 3, 28}, {"NotValidAnalyzeDate"}},
        {"0,x", {2024, 3, 1}, {2024, 3, 2}, {"NotValidAnalyzeDate"}},
        {"0", {2024, 3, 20}, {2024, 3, 10}, {"InvalidDate", "NotValidAnalyzeDate"}},
        {"0", {2024, 2, 1}, {2024, 2, 29}, ran},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.from.toString(Qt::ISODate).toStdString() + ".." +
                     c.to.toString(Qt::ISODate).toStdString());
        // The setting has to be in place before the window of this case opens and runs.
        folder->writeFile("QZMain.ini", QByteArray("[QZTimeAttendance]\nAnalyzeField=") + c.field + "\n");
        EXPECT_EQ(analyseFromWindow(c.from, c.to), c.messages);
        // A finished run leaves the result view open. Its reminder comes when it opens, so with
        // the view still there the next successful case would see no message.
        if (QWidget* view = window("frmTimeAttendanceView"))
            closeWindow(view);
    }
}

TEST_F(AnalysisWindowTest, ThePickersKeepTheRangeInsideOneMonth)
{
    runModal("ShowTimeAttendanceAnalyze", [](QWidget* form) {
        auto* from = form->findChild<QDateEdit*>("picFrom");
        auto* to = form->findChild<QDateEdit*>("picTo");
        setDate(form, "picFrom", {2024, 3, 26});
        setDate(form, "picTo", {2024, 3, 31});
        setDate(form, "picTo", {2024, 4, 5}); // across the month end: the To month is taken whole
        EXPECT_EQ(from->date(), QDate(2024, 4, 1));
        EXPECT_EQ(to->date(), QDate(2024, 4, 30));
        // btn2 takes February whole, in the year the pickers held: in 2024 it has 29 days.
        click(form, "btn2");
        EXPECT_EQ(from->date(), QDate(2024, 2, 1));
        EXPECT_EQ(to->date(), QDate(2024, 2, 29));
        auto* autoCS = form->findChild<QCheckBox*>("chkAutoCS");
        auto* manualCS = form->findChild<QCheckBox*>("chkManualCS");
        // Manual is clicked first so that the click on auto has something to undo: the two exclude
        // each other.
        manualCS->click();
        autoCS->click();
        EXPECT_TRUE(autoCS->isChecked());
        EXPECT_FALSE(manualCS->isChecked());
    });
    // The window is left without a run; runModal then closes it, and that shows no message either.
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(AnalysisWindowTest, ARunFromTheWindowLeavesWhatTheEngineAloneLeaves)
{
    runScriptFile(golden("day_statuses"));
    // The queue row lies on the analysed day, so the comparison also covers what a run does to
    // ReAnalyseData.
    exec("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5)");
    // The second database gets the same script and the same queue row, and the engine is called on
    // it directly. Whatever the window adds or leaves out on its way to the engine then shows as a
    // difference between the tables.
    qztest::EngineDatabase alone;
    ASSERT_TRUE(alone.open());
    QString error;
    ASSERT_TRUE(qztest::runScript(alone.db(), qztest::readTextFile(golden("day_statuses")), &error));
    ASSERT_TRUE(qztest::runScript(alone.db(), "INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5);", &error));
    qz::attendance::AnalysisRequest request;
    request.userId = "admin";
    request.from = request.to = QDate(2024, 3, 5);
    ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(alone.db()).analyse(request).ok);
    QStringList expected;
    // Built in the same form as tables(), query text first, so that the two lists can be compared
    // as they are.
    for (const char* sql : kAnalysisTables)
        expected << QString::fromLatin1(sql) << qztest::queryRows(alone.db(), QString::fromLatin1(sql));

    EXPECT_EQ(analyseFromWindow({2024, 3, 5}, {2024, 3, 5}), QStringList({"AfterEditMustAnalyze"}));
    EXPECT_EQ(tables(), expected);
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr) << "the result view opens at the range's month";
    // The view takes over the analysed day, not the current date.
    EXPECT_EQ(view->findChild<QDateEdit*>("picSelectDate")->date(), QDate(2024, 3, 5));
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo"), QStringList({"H1", "H2", "H3", "H4", "H5"}));
}

TEST_F(AnalysisWindowTest, CancelDuringARunLeavesTheTablesAsTheyWere)
{
    runScriptFile(golden("day_statuses"));
    const QStringList before = tables();
    const qsizetype shownBefore = script->shown().size();
    runModal("ShowTimeAttendanceAnalyze", [&](QWidget* form) {
        setDate(form, "picFrom", {2024, 3, 1});
        setDate(form, "picTo", {2024, 3, 31});
        // The user presses Cancel while the run is under way.
        QTimer::singleShot(0, form, [form] { click(form, "btnCancelNew"); });
        // The click returns when the run has ended. The shot queued before it fires while the run
        // handles events, so the cancel arrives in the middle; once this click has returned it
        // would be too late to press the button.
        click(form, "btnAnalysis");
        EXPECT_TRUE(form->isVisible()) << "the window stays for another try";
        EXPECT_TRUE(enabled(form, "btnAnalysis"));
    });
    EXPECT_EQ(shownMessages().mid(shownBefore), QStringList({"AnalyzeCancelled"}));
    // All seven tables have to match the snapshot, so a run cut short may not leave a part of its
    // results behind.
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(window("frmTimeAttendanceView"), nullptr);
    EXPECT_EQ(checkFormStatus(), 0);
}

// The department box lists the user's departments of the window's opening: one taken from the
// user since then is not analysed, the box says why and nothing is written.
TEST_F(AnalysisWindowTest, ADepartmentTakenFromTheUserSinceTheWindowOpenedIsNotAnalysed)
{
    runScriptFile(golden("day_statuses"));
    exec("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5)");
    // 0x7F includes the bit 0x40, without which the analysis button stays disabled, as the next
    // test shows.
    logInUser("clerk", {{"TimeAttendanceAnalyzeB", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D01'), ('clerk', 'D02')");
    const QStringList before = tables();
    QStringList offered;
    // These steps run with the window open: the box already lists D01 as its second item, which is
    // chosen, and then the right is deleted. The run has to look at the rights again and cannot
    // rely on what the box offers.
    const QStringList messages = analyseFromWindow({2024, 3, 5}, {2024, 3, 5}, [&](QWidget* form) {
        offered = comboItems(form, "cmbDepartment");
        chooseItem(form, "cmbDepartment", 1);
        exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D01'");
    });
    EXPECT_EQ(offered.value(1), "D01 : Works");
    EXPECT_EQ(messages, QStringList({"AnalyzeDepartmentNotYours"}));
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(window("frmTimeAttendanceView"), nullptr);
}

TEST_F(AnalysisWindowTest, WithoutThePrintBitTheWindowOnlyCloses)
{
    // 0x3F is 0x7F without 0x40. That one bit blocks both the run and the door choice, while
    // Cancel still works.
    logInUser("clerk", {{"TimeAttendanceAnalyzeB", 0x3F}});
    runModal("ShowTimeAttendanceAnalyze", [](QWidget* form) {
        EXPECT_FALSE(enabled(form, "btnAnalysis"));
        EXPECT_FALSE(enabled(form, "btnDoorSet"));
        click(form, "btnCancelNew");
    });
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(AnalysisWindowTest, ProposedShiftChangesAreReviewedAfterTheRun)
{
    runScriptFile(golden("auto_change_shift"));
    const QStringList arrangedBefore = rows("SELECT HolderNo, Day5 FROM ArrangeData ORDER BY HolderNo");
    QStringList listed;
    // The review is a second modal window that opens while the click on the analysis button is
    // still waiting, so code after that click would come too late to drive it. The timer keeps
    // looking until the review is the active modal window.
    QTimer review;
    review.setInterval(5);
    QObject::connect(&review, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("frmWizardSetup"))
            return;
        // Stopped before the clicks, because a click can let events run, and the handler would
        // then start again inside itself.
        review.stop();
        listed = gridColumn(dialog, "dbgData", "HolderNo");
        // A wrong count is reported after the run; here the condition keeps at(0) from reading an
        // empty list. Finish is pressed either way, since the run waits for this window.
        if (listed.size() == 1) {
            const QString holder = listed.at(0);
            const QString arranged = gridColumn(dialog, "dbgData", "oShiftNo").at(0);
            const QString proposed = gridColumn(dialog, "dbgData", "cShiftNo").at(0);
            const QDate day = QDate::fromString(gridColumn(dialog, "dbgData", "IODate").at(0), Qt::ISODate);
            // The column name comes from the listed date, so 5 March gives Day5.
            const QString cell = QStringLiteral("SELECT Day%1 FROM ArrangeData WHERE HolderNo = '%2'").arg(day.day()).arg(holder);
            clickCell(dialog, "dbgData", 0, "HolderNo"); // another column changes nothing
            EXPECT_EQ(rows("SELECT HolderNo, Day5 FROM ArrangeData ORDER BY HolderNo"), arrangedBefore);
            clickCell(dialog, "dbgData", 0, "ChangeShift");
            EXPECT_EQ(rows(cell), QStringList({proposed})) << "accepted";
            // The day and the next, whose morning may end the day's new night.
            const QDate next = day.addDays(1);
            // Accepting queues two days: 5 March gives 2024|3|5 and 2024|3|6. Year and month are
            // taken from each date, which keeps the pair right across a month end.
            EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY YearNo, MonthNo, DayNo"),
                      QStringList({QStringLiteral("%1|%2|%3|%4").arg(holder).arg(day.year()).arg(day.month()).arg(day.day()),
                                   QStringLiteral("%1|%2|%3|%4").arg(holder).arg(next.year()).arg(next.month()).arg(next.day())}));
            EXPECT_EQ(gridColumn(dialog, "dbgData", "ChangeShift"), QStringList({"1"}));
            // Rejecting the accepted proposal removes it and gives the day its arranged shift back.
            click(dialog, "btnReject");
            EXPECT_TRUE(gridColumn(dialog, "dbgData", "HolderNo").isEmpty());
            EXPECT_EQ(rows(cell), QStringList({arranged}));
        }
        click(dialog, "btnFinish");
    });
    review.start();
    // Returns after the review has been finished, so the expectations that follow see the result
    // of the clicks made there.
    const QStringList messages = analyseFromWindow({2024, 3, 5}, {2024, 3, 5}, [](QWidget* form) {
        chooseItem(form, "cmbDepartment", 2); // D02: the holders whose changes are proposed
        form->findChild<QCheckBox*>("chkManualCS")->click();
    });
    EXPECT_EQ(listed.size(), 1) << "the review opened with the proposal";
    // The rejected proposal is gone from the table too, not just from the list.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ChangeShift"), QStringList({"0"}));
    EXPECT_EQ(messages, QStringList({"AfterEditMustAnalyze"}));
}

TEST_F(AnalysisWindowTest, TheDoorChoiceSwitchesADoorOrEveryDoorAndReturnsToTheAnalysis)
{
    exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')");
    // Three doors for three cases: one already selected, one whose number 70000 does not fit into
    // 16 bits, and one on device 9, which does not exist.
    exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Main', 1, 1), "
         "(70000, 'Store', 1, 0), (3, 'Orphan', 9, 0)");
    bool chosen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The door window sits inside a modal box, so the box is searched for it. The analysis
        // window is modal as well and may be the active one at first; it is passed over because
        // the door window is not found in it.
        QWidget* doors = box ? box->findChild<QWidget*>("frmTimeAttendanceDoorSet") : nullptr;
        if (!doors)
            return;
        poll.stop();
        EXPECT_EQ(gridColumn(doors, "dbgDoorUnit", "DoorNo"), QStringList({"1", "70000"})) << "a door without device is not listed";
        clickCell(doors, "dbgDoorUnit", 1, "DoorName");
        // The name column must not switch the door. The click on AttendanceSelect that follows
        // does, and for door 70000 alone.
        EXPECT_EQ(rows("SELECT AttendanceSelect FROM DoorUnit WHERE DoorNo = 70000"), QStringList({"0"}));
        clickCell(doors, "dbgDoorUnit", 1, "AttendanceSelect");
        EXPECT_EQ(rows("SELECT DoorNo, AttendanceSelect FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|1", "3|0", "70000|1"}));
        click(doors, "btnDisSelect");
        // Both buttons write all the doors in the table. Door 3 is not listed and still goes
        // along: it stays 0 here and becomes 1 with the next button.
        EXPECT_EQ(rows("SELECT DoorNo, AttendanceSelect FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|0", "3|0", "70000|0"}));
        click(doors, "btnSelectAll");
        EXPECT_EQ(rows("SELECT DoorNo, AttendanceSelect FROM DoorUnit ORDER BY DoorNo"), QStringList({"1|1", "3|1", "70000|1"}));
        // Two cells, because door 3 is missing from the grid; their values show that the grid
        // follows the button and not just the table.
        EXPECT_EQ(gridColumn(doors, "dbgDoorUnit", "AttendanceSelect"), QStringList({"1", "1"}));
        chosen = true;
        click(doors, "btnExitNew");
    });
    runModal("ShowTimeAttendanceAnalyze", [&](QWidget* form) {
        setDate(form, "picFrom", {2024, 3, 26}); // the user's month: 1 to 31 March
        // Started before the click, which does not return until the door window is closed.
        poll.start();
        click(form, "btnDoorSet");
        EXPECT_TRUE(chosen) << "the door choice opened over the analysis window";
        // The analysis window stays as the user left it, for the run that follows.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->findChild<QDateEdit*>("picFrom")->date(), QDate(2024, 3, 1));
        EXPECT_EQ(form->findChild<QDateEdit*>("picTo")->date(), QDate(2024, 3, 31));
        EXPECT_EQ(form->findChild<QWidget*>("frmTimeAttendanceDoorSet"), nullptr);
        // The closed door window is no longer counted, and the analysis window still is.
        EXPECT_EQ(checkFormStatus(), 1);
        click(form, "btnCancelNew");
    });
    EXPECT_EQ(checkFormStatus(), 0);
    EXPECT_TRUE(shownMessages().isEmpty());
}

// The door choice closed with Escape, as with its window's close box, returns to the analysis.
TEST_F(AnalysisWindowTest, TheDoorChoiceClosedWithEscapeReturnsToTheAnalysis)
{
    bool closed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->findChild<QWidget*>("frmTimeAttendanceDoorSet"))
            return;
        poll.stop();
        closed = true;
        // The key goes to the box around the door window, since a QDialog is what turns Escape
        // into closing.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    runModal("ShowTimeAttendanceAnalyze", [&](QWidget* form) {
        poll.start();
        click(form, "btnDoorSet");
        EXPECT_TRUE(closed);
        EXPECT_TRUE(form->isVisible());
        // Looked up right after the click, without carrying out delayed deletions first, so the
        // door window must already be gone when the click returns.
        EXPECT_EQ(form->findChild<QWidget*>("frmTimeAttendanceDoorSet"), nullptr);
        click(form, "btnCancelNew");
    });
    EXPECT_EQ(checkFormStatus(), 0);
}

// Days arranged with a shift that was deleted afterwards have no shift to be judged by: the
// analysis names their holders and days in its end message (consecutive days as one span), and
// so does the run over the queue of days to analyse again.
TEST_F(AnalysisWindowTest, DaysOfADeletedShiftAreNamedAtTheEnd)
{
    runScriptFile(golden("day_statuses"));
    // E2 was deleted after Ann (H1) was arranged on it from 6 to 8 March and on the 11th and Bob
    // (H2, typed in small letters) on the 6th; they punched on time as on the 5th.
    exec("UPDATE ArrangeData SET Day6 = 'E2', Day7 = 'E2', Day8 = 'E2', Day11 = 'E2' WHERE HolderNo = 'H1'");
    exec("UPDATE ArrangeData SET Day6 = 'e2' WHERE HolderNo = 'H2'");
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H1', '2024-03-06', '07:50:00', 1, 1, 11), ('H1', '2024-03-06', '12:03:00', 1, 1, 12), "
         "('H2', '2024-03-06', '07:55:00', 1, 1, 11), ('H2', '2024-03-06', '12:01:00', 1, 1, 12)");
    // The 5 counts days over all holders: four of H1 (6, 7, 8 and 11 March) and one of H2. The
    // 11th stands apart because the two days before it were not set to E2. The shift is named as
    // it was typed, so H2 keeps the small e2.
    const QString named = "Days arranged with a shift that no longer exists: 5. Their attendance could not be "
                          "reckoned without the shift:\n"
                          "H1 On time, shift E2: 2024-03-06 to 2024-03-08, 2024-03-11\n"
                          "H2 Late, shift e2: 2024-03-06\n"
                          "Arrange these days with an existing shift, or add the shift again, and analyse them once "
                          "more.";
    // The warning comes before the reminder of the result view, which is why its icon is read from
    // the first message.
    EXPECT_EQ(analyseFromWindow({2024, 3, 1}, {2024, 3, 31}), QStringList({named, "AfterEditMustAnalyze"}));
    EXPECT_EQ(script->shown().front().icon, "Warning");
    // The days themselves are written as before: a day punched gets no day code, one not punched
    // is absent for no minutes.
    EXPECT_EQ(rows("SELECT HolderNo, Day6, Day7, Day11 FROM AttendResult WHERE HolderNo IN ('H1', 'H2') ORDER BY HolderNo"),
              QStringList({"H1|" + QString(26, u' ') + "|XX|XX", "H2|" + QString(26, u' ') + "|  |  "}));
    // 6 March is missing from this list since H1 punched on that day; the three days without a
    // punch are absent with 0 minutes.
    EXPECT_EQ(rows("SELECT HolderNo, ArrangeDate, AttendNo, TotalTime FROM AbsentData WHERE ArrangeDate > '2024-03-05' "
                   "ORDER BY ArrangeDate"),
              QStringList({"H1|2024-03-07|XX|0", "H1|2024-03-08|XX|0", "H1|2024-03-11|XX|0"}));

    // A range without such days ends as before.
    EXPECT_EQ(analyseFromWindow({2024, 3, 1}, {2024, 3, 5}), QStringList());

    // The queue run names the queued days it met.
    exec("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 7), ('H1', 2024, 3, 5)");
    // The view is still open from the first run. The second run reused it, which is why no
    // reminder was shown.
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    click(view, "btnUpdateModify");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* update = window("frmTimeAttendanceAnalyzeUpdate");
    ASSERT_NE(update, nullptr);
    const qsizetype before = script->shown().size();
    click(update, "btnAnalysis");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Of the two queued days the 5th has its shift, so the count is 1. The view comes back without
    // its reminder.
    EXPECT_EQ(shownMessages().mid(before),
              QStringList({"Days arranged with a shift that no longer exists: 1. Their attendance could not be "
                           "reckoned without the shift:\n"
                           "H1 On time, shift E2: 2024-03-07\n"
                           "Arrange these days with an existing shift, or add the shift again, and analyse them once "
                           "more."}));
}

// The current month is proposed whole: the days after today are left for later, and the
// window says so.
TEST_F(AnalysisWindowTest, TheDaysAfterTodayAreLeftForLater)
{
    runScriptFile(golden("day_statuses"));
    // The outcome depends on the day the test runs, so the expected message is worked out from
    // today.
    const QDate today = QDate::currentDate();
    const QDate last(today.year(), today.month(), today.daysInMonth());
    QStringList arranged;
    // All days of the month get the shift D1, so that days after today are left out because of
    // their date and not for want of a shift.
    for (int d = 1; d <= last.day(); ++d)
        arranged << QStringLiteral("'D1'");
    QStringList columns;
    for (int d = 1; d <= last.day(); ++d)
        columns << QStringLiteral("Day%1").arg(d);
    exec(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, %1) VALUES ('H1', %2, %3, %4)")
             .arg(columns.join(", ")).arg(today.year()).arg(today.month()).arg(arranged.join(", ")));
    const qsizetype before = script->shown().size();
    // No date is set: the window proposes the current month on its own.
    runModal("ShowTimeAttendanceAnalyze", [](QWidget* form) { click(form, "btnAnalysis"); });
    QStringList expected;
    // On the 10th of a month of 30 days the message says 20 days, from the 11th on. On the last
    // day of a month nothing is left over and the message does not come.
    if (today < last)
        expected << QStringLiteral("%1 days after today (from %2 on) were left for later: they have no attendance yet. "
                                   "Analyse them once they have passed.")
                        .arg(today.daysTo(last))
                        .arg(today.addDays(1).toString(Qt::ISODate));
    expected << "AfterEditMustAnalyze";
    EXPECT_EQ(shownMessages().mid(before), expected);
    const QString date = today.toString(Qt::ISODate);
    // Today is still analysed and gives one record of absence. A limit one day too early fails
    // this count, one day too late the next.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM AbsentData WHERE ArrangeDate = '%1'").arg(date)), QStringList({"1"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM AbsentData WHERE ArrangeDate > '%1'").arg(date)), QStringList({"0"}));
}

namespace {

// Seeds H1 and H2, who punch and belong to different departments, and H3, who has results but
// PunchCard 0 and so must stay out of the grids. February, March and April have results; arranged
// shifts exist for March.
class ResultViewTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office')");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D01', 1), "
             "('H2', 'Bob', 'D02', 1), ('H3', 'Cy', 'D01', 0)");
        // A single arg() call fills in all three places marked %1.
        for (const char* month : {"2", "3", "4"})
            exec(QStringLiteral("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1, Day9) VALUES ('H1', 2024, %1, "
                                "'VV', 'XX'), ('H2', 2024, %1, 'LA0102', ''), ('H3', 2024, %1, 'VV', '')").arg(month));
        exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1', 2024, 3, 'S1'), ('H2', 2024, 3, 'S2')");
        exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 3, 9, 'Saturday holiday')");
    }
    // The date is picked after opening, so the grids have to follow it to the month wanted. Null
    // means that no window opened, which the callers assert.
    QWidget* openView(const QDate& date)
    {
        EXPECT_EQ(run("ShowTimeAttendanceViewR"), 1);
        QWidget* view = window("frmTimeAttendanceView");
        if (view)
            setDate(view, "picSelectDate", date);
        return view;
    }
    // 600 more holders with a March result: more rows than the grids read at once.
    void addManyHolders()
    {
        // The numbers run from X0001 to X0600. The X keeps them apart from H1 to H3, so the second
        // statement adds no second result for those.
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) INSERT INTO HolderData "
             "(HolderNo, HolderName, DepartmentNo, PunchCard) SELECT printf('X%04d', i), 'Many', 'D01', 1 FROM n");
        exec("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1) SELECT HolderNo, 2024, 3, 'VV' FROM HolderData "
             "WHERE HolderNo LIKE 'X%'");
    }
    static QVariant titleColour(QWidget* view, const char* grid, int day)
    {
        auto* table = view->findChild<QTableView*>(grid);
        // Holder number and name stand before the days, so day 9 is column 11.
        return table->model()->headerData(2 + day, Qt::Horizontal, Qt::BackgroundRole);
    }
};

} // namespace

TEST_F(ResultViewTest, DayColumnsFollowTheMonthWithWeekendsAndHolidays)
{
    QWidget* view = openView({2024, 4, 10});
    ASSERT_NE(view, nullptr);
    QStringList titles = gridTitles(view, "dgAttend");
    // The grid keeps 2 + 31 = 33 columns in a short month too; a day that does not exist loses its
    // title, not its column.
    ASSERT_EQ(titles.size(), 33);
    EXPECT_EQ(titles.mid(0, 3), QStringList({"Holder No.", "Holder Name", "1"}));
    EXPECT_EQ(titles.at(31), "30");
    EXPECT_EQ(titles.at(32), "") << "April has no day 31";
    setDate(view, "picSelectDate", {2024, 2, 1});
    titles = gridTitles(view, "dgArrange");
    EXPECT_EQ(titles.at(30), "29") << "a leap February";
    EXPECT_EQ(titles.at(31), "");
    setDate(view, "picSelectDate", {2024, 3, 5});
    // 9 March is a Saturday and a holiday, and the holiday's red wins. The 10th is a Sunday
    // without a holiday, and the 11th, a Monday, has the colour of an ordinary day.
    EXPECT_EQ(titleColour(view, "dgAttend", 9).value<QBrush>().color(), QColor(255, 0, 0)) << "a holiday on a Saturday";
    EXPECT_EQ(titleColour(view, "dgArrange", 10).value<QBrush>().color(), QColor(255, 0, 255)) << "Sunday";
    EXPECT_EQ(titleColour(view, "dgAttend", 11).value<QBrush>().color(), QColor(255, 255, 0));
    auto* grid = view->findChild<QTableView*>("dgAttend");
    EXPECT_EQ(grid->model()->index(0, 2 + 5).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(166, 202, 240))
        << "the chosen day's column";
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo"), QStringList({"H1", "H2"})) << "H3 punches no card";
    EXPECT_EQ(gridColumn(view, "dgAttend", "Day1"), QStringList({"VV", "LA0102"}));
    EXPECT_EQ(gridColumn(view, "dgArrange", "Day1"), QStringList({"S1", "S2"}));
    // Monthly Report opens the month report's one window; a second press brings it forward.
    click(view, "btnMonthlyReport");
    QWidget* month = window("frmAttendanceMonth");
    ASSERT_NE(month, nullptr);
    click(view, "btnMonthlyReport");
    EXPECT_EQ(window("frmAttendanceMonth"), month);
    // The reminder came with the opening of the view and was not repeated by the date changes or
    // the report.
    EXPECT_EQ(shownMessages(), QStringList({"AfterEditMustAnalyze"}));
}

TEST_F(ResultViewTest, AUserRestrictedToOneDepartmentSeesOnlyIt)
{
    // The restriction is stored before the view opens, because windows opened afterwards are the
    // ones that apply it.
    restrictUser("clerk", {"D01"});
    logInUser("clerk", {{"TimeAttendanceViewR", 0x02}});
    QWidget* view = openView({2024, 3, 5});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(comboItems(view, "cmbDepartment"), QStringList({"ALL : All Departments", "D01 : Works"}));
    // H3 belongs to D01 as well but punches no card, so H1 is the one row left.
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo"), QStringList({"H1"}));
    EXPECT_EQ(gridColumn(view, "dgArrange", "HolderNo"), QStringList({"H1"}));
    EXPECT_FALSE(enabled(view, "btnMonthlyReport"));
    EXPECT_FALSE(enabled(view, "btnUpdateModify")) << "no analysis right";
    auto* holder = view->findChild<QLineEdit*>("edtHolderNo");
    // setText does not emit returnPressed, so the signal is sent by hand. H2 exists but lies in
    // D02, so the search must come back empty.
    holder->setText("H2");
    emit holder->returnPressed();
    EXPECT_TRUE(gridColumn(view, "dgAttend", "HolderNo").isEmpty()) << "the holder search keeps to the user's departments";
    EXPECT_TRUE(gridColumn(view, "dgArrange", "HolderNo").isEmpty());
    // Blanks around the number and small letters are accepted: this finds H1.
    holder->setText(" h1 ");
    emit holder->returnPressed();
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo"), QStringList({"H1"}));
    // An empty box ends the search and brings the list back.
    holder->clear();
    emit holder->returnPressed();
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo"), QStringList({"H1"})) << "All keeps to the user's departments";
}

TEST_F(ResultViewTest, TheMonthlyReportStartsAtTheMonthOnScreen)
{
    QWidget* view = openView({2024, 4, 10});
    ASSERT_NE(view, nullptr);
    click(view, "btnMonthlyReport");
    QWidget* report = window("frmAttendanceMonth");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->findChild<QSpinBox*>("edtYY")->value(), 2024);
    EXPECT_EQ(report->findChild<QSpinBox*>("edtMM")->value(), 4);
    // Closed first, so that the call from the menu opens a new window and cannot reuse the one set
    // to April.
    closeWindow(report);

    // From the menu the window starts at the current month, as before.
    ASSERT_EQ(run("ShowTimeAttendanceMonthR"), 1);
    report = window("frmAttendanceMonth");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->findChild<QSpinBox*>("edtMM")->value(), QDate::currentDate().month());
    EXPECT_EQ(report->findChild<QSpinBox*>("edtYY")->value(), QDate::currentDate().year());
    closeWindow(report);
}

TEST_F(ResultViewTest, AnalyzeFromTheOpenViewRunsWhileItsGridsReadOnDemand)
{
    // More rows than the grids read at once: the view keeps its statements open meanwhile.
    addManyHolders();
    // The shifts arranged on 1 March exist, so that the run has no day without its shift to name.
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
         "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES "
         "('S1', 'Early', '06:00', '14:00', '05:00', '15:00', '06:05', '07:00', '13:55', '13:30', 1, 1), "
         "('S2', 'Late', '14:00', '22:00', '13:00', '23:00', '14:05', '15:00', '21:55', '21:30', 1, 1)");
    QWidget* view = openView({2024, 3, 5});
    ASSERT_NE(view, nullptr);
    auto* grid = view->findChild<QTableView*>("dgAttend");
    // 602 is the 600 added holders plus H1 and H2. A smaller count together with canFetchMore
    // shows that the view's statement is still being read when the analysis starts to write.
    EXPECT_LT(grid->model()->rowCount(), 602) << "the first rows only";
    EXPECT_TRUE(grid->model()->canFetchMore(QModelIndex()));
    const qsizetype before = script->shown().size();
    // The click on btnAnalyze waits for the analysis window, so a timer has to drive that window
    // from inside the wait.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* analysis = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!analysis || analysis->objectName() != QLatin1String("frmTimeAttendanceAnalyze"))
            return;
        poll.stop();
        EXPECT_EQ(analysis->findChild<QDateEdit*>("picFrom")->date(), QDate(2024, 3, 1)) << "the month on screen";
        EXPECT_EQ(analysis->findChild<QDateEdit*>("picTo")->date(), QDate(2024, 3, 31));
        click(analysis, "btnAnalysis");
    });
    poll.start();
    click(view, "btnAnalyze");
    // The open view is reused, so even its reminder does not appear.
    EXPECT_EQ(shownMessages().mid(before), QStringList()) << "the run succeeded and opened no second view";
    EXPECT_EQ(window("frmTimeAttendanceView"), view);
    grid = view->findChild<QTableView*>("dgAttend");
    // One fetchMore brings just a part of the rows, so it is repeated until the model has nothing
    // left and rowCount is the true total.
    while (grid->model()->canFetchMore(QModelIndex()))
        grid->model()->fetchMore(QModelIndex());
    EXPECT_EQ(grid->model()->rowCount(), 602) << "the view reads the month again";
    // One more than the grid shows: H3 has a result in the table but is not listed.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM AttendResult WHERE YearNo = 2024 AND MonthNo = 3"), QStringList({"603"}));
}

TEST_F(ResultViewTest, LastShowsTheLastRowOfAMonthLongerThanTheRowsReadAtOnce)
{
    addManyHolders();
    QWidget* view = openView({2024, 3, 5});
    ASSERT_NE(view, nullptr);
    auto* grid = view->findChild<QTableView*>("dgAttend");
    // The check on scrolling below needs a grid that is on screen and laid out.
    ASSERT_TRUE(grid->isVisible());
    click(view, "btnLast");
    const QModelIndex last = grid->currentIndex();
    // Rows count from 0, so the last of 602 is 601. To reach it the button has to bring in the
    // rows that were not read yet.
    EXPECT_EQ(last.row(), 601);
    EXPECT_EQ(grid->model()->rowCount(), 602);
    // visualRect gives viewport coordinates, so the rectangle of a row scrolled out of view does
    // not touch that of the viewport.
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(last))) << "the grid is scrolled to it";
    click(view, "btnFirst");
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
}

TEST_F(AttendanceWindowTest, UpdateAnalysesTheQueuedDaysAndBringsTheViewBack)
{
    runScriptFile(golden("day_statuses"));
    // Both days wait in the queue while the month has no results, so the holders shown at the end
    // can come from this run alone.
    exec("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5), ('H2', 2024, 3, 5)");
    ASSERT_EQ(run("ShowTimeAttendanceViewR"), 1);
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    setDate(view, "picSelectDate", {2024, 3, 5});
    EXPECT_TRUE(gridColumn(view, "dgAttend", "HolderNo").isEmpty()) << "nothing analysed yet";
    click(view, "btnUpdateModify");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* update = window("frmTimeAttendanceAnalyzeUpdate");
    ASSERT_NE(update, nullptr);
    click(update, "btnAnalysis");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"0"}));
    EXPECT_EQ(window("frmTimeAttendanceAnalyzeUpdate"), nullptr);
    // The first view was deleted on Update, so the pointer is fetched anew. The date picked
    // before, 5 March, has survived the way through the update window.
    view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr) << "the view is back";
    EXPECT_EQ(view->findChild<QDateEdit*>("picSelectDate")->date(), QDate(2024, 3, 5));
    EXPECT_EQ(gridColumn(view, "dgAttend", "HolderNo"), QStringList({"H1", "H2"}));
    EXPECT_EQ(shownMessages(), QStringList({"AfterEditMustAnalyze"})) << "no reminder after the re-analysis";
}

// The queue run writes the automatic records with the language file's texts, as the analysis
// does, and a queued row whose date does not exist leaves the queue with a line in the run log.
TEST_F(AttendanceWindowTest, UpdateUsesTheLanguageTextsAndRemovesADayThatDoesNotExist)
{
    const QString texts = QStringLiteral("Language/English/QZTimeAttendance.ini");
    // The text is changed before the windows open. If the entry were not found, replace would
    // leave the file as it was and the Reason checked below would not match.
    folder->writeFile(texts, folder->readFile(texts).replace("AutoLeave=Auto leave", "AutoLeave=Sick by rule"));
    runScriptFile(golden("auto_leave"));
    // The first row is a day that leads to an automatic leave; the second is 30 February, a date
    // that does not exist.
    exec("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5), ('H2', 2024, 2, 30)");
    ASSERT_EQ(run("ShowTimeAttendanceViewR"), 1);
    QWidget* view = window("frmTimeAttendanceView");
    ASSERT_NE(view, nullptr);
    click(view, "btnUpdateModify");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* update = window("frmTimeAttendanceAnalyzeUpdate");
    ASSERT_NE(update, nullptr);
    click(update, "btnAnalysis");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows("SELECT HolderNo, AttendNo, Reason FROM LeaveData"), QStringList({"H1|SL|Sick by rule"}));
    // Both rows are gone, one analysed and one dropped. The log line and the message checked next
    // belong to the dropped one.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ReAnalyseData"), QStringList({"0"}));
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceAnalyzeB'"),
              QStringList({"2024-02-30_H2"}));
    EXPECT_EQ(shownMessages(), QStringList({"AfterEditMustAnalyze", "ReAnalyseRemoved"}));
    EXPECT_NE(window("frmTimeAttendanceView"), nullptr) << "the view is back";
}
