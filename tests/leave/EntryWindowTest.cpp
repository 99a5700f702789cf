// The leave and overtime entry windows through the plug-in's exports, driven by their
// controls: minutes counted against the arranged shift, the refusals of the save, balances,
// the holder's own defaults, moved records queueing both days, the phrases kept at close, and
// the title sort and mouse wheel of the lists.
#include "HelpPages.h"
#include "LeaveFixture.h"

#include "qz/IniFile.h"
#include "qz/TextUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using namespace leavetest;

namespace {

class EntryWindowTest : public LeaveTest {
protected:
    void SetUp() override
    {
        LeaveTest::SetUp();
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2) "
             "VALUES ('S1', 'Day', '08:00', '12:00', '13:00', '17:00')");
        exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2, Day3) VALUES ('H1', ?, ?, 'S1', 'S1')",
             {day(1).year(), day(1).month()});
        exec("INSERT INTO DefineString (StringID, StringName) VALUES ('L01', 'Family matters')");
        exec("INSERT INTO DefineString (StringID, StringName) VALUES ('L02', 'Doctor, dentist')");
        exec("INSERT INTO DefineString (StringID, StringName) VALUES ('O01', 'Customer visit')");
    }

    QWidget* openEntry(const char* entry, const char* objectName)
    {
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(objectName);
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Lists the records of the current month, as the user does with its month button and Start
    // Search.
    static void listThisMonth(QWidget* form)
    {
        click(form, ("btnMonth" + QByteArray::number(QDate::currentDate().month())).constData());
        click(form, "btnScan");
    }

    // Leave Input listing this month, its first leave shown, and Leave Copy pressed: the copy
    // window, and the entry window in entry; nullptr when a window does not open.
    QWidget* openLeaveCopy(QWidget*& entry)
    {
        entry = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
        if (!entry)
            return nullptr;
        listThisMonth(entry);
        click(entry, "btnFirst");
        click(entry, "btnCopy");
        QWidget* copy = window("frmTimeAttendanceLeaveCopy");
        EXPECT_NE(copy, nullptr);
        return copy;
    }

    // Types the holder number and leaves the field with Enter, as the user does.
    static void enterHolder(QWidget* form, const QString& holder)
    {
        setText(form, "edtHolderNo", holder);
        QTest::keyClick(form->findChild<QLineEdit*>("edtHolderNo"), Qt::Key_Return);
    }
    // Chooses the combo item that begins with the text, as a pick from its list does.
    static void choose(QWidget* form, const char* name, const QString& start)
    {
        auto* combo = form->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(start, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << start.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    static void setDate(QWidget* form, const char* name, const QDate& date)
    {
        auto* edit = form->findChild<QDateEdit*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr);
        edit->setDate(date);
    }
    static void enterTimes(QWidget* form, const QString& from, const QString& to)
    {
        setText(form, "edtFromTime", from);
        setText(form, "edtToTime", to);
        QTest::keyClick(form->findChild<QLineEdit*>("edtToTime"), Qt::Key_Return);
    }
};

} // namespace

TEST_F(EntryWindowTest, ALeaveIsCountedAgainstTheShiftAndQueuesItsDay)
{
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    EXPECT_EQ(modeText(form), "Add Mode");
    enterHolder(form, QStringLiteral(" h1 "));
    EXPECT_EQ(text(form, "edtHolderName"), "Ann");
    setDate(form, "dtpLeaveDate", day(2));
    EXPECT_EQ(labelText(form, "labShiftName"), "Day");
    choose(form, "cmbType", QStringLiteral("SL"));
    EXPECT_EQ(text(form, "edtUnit"), "30");
    EXPECT_EQ(text(form, "edtCountRatio"), "1");
    enterTimes(form, QStringLiteral("10:00"), QStringLiteral("15:00"));
    EXPECT_EQ(text(form, "edtTotalTime"), "4");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT HolderNo, AttendNo, FromTime, ToTime, TotalTime, Confirm FROM LeaveData"),
              QStringList{"H1|SL|10:00|15:00|240|0"});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|2"});
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList{"H1"});
}

// A month button lists its month at once, and a record saved for a day outside the listed
// period brings the list to its month: the record just entered stays in sight.
TEST_F(EntryWindowTest, TheListShowsTheMonthChosenAndTheRecordJustSaved)
{
    const QDate today = QDate::currentDate();
    const int other = today.month() == 1 ? 2 : today.month() - 1;
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2, Day3) VALUES ('H1', ?, ?, 'S1', 'S1')",
         {today.year(), other});
    const QDate first(today.year(), other, 2);
    const QDate second(today.year(), other, 3);
    exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime) VALUES ('H1', ?, 'SL', '08:00', '12:00', 240)",
         {first});
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(gridColumn(form, "dgLeaveData", "HolderNo").isEmpty());
    click(form, ("btnMonth" + QByteArray::number(other)).constData());
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "LeaveDate"), QStringList{first.toString(Qt::ISODate)}) << "listed without Start Search";

    listThisMonth(form);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    setDate(form, "dtpLeaveDate", second);
    choose(form, "cmbType", QStringLiteral("SL"));
    enterTimes(form, QStringLiteral("08:00"), QStringLiteral("12:00"));
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "LeaveDate"), QStringList({first.toString(Qt::ISODate), second.toString(Qt::ISODate)}));
    auto* grid = form->findChild<QTableView*>("dgLeaveData");
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the saved record is the current one";
    EXPECT_EQ(form->findChild<QDateEdit*>("dtpFromDate")->date(), QDate(today.year(), other, 1));
}

