// The daily and monthly attendance reports through their exports, driven by their controls:
// the holders of all departments, one department and a batch (an empty batch is no data, an
// unreadable one says so), the rows and variables the engine receives, and the Print right.
#include "AttendanceWindowFixture.h"

#include "qz/IniFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace attendancetest;

namespace {

// Drives the daily, monthly and special patch attendance reports through their windows and checks
// what reaches the report engine. A test opens a report window through its script entry, sets the
// controls as a user would, clicks View, then reads the rows and variables back from the exported
// JSON. The tests share the seeded site below, the batch list stored in the ini file, and the
// export folder. An export stays there until a later report replaces it, so a click that yields no
// report leaves the earlier one readable.
class AttendanceReportWindowTest : public AttendanceWindowTest {
protected:
    void SetUp() override
    {
        AttendanceWindowTest::SetUp();
        // H1 and H2 punch cards, in D1 and D2. H3 has PunchCard 0 but also has results, so a
        // report that ignored the flag would show a third row. The wrapper stops the set-up if
        // seeding fails, because a fatal assertion inside a helper ends only that helper.
        ASSERT_NO_FATAL_FAILURE(seedOfficeAndPlant(
            {"INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D2', 1)",
             "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D1', 0)",
             "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day2, Day30) VALUES ('H1', 2026, 4, 'LALAVV', 'VV')",
             "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day2, Day30) VALUES ('H2', 2026, 4, 'VV', 'XX')",
             "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day2, Day30) VALUES ('H3', 2026, 4, 'VV', 'VV')"}));
    }

    // Returns a value, so it cannot use the ASSERT macros, which need a void function. It records
    // the failure and may return null, so callers assert the pointer before using it.
    QWidget* open(const char* entry, const char* name)
    {
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(name);
        EXPECT_NE(form, nullptr);
        return form;
    }

    static void choose(QWidget* form, const char* radio)
    {
        auto* button = form->findChild<QRadioButton*>(QLatin1String(radio));
        ASSERT_NE(button, nullptr) << radio;
        // The click lands near the left edge, on the indicator. A radio button reacts only over
        // its indicator and label, so the centre of a wide one could miss.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        ASSERT_TRUE(button->isChecked()) << radio;
    }

    // Types a number over the whole text of a number box, as the user does.
    static void typeNumber(QWidget* form, const char* name, const QString& number)
    {
        auto* box = form->findChild<QSpinBox*>(QLatin1String(name));
        ASSERT_NE(box, nullptr) << name;
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, number);
        // Leaving the box ends the edit. The check after it also catches a number that the box's
        // range refused or changed.
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_EQ(box->value(), number.toInt()) << name;
    }

    // The list is text in the form "( 'H1','H3','')", closed by an empty entry. With that entry
    // alone, no holder is chosen.
    void storeBatch(const QString& list)
    {
        ASSERT_TRUE(qz::IniFile::write(folder->path() + "QZMain.ini", "TimeAttendanceAnalyze", "BrowseHolder", list));
    }

    // Each report row's first values joined by "|".
    QStringList printed(const QString& templateBase, int columns) const
    {
        QStringList lines;
        for (const QJsonValue& row : reportRows(templateBase)) {
            QStringList values;
            // A row with fewer values than asked for gives empty strings here, so a missing column
            // shows up as an empty field and not as an error.
            for (int i = 0; i < columns; ++i)
                values << row.toArray().at(i).toString();
            lines << values.join(u'|');
        }
        return lines;
    }

    QJsonObject variables(const QString& templateBase) const
    {
        QFile file(QString::fromLocal8Bit(qgetenv("QZ_REPORT_OUTPUT")) + u'/' + templateBase + QStringLiteral(".json"));
        // No export gives an empty object, whose values all read as empty strings.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("variables").toObject();
    }
};

} // namespace

