// The leave and overtime windows and the departments of their user as they are at each command:
// after a department is taken from the user while a window is open, the window's commands delete,
// change, confirm, mark and patch nothing of the department's holders, and the box names the
// holder and says why, whatever the window still lists. On SQLite and, built for it, on a MariaDB
// server.
#include "TakenDepartment.h"

#include <QDate>
#include <QTest>

#include <functional>

using namespace qztest;

namespace {

class LeaveWindowRights : public TakenDepartmentTest {
protected:
    LeaveWindowRights() : TakenDepartmentTest(QStringLiteral("QZTimeAttendanceInput.so")) {}

    void SetUp() override
    {
        TakenDepartmentTest::SetUp();
        if (IsSkipped())
            return;
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
            "('D1', 'Works', '', ''), ('D2', 'Office', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
            "('H1', 'Ann', 'D1', 1), ('H2', 'Bob', 'D2', 1)");
        put("DELETE FROM AttendType WHERE AttendNo IN ('SL', 'AJ')");
        put("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) "
            "VALUES ('SL', 'Sick Leave', 16, 3, 3, 30, 1), ('AJ', 'Overtime', 21, 1, 3, 30, 1)");
        logInClerk({{QStringLiteral("TimeAttendanceLeaveI"), 0x7F}, {QStringLiteral("TimeAttendanceOverTimeI"), 0x7F},
                    {QStringLiteral("TimeAttendanceLeaveConfirmB"), 0x7F},
                    {QStringLiteral("TimeAttendanceOverTimeConfirmB"), 0x7F}},
                   {QStringLiteral("D1"), QStringLiteral("D2")});
    }

    // Day d of the current month.
    static QDate day(int d)
    {
        const QDate today = QDate::currentDate();
        return QDate(today.year(), today.month(), d);
    }

    // A sick leave of 08:00-12:00 and an overtime of 18:00-19:00 for each holder on day 2.
    void addRecords()
    {
        for (const char* holder : {"H1", "H2"}) {
            put("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, "
                "Reason, Confirm, DelMark) VALUES (?, ?, 'SL', '08:00', '12:00', 30, 1, 240, '', 0, 0)",
                {QString::fromLatin1(holder), day(2)});
            put("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, Unit, CountRatio, "
                "TotalTime, Reason, Confirm, DelMark) VALUES (?, ?, 'AJ', '18:00', '19:00', 30, 1, 60, '', 0, 0)",
                {QString::fromLatin1(holder), day(2)});
        }
    }

    // Opens a window through its export and lists the current month with its month button.
    QWidget* openListing(const char* entry, const char* objectName, const char* monthButton)
    {
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(objectName);
        EXPECT_NE(form, nullptr);
        if (form) {
            click(form, QByteArray(monthButton).replace("%1", QByteArray::number(QDate::currentDate().month())).constData());
            click(form, "btnScan");
        }
        return form;
    }

    // The row of the list that shows the holder's record, made current by a click.
    static void chooseHolderRow(QWidget* form, const char* grid, const QString& holder)
    {
        const qsizetype row = gridColumn(form, grid, QStringLiteral("HolderNo")).indexOf(holder);
        ASSERT_GE(row, 0) << holder.toStdString();
        clickCell(form, grid, int(row), QStringLiteral("HolderNo"));
    }

    QStringList leave() { return stored("SELECT HolderNo, Confirm, DelMark, Reason FROM LeaveData ORDER BY HolderNo, LeaveDate"); }
    QStringList overTime() { return stored("SELECT HolderNo, Confirm, DelMark FROM OverTimeData ORDER BY HolderNo"); }
};

struct WindowCommand {
    const char* name;
    const char* entry;
    const char* window;
    const char* monthButton;
    // The command after the take, on the window listing both holders' records.
    std::function<void(QWidget*)> command;
    QStringList boxes;        // the boxes the command shows; "refusal" stands for the refusal of H2
    QStringList leave;        // LeaveData afterwards
    QStringList overTime;     // OverTimeData afterwards
    bool markedBefore = false; // the leave records are marked for deletion before the window opens
};

const QStringList kLeaveAsItWas{"H1|0|0|", "H2|0|0|"};
const QStringList kOverTimeAsItWas{"H1|0|0", "H2|0|0"};