TEST_F(EntryWindowTest, TimesTypedAsDigitsAfterAClickIntoTheEmptyBoxesAreStoredWithTheirColons)
{
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    setDate(form, "dtpLeaveDate", day(2));
    choose(form, "cmbType", QStringLiteral("SL"));
    ASSERT_EQ(text(form, "edtToTime"), "17:00") << "the shift's end is proposed";
    // The proposed times are emptied, then typed anew.
    setText(form, "edtFromTime", QString());
    setText(form, "edtToTime", QString());
    clickAndType(form, "edtFromTime", QStringLiteral("0800"));
    clickAndType(form, "edtToTime", QStringLiteral("1530"));
    QTest::keyClick(form->findChild<QLineEdit*>("edtToTime"), Qt::Key_Return);
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT FromTime, ToTime, TotalTime FROM LeaveData"), QStringList{"08:00|15:30|390"});
}

TEST_F(EntryWindowTest, AWholeDateTypedIntoTheDateBoxIsTheLeavesDay)
{
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    setDate(form, "dtpLeaveDate", QDate(1990, 1, 1));
    typeOverAll(form, "dtpLeaveDate", day(2).toString(Qt::ISODate));
    EXPECT_EQ(form->findChild<QDateEdit*>("dtpLeaveDate")->text(), day(2).toString(Qt::ISODate));
    EXPECT_EQ(labelText(form, "labShiftName"), "Day");
    choose(form, "cmbType", QStringLiteral("SL"));
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|2"});
}

TEST_F(EntryWindowTest, ADayOffSavedWithEmptyTimeBoxesStoresEmptyTimes)
{
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    setDate(form, "dtpLeaveDate", day(1));
    choose(form, "cmbType", QStringLiteral("AH"));
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT AttendNo, FromTime, ToTime, TotalTime FROM LeaveData"), QStringList{"AH|||0"});
}

TEST_F(EntryWindowTest, SaveRefusesWhatTheRulesDoNotAllow)
{
    exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1', 100, 0)");
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    setDate(form, "dtpLeaveDate", day(1));
    choose(form, "cmbType", QStringLiteral("SL"));
    enterTimes(form, QStringLiteral("10:00"), QStringLiteral("11:00"));
    click(form, "btnOk");
    setDate(form, "dtpLeaveDate", day(2));
    enterTimes(form, QStringLiteral("12:30"), QStringLiteral("13:30"));
    click(form, "btnOk");
    choose(form, "cmbType", QStringLiteral("SH"));
    enterTimes(form, QStringLiteral("08:00"), QStringLiteral("12:00"));
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(),
              QStringList({"ArrangeError",
                           "The From time 12:30 lies outside the sections of the day's shift. A leave starts and ends "
                           "within them.",
                           "Special Holiday Is Not Enough!!"}));
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    script->answer("No");
    closeWindow(form);
    EXPECT_EQ(lastMessage(), "SaveEdit");
}

// A balance that cannot be read is refused with the database's reason, not as a short balance.
// A time the rule does not count is refused with a box that names the time box at fault as the
// window labels it and says what is wrong with it; that box takes the focus, whichever box the
// user left last (the read-only Total after To).
TEST_F(EntryWindowTest, ARefusedTimeNamesItsBoxAndWhatIsWrongAndTakesTheFocus)
{
    const struct {
        const char* entry;
        const char* window;
        const char* dateBox;
        const char* type;
        const char* from;
        const char* to;
        const char* message;
        const char* focused;
    } cases[] = {
        {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "dtpLeaveDate", "SL", "08:00", "25:00",
         "The To time \"25:00\" is not a time of day. Enter hours 00 to 23 and minutes 00 to 59.", "edtToTime"},
        {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "dtpLeaveDate", "SL", "11:00", "09:00",
         "The To time 09:00 does not come after the From time 11:00. Enter a To time after the From time.", "edtToTime"},
        {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "dtpLeaveDate", "SL", "ab:cd", "10:00",
         "Enter the From time: hours 00 to 23, a colon and minutes 00 to 59, in digits.", "edtFromTime"},
        {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "dtpLeaveDate", "SL", "10:00", "12:30",
         "The To time 12:30 lies outside the sections of the day's shift. A leave starts and ends within them.",
         "edtToTime"},
        {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "dtpOverTimeDate", "AJ", "17:30", "25:00",
         "The To time \"25:00\" is not a time of day. Enter hours 00 to 23 and minutes 00 to 59.", "edtToTime"},
        {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "dtpOverTimeDate", "AJ", "18:30", "18:10",
         "The To time 18:10 does not come after the From time 18:30. Enter a To time after the From time.", "edtToTime"},
        {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "dtpOverTimeDate", "AJ", "xy:zz", "19:00",
         "Enter the From time: hours 00 to 23, a colon and minutes 00 to 59, in digits.", "edtFromTime"},
        {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "dtpOverTimeDate", "AJ", "16:00", "18:00",
         "The From time 16:00 lies inside a section of the day's shift. Overtime starts and ends outside the sections.",
         "edtFromTime"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.from + "-" + c.to);
        QWidget* form = window(c.window);
        if (!form)
            form = openEntry(c.entry, c.window);
        ASSERT_NE(form, nullptr);
        QApplication::setActiveWindow(form->window());
        click(form, "btnAdd");
        enterHolder(form, QStringLiteral("H1"));
        setDate(form, c.dateBox, day(2));
        choose(form, "cmbType", QLatin1String(c.type));
        setText(form, "edtFromTime", QLatin1String(c.from));
        setText(form, "edtToTime", QLatin1String(c.to));
        QTest::keyClick(form->findChild<QLineEdit*>("edtToTime"), Qt::Key_Tab);
        const int before = int(shownMessages().size());
        click(form, "btnOk");
        ASSERT_EQ(shownMessages().mid(before), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(script->shown().back().flags, 16);
        const QStringList shown = qztest::shownTexts(form);
        EXPECT_TRUE(qztest::showsName(shown, c.focused == std::string("edtFromTime") ? "From" : "To"));
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName() : QString(), QLatin1String(c.focused));
        EXPECT_EQ(value("SELECT (SELECT COUNT(*) FROM LeaveData) + (SELECT COUNT(*) FROM OverTimeData)"), "0");
        script->answer("No"); // the entry is not saved
        click(form, "btnRefresh");
        EXPECT_EQ(script->pendingAnswers(), 0);
    }
}

