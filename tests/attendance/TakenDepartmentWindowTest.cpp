// The attendance windows and the departments of their user as they are at each command: after a
// department is taken from the user while a window is open, the manual punch window patches,
// deletes, prints and exports nothing of its holders; a day view opened before the take writes
// nothing by its quick windows, its shift change or its confirmations; a result view not read
// again opens no day view of such a holder. Each time the box names the holder and says why. On
// SQLite and, built for it, on a MariaDB server.
#include "AttendanceWindowFixture.h"
#include "FolderListing.h"
#include "TakenDepartment.h"
#include "ZipReader.h"

#include <QDate>
#include <QDialog>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>

using namespace qztest;
using attendancetest::chooseItem;
using attendancetest::setDate;

namespace {

const QDate kToday = QDate::currentDate();

class AttendanceWindowRights : public TakenDepartmentTest {
protected:
    AttendanceWindowRights() : TakenDepartmentTest(QStringLiteral("QZTimeAttendanceAbsence.so")) {}

    void SetUp() override
    {
        TakenDepartmentTest::SetUp();
        if (IsSkipped())
            return;
        put("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
            "('D1', 'Office', '', ''), ('D2', 'Plant', '', '')");
        put("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
            "('H1', 'Ann', 'D1', 1), ('H3', 'Cyd', 'D2', 1)");
        put("INSERT INTO CardData (CardNo, HolderNo) VALUES (4711, 'H1'), (4713, 'H3')");
        put("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate')");
        put("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Main', 1, 1)");
        put("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2) VALUES "
            "('S1', 'Day', '08:00', '12:00', '13:00', '17:00'), ('S2', 'Late', '13:00', '17:00', '  :  ', '  :  ')");
        put("DELETE FROM AttendType WHERE AttendNo IN ('SL', 'AJ', 'VV')");
        put("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio) "
            "VALUES ('SL', 'Sick Leave', 16, 3, 3, 30, 1), ('AJ', 'Overtime', 21, 1, 3, 30, 1), "
            "('VV', 'Present', 1, 0, 3, 30, 1)");
        for (const char* holder : {"H1", "H3"}) {
            const QVariantList values{QString::fromLatin1(holder), kToday.year(), kToday.month()};
            put(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day%1) VALUES (?, ?, ?, 'S1')")
                    .arg(kToday.day()),
                values);
            put(QStringLiteral("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day%1) VALUES (?, ?, ?, 'VV')")
                    .arg(kToday.day()),
                values);
            put("INSERT INTO AttendRule (HolderNo, KeepArrange) VALUES (?, 1)", {QString::fromLatin1(holder)});
        }
        resetDay();
        logInClerk({{QStringLiteral("TimeAttendanceIOI"), 0x7F}, {QStringLiteral("TimeAttendanceViewR"), 0x7F},
                    {QStringLiteral("TimeAttendanceEasyLeaveI"), 0x7F},
                    {QStringLiteral("TimeAttendanceEasyOvertimeI"), 0x7F}},
                   {QStringLiteral("D1"), QStringLiteral("D2")});
    }

    // H3's day as the day view shows it first: its shift, its day code, its unconfirmed leave and
    // no overtime, and the holders' punches.
    void resetDay()
    {
        put(QStringLiteral("UPDATE ArrangeData SET Day%1 = 'S1'").arg(kToday.day()));
        put(QStringLiteral("UPDATE AttendResult SET Day%1 = 'VV'").arg(kToday.day()));
        put("DELETE FROM LeaveData");
        put("DELETE FROM OverTimeData");
        put("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, Reason, "
            "Confirm) VALUES ('H3', ?, 'SL', '13:00', '17:00', 30, 1, 240, '', 0)",
            {kToday});
        addPunches();
    }

    // Today's 08:00 hand punch of each holder, and no other.
    void addPunches()
    {
        put("DELETE FROM IOData");
        for (const char* holder : {"H1", "H3"})
            put("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard, Reason) "
                "VALUES (?, ?, ?, '08:00:00', 1, 1, 11, 1, '')",
                {QString::fromLatin1(holder), QLatin1String(holder) == QLatin1String("H1") ? 4711 : 4713, kToday});
    }

