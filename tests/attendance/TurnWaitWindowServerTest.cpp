// The analysis and the working-time windows on a MariaDB server while another workstation has
// its turn to write: the window keeps responding and says what it waits for, and Cancel ends the
// wait with nothing written.
#include "AttendanceWindowFixture.h"

#include "MariaDbFixture.h"

#include "WorkTimeComputation.h"
#include "engine/AttendanceAnalyzer.h"
#include "qz/ServerLock.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace attendancetest;
using qztest::typeOverAll;

namespace {

// The windows work on the connection server while the test plays the second workstation through
// other: there it stores the rows and takes the turn. A turn belongs to the server session that
// took it, so the wait comes about because these are two connections.
class TurnWaitOnServer : public AttendanceWindowTest, protected qztest::ServerWorkstations {
protected:
    TurnWaitOnServer() : qztest::ServerWorkstations(QStringLiteral("qz_turn_window")) {}

    void SetUp() override
    {
        // The check comes before any other setup, so that a skipped test has opened no window
        // fixture and no connection.
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        AttendanceWindowTest::SetUp();
        ASSERT_TRUE(openWorkstations({"AttendType", "AttendRule", "ShiftType", "ArrangeData", "AttendResult", "AbsentData",
                                      "ChangeShift", "ReAnalyseData", "LeaveData", "OverTimeData", "HolidayData",
                                      "DeviceUnit", "DoorUnit", "IOData", "DIDOData", "AlarmData", "HolderData", "DepartmentData",
                                      "UserRightDept", "CardData", "WorkTimeData"}));
        // One holder with one punch on 2024-03-04 at a door that counts, inside the March 2024
        // range the analysis test picks and the year the working-time test types.
        for (const char* sql :
             {"INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D1', 'Office')",
              "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
              "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1)",
              "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2024-03-04', '08:00:00', 1)"})
            onOther(QString::fromLatin1(sql));
        ASSERT_EQ(lend(&server), 1);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, so the check is repeated: in that
        // case there is nothing to take down.
        if (!qztest::testMariaDbConfigured())
            return;
        AttendanceWindowTest::TearDown();
        closeWorkstations();
    }

    // Runs action (a click that starts a run) and, each time the window lets its events run,
    // looks at the text shown: once it says that the run waits, it is kept and Cancel is
    // pressed. The text kept, empty when no wait was shown.
    static QString cancelOnceWaiting(const std::function<QString()>& shown, const std::function<void()>& cancel,
                                     const std::function<void()>& action)
    {
        // The click in action returns after the run is over, so the text has to be caught from a
        // timer that fires in the event processing during the run. A window that never ran its
        // events would leave the text empty, and the caller's comparison would fail.
        QString kept;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QString now = shown();
            if (!kept.isEmpty() || !now.startsWith(QLatin1String("Waiting")))
                return;
            // Kept before Cancel is pressed: should the press run events itself, the next tick
            // finds the text filled and does not press again.
            kept = now;
            cancel();
        });
        look.start();
        action();
        look.stop();
        return kept;
    }
};

TEST_F(TurnWaitOnServer, TheAnalysisSaysItWaitsForAnotherWorkstationAndCancelEndsTheWait)
{
    // Another workstation's analysis is under way.
    const qz::ServerLock turn(other, qz::attendance::kAnalysisTurn, {});
    ASSERT_TRUE(turn.held()) << turn.error().toStdString();
    QString shown;
    bool analyzeOffWhileWaiting = false;
    runModal("ShowTimeAttendanceAnalyze", [&](QWidget* form) {
        setDate(form, "picFrom", {2024, 3, 1});
        setDate(form, "picTo", {2024, 3, 31});
        auto* status = form->findChild<QLabel*>("labStatus");
        shown = cancelOnceWaiting([&] { return status ? status->text() : QString(); },
                                  [&] {
                                      // Read before the click, since Analyze is enabled again once
                                      // the run has ended.
                                      analyzeOffWhileWaiting = !enabled(form, "btnAnalysis");
                                      click(form, "btnCancelNew");
                                  },
                                  [&] { click(form, "btnAnalysis"); });
        EXPECT_TRUE(form->isVisible()) << "the window stays for another try";
        EXPECT_TRUE(enabled(form, "btnAnalysis"));
        // The end of the wait clears the line. The text for a missing label is not empty, so a
        // window without the label fails here rather than passing.
        EXPECT_EQ(status ? status->text() : QString("no status line"), QString());
    });
    EXPECT_EQ(shown, "Waiting for another workstation's analysis to end ...");
    EXPECT_TRUE(analyzeOffWhileWaiting);
    EXPECT_EQ(shownMessages(), QStringList({"AnalyzeCancelled"}));
    EXPECT_EQ(onServer("SELECT COUNT(*) FROM AttendResult"), QStringList({"0"}));
    EXPECT_EQ(window("frmTimeAttendanceView"), nullptr);
}

TEST_F(TurnWaitOnServer, TheWorkingTimeSaysItWaitsForAnotherWorkstationAndCancelEndsTheWait)
{
    ASSERT_EQ(run("ShowTimeAttendanceWorkingTimeR"), 1);
    QWidget* form = window("frmTimeAttendanceWorkingTime");
    ASSERT_NE(form, nullptr);
    typeOverAll(form, "cmbYear", "2024");
    // Another workstation writes its working time.
    const qz::ServerLock turn(other, qz::worktime::kWorkTimeTurn, {});
    ASSERT_TRUE(turn.held()) << turn.error().toStdString();
    // Looked up anew on each call, because the box is a top-level window shown during the run: a
    // pointer taken before the click on View would find none.
    const auto progressBox = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "frmProcess" && widget->isVisible())
                return widget;
        // The cast gives both returns the type QWidget*, which the lambda needs to deduce its
        // return type.
        return static_cast<QWidget*>(nullptr);
    };
    const QString shown = cancelOnceWaiting(
        [&] {
            QWidget* box = progressBox();
            auto* message = box ? box->findChild<QLabel*>("lblMessage") : nullptr;
            return message ? message->text() : QString();
        },
        [&] { progressBox()->findChild<QPushButton*>("btnCancel")->click(); },
        [&] { click(form, "btnView"); });
    EXPECT_EQ(shown, "Waiting for another workstation to finish writing the working time ...");
    EXPECT_EQ(shownMessages(), QStringList()) << "no failure is told";
    EXPECT_EQ(progressBox(), nullptr);
    EXPECT_EQ(onServer("SELECT COUNT(*) FROM WorkTimeData"), QStringList({"0"}));
    EXPECT_TRUE(enabled(form, "btnView"));
    closeWindow(form);
}

} // namespace