// A unit or ratio whose minutes a record cannot hold is refused with a box that names it as the
// window labels it and the range it takes; nothing is stored, also for an annual holiday whose
// wrapped minutes once passed the balance and for a day off, which counts no minutes. The ends
// of the ranges are taken.
TEST_F(EntryWindowTest, ANumberWhoseMinutesARecordCannotHoldIsRefusedAndNothingStored)
{
    exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1', 480, 0)");
    const struct {
        bool overTime;
        const char* type;
        const char* box;   // the box typed into after the type's defaults
        const char* typed;
        const char* from;
        const char* to;
        const char* refusal; // nullptr: saved
        const char* stored;  // the record's TotalTime, when saved
    } cases[] = {
        {false, "SH", "edtCountRatio", "40000000", "08:00", "09:00",
         "Count Ratio takes a number from -100 to 100; \"40000000\" lies outside that range. Nothing was saved.", nullptr},
        {false, "SL", "edtCountRatio", "1e8", "08:00", "09:00",
         "Count Ratio takes a number from -100 to 100; \"1e8\" lies outside that range. Nothing was saved.", nullptr},
        {false, "SL", "edtCountRatio", "1e308", "08:00", "09:00",
         "Count Ratio takes a number from -100 to 100; \"1e308\" lies outside that range. Nothing was saved.", nullptr},
        {false, "SL", "edtUnit", "99999999999", "08:00", "09:00",
         "Unit (minutes) takes a number from -32768 to 32767; \"99999999999\" lies outside that range. Nothing was "
         "saved.",
         nullptr},
        {false, "AH", "edtUnit", "99999999999", "", "",
         "Unit (minutes) takes a number from -32768 to 32767; \"99999999999\" lies outside that range. Nothing was "
         "saved.",
         nullptr},
        {true, "AJ", "edtCountRatio", "40000000", "18:00", "20:00",
         "Count Ratio takes a number from -100 to 100; \"40000000\" lies outside that range. Nothing was saved.", nullptr},
        {true, "AJ", "edtCountRatio", "10000000", "18:00", "20:00",
         "Count Ratio takes a number from -100 to 100; \"10000000\" lies outside that range. Nothing was saved.", nullptr},
        {true, "AJ", "edtPatchRatio", "5e9", "18:00", "20:00",
         "Patch Ratio takes a number from -100 to 100; \"5e9\" lies outside that range. Nothing was saved.", nullptr},
        // One overtime of Unit 32767 and ratios of 1000 would give a patch time no balance holds.
        {true, "AJ", "edtCountRatio", "1000", "18:00", "20:00",
         "Count Ratio takes a number from -100 to 100; \"1000\" lies outside that range. Nothing was saved.", nullptr},
        {true, "AJ", "edtPatchRatio", "1000", "18:00", "20:00",
         "Patch Ratio takes a number from -100 to 100; \"1000\" lies outside that range. Nothing was saved.", nullptr},
        {false, "SL", "edtCountRatio", "100", "08:00", "09:00", nullptr, "6000"},
        {true, "AJ", "edtCountRatio", "0.5", "18:00", "20:00", nullptr, "60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.box + " " + c.typed);
        const char* name = c.overTime ? "frmTimeAttendanceOverTime" : "frmTimeAttendanceLeave";
        QWidget* form = window(name);
        if (!form)
            form = openEntry(c.overTime ? "ShowTimeAttendanceOverTime" : "ShowTimeAttendanceLeave", name);
        ASSERT_NE(form, nullptr);
        QApplication::setActiveWindow(form->window());
        click(form, "btnAdd");
        enterHolder(form, QStringLiteral("H1"));
        setDate(form, c.overTime ? "dtpOverTimeDate" : "dtpLeaveDate", day(2));
        choose(form, "cmbType", QLatin1String(c.type));
        setText(form, c.box, QLatin1String(c.typed));
        if (*c.from)
            enterTimes(form, QLatin1String(c.from), QLatin1String(c.to));
        const int before = int(shownMessages().size());
        click(form, "btnOk");
        const char* table = c.overTime ? "OverTimeData" : "LeaveData";
        if (!c.refusal) {
            EXPECT_EQ(shownMessages().mid(before), QStringList());
            EXPECT_EQ(value(QStringLiteral("SELECT TotalTime FROM %1").arg(QLatin1String(table))), c.stored);
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
            click(form, "btnRefresh");
            continue;
        }
        ASSERT_EQ(shownMessages().mid(before), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(script->shown().back().flags, 16);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName() : QString(), QLatin1String(c.box));
        EXPECT_EQ(modeText(form), "Add Mode");
        EXPECT_EQ(value("SELECT (SELECT COUNT(*) FROM LeaveData) + (SELECT COUNT(*) FROM OverTimeData)"), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
        script->answer("No"); // the entry is not saved
        click(form, "btnRefresh");
        EXPECT_EQ(script->pendingAnswers(), 0);
    }
}

TEST_F(EntryWindowTest, ABalanceThatCannotBeReadShowsTheDatabasesReason)
{
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    exec("ALTER TABLE AttendRule RENAME COLUMN SpecialHoliday TO SpecialHolidayAway");
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    setDate(form, "dtpLeaveDate", day(2));
    choose(form, "cmbType", QStringLiteral("SH"));
    enterTimes(form, QStringLiteral("08:00"), QStringLiteral("12:00"));
    click(form, "btnOk");
    const auto shown = script->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].messageText.startsWith("The holder's holiday balance could not be read ("))
        << shown[0].messageText.toStdString();
    EXPECT_EQ(shown[0].flags, 16);
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData"), "0");
    exec("ALTER TABLE AttendRule RENAME COLUMN SpecialHolidayAway TO SpecialHoliday");
    script->answer("No");
    closeWindow(form);
}