    QStringList punches() { return stored("SELECT HolderNo, IOTime FROM IOData ORDER BY HolderNo, IODate, IOTime"); }
    QStringList h3Records()
    {
        return stored("SELECT 'leave', Confirm FROM LeaveData UNION ALL SELECT 'overtime', Confirm FROM OverTimeData")
               + stored(QStringLiteral("SELECT Day%1 FROM ArrangeData WHERE HolderNo = 'H3'").arg(kToday.day()))
               + stored(QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = 'H3'").arg(kToday.day()));
    }

    // The row of a grid that shows the holder, made current by a click (or opened by a
    // double-click) on the field's cell.
    static void clickHolder(QWidget* form, const char* grid, const QString& holder, const QString& field,
                            bool doubleClick = false)
    {
        const qsizetype row = gridColumn(form, grid, QStringLiteral("HolderNo")).indexOf(holder);
        ASSERT_GE(row, 0) << holder.toStdString();
        clickCell(form, grid, int(row), field, doubleClick);
    }

    // The result view on this month, both holders listed.
    QWidget* openResults()
    {
        EXPECT_EQ(run("ShowTimeAttendanceViewR"), 1);
        QWidget* view = window("frmTimeAttendanceView");
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_EQ(gridColumn(view, "dgAttend", QStringLiteral("HolderNo")), QStringList({"H1", "H3"}));
        }
        return view;
    }
};

struct Command {
    const char* name;
    std::function<void(QWidget*)> run; // on the window listing both holders, after the take
    QStringList boxes;                 // "refusal" stands for the refusal that names H3
};

QStringList withRefusal(QStringList boxes, const QString& refusal)
{
    return boxes.replaceInStrings(QStringLiteral("refusal"), refusal);
}

// The manual punch window lists H3's punch from before the take.
TEST_F(AttendanceWindowRights, TheManualPunchWindowPatchesDeletesPrintsAndExportsNothingOfATakenDepartment)
{
    QTemporaryDir dir;
    const QString workbook = dir.filePath("punches.xlsx");
    const Command commands[] = {
        {"Patch IO",
         [this](QWidget* form) {
             clickHolder(form, "dgReIOData", QStringLiteral("H3"), QStringLiteral("HolderNo"));
             whenModal([](QWidget* patch) {
                 ASSERT_EQ(patch->objectName(), "frmPatchIO");
                 // Three days of a month without an arrangement row, which counts as arranged.
                 const QDate month = kToday.addMonths(-2);
                 setDate(patch, "picSDate", QDate(month.year(), month.month(), 1));
                 setDate(patch, "picEDate", QDate(month.year(), month.month(), 3));
                 click(patch, "btnAddPatch");
                 static_cast<QDialog*>(patch)->reject();
             });
             click(form, "btnPatch");
         },
         {"refusal"}},
        {"Delete",
         [this](QWidget* form) {
             clickHolder(form, "dgReIOData", QStringLiteral("H3"), QStringLiteral("HolderNo"));
             script->answer("Yes");
             click(form, "btnDelete");
         },
         {"DeleteRecord", "refusal"}},
        {"Print",
         [this](QWidget* form) {
             click(form, "btnOutput");
             QStringList printed;
             for (const QJsonValue& row : reportRows("ReIODataBrowse"))
                 printed << row.toArray().at(0).toString().trimmed(); // the list's first column: HolderNo
             EXPECT_EQ(printed, QStringList({"H1"}));
         },
         {"refusal"}},
        {"Export",
         [&](QWidget* form) {
             answerFileDialog(workbook);
             click(form, "btnExport");
             const QByteArray sheet = reportdatatest::readZipMember(workbook, "xl/worksheets/sheet1.xml").value_or("")
                                      + reportdatatest::readZipMember(workbook, "xl/sharedStrings.xml").value_or("");
             EXPECT_TRUE(sheet.contains("Ann"));
             EXPECT_FALSE(sheet.contains("Cyd"));
         },
         {"refusal", "ReIODataExportOK"}},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        addPunches();
        ASSERT_EQ(run("ShowTimeAttendanceIO"), 1);
        QWidget* form = window("frmTimeAttendanceIO");
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(gridColumn(form, "dgReIOData", QStringLiteral("HolderNo")), QStringList({"H1", "H3"}));
        take(QStringLiteral("D2"));
        const qsizetype before = shownMessages().size();
        c.run(form);
        EXPECT_EQ(shownMessages().mid(before), withRefusal(c.boxes, holderRefusal(QStringLiteral("H3"))));
        EXPECT_EQ(punches(), QStringList({"H1|08:00:00", "H3|08:00:00"}));
        closeWindow(form);
        give(QStringLiteral("D2"));
    }
}