TEST_F(AttendanceReportWindowTest, TheDayReportPrintsTheStatusesOfTheChosenHolders)
{
    QWidget* form = open("ShowTimeAttendanceDayR", "frmAttendanceDay");
    ASSERT_NE(form, nullptr);
    setDate(form, "picSelectDate", QDate(2026, 4, 2));
    click(form, "btnView");
    // H1's "LALAVV" is read as two-character codes LA, LA, VV: the first is printed by name as
    // Late, the others as codes. H2's single VV gives Normal and two empty columns.
    EXPECT_EQ(printed("AttendanceDay", 7), QStringList({"Office|D1|H1|Ann|Late|LA|VV", "Plant|D2|H2|Bob|Normal||"}));
    EXPECT_EQ(variables("AttendanceDay").value("labyymmdd").toString(), "2026/4/2 ");
    EXPECT_TRUE(variables("AttendanceDay").value("sattendtype").toString().startsWith("[AH]Day Off   "));

    choose(form, "rbDepartment");
    chooseItem(form, "edDepartment", 1);
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceDay", 4), QStringList({"Plant|D2|H2|Bob"}));

    // A batch: the holders stored by the picker; none chosen is no data; a damaged list says so.
    storeBatch("( 'H1','H3','')");
    // No radio button is clicked here, yet the next report follows the batch and no longer the
    // Plant department, so this button also switches the selection.
    click(form, "btnBatchSelect");
    QWidget* picker = window("frmTimeAttendanceBatchShow");
    ASSERT_NE(picker, nullptr) << "Batch Select opens the attendance batch picker";
    closeWindow(picker);
    click(form, "btnView");
    // H3 is in the stored list but does not punch, so the batch narrows the punching holders and
    // does not add to them.
    EXPECT_EQ(printed("AttendanceDay", 4), QStringList({"Office|D1|H1|Ann"}));
    EXPECT_TRUE(shownMessages().isEmpty());
    storeBatch("( '')");
    // The picker is not opened again, so this click shows that the stored list is read anew at
    // each View.
    click(form, "btnView");
    // Text after the closing bracket makes the whole list unreadable, even though it starts with a
    // valid holder.
    storeBatch("('H1') OR 1=1");
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"ReportNoData", "BatchListInvalid"}));
    EXPECT_EQ(script->shown().front().flags, 16);
}

TEST_F(AttendanceReportWindowTest, TheDayReportNeedsThePrintRight)
{
    // 0x3F sets every bit below 0x40. The clerks in the later tests hold 0x40 alone and can use
    // View.
    logInUser("clerk", {{"TimeAttendanceDayR", 0x3F}});
    QWidget* form = open("ShowTimeAttendanceDayR", "frmAttendanceDay");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnView"));
}

TEST_F(AttendanceReportWindowTest, TheMonthReportPrintsDayCodesUnderTheWeekdayHeader)
{
    QWidget* form = open("ShowTimeAttendanceMonthR", "frmAttendanceMonth");
    ASSERT_NE(form, nullptr);
    // Running the entry a second time must succeed and bring back the window already open.
    ASSERT_EQ(run("ShowTimeAttendanceMonthR"), 1);
    EXPECT_EQ(window("frmAttendanceMonth"), form) << "one month window";
    typeNumber(form, "edtYY", "2026");
    typeNumber(form, "edtMM", "4");
    click(form, "btnView");
    const QJsonArray rows = reportRows("AttendanceMonth");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toArray().at(2).toString(), "H1");
    // Day d stands at index 4 + (d - 1), so day 2 is at 5 and day 30 at 33. Of H1's "LALAVV" the
    // month report prints the first code only.
    EXPECT_EQ(rows.at(0).toArray().at(4 + 1).toString(), "LA"); // Day2
    EXPECT_EQ(rows.at(1).toArray().at(4 + 29).toString(), "XX"); // Day30
    const QJsonObject vars = variables("AttendanceMonth");
    // April 2026: the 4th is a Saturday, the 5th a Sunday; it has no 31st.
    EXPECT_EQ(vars.value("labday4").toString(), "2");
    EXPECT_EQ(vars.value("labday5").toString(), "2");
    // The 6th is a Monday. A weekday gives 0, and so does the 31st that April lacks; only the
    // empty lab31 tells the two apart.
    EXPECT_EQ(vars.value("labday6").toString(), "0");
    EXPECT_EQ(vars.value("labwday5").toString(), "Sun");
    EXPECT_EQ(vars.value("lab30").toString(), "30");
    EXPECT_EQ(vars.value("lab31").toString(), "");
    EXPECT_EQ(vars.value("labday31").toString(), "0");
    EXPECT_EQ(vars.value("labyymm").toString(), "2026/4 ");

    // The arrow key up steps to the next month.
    QTest::keyClick(form->findChild<QSpinBox*>("edtMM"), Qt::Key_Up);
    EXPECT_EQ(form->findChild<QSpinBox*>("edtMM")->value(), 5);
    click(form, "btnView");
    EXPECT_EQ(shownMessages(), QStringList({"ReportNoData"}));
    // May has no results, so nothing was exported and the file still holds April.
    EXPECT_EQ(variables("AttendanceMonth").value("labyymm").toString(), "2026/4 ") << "no report of May";
    QTest::keyClick(form->findChild<QSpinBox*>("edtYY"), Qt::Key_Down);
    EXPECT_EQ(form->findChild<QSpinBox*>("edtYY")->value(), 2025);
    // The same ReportNoData message carries 64 here and 16 in the day report.
    EXPECT_EQ(script->shown().front().flags, 64);
}