TEST_F(EntryWindowTest, TypedHolderOutsideTheUsersDepartmentsIsNotFound)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveI"), 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1')");
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H2"));
    EXPECT_EQ(shownMessages(), QStringList{"NotFindHolder"});
    EXPECT_EQ(text(form, "edtHolderName"), "");
    script->answer("No");
    closeWindow(form);
}

// A department taken from the user while the entry window is open (its UserRightDept row
// deleted elsewhere): its node lists no record at the next search, the root lists the other
// departments' records only, and its holders are not found when typed.
TEST_F(EntryWindowTest, ADepartmentTakenFromTheUserMeanwhileIsListedAndFoundNoMore)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveI"), 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1'), ('works', 'D2')");
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 240);
    addLeave(QStringLiteral("H2"), QStringLiteral("SL"), 2, 240);
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    ASSERT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H1", "H2"}));

    exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D2'");

    clickNode(form, "trvDepartment", "Office");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList());
    clickNode(form, "trvDepartment", "All Departments");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H1"}));
    click(form, "btnRefresh");
    EXPECT_EQ(treeTexts(form, "trvDepartment"), QStringList({"All Departments", "  Works"}));
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo"), QStringList({"H1"}));
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H2"));
    EXPECT_EQ(lastMessage(), "NotFindHolder");
    EXPECT_EQ(text(form, "edtHolderName"), "");
    script->answer("No");
    closeWindow(form);
}

TEST_F(EntryWindowTest, EditingMovesARecordAndQueuesBothDaysButNotAConfirmedOne)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 240);
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 3, 240);
    exec("UPDATE LeaveData SET Confirm = 1 WHERE LeaveDate = ?", {day(3)});
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    click(form, "btnLast");
    click(form, "btnEdit");
    EXPECT_EQ(shownMessages(), QStringList{"NotEditConfrim"});
    click(form, "btnFirst");
    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    setDate(form, "dtpLeaveDate", day(3));
    enterTimes(form, QStringLiteral("08:00"), QStringLiteral("12:00"));
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT LeaveDate FROM LeaveData ORDER BY DataNo"),
              QStringList({day(3).toString(Qt::ISODate), day(3).toString(Qt::ISODate)}));
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData ORDER BY DayNo"), QStringList({"2", "3"}));
    script->answer("OK");
    closeWindow(form);
    EXPECT_EQ(lastMessage(), "AddEditLeaveData");
    EXPECT_EQ(qz::IniFile::read(folder->path() + "QZList.ini", "TimeAttendanceLeave", "Reason"),
              "\"Family matters\",\"Doctor, dentist\"");
}

// A holder number stored with a blank after it by older data ("H5 "), with its arrangement and
// leave: an edit of the leave finds the day's shift and saves, by an administrator and by a clerk
// of the holder's department alike; the holder number, not edited, stays as stored.
class PaddedHolderEntryTest : public EntryWindowTest {
protected:
    void editTheLeave()
    {
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5 ', 'Eve', 'D1', 1)");
        exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H5 ', ?, ?, 'S1')",
             {day(2).year(), day(2).month()});
        exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, Unit, CountRatio, TotalTime, Reason) "
             "VALUES ('H5 ', ?, 'SL', '08:00', '12:00', 30, 1, 240, 'Flu')",
             {day(2)});
        QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
        ASSERT_NE(form, nullptr);
        listThisMonth(form);
        click(form, "btnEdit");
        ASSERT_EQ(modeText(form), "Edit Mode");
        EXPECT_EQ(labelText(form, "labShiftName"), "Day");
        setText(form, "edtReason", QStringLiteral("Flu, doctor's note"));
        click(form, "btnOk");
        EXPECT_EQ(shownMessages(), QStringList());
        EXPECT_EQ(rows("SELECT HolderNo, TotalTime, Reason FROM LeaveData"), QStringList{"H5 |240|Flu, doctor's note"});
        script->answer("OK");
        closeWindow(form);
    }
};