// A day view of H3 opened from the result view before the take: its quick windows, its shift
// change and its confirmation write nothing for H3.
TEST_F(AttendanceWindowRights, ADayViewOpenedBeforeTheTakeWritesNothingForTheHolder)
{
    const auto quick = [this](const char* button, const char* window, const std::function<void(QWidget*)>& enter) {
        return [=, this](QWidget* day) {
            script->answer("Yes");
            click(day, button);
            QWidget* form = this->window(window);
            ASSERT_NE(form, nullptr);
            click(form, "btnAdd");
            enter(form);
            click(form, "btnOk");
            script->answer("No"); // the entry refused is dropped as the window closes
            closeWindow(form);
        };
    };
    const Command commands[] = {
        {"quick leave", quick("btnLeave", "frmTimeAttendanceEasyLeave", [](QWidget*) {}), {"AddLeave", "refusal", "SaveEdit"}},
        {"quick overtime",
         quick("btnOverTime", "frmTimeAttendanceEasyOverTime",
               [](QWidget* form) {
                   setText(form, "edtFromTime", QStringLiteral("18:00"));
                   setText(form, "edtToTime", QStringLiteral("19:00"));
               }),
         {"AddOverTime", "refusal", "SaveEdit"}},
        {"quick punch",
         quick("btnIO", "frmTimeAttendanceEasyIO",
               [](QWidget* form) { typeOverAll(form, "edtIOTime", QStringLiteral("090000")); }),
         {"AddIORecord", "refusal", "SaveEdit"}},
        {"Change Shift",
         [this](QWidget* day) {
             script->answer("Yes");
             click(day, "btnShift");
             chooseItem(day, "cmbShift", comboItems(day, "cmbShift").indexOf(QStringLiteral("S2")));
         },
         {"ChangeShift", "refusal"}},
        {"a click in the leave's Confirm cell",
         [](QWidget* day) { clickCell(day, "dgLeaveData", 0, QStringLiteral("Confirm")); }, {"refusal"}},
    };
    QWidget* view = openResults();
    ASSERT_NE(view, nullptr);
    const QStringList unchanged = h3Records();
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        resetDay();
        clickHolder(view, "dgAttend", QStringLiteral("H3"), QStringLiteral("Day%1").arg(kToday.day()), true);
        QWidget* day = window("frmTimeAttendanceDayShow");
        ASSERT_NE(day, nullptr);
        take(QStringLiteral("D2"));
        const qsizetype before = shownMessages().size();
        c.run(day);
        EXPECT_EQ(shownMessages().mid(before), withRefusal(c.boxes, holderRefusal(QStringLiteral("H3"))));
        EXPECT_EQ(h3Records(), unchanged);
        EXPECT_EQ(punches(), QStringList({"H1|08:00:00", "H3|08:00:00"}));
        closeWindow(day);
        give(QStringLiteral("D2"));
    }
    closeWindow(view);
}

// The result view still lists H3 after the take: a double-click on H3's day opens no day view.
TEST_F(AttendanceWindowRights, AResultViewNotReadAgainOpensNoDayViewOfATakenDepartment)
{
    QWidget* view = openResults();
    ASSERT_NE(view, nullptr);
    take(QStringLiteral("D2"));
    const qsizetype before = shownMessages().size();
    clickHolder(view, "dgAttend", QStringLiteral("H3"), QStringLiteral("Day%1").arg(kToday.day()), true);
    EXPECT_EQ(shownMessages().mid(before), QStringList({holderRefusal(QStringLiteral("H3"))}));
    EXPECT_EQ(window("frmTimeAttendanceDayShow"), nullptr);
    // H1's day opens as before.
    clickHolder(view, "dgAttend", QStringLiteral("H1"), QStringLiteral("Day%1").arg(kToday.day()), true);
    EXPECT_NE(window("frmTimeAttendanceDayShow"), nullptr);
    closeWindow(window("frmTimeAttendanceDayShow"));
    closeWindow(view);
}

} // namespace