TEST_F(AttendanceReportWindowTest, TheSpecialPatchReportSumsTheChosenMonthsBesideTheBalances)
{
    ASSERT_TRUE(exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1', 480, 300), ('H2', 0, 60)"));
    // H1's two rows lie on either side of the start of 2025, so 999 in a sum would mean that the
    // year's first day was missed as a boundary. The leave rows below do the same at the end of
    // the year.
    ASSERT_TRUE(exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, CreditedTime, Confirm) VALUES "
                     "('H1', '2025-01-01', 1, 120, 120, 1), ('H1', '2024-12-31', 1, 999, 999, 1), "
                     "('H2', '2025-07-01', 1, 30, 30, 1)"));
    ASSERT_TRUE(exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES "
                     "('H1', '2025-12-31', 'BX', 45, 1), ('H1', '2026-01-01', 'BX', 999, 1)"));
    QWidget* form = open("ShowTimeAttendanceSpeciaPatchR", "frmSpeciaPatch");
    ASSERT_NE(form, nullptr);
    form->findChild<QSpinBox*>("updYear")->setValue(2025);
    click(form, "btnView");
    const QJsonArray rows = reportRows("AttendanceSpeciaPatch");
    ASSERT_EQ(rows.size(), 2);
    const auto field = [&](int row, int column) { return rows.at(row).toArray().at(column).toString(); };
    // HolderNo, SpecialHoliday, BatchHoliday, YearNo, MonInc1, MonDec1 ... MonInc12, MonDec12, TotalPatchTime
    EXPECT_EQ(QStringList({field(0, 2), field(0, 4), field(0, 5), field(0, 6), field(0, 7), field(0, 30), field(0, 31)}),
              QStringList({"H1", "480", "300", "2025", "120", "45", "300"}));
    EXPECT_EQ(field(1, 7 + 12), "30"); // H2's July credit
    EXPECT_EQ(variables("AttendanceSpeciaPatch").value("labyy").toString(), "2025. 1~12 ");

    form->findChild<QSpinBox*>("updMonthFrom")->setValue(2);
    form->findChild<QSpinBox*>("updMonthTo")->setValue(11);
    click(form, "btnView");
    // Months outside 2 to 11 keep their columns but read 0, so January's 120 disappears while H2's
    // July credit stays at index 19.
    EXPECT_EQ(reportRows("AttendanceSpeciaPatch").at(0).toArray().at(7).toString(), "0");
    EXPECT_EQ(reportRows("AttendanceSpeciaPatch").at(1).toArray().at(19).toString(), "30");
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(AttendanceReportWindowTest, TheChosenDepartmentIsTheListEntryEvenWhenTwoShareAName)
{
    ASSERT_TRUE(exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D3', 'Office')"));
    ASSERT_TRUE(exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5', 'Eve', 'D3', 1)"));
    ASSERT_TRUE(exec("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day2) VALUES ('H5', 2026, 4, 'VV')"));
    QWidget* form = open("ShowTimeAttendanceDayR", "frmAttendanceDay");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(comboItems(form, "edDepartment"), QStringList({"Office", "Plant", "Office"}));
    setDate(form, "picSelectDate", QDate(2026, 4, 2));
    choose(form, "rbDepartment");
    // Index 2 is the second Office, D3. A lookup by name could return D1 and print Ann instead of
    // Eve.
    chooseItem(form, "edDepartment", 2);
    click(form, "btnView");
    EXPECT_EQ(printed("AttendanceDay", 4), QStringList({"Office|D3|H5|Eve"}));
}

// A department taken from the user while the report window is open is reported no more when it
// was chosen before.
TEST_F(AttendanceReportWindowTest, ADepartmentTakenFromTheUserMeanwhileIsReportedNoMore)
{
    logInUser("clerk", {{"TimeAttendanceDayR", 0x40}});
    restrictUser("clerk", {"D1", "D2"});
    QWidget* form = open("ShowTimeAttendanceDayR", "frmAttendanceDay");
    ASSERT_NE(form, nullptr);
    setDate(form, "picSelectDate", QDate(2026, 4, 2));
    choose(form, "rbDepartment");
    chooseItem(form, "edDepartment", 1);
    // The list was filled before the right is removed, so Plant is still selected when View is
    // clicked. The report therefore has to check the user's departments again at that moment.
    ASSERT_EQ(comboItems(form, "edDepartment").value(1), "Plant");
    ASSERT_TRUE(exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'"));
    click(form, "btnView");
    EXPECT_FALSE(printed("AttendanceDay", 3).contains("Plant|D2|H2"));
    EXPECT_EQ(lastMessage(), "ReportNoData");
    closeWindow(form);
}

TEST_F(AttendanceReportWindowTest, ABatchLeftByAnotherUserKeepsToTheUsersDepartments)
{
    // Another user chose H1 (Office) and H2 (Plant); the clerk may see Plant alone.
    ASSERT_TRUE(exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1', 0, 0), ('H2', 0, 0)"));
    storeBatch("( 'H1','H2','')");
    restrictUser("clerk", {"D2"});
    logInUser("clerk", {{"TimeAttendanceDayR", 0x40}, {"TimeAttendanceMonthR", 0x40}, {"TimeAttendanceSpeciaPatchR", 0x40}});
    struct Case { const char* entry; const char* form; const char* report; };
    const Case cases[] = {{"ShowTimeAttendanceDayR", "frmAttendanceDay", "AttendanceDay"},
                          {"ShowTimeAttendanceMonthR", "frmAttendanceMonth", "AttendanceMonth"},
                          {"ShowTimeAttendanceSpeciaPatchR", "frmSpeciaPatch", "AttendanceSpeciaPatch"}};
    for (const Case& c : cases) {
        QWidget* form = open(c.entry, c.form);
        ASSERT_NE(form, nullptr) << c.form;
        // The windows have different period controls, and those a window lacks are skipped. The
        // special patch window runs with the period it opens with.
        if (auto* date = form->findChild<QWidget*>("picSelectDate"))
            setDate(form, date->objectName().toLatin1().constData(), QDate(2026, 4, 2));
        if (form->findChild<QSpinBox*>("edtMM")) {
            typeNumber(form, "edtYY", "2026");
            typeNumber(form, "edtMM", "4");
        }
        // The batch is chosen by its radio button without opening the picker, so the list left in
        // the ini file is used as it stands.
        choose(form, "rabBatch");
        click(form, "btnView");
        // All three reports begin with department name, department number and holder number, so
        // one expected row serves them all.
        EXPECT_EQ(printed(c.report, 3), QStringList({"Plant|D2|H2"})) << c.form;
        closeWindow(form);
    }
    EXPECT_TRUE(shownMessages().isEmpty());
}