TEST_F(PaddedHolderEntryTest, TheLeaveOfAHolderNumberStoredWithABlankAfterItIsSaved)
{
    editTheLeave();
}

TEST_F(PaddedHolderEntryTest, TheLeaveOfAHolderNumberStoredWithABlankAfterItIsSavedByAClerkOfItsDepartment)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveI"), 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1')");
    editTheLeave();
}

// While a record is edited the list may move to another row: the fields keep the edited record,
// Save writes into it and Delete, which would act on another record, is refused.
TEST_F(EntryWindowTest, AnEditSavesIntoTheEditedRecordWhereverTheListMoved)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 240);
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 3, 240);
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    click(form, "btnFirst");
    click(form, "btnEdit");
    setText(form, "edtReason", QStringLiteral("Bus late"));
    auto* pages = form->findChild<QTabWidget*>("pgcMain");
    ASSERT_NE(pages, nullptr);
    const int viewTab = pages->indexOf(pages->findChild<QWidget*>("tsView"));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(viewTab).center());
    clickCell(form, "dgLeaveData", 1, "LeaveDate");
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList());
    script->dropAnswers();
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT LeaveDate, Reason FROM LeaveData ORDER BY DataNo"),
              QStringList({day(2).toString(Qt::ISODate) + "|Bus late", day(3).toString(Qt::ISODate) + "|"}));
    script->answer("OK");
    closeWindow(form);
}

// A reason pasted into its box is held to its column in whole characters: a character outside
// the basic plane at the end is kept whole or left out whole, never stored half.
TEST_F(EntryWindowTest, APastedReasonIsKeptInWholeCharactersUpToItsColumn)
{
    const QString grin = QString::fromUtf8("😀");
    struct Case { const char* entry; const char* form; const char* table; QString pasted; QString kept; };
    const Case cases[] = {
        {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "LeaveData", QString(254, u'a') + grin,
         QString(254, u'a') + grin},
        {"ShowTimeAttendanceLeave", "frmTimeAttendanceLeave", "LeaveData", grin.repeated(300), grin.repeated(255)},
        {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "OverTimeData", QString(254, u'a') + grin,
         QString(254, u'a') + grin},
        {"ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime", "OverTimeData", "a" + grin.repeated(300),
         "a" + grin.repeated(254)},
    };
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 240);
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
         "VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60)",
         {day(2)});
    for (const Case& c : cases) {
        QWidget* form = openEntry(c.entry, c.form);
        ASSERT_NE(form, nullptr) << c.entry;
        listThisMonth(form);
        click(form, "btnFirst");
        click(form, "btnEdit");
        pasteOverAll(form, "edtReason", c.pasted);
        click(form, "btnOk");
        EXPECT_EQ(value(QStringLiteral("SELECT Reason FROM %1").arg(QLatin1String(c.table))), c.kept) << c.entry;
        script->answer("OK");
        closeWindow(form);
    }
}

// A user with Edit and Cancel but without OK saves nothing by any path that OK or the save
// question reaches: Enter in the reason box, Next, Cancel and the title-bar close.
TEST_F(EntryWindowTest, WithoutTheOkRightNoPathSavesAChangedRecord)
{
    logInUser(QStringLiteral("clerk"), {{QStringLiteral("TimeAttendanceLeaveI"), 0x04 | 0x20}});
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 240);
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 3, 240);
    const char* const paths[] = {"Enter", "btnNext", "btnCancel", "close"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(enabled(form, "btnOk"));
        listThisMonth(form);
        click(form, "btnFirst");
        click(form, "btnEdit");
        setText(form, "edtReason", QStringLiteral("Bus late"));
        const qsizetype boxes = shownMessages().size();
        takeSounds();
        script->answer("Yes");
        if (QLatin1String(path) == QLatin1String("Enter"))
            QTest::keyClick(form->findChild<QLineEdit*>("edtReason"), Qt::Key_Return);
        else if (QLatin1String(path) == QLatin1String("close"))
            closeWindow(form);
        else
            click(form, path);
        EXPECT_FALSE(shownMessages().mid(boxes).contains("SaveEdit"));
        EXPECT_TRUE(takeSounds().contains("Error"));
        EXPECT_EQ(rows("SELECT Reason FROM LeaveData ORDER BY DataNo"), QStringList({"", ""}));
        script->dropAnswers();
        if (QWidget* open = window("frmTimeAttendanceLeave"))
            closeWindow(open);
    }
}

TEST_F(EntryWindowTest, ThePhrasesWrittenAtCloseReadBackWholeEvenWithATabInside)
{
    // A phrase with a tab was once written bare, and its reader then split it at the tab.
    exec("INSERT INTO DefineString (StringID, StringName) VALUES ('L03', ?)", {QStringLiteral("Bus\tlate")});
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    closeWindow(form);
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(qz::IniFile::read(folder->path() + "QZList.ini", "TimeAttendanceLeave", "Reason"),
              "\"Family matters\",\"Doctor, dentist\",\"Bus\tlate\"");
    EXPECT_EQ(qz::splitCommaText(qz::IniFile::read(folder->path() + "QZList.ini", "TimeAttendanceLeave", "Reason")),
              QStringList({"Family matters", "Doctor, dentist", "Bus\tlate"}));
}