TEST_F(LeaveWindowRights, CommandsActOnNothingOfAHolderWhoseDepartmentWasTakenWhileTheWindowWasOpen)
{
    const auto chooseH2 = [](const char* grid) {
        return [grid](QWidget* form) { chooseHolderRow(form, grid, QStringLiteral("H2")); };
    };
    const WindowCommand commands[] = {
        {"leave entry: Delete", "ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "btnMonth%1",
         [&](QWidget* form) {
             chooseH2("dgLeaveData")(form);
             script->answer("Yes");
             click(form, "btnDelete");
         },
         {"DeleteRecord", "refusal"}, kLeaveAsItWas, kOverTimeAsItWas},
        {"overtime entry: Delete", "ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "btnMonth%1",
         [&](QWidget* form) {
             chooseH2("dgOverTimeData")(form);
             script->answer("Yes");
             click(form, "btnDelete");
         },
         {"DeleteRecord", "refusal"}, kLeaveAsItWas, kOverTimeAsItWas},
        {"leave entry: Edit and OK", "ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "btnMonth%1",
         [&](QWidget* form) {
             chooseH2("dgLeaveData")(form);
             click(form, "btnEdit");
             setText(form, "edtReason", QStringLiteral("Flu"));
             click(form, "btnOk");
             script->answer("No"); // the typed reason is dropped as the window closes
         },
         {"refusal"}, kLeaveAsItWas, kOverTimeAsItWas},
        {"leave patch opened after the take", "ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "btnMonth%1",
         [&](QWidget* form) {
             chooseH2("dgLeaveData")(form);
             click(form, "btnPatchLeave");
             QWidget* patch = window("frmPatchLeave");
             ASSERT_NE(patch, nullptr);
             click(patch, "btnAddPatch");
             closeWindow(patch);
         },
         {"refusal"}, kLeaveAsItWas, kOverTimeAsItWas},
        {"leave confirmation: Confirm All", "ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm", "btn%1",
         [](QWidget* form) { click(form, "btnConfirmAll"); }, {"refusal"}, {"H1|1|0|", "H2|0|0|"}, kOverTimeAsItWas},
        {"leave confirmation: a click in the Confirm cell", "ShowTimeAttendanceLeaveConfirm",
         "frmTimeAttendanceLeaveConfirm", "btn%1",
         [](QWidget* form) {
             const qsizetype row = gridColumn(form, "dgLeaveData", QStringLiteral("HolderNo")).indexOf(QStringLiteral("H2"));
             clickCell(form, "dgLeaveData", int(row), QStringLiteral("Confirm"));
         },
         {"refusal"}, kLeaveAsItWas, kOverTimeAsItWas},
        {"leave confirmation: Mark All", "ShowTimeAttendanceLeaveConfirm", "frmTimeAttendanceLeaveConfirm", "btn%1",
         [](QWidget* form) { click(form, "btnMarkAll"); }, {"refusal"}, {"H1|0|1|", "H2|0|0|"}, kOverTimeAsItWas},
        {"leave confirmation: Multi Del of records marked before the take", "ShowTimeAttendanceLeaveConfirm",
         "frmTimeAttendanceLeaveConfirm", "btn%1",
         [this](QWidget* form) {
             script->answer("Yes");
             click(form, "btnMultiDel");
         },
         {"DeleteAllMarkedRecord", "refusal"}, {"H2|0|1|"}, kOverTimeAsItWas, true},
        {"overtime confirmation: Confirm All", "ShowTimeAttendanceOverTimeConfirm", "frmTimeAttendanceOverTimeConfirm",
         "btn%1", [](QWidget* form) { click(form, "btnConfirmAll"); }, {"refusal"}, kLeaveAsItWas, {"H1|1|0", "H2|0|0"}},
    };
    for (const WindowCommand& c : commands) {
        SCOPED_TRACE(c.name);
        addRecords();
        if (c.markedBefore)
            put("UPDATE LeaveData SET DelMark = 1");
        QWidget* form = openListing(c.entry, c.window, c.monthButton);
        ASSERT_NE(form, nullptr);
        take(QStringLiteral("D2"));
        const qsizetype before = shownMessages().size();
        c.command(form);
        QStringList boxes = c.boxes;
        boxes.replaceInStrings(QStringLiteral("refusal"), holderRefusal(QStringLiteral("H2")));
        EXPECT_EQ(shownMessages().mid(before), boxes);
        EXPECT_EQ(leave(), c.leave);
        EXPECT_EQ(overTime(), c.overTime);
        closeWindow(form);
        give(QStringLiteral("D2"));
        put("DELETE FROM LeaveData");
        put("DELETE FROM OverTimeData");
    }
}

// The patch window stays open while the department is taken: Add writes nothing.
TEST_F(LeaveWindowRights, APatchWindowOpenWhileTheDepartmentIsTakenAddsNothing)
{
    addRecords();
    QWidget* form = openListing("ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "btnMonth%1");
    ASSERT_NE(form, nullptr);
    chooseHolderRow(form, "dgOverTimeData", QStringLiteral("H2"));
    click(form, "btnPatchOvertime");
    QWidget* patch = window("frmPatchOvertime");
    ASSERT_NE(patch, nullptr);
    take(QStringLiteral("D2"));
    click(patch, "btnAddPatch");
    EXPECT_EQ(shownMessages(), QStringList({holderRefusal(QStringLiteral("H2"))}));
    EXPECT_EQ(overTime(), kOverTimeAsItWas);
    EXPECT_NE(window("frmPatchOvertime"), nullptr) << "the window stays for another try";
    closeWindow(patch);
    closeWindow(form);
}

} // namespace