TEST_F(EntryWindowTest, OverTimeTakesEachHoldersOwnPatchDefaults)
{
    exec("INSERT INTO AttendRule (HolderNo, BecomePatch, PatchRatio) VALUES ('H1', 1, 1.5)");
    QWidget* form = openEntry("ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H1"));
    EXPECT_TRUE(form->findChild<QCheckBox*>("chkBecomePatch")->isChecked());
    EXPECT_EQ(text(form, "edtPatchRatio"), "1.5");
    setDate(form, "dtpOverTimeDate", day(1));
    enterTimes(form, QStringLiteral("18:00"), QStringLiteral("20:00"));
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, TotalTime, BecomePatch, PatchTime FROM OverTimeData"), QStringList{"H1|120|1|180"});

    // Bob's rule is the default one: nothing of Ann's switch stays.
    click(form, "btnAdd");
    enterHolder(form, QStringLiteral("H2"));
    EXPECT_FALSE(form->findChild<QCheckBox*>("chkBecomePatch")->isChecked());
    EXPECT_EQ(text(form, "edtPatchRatio"), "1");
    script->answer("No");
    script->answer("OK");
    closeWindow(form);
}

TEST_F(EntryWindowTest, ExportReportsAFailedSaveAndWritesTheList)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 1, 240);
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    // The save dialog is answered as the user answers it: a file name, then Save.
    const auto answerDialog = [](const QString& file) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, file] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                poll->stop();
                poll->deleteLater();
                if (!file.isEmpty())
                    dialog->selectFile(file);
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
                return;
            }
        });
        poll->start(20);
    };
    // The dialog opens in the user's documents: here the test's own folder.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", folder->path().toUtf8());
    answerDialog(QStringLiteral("/sys/leave-export.xlsx"));
    click(form, "btnLeaveExport");
    EXPECT_EQ(shownMessages(), QStringList{"ExportFailed"});
    // Save takes the proposed name: the date and "-Leave Data Export".
    const QString written =
        folder->path() + QDate::currentDate().toString("yyyyMMdd") + "-Leave Data Export.xlsx";
    answerDialog(QString());
    click(form, "btnLeaveExport");
    EXPECT_EQ(lastMessage(), "LeaveDataExportOK");
    EXPECT_TRUE(QFile::exists(written));
    qputenv("HOME", home);
    closeWindow(form);
}

TEST_F(EntryWindowTest, TitlesSortTheListDescendingFirstAndTheWheelMovesTheListAndThePunches)
{
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 240, 0, QStringLiteral("08:00"), QStringLiteral("12:00"));
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 3, 240, 0, QStringLiteral("13:00"), QStringLiteral("17:00"));
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 4, 120, 0, QStringLiteral("10:00"), QStringLiteral("12:00"));
    exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, AttendanceSelect) VALUES (1, 'Main', 1, 1)");
    for (const char* time : {"07:55:00", "12:05:00", "16:58:00"})
        exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
             "VALUES ('H1', ?, ?, 1, 1, 11, 0)",
             {day(2), QString::fromLatin1(time)});
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);

    // Every title click turns the order over, whichever column it sorts: descending first.
    clickTitle(form, "dgLeaveData", "FromTime");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "FromTime"), QStringList({"13:00", "10:00", "08:00"}));
    clickTitle(form, "dgLeaveData", "ToTime");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "ToTime"), QStringList({"12:00", "12:00", "17:00"}));
    clickTitle(form, "dgLeaveData", "FromTime");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "FromTime"), QStringList({"13:00", "10:00", "08:00"}));
    clickTitle(form, "dgLeaveData", "FromTime");
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "FromTime"), QStringList({"08:00", "10:00", "13:00"}));

    // One record per wheel notch over the list, down to the next; the ends hold.
    click(form, "btnFirst");
    EXPECT_EQ(text(form, "edtFromTime"), "08:00");
    turnWheel(form, "dgLeaveData", -120);
    EXPECT_EQ(text(form, "edtFromTime"), "10:00");
    turnWheel(form, "dgLeaveData", -120);
    turnWheel(form, "dgLeaveData", -120);
    EXPECT_EQ(text(form, "edtFromTime"), "13:00");
    turnWheel(form, "dgLeaveData", 120);
    turnWheel(form, "dgLeaveData", 120);
    EXPECT_EQ(text(form, "edtFromTime"), "08:00");

    // Over the day's punches the wheel moves one punch per notch.
    auto* punches = form->findChild<QTableView*>("dgIOData");
    ASSERT_NE(punches, nullptr);
    ASSERT_EQ(punches->model()->rowCount(), 3);
    turnWheel(form, "dgIOData", -120);
    turnWheel(form, "dgIOData", -120);
    EXPECT_EQ(punches->currentIndex().row(), 2);
    turnWheel(form, "dgIOData", 120);
    EXPECT_EQ(punches->currentIndex().row(), 1);
    EXPECT_EQ(text(form, "edtFromTime"), "08:00") << "the punches move, not the list";

    // In edit mode a changed record is offered for saving before the wheel leaves it.
    click(form, "btnEdit");
    setText(form, "edtReason", "Flu");
    script->answer("No");
    turnWheel(form, "dgLeaveData", -120);
    EXPECT_EQ(shownMessages(), QStringList{"SaveEdit"});
    EXPECT_EQ(text(form, "edtFromTime"), "10:00");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE Reason = 'Flu'"), "0");
    closeWindow(form);
}

TEST_F(EntryWindowTest, DeleteQueuesTheDayAndRefusesAConfirmedRecord)
{
    exec("UPDATE ArrangeData SET Day4 = '**' WHERE HolderNo = 'H1'");
    addLeave(QStringLiteral("H1"), QStringLiteral("AH"), 4, 0);
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 5, 240);
    exec("UPDATE LeaveData SET Confirm = 1 WHERE AttendNo = 'SL'");
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    click(form, "btnLast");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList{"NotDeleteConfrim"});
    click(form, "btnFirst");
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), "DeleteRecord");
    EXPECT_EQ(rows("SELECT AttendNo FROM LeaveData"), QStringList{"SL"});
    EXPECT_EQ(rows("SELECT Day4 FROM ArrangeData"), QStringList{""});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|4"});
    script->answer("OK");
    closeWindow(form);
}

TEST_F(EntryWindowTest, CopyAddsTheCurrentLeaveToTheChosenHoldersAndLeavesTheOneWithSuchARecord)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cid', 'D2', 1)");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H4', 'Dan', 'D1', 1)");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H5', 'Eve', 'D2', 0)");
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 5, 240);
    exec("UPDATE LeaveData SET CountRatio = 1.5, Reason = 'flu'");
    // H2 already has a leave at that date and start (another type, confirmed): left as it is.
    addLeave(QStringLiteral("H2"), QStringLiteral("AH"), 5, 60);
    exec("UPDATE LeaveData SET Confirm = 1 WHERE HolderNo = 'H2'");
    QWidget* form = nullptr;
    QWidget* copy = openLeaveCopy(form);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(text(copy, "edtHolderNo"), "H1");
    EXPECT_EQ(text(copy, "edtHolderName"), "Ann");
    EXPECT_EQ(gridColumnAt(copy, "dbgAttendRule"), (QStringList{"H1", "H2", "H3", "H4"}));

    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "NothingChosen");
    clickNode(copy, "trvDepartment", "Office", true);
    EXPECT_EQ(gridColumnAt(copy, "dbgAttendRule"), (QStringList{"H2", "H3"}));
    clickNode(copy, "trvDepartment", "All Departments");
    clickRow(copy, "dbgAttendRule", "H4", true);
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "  H4 : Dan", "Department", "  Office"}));
    click(copy, "btnOk");

    EXPECT_EQ(rows("SELECT HolderNo, AttendNo, FromTime, ToTime, TotalTime, CountRatio, Reason, Confirm FROM LeaveData "
                   "ORDER BY HolderNo, DataNo"),
              (QStringList{"H1|SL|08:00|12:00|240|1.5|flu|0", "H2|AH|08:00|12:00|60|1||1",
                           "H3|SL|08:00|12:00|240|1.5|flu|0", "H4|SL|08:00|12:00|240|1.5|flu|0"}));
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData ORDER BY HolderNo"), (QStringList{"H3|5", "H4|5"}));
    const QString date = QLocale().toString(day(5), QLocale::ShortFormat);
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceLeaveI' AND INSTR(Detail, '_') > 0 ORDER BY Detail"),
              (QStringList{date + "_H3", date + "_H4"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceLeaveCopy"), nullptr);
    // The entry window lists the new records.
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo").size(), 4);
    script->answer("No");
    closeWindow(form);
}

// The leave help's Copy item names what Leave Data Copy shows (it has no boxes to tick), and a
// user who does what it says copies the leave.
TEST_F(EntryWindowTest, TheHelpOfLeaveCopyNamesWhatItsWindowShows)
{
    QString item;
    for (const qztest::HelpSection& section : qztest::helpSections("TimeAttendanceLeaveData"))
        for (const QString& block : qztest::textBlocks(section.text))
            if (block.startsWith("- **Leave Copy**"))
                item = block;
    ASSERT_FALSE(item.isEmpty());
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 5, 240);
    QWidget* form = nullptr;
    QWidget* copy = openLeaveCopy(form);
    ASSERT_NE(copy, nullptr);
    const QStringList shown = qztest::shownTexts(copy);
    for (const QString& name : qztest::emphasisedPhrases(item)) {
        if (name != "Leave Copy" && name != "OverTime Copy") {
            EXPECT_TRUE(qztest::showsName(shown, name)) << name.toStdString() << " is not in " << copy->windowTitle().toStdString();
        }
    }
    EXPECT_TRUE(qztest::emphasisedPhrases(item).contains(">")) << "the item says how holders are chosen";
    if (copy->findChildren<QCheckBox*>().isEmpty()) {
        EXPECT_FALSE(item.contains("tick")) << item.toStdString();
    }

    // As the item says: a department clicked in the tree, moved across with >, then Copy.
    clickNode(copy, "trvDepartment", "Office");
    click(copy, "btnAdd");
    click(copy, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo FROM LeaveData ORDER BY HolderNo"), (QStringList{"H1", "H2"}));
    script->answer("No");
    closeWindow(form);
}

TEST_F(EntryWindowTest, PatchRepeatsTheCurrentLeaveOnTheArrangedDaysOfTheRange)
{
    exec("UPDATE ArrangeData SET Day4 = '**' WHERE HolderNo = 'H1'");
    addLeave(QStringLiteral("H1"), QStringLiteral("SL"), 2, 20);
    exec("UPDATE LeaveData SET CountRatio = 1.5");
    QWidget* form = openEntry("ShowTimeAttendanceLeave", "frmTimeAttendanceLeave");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    click(form, "btnFirst");
    click(form, "btnPatchLeave");
    QWidget* patch = window("frmPatchLeave");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(text(patch, "edtHolderNo"), "H1");
    EXPECT_EQ(text(patch, "edtTotalTime"), "0.333333333333333");
    EXPECT_EQ(text(patch, "edtCountRatio"), "1.5");

    setDate(patch, "picSDate", day(4));
    setDate(patch, "picEDate", day(1));
    click(patch, "btnAddPatch");
    EXPECT_EQ(lastMessage(), "InvalidDate");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData"), QStringList{"1"});

    // Day 1 is arranged empty and day 2 holds the record itself: days 3 (a shift) and 4 (a day
    // off) get the leave.
    setDate(patch, "picSDate", day(1));
    setDate(patch, "picEDate", day(4));
    click(patch, "btnAddPatch");
    EXPECT_EQ(lastMessage(), "PatchAddOK");
    EXPECT_EQ(rows("SELECT HolderNo, AttendNo, FromTime, ToTime, TotalTime, CountRatio, Confirm FROM LeaveData ORDER BY LeaveDate"),
              (QStringList{"H1|SL|08:00|12:00|20|1.5|0", "H1|SL|08:00|12:00|20|1.5|0", "H1|SL|08:00|12:00|20|1.5|0"}));
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData ORDER BY DayNo"), (QStringList{"H1|3", "H1|4"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceLeaveI' AND INSTR(Detail, '_H1') > 0"), "2");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmPatchLeave"), nullptr);
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "HolderNo").size(), 3);
    script->answer("No");
    closeWindow(form);
}

TEST_F(EntryWindowTest, OverTimePatchUntickedWritesNoPatchMinutes)
{
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, BecomePatch, PatchRatio, "
         "PatchTime) VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60, 1, 1.5, 90)",
         {day(2)});
    QWidget* form = openEntry("ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    click(form, "btnFirst");
    click(form, "btnPatchOvertime");
    QWidget* patch = window("frmPatchOvertime");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(text(patch, "edtTotalPatch"), "1.5");
    auto* become = patch->findChild<QCheckBox*>("chkBecomePatch");
    ASSERT_NE(become, nullptr);
    EXPECT_TRUE(become->isChecked());
    become->click();
    setDate(patch, "picSDate", day(2));
    setDate(patch, "picEDate", day(3));
    click(patch, "btnAddPatch");
    EXPECT_EQ(lastMessage(), "PatchAddOvertimeOK");
    EXPECT_EQ(rows("SELECT DayNo FROM ReAnalyseData"), QStringList{"3"});
    EXPECT_EQ(rows("SELECT TotalTime, BecomePatch, PatchRatio, PatchTime FROM OverTimeData ORDER BY OverTimeDate"),
              (QStringList{"60|1|1.5|90", "60|0|1.5|0"}));
    script->answer("No");
    closeWindow(form);
}

// The copy window's source is the record shown when Copy was pressed: once the holder's
// department is taken from the user, a copy to every department reads nothing from it and
// writes nothing, and the window stays.
TEST_F(EntryWindowTest, ACopyFromAHolderOfADepartmentTakenFromTheUserWritesNothing)
{
    logInUser(QStringLiteral("works"), {{QStringLiteral("TimeAttendanceLeaveI"), 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D1'), ('works', 'D2')");
    addLeave(QStringLiteral("H2"), QStringLiteral("SL"), 2, 240);
    QWidget* entry = nullptr;
    QWidget* copy = openLeaveCopy(entry);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(text(copy, "edtHolderNo"), "H2");
    clickNode(copy, "trvDepartment", "All Departments", true);
    exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D2'");
    takeSounds();
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "CopySourceNotYours");
    EXPECT_TRUE(takeSounds().contains("Error"));
    EXPECT_EQ(rows("SELECT HolderNo, AttendNo, TotalTime FROM LeaveData ORDER BY HolderNo"), QStringList({"H2|SL|240"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    EXPECT_EQ(window("frmTimeAttendanceLeaveCopy"), copy);
    closeWindow(entry);
}

TEST_F(EntryWindowTest, OverTimeCopyKeepsItsChoiceWhenOpenedAgainAndCopiesTheRatios)
{
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, CountRatio, BecomePatch, "
         "PatchRatio, PatchTime) VALUES ('H1', ?, 'AJ', '18:00', '19:00', 60, 1.5, 1, 2, 120)",
         {day(2)});
    QWidget* form = openEntry("ShowTimeAttendanceOverTime", "frmTimeAttendanceOverTime");
    ASSERT_NE(form, nullptr);
    listThisMonth(form);
    click(form, "btnFirst");
    click(form, "btnCopy");
    QWidget* copy = window("frmTimeAttendanceOverTimeCopy");
    ASSERT_NE(copy, nullptr);
    clickRow(copy, "dbgAttendRule", "H2", true);
    click(form, "btnCopy");
    EXPECT_EQ(window("frmTimeAttendanceOverTimeCopy"), copy);
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "  H2 : Bob", "Department"}));
    click(copy, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, TotalTime, CountRatio, BecomePatch, PatchRatio, PatchTime, Confirm FROM OverTimeData "
                   "ORDER BY HolderNo"),
              (QStringList{"H1|60|1.5|1|2|120|0", "H2|60|1.5|1|2|120|0"}));
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H2|2"});
    script->answer("No");
    closeWindow(form);
}
