// The quick leave and quick overtime windows, opened as the day view opens them and driven
// through their controls: the minutes of the leave and overtime rules, the balance checks, the
// punch request with its device and door, the queue of the changed day and its re-analysis, the
// holder-day copied at opening and the reason phrases kept in QZList.ini.
#include "EngineDatabase.h"
#include "PluginFixture.h"
#include "QuickWindows.h"

#include "engine/AttendanceAnalyzer.h"
#include "qz/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

using namespace qztest;
using qz::attendance::QuickDay;
using qz::attendance::QuickHooks;

namespace {

// The dates lie in March 2024, and a date's day number picks its column in ArrangeData: 12 March
// is Day12. SetUp puts S1, S3, N1 and F1 into Day12 to Day15, so moving one of those four dates
// means moving its column there too. The SQL texts of the tests also repeat several of these dates
// literally.
const QDate kShiftDay(2024, 3, 6);    // D2: 08:00-12:00 and 13:00-17:30, a full day of punches
const QDate kMorningDay(2024, 3, 5);  // D2, punches of the morning only
const QDate kFreeDay(2024, 3, 7);     // no shift arranged
const QDate kTwoSectionDay(2024, 3, 12); // S1: 08:00-12:00 and 13:00-17:00
const QDate kThreeSectionDay(2024, 3, 13); // S3: 08:00-10:00, 10:30-12:00 and 13:00-17:00
const QDate kNightDay(2024, 3, 14);   // N1: 22:00-06:00
const QDate kFlexibleDay(2024, 3, 15); // F1: flexible, 08:00-12:00 and 13:00-17:00

// One row of the minute tables. Unit and ratio are text because they are typed into the boxes. The
// total is in minutes as stored, while shown is the same amount in hours as the window displays
// it, so 270 goes with "4.5". A row with total -1 must give a refusal, since the tests compare its
// text with the message shown.
struct MinuteCase {
    const char* name;
    QDate day;
    const char* unit;
    const char* ratio;
    const char* from;
    const char* to;
    int total; // -1: refused
    const char* shown;
    const char* refusal = nullptr; // the refusal's text, naming the time box at fault
};

// Base of the tests here: it fills the database from a golden input, adds shifts, doors and a
// balance for holder H1, and opens the windows with hooks that count their calls. Tests then drive
// the controls by object name and check the tables, the messages shown and the two counters.
class QuickWindowTest : public PluginTest {
protected:
    QuickWindowTest() : PluginTest(QStringLiteral("QZTimeAttendanceAbsence.so")) {}

    void SetUp() override
    {
        PluginTest::SetUp();
        QString error;
        // Tests below rely on rows of this input: shift D2, device 1 with its door 1, an
        // unconfirmed SH leave from 08:00 on 6 March and one leave on 5 March that is already
        // confirmed. A change to the script can therefore break tests that never name it. A
        // failure here is fatal, so the test body does not run on a half-filled database.
        ASSERT_TRUE(runScript(db, readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR)
                                               + QStringLiteral("/tests/attendance/golden/leave_and_overtime/input.sql")),
                              &error))
            << error.toStdString();
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2) "
             "VALUES ('S1', 'Two', '08:00', '12:00', '13:00', '17:00')");
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2, StartTime3, EndTime3) "
             "VALUES ('S3', 'Three', '08:00', '10:00', '10:30', '12:00', '13:00', '17:00')");
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1) VALUES ('N1', 'Night', '22:00', '06:00')");
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2, FlexibleShift) "
             "VALUES ('F1', 'Flexible', '08:00', '12:00', '13:00', '17:00', 1)");
        // Ties the shifts inserted above to the date constants at the top. Without this row the
        // days 12 to 15 would not have the sections that the expected minutes are worked out from.
        exec("UPDATE ArrangeData SET Day12 = 'S1', Day13 = 'S3', Day14 = 'N1', Day15 = 'F1' WHERE HolderNo = 'H1'");
        exec("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (3, 'Gate A')");
        // Door 14 goes in before door 12, so a list showing 12 first cannot merely follow the
        // order of insertion. Door 13 has AttendanceSelect 0, and the picker test expects it to be
        // absent from the list.
        exec("INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES "
             "(14, 'Side', 3, 3, 1), (12, 'Main Door', 3, 1, 1), (13, 'Yard', 3, 2, 0)");
        // SpecialHoliday is the balance in minutes that the SH leaves are checked against,
        // BatchHoliday the one for the BX leaves. 480 leaves room for two leaves of 240 minutes,
        // and 0 makes any BX leave of some minutes too long.
        exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1', 480, 0)");
        // Starts with an empty queue, so the rows that a test finds in ReAnalyseData come from its
        // own saves and deletes.
        exec("DELETE FROM ReAnalyseData");
    }

    // The times are those the day view would hand over. Left out, they are empty, and the test
    // types its own.
    QWidget* openLeave(const QDate& day, const QString& from = {}, const QString& to = {})
    {
        QWidget* form = qz::attendance::openQuickLeave(db, QuickDay{"H1", "A", day, from, to}, hooks());
        EXPECT_EQ(form->objectName(), "frmTimeAttendanceEasyLeave");
        return form;
    }
    QWidget* openOverTime(const QDate& day)
    {
        QWidget* form = qz::attendance::openQuickOverTime(db, QuickDay{"H1", "A", day, {}, {}}, hooks());
        EXPECT_EQ(form->objectName(), "frmTimeAttendanceEasyOverTime");
        return form;
    }
    QuickHooks hooks()
    {
        // Both lambdas hold the fixture's pointer, so a window may call them only while the
        // fixture exists.
        return {[this] { ++changed; }, [this] { ++closed; }};
    }

    // Chooses the type whose item begins with the code, as a pick from the list does.
    static void chooseType(QWidget* form, const QString& code)
    {
        auto* combo = form->findChild<QComboBox*>(QStringLiteral("cmbType"));
        ASSERT_NE(combo, nullptr);
        // The " :" after the code keeps a short code from matching a longer one that begins with
        // the same letters.
        const int index = combo->findText(code + QStringLiteral(" :"), Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << code.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user.
        // Without this line a window listening for that signal would not see the type as picked,
        // and its unit, ratio and questions would not follow.
        emit combo->activated(index);
    }
    // Call this after chooseType: picking a type brings that type's unit and ratio and would
    // overwrite values entered before.
    static void enterFields(QWidget* form, const QString& unit, const QString& ratio, const QString& from, const QString& to)
    {
        setText(form, "edtUnit", unit);
        setText(form, "edtCountRatio", ratio);
        setText(form, "edtFromTime", from);
        setText(form, "edtToTime", to);
    }

    // Adds a row of the type with the case's fields and saves it; the total field then shows the
    // case's hours.
    static void addAndSave(QWidget* form, const char* type, const MinuteCase& c)
    {
        // Does not check whether the save was accepted. For a refused case the total field must
        // show the case's "0", and the caller checks the message, the mode and the table.
        click(form, "btnAdd");
        chooseType(form, QLatin1String(type));
        enterFields(form, c.unit, c.ratio, c.from, c.to);
        click(form, "btnOk");
        EXPECT_EQ(text(form, "edtTotalTime"), c.shown);
    }

    // The day code that the re-analysis of the queued days leaves, and the one a full analysis
    // of the same day then gives.
    std::pair<QString, QString> reanalysedAndFull(const QDate& day)
    {
        // The day's code stands in a column named after the day number, so 6 March is read from
        // Day6 of the row for 2024 and month 3.
        const QString code = QStringLiteral("SELECT Day%1 FROM AttendResult WHERE HolderNo = 'H1' AND YearNo = %2 AND MonthNo = %3")
                                 .arg(day.day())
                                 .arg(day.year())
                                 .arg(day.month());
        qz::attendance::AttendanceAnalyzer analyzer(db);
        const qz::attendance::QueueSummary queued = analyzer.runQueue();
        EXPECT_TRUE(queued.ok) << queued.error.toStdString();
        // Exactly one queued day is expected, so a caller must have changed one day since the
        // queue was last worked off. A save that queued nothing, or another day as well, fails
        // here.
        EXPECT_EQ(queued.processed, 1);
        // Read before the full analysis below, which writes the same column. Read later, both
        // halves of the pair would come from the full analysis and the comparison would prove
        // nothing.
        const QString afterQueue = value(code);
        qz::attendance::AnalysisRequest request;
        request.from = request.to = day;
        EXPECT_TRUE(analyzer.analyse(request).ok);
        return {afterQueue, value(code)};
    }

    // Counts the calls of the first hook, which the tests expect once per stored save or delete
    // and not at all after a refusal.
    int changed = 0;
    int closed = 0;
};

// Joins the fixture with the table's parameter, so each row runs as a test of its own on a freshly
// filled database.
class QuickLeaveMinutes : public QuickWindowTest, public ::testing::WithParamInterface<MinuteCase> {};

TEST_P(QuickLeaveMinutes, CountsOnlyTheMinutesInsideTheSectionsRoundedUpToTheUnit)
{
    const MinuteCase& c = GetParam();
    QWidget* form = openLeave(c.day);
    addAndSave(form, "SL", c);
    if (c.total < 0) {
        // A refusal gives one message, keeps the entry open in Add Mode and leaves table and
        // counter untouched. The query selects by type alone, which works because the golden input
        // has no SL leave.
        EXPECT_EQ(shownMessages(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(modeText(form), "Add Mode");
        EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE AttendNo = 'SL'"), "0");
        EXPECT_EQ(changed, 0);
    } else {
        EXPECT_TRUE(shownMessages().isEmpty());
        EXPECT_EQ(rows("SELECT FromTime, ToTime, TotalTime FROM LeaveData WHERE AttendNo = 'SL'"),
                  QStringList{QStringLiteral("%1|%2|%3").arg(c.from, c.to).arg(c.total)});
        EXPECT_EQ(modeText(form), "View Mode");
        EXPECT_EQ(changed, 1);
    }
}

// Across the break of S1, 10:00-12:00 gives 120 minutes and 13:00-15:30 gives 150, together 270: a
// unit of 60 rounds this up to 300, a unit of 30 leaves it. In S3, 09:00-14:00 counts 60 minutes
// in the first section and 60 in the last, and nothing for the 90 of the middle one. The ratio
// comes before the unit: 90 minutes times 1.5 is 135, rounded up to 150; rounding first would
// leave 135.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickLeaveMinutes,
    ::testing::Values(MinuteCase{"AcrossTheBreakUnit60", kTwoSectionDay, "60", "1", "10:00", "15:30", 300, "5"},
                      MinuteCase{"AcrossTheBreakUnit30", kTwoSectionDay, "30", "1", "10:00", "15:30", 270, "4.5"},
                      MinuteCase{"InOneSection", kTwoSectionDay, "1", "1", "10:00", "11:00", 60, "1"},
                      MinuteCase{"MiddleSectionAddsNothing", kThreeSectionDay, "1", "1", "09:00", "14:00", 120, "2"},
                      MinuteCase{"BeforeTheFirstSection", kTwoSectionDay, "1", "1", "07:00", "12:00", -1, "0",
                                 "The From time 07:00 lies outside the sections of the day's shift. A leave starts and "
                                 "ends within them."},
                      MinuteCase{"RatioThenUnitRoundedUp", kTwoSectionDay, "30", "1.5", "10:00", "11:30", 150, "2.5"}),
    [](const ::testing::TestParamInfo<MinuteCase>& info) { return std::string(info.param.name); });

// A class of its own beside the leave's, because the two tables expect opposite rules: a leave has
// to lie within the sections and rounds up, an overtime lies outside them and rounds down.
class QuickOverTimeMinutes : public QuickWindowTest, public ::testing::WithParamInterface<MinuteCase> {};

TEST_P(QuickOverTimeMinutes, CountsTheWholeSpanWhenBothEndsLieOutsideTheShiftRoundedDown)
{
    const MinuteCase& c = GetParam();
    QWidget* form = openOverTime(c.day);
    addAndSave(form, "AJ", c);
    if (c.total < 0) {
        // Times that are not accepted are refused with a message, not silently.
        EXPECT_EQ(shownMessages(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(modeText(form), "Add Mode");
        // The refused time stays in its box, so the user can correct it instead of typing the
        // entry again.
        EXPECT_EQ(text(form, "edtFromTime"), c.from);
        EXPECT_EQ(value("SELECT COUNT(*) FROM OverTimeData WHERE HolderNo = 'H1' AND OverTimeDate = '" + c.day.toString(Qt::ISODate) + "'"), "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    } else {
        EXPECT_TRUE(shownMessages().isEmpty());
        // The row must be stored with Confirm 0, so a new overtime starts unconfirmed. The day is
        // part of the query because the golden input may hold overtime of other days.
        EXPECT_EQ(rows("SELECT FromTime, ToTime, TotalTime FROM OverTimeData WHERE Confirm = 0 AND OverTimeDate = '" + c.day.toString(Qt::ISODate) + "'"),
                  QStringList{QStringLiteral("%1|%2|%3").arg(c.from, c.to).arg(c.total)});
        EXPECT_EQ(changed, 1);
    }
}

// An end at 08:00, the section's start, is accepted and 08:01 is not; a start at 16:59, a minute
// before the section ends, still is. 07:00-18:00 counts its whole 660 minutes, the shift included.
// The ratio comes before the unit: 100 minutes times 1.5 is 150, a multiple of 30, while rounding
// first would give 90 and then 135. Without a shift, 22:00-02:00 runs over midnight to 240
// minutes. The flexible shift takes times inside its sections, so 09:00-16:00 counts 420.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickOverTimeMinutes,
    ::testing::Values(MinuteCase{"EndingAtTheSectionStart", kTwoSectionDay, "1", "1", "06:00", "08:00", 120, "2"},
                      MinuteCase{"EndingInsideASection", kTwoSectionDay, "1", "1", "06:00", "08:01", -1, "0",
                                 "The To time 08:01 lies inside a section of the day's shift. Overtime starts and ends "
                                 "outside the sections."},
                      MinuteCase{"StartingInsideASection", kTwoSectionDay, "1", "1", "16:00", "18:00", -1, "0",
                                 "The From time 16:00 lies inside a section of the day's shift. Overtime starts and ends "
                                 "outside the sections."},
                      MinuteCase{"StartingInTheLastMinute", kTwoSectionDay, "1", "1", "16:59", "18:00", 61, "1"},
                      MinuteCase{"AroundTheWholeShift", kTwoSectionDay, "1", "1", "07:00", "18:00", 660, "11"},
                      MinuteCase{"UnitRoundsDown", kTwoSectionDay, "30", "1", "17:00", "17:50", 30, "0.5"},
                      MinuteCase{"RatioThenUnit", kTwoSectionDay, "30", "1.5", "17:00", "18:40", 150, "2.5"},
                      MinuteCase{"NoShiftAcrossMidnight", kFreeDay, "1", "1", "22:00", "02:00", 240, "4"},
                      MinuteCase{"AfterANightShift", kNightDay, "1", "1", "07:00", "08:00", 60, "1"},
                      MinuteCase{"InsideANightShift", kNightDay, "1", "1", "23:00", "01:00", -1, "0",
                                 "The From time 23:00 lies inside a section of the day's shift. Overtime starts and ends "
                                 "outside the sections."},
                      MinuteCase{"FlexibleShiftWholeSpan", kFlexibleDay, "1", "1", "09:00", "16:00", 420, "7"}),
    [](const ::testing::TestParamInfo<MinuteCase>& info) { return std::string(info.param.name); });

TEST_F(QuickWindowTest, ALeaveSaveAndDeleteQueueTheDayWhoseReanalysisMatchesAFullAnalysis)
{
    QWidget* form = openLeave(kShiftDay, "13:00", "15:00");
    click(form, "btnAdd");
    chooseType(form, "SL");
    // The total is there before the save: the handed times 13:00-15:00 lie in the second section
    // of D2, and choosing the type is enough to work out the two hours.
    EXPECT_EQ(text(form, "edtTotalTime"), "2");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData"), QStringList{"H1|2024|3|6"});
    EXPECT_EQ(changed, 1);
    auto [queued, full] = reanalysedAndFull(kShiftDay);
    // Two empty codes would be equal as well, so the comparison below means something only when
    // the queue has left a code.
    EXPECT_FALSE(queued.isEmpty());
    EXPECT_EQ(queued, full);

    // Deleting the unconfirmed SH row listed first queues the day again.
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "FromTime"), QStringList({"08:00", "13:00"}));
    // After the save the list stands on the new SL row. Without this step the delete would hit
    // that row and not the SH leave.
    click(form, "btnFirst");
    // The answer is queued before the click, because the question comes up while the click is
    // still being handled.
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList{"DeleteRecord"});
    // The SL leave saved above must survive the delete, which shows that the row picked with
    // btnFirst was the one removed.
    EXPECT_EQ(rows("SELECT AttendNo FROM LeaveData WHERE LeaveDate = '2024-03-06'"), QStringList{"SL"});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|6"});
    EXPECT_EQ(changed, 2);
    std::tie(queued, full) = reanalysedAndFull(kShiftDay);
    EXPECT_EQ(queued, full);

    click(form, "btnExit");
    // The message list grows over the whole test, so the closing message is its last entry.
    EXPECT_EQ(shownMessages().back(), "AddEditLeaveWaitsConfirm") << "the leave saved here still waits for its confirmation";
    EXPECT_EQ(closed, 1);
}

TEST_F(QuickWindowTest, AnOverTimeSaveAndDeleteQueueTheDayWhoseReanalysisMatchesAFullAnalysis)
{
    QWidget* form = openOverTime(kMorningDay);
    click(form, "btnAdd");
    chooseType(form, "AJ");
    enterFields(form, "30", "1", "17:30", "19:00");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    // 17:30 to 19:00 is 90 minutes, a multiple of the unit 30, so the rounding takes nothing away.
    EXPECT_EQ(rows("SELECT AttendNo, TotalTime, Confirm FROM OverTimeData WHERE OverTimeDate = '2024-03-05'"),
              QStringList{"AJ|90|0"});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|5"});
    auto [queued, full] = reanalysedAndFull(kMorningDay);
    EXPECT_FALSE(queued.isEmpty());
    EXPECT_EQ(queued, full);

    script->answer("Yes");
    // No row is picked first: the list still stands on the overtime just saved, the day's one row.
    click(form, "btnDelete");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OverTimeData WHERE OverTimeDate = '2024-03-05'"), "0");
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|5"});
    EXPECT_EQ(changed, 2);
    std::tie(queued, full) = reanalysedAndFull(kMorningDay);
    EXPECT_EQ(queued, full);
}

TEST_F(QuickWindowTest, TheWindowKeepsTheHolderDayItWasOpenedFor)
{
    // Kept as a variable of the test, unlike in the open helpers, so that it can be changed while
    // the window is open. A window that held a reference to it would save under H9 and 7 March.
    QuickDay handed{"H1", "A", kTwoSectionDay, {}, {}};
    QWidget* form = qz::attendance::openQuickOverTime(db, handed, hooks());
    // What the day view shows next does not move the open window.
    handed.holderNo = QStringLiteral("H9");
    handed.day = kFreeDay;
    click(form, "btnAdd");
    chooseType(form, "AJ");
    enterFields(form, "1", "1", "17:00", "18:00");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT HolderNo, OverTimeDate FROM OverTimeData WHERE TotalTime = 60"), QStringList{"H1|2024-03-12"});
    EXPECT_EQ(text(form, "edtHolderNo"), "H1");
}

TEST_F(QuickWindowTest, TheAnnualHolidayBalanceCountsAnEditedRowOnce)
{
    // The balance of 480 minutes holds the unconfirmed 240 of the day already (the golden input).
    QWidget* form = openLeave(kTwoSectionDay);
    click(form, "btnAdd");
    chooseType(form, "SH");
    // 08:00-14:30 covers 240 minutes before the break and 90 after it, 330 in all. With the 240
    // already taken that makes 570, above the balance of 480.
    enterFields(form, "30", "1", "08:00", "14:30");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList{"Special Holiday Is Not Enough!!"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-12'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    // The refusal must not draw on the balance either.
    EXPECT_EQ(value("SELECT SpecialHoliday FROM AttendRule WHERE HolderNo = 'H1'"), "480");

    // Cut to 12:00 the leave is 240 minutes. With the 240 of 6 March it uses up exactly 480, which
    // is still allowed.
    setText(form, "edtToTime", "12:00");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT TotalTime FROM LeaveData WHERE LeaveDate = '2024-03-12'"), QStringList{"240"});

    // Growing the row just saved to 480 minutes: its own 240 stored minutes are not counted again.
    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    // Opening the row for editing queues nothing; the one row is that of the save before.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "1");
    // Frees the 240 minutes of the other SH leave, so the edited row alone decides the outcome.
    // Its new length of 480 just fits the balance, but with its stored 240 counted again it would
    // come to 720 and be refused.
    exec("DELETE FROM LeaveData WHERE LeaveDate = '2024-03-06'");
    setText(form, "edtToTime", "17:00");
    click(form, "btnOk");
    // Still the one message from the first attempt, so the two later saves went through without a
    // refusal.
    EXPECT_EQ(shownMessages(), QStringList{"Special Holiday Is Not Enough!!"});
    EXPECT_EQ(rows("SELECT TotalTime FROM LeaveData WHERE LeaveDate = '2024-03-12'"), QStringList{"480"});
}

TEST_F(QuickWindowTest, APatchHolidayLeaveBeyondTheBalanceChangesNothing)
{
    QWidget* form = openLeave(kTwoSectionDay, "08:00", "09:00");
    click(form, "btnAdd");
    chooseType(form, "BX");
    // Choosing the type and the handed hour are enough for an entry, and with a balance of 0 its
    // minutes are already too many.
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList{"PatchHolidayNotEnough"});
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(text(form, "edtFromTime"), "08:00");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-12'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule WHERE HolderNo = 'H1'"), "0");
    EXPECT_EQ(changed, 0);
}

// A unit or ratio whose minutes a record cannot hold is refused with a box that names it and
// the range it takes, and nothing is stored: an annual holiday whose wrapped minutes once passed
// the balance, a day off, which counts no minutes, and an overtime and its patch ratio.
TEST_F(QuickWindowTest, ANumberWhoseMinutesARecordCannotHoldIsRefusedAndNothingStored)
{
    // A null patch ratio or null times mean that the box is left as the window filled it. Each
    // case has one number out of range, and its box must have the focus afterwards. The first case
    // shows the size at stake: 60 minutes times 40000000 is 2400000000, more than a 32-bit int
    // holds.
    const struct {
        bool overTime;
        const char* type;
        const char* unit;
        const char* ratio;
        const char* patchRatio;
        const char* from;
        const char* to;
        const char* refusal;
        const char* focused;
    } cases[] = {
        {false, "SH", "30", "40000000", nullptr, "08:00", "09:00",
         "Count Ratio takes a number from -100 to 100; \"40000000\" lies outside that range. Nothing was saved.",
         "edtCountRatio"},
        {false, "AH", "99999999999", "1", nullptr, nullptr, nullptr,
         "Unit (minutes) takes a number from -32768 to 32767; \"99999999999\" lies outside that range. Nothing was "
         "saved.",
         "edtUnit"},
        {true, "AJ", "30", "10000000", "1", "17:30", "19:00",
         "Count Ratio takes a number from -100 to 100; \"10000000\" lies outside that range. Nothing was saved.",
         "edtCountRatio"},
        {true, "AJ", "30", "1", "1e308", "17:30", "19:00",
         "Become Patch : Ratio takes a number from -100 to 100; \"1e308\" lies outside that range. Nothing was saved.",
         "edtPatchRatio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.unit + " " + c.ratio);
        QWidget* form = c.overTime ? openOverTime(kTwoSectionDay) : openLeave(kTwoSectionDay);
        // QApplication::focusWidget reports a widget of the active window only, so without this
        // the focus check below could find nothing.
        QApplication::setActiveWindow(form->window());
        click(form, "btnAdd");
        chooseType(form, QLatin1String(c.type));
        setText(form, "edtUnit", QLatin1String(c.unit));
        setText(form, "edtCountRatio", QLatin1String(c.ratio));
        if (c.patchRatio)
            setText(form, "edtPatchRatio", QLatin1String(c.patchRatio));
        if (c.from) {
            setText(form, "edtFromTime", QLatin1String(c.from));
            setText(form, "edtToTime", QLatin1String(c.to));
        }
        // Messages of earlier cases stay in the list, so the check looks only at those that come
        // after this point.
        const int before = int(shownMessages().size());
        click(form, "btnOk");
        ASSERT_EQ(shownMessages().mid(before), QStringList{QString::fromUtf8(c.refusal)});
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused ? focused->objectName() : QString(), QLatin1String(c.focused));
        EXPECT_EQ(modeText(form), "Add Mode");
        EXPECT_EQ(value("SELECT (SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-12') + "
                        "(SELECT COUNT(*) FROM OverTimeData WHERE OverTimeDate = '2024-03-12')"),
                  "0");
        EXPECT_EQ(value("SELECT COUNT(*) FROM ReAnalyseData"), "0");
        EXPECT_EQ(changed, 0);
        // The refused entry is still open in Add Mode, so closing the window asks whether to save
        // it.
        script->answer("No"); // the entry is not saved
        closeWindow(form);
        // An answer left over would mean that the closing asked nothing, and it would go to a
        // question of the next case.
        EXPECT_EQ(script->pendingAnswers(), 0);
    }
}

TEST_F(QuickWindowTest, APickedDeviceAndDoorReachTheForgottenPunchLeave)
{
    QWidget* form = openLeave(kTwoSectionDay, "08:00", "08:30");
    click(form, "btnAdd");
    // Queued ahead of chooseType, since picking FP asks at once whether a punch is to be added.
    // The Yes opens the picker.
    script->answer("Yes");
    chooseType(form, "FP");
    EXPECT_EQ(shownMessages(), QStringList{"AddAttendanceIORec"});
    QWidget* picker = window("frmTimeAttendanceDeviceDoorPick");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(comboItems(picker, "cmbDevice"), QStringList({"1=Gate", "3=Gate A"}));
    auto* device = picker->findChild<QComboBox*>(QStringLiteral("cmbDevice"));
    device->setCurrentIndex(0);
    EXPECT_EQ(comboItems(picker, "cmbDoor"), QStringList{"1=Main"});
    device->setCurrentIndex(1);
    // Doors of the chosen device, in the order of their numbers. Door 13 of the same device is
    // left out, having AttendanceSelect 0, and door 12 is preselected without a pick.
    EXPECT_EQ(comboItems(picker, "cmbDoor"), QStringList({"12=Main Door", "14=Side"}));
    EXPECT_EQ(picker->findChild<QComboBox*>(QStringLiteral("cmbDoor"))->currentText(), "12=Main Door");
    QPointer<QWidget> guard(picker);
    click(picker, "btnOK");
    // Objects given to deleteLater go only when their DeferredDelete event is delivered. The test
    // runs no event loop of its own at this point, so it sends the posted events itself before the
    // guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT AttendNo, CreatIOData, DeviceNo, DoorNo FROM LeaveData WHERE LeaveDate = '2024-03-12'"),
              QStringList{"FP|1|3|12"});

    // Editing the row without choosing its type again keeps its punch request.
    click(form, "btnEdit");
    // The type box is left alone on purpose: picking FP again would ask about the punch once more.
    // Device 3 and door 12 therefore have to come from the stored row.
    setText(form, "edtReason", "late bus");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT Reason, CreatIOData, DeviceNo, DoorNo FROM LeaveData WHERE LeaveDate = '2024-03-12'"),
              QStringList{"late bus|1|3|12"});
}

TEST_F(QuickWindowTest, APickerWhoseLeaveWindowClosedFirstHandsNothingBack)
{
    QWidget* form = openLeave(kTwoSectionDay, "08:00", "08:30");
    click(form, "btnAdd");
    script->answer("Yes");
    chooseType(form, "FP");
    QWidget* picker = window("frmTimeAttendanceDeviceDoorPick");
    ASSERT_NE(picker, nullptr);
    // Answers the question about the unsaved entry, so the leave window closes while its picker
    // stays open.
    script->answer("No");
    closeWindow(form);
    EXPECT_EQ(window("frmTimeAttendanceEasyLeave"), nullptr);
    picker->findChild<QComboBox*>(QStringLiteral("cmbDevice"))->setCurrentIndex(1);
    // The picker now has no window to report to. OK must neither reach into the closed one nor
    // store a leave, and must still close the picker.
    click(picker, "btnOK");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmTimeAttendanceDeviceDoorPick"), nullptr);
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-12'"), "0");
}

TEST_F(QuickWindowTest, ConfirmedRowsCanBeNeitherEditedNorDeleted)
{
    QWidget* form = openLeave(kMorningDay);
    EXPECT_EQ(gridColumn(form, "dgLeaveData", "AttendTypeName"), QStringList{"Annual Holiday"});
    // No answer is queued for these two clicks: a confirmed row is refused outright, before the
    // question that a delete otherwise asks.
    click(form, "btnEdit");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList({"NotEditConfrim", "NotDeleteConfrim"}));
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-05'"), "1");
}

TEST_F(QuickWindowTest, TimesTypedAsDigitsAfterAClickIntoTheEmptyBoxesAreStoredWithTheirColons)
{
    QWidget* form = openLeave(kTwoSectionDay);
    click(form, "btnAdd");
    chooseType(form, "SL");
    setText(form, "edtUnit", "30");
    setText(form, "edtCountRatio", "1");
    // Typed key by key after a click, since setting the text at once would pass by whatever the
    // box does with the cursor and the colon. "1000" has to end up as 10:00.
    clickAndType(form, "edtFromTime", "1000");
    clickAndType(form, "edtToTime", "1530");
    // Return in the last box brings the total up to date before Save: 120 minutes before the break
    // and 150 after it are 270, or 4.5 hours.
    QTest::keyClick(form->findChild<QLineEdit*>("edtToTime"), Qt::Key_Return);
    EXPECT_EQ(text(form, "edtTotalTime"), "4.5");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT FromTime, ToTime, TotalTime FROM LeaveData WHERE AttendNo = 'SL'"),
              QStringList{"10:00|15:30|270"});
}

TEST_F(QuickWindowTest, ReasonPhrasesAreKeptInTheListFile)
{
    QWidget* form = openOverTime(kTwoSectionDay);
    click(form, "btnAdd");
    // The first phrase holds a comma, which also parts the phrases in the file, so it must be
    // written in quotes. The repeated "flu" shows that duplicates are kept and not merged.
    for (const QString& phrase : {QStringLiteral("Doctor, dentist"), QStringLiteral("flu"), QStringLiteral("flu")}) {
        setText(form, "edtReason", phrase);
        click(form, "btnAddPhrase");
    }
    // The typed reason makes this an unsaved entry, which is thrown away here. The phrases are
    // kept all the same.
    script->answer("No");
    closeWindow(form);
    EXPECT_EQ(shownMessages(), QStringList{"SaveEdit"});
    EXPECT_EQ(qz::IniFile::read(folder->path() + "QZList.ini", "TimeAttendanceOverTime", "Reason", QString()),
              "\"Doctor, dentist\",flu,flu");

    // A new window has to read the phrases back from the file; three items show that the quoted
    // comma did not split the first one.
    form = openOverTime(kTwoSectionDay);
    auto* phrases = form->findChild<QListWidget*>(QStringLiteral("lstPhrase"));
    ASSERT_EQ(phrases->count(), 3);
    EXPECT_EQ(phrases->item(0)->text(), "Doctor, dentist");
    click(form, "btnAdd");
    setText(form, "edtReason", "See: ");
    const QPoint first = phrases->visualItemRect(phrases->item(0)).center();
    QTest::mouseClick(phrases->viewport(), Qt::LeftButton, {}, first);
    // Follows a plain click on the same item, as a user's double-click does. The phrase must be
    // added once, behind the text already there, so the click alone may not insert it.
    QTest::mouseDClick(phrases->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(text(form, "edtReason"), "See: Doctor, dentist");
    for (int i = 0; i < 3; ++i) {
        // Sets the row anew before each removal, so the loop does not depend on which item is
        // current after one is gone.
        phrases->setCurrentRow(0);
        click(form, "btnRemovePhrase");
    }
    EXPECT_EQ(phrases->count(), 0);
    script->answer("No");
    closeWindow(form);
    // A default of its own here tells the cases apart: were the key missing from the file, the
    // read would give "unset" and the check would fail.
    EXPECT_EQ(qz::IniFile::read(folder->path() + "QZList.ini", "TimeAttendanceOverTime", "Reason", "unset"), "");
}

} // namespace

namespace {

TEST_F(QuickWindowTest, ARowMarkedTwoIsKeptLikeAConfirmedOne)
{
    // Confirm holds 2 here, neither the 0 of a new row nor the usual mark of a confirmed one. A
    // window testing for exactly 1 would let this row be changed.
    exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm) "
         "VALUES ('H1', '2024-03-12', 'AJ', '17:00', '18:00', 60, 2)");
    QWidget* form = openOverTime(kTwoSectionDay);
    click(form, "btnEdit");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList({"NotEditConfrim", "NotDeleteConfrim"}));
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OverTimeData WHERE OverTimeDate = '2024-03-12'"), "1");
    EXPECT_EQ(changed, 0);
}

TEST_F(QuickWindowTest, CancelAfterANoKeepsAddModeAndTheNextSaveAppends)
{
    QWidget* form = openOverTime(kTwoSectionDay);
    click(form, "btnAdd");
    chooseType(form, "AJ");
    enterFields(form, "1", "1", "17:00", "18:00");
    // The No goes to the question that Cancel asks about the changed entry.
    script->answer("No");
    click(form, "btnCancel");
    EXPECT_EQ(shownMessages(), QStringList{"SaveEdit"});
    EXPECT_EQ(modeText(form), "Add Mode");
    // The window is still in Add Mode, so the new times can be entered without btnAdd. The one row
    // found afterwards is 18:00-18:30, so the cancelled 17:00-18:00 was never stored.
    enterFields(form, "1", "1", "18:00", "18:30");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT FromTime, ToTime, TotalTime FROM OverTimeData WHERE OverTimeDate = '2024-03-12'"),
              QStringList{"18:00|18:30|30"});
}

TEST_F(QuickWindowTest, TitleClicksSortDescendingThenAscending)
{
    // Inserted out of order, so the ascending list at opening must come from sorting and not from
    // the order of insertion.
    for (const char* from : {"18:00", "17:00", "19:00"})
        exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
             "VALUES ('H1', '2024-03-12', 'AJ', ?, '20:00', 60)",
             {QString::fromLatin1(from)});
    QWidget* form = openOverTime(kTwoSectionDay);
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "FromTime"), QStringList({"17:00", "18:00", "19:00"}));
    auto* grid = form->findChild<QTableView*>(QStringLiteral("dgOverTimeData"));
    ASSERT_NE(grid, nullptr);
    QHeaderView* header = grid->horizontalHeader();
    // Looks the column up by its title, so the test does not depend on the order of the columns.
    int column = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == "From")
            column = c;
    ASSERT_GE(column, 0);
    const auto clickTitle = [&] {
        // Aims at the middle of the title, away from the edges where a press would resize the
        // column. The position is that in the viewport, so it allows for a scrolled header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    clickTitle();
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "FromTime"), QStringList({"19:00", "18:00", "17:00"}));
    clickTitle();
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "FromTime"), QStringList({"17:00", "18:00", "19:00"}));
    // A third click goes back to descending, so the title switches between two orders and has no
    // unsorted state in between.
    clickTitle();
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "FromTime"), QStringList({"19:00", "18:00", "17:00"}));
}

TEST_F(QuickWindowTest, TheWheelMovesTheListAndTheDeleteKeyDeletesAfterTheQuestion)
{
    for (const char* from : {"17:00", "18:00", "19:00"})
        exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
             "VALUES ('H1', '2024-03-12', 'AJ', ?, '20:00', 60)",
             {QString::fromLatin1(from)});
    QWidget* form = openOverTime(kTwoSectionDay);
    ASSERT_EQ(gridColumn(form, "dgOverTimeData", "FromTime"), QStringList({"17:00", "18:00", "19:00"}));
    click(form, "btnFirst");
    // 120 is one notch of a wheel in Qt's units, and a negative value turns it towards the user,
    // which moves the list one row down.
    turnWheel(form, "dgOverTimeData", -120);
    EXPECT_EQ(text(form, "edtFromTime"), "18:00");
    turnWheel(form, "dgOverTimeData", -120);
    // One notch more than there are rows: the list must stay on the last row, 19:00, and not wrap
    // round to the first.
    turnWheel(form, "dgOverTimeData", -120);
    EXPECT_EQ(text(form, "edtFromTime"), "19:00");
    turnWheel(form, "dgOverTimeData", 120);
    EXPECT_EQ(text(form, "edtFromTime"), "18:00");

    auto* grid = form->findChild<QTableView*>(QStringLiteral("dgOverTimeData"));
    ASSERT_NE(grid, nullptr);
    const int before = int(shownMessages().size());
    script->answer("No");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(shownMessages().mid(before), QStringList{"DeleteRecord"});
    // After the No the row is still there. The query goes by time alone, so it relies on no other
    // overtime starting at 18:00.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OverTimeData WHERE FromTime = '18:00'"), "1");
    script->answer("Yes");
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OverTimeData WHERE FromTime = '18:00'"), "0");
    EXPECT_EQ(gridColumn(form, "dgOverTimeData", "FromTime"), QStringList({"17:00", "19:00"}));
}

// A change of an edited row, saved when the list moves to another row, goes into the edited row.
TEST_F(QuickWindowTest, AnEditSavedAsTheListMovesOnGoesIntoTheEditedRow)
{
    for (const char* from : {"17:00", "18:00", "19:00"})
        exec("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime) "
             "VALUES ('H1', '2024-03-12', 'AJ', ?, '20:00', 60)",
             {QString::fromLatin1(from)});
    QWidget* form = openOverTime(kTwoSectionDay);
    click(form, "btnFirst");
    click(form, "btnEdit");
    setText(form, "edtReason", "Late order");
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pgcMain"));
    auto* grid = form->findChild<QTableView*>(QStringLiteral("dgOverTimeData"));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(grid, nullptr);
    const int viewTab = pages->indexOf(pages->findChild<QWidget*>(QStringLiteral("tsView")));
    // Editing happens on another page than the list, so the test goes back to the list by its tab.
    // No answer is queued yet, because changing the page must not ask anything.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(viewTab).center());
    script->answer("Yes");
    // Row 2 is the third one, 19:00. The click makes the window ask about the open edit, and the
    // Yes saves it while the list is already about to move.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 1)).center());
    EXPECT_EQ(shownMessages(), QStringList{"SaveEdit"});
    // The reason belongs to 17:00, where the edit began. Saving into the row under the click would
    // have put it on 19:00.
    EXPECT_EQ(rows("SELECT FromTime, Reason FROM OverTimeData WHERE OverTimeDate = '2024-03-12' ORDER BY DataNo"),
              QStringList({"17:00|Late order", "18:00|", "19:00|"}));
}

} // namespace

namespace {

TEST_F(QuickWindowTest, AnEarlyFirstPunchProposesAnHourOfOvertimeFromIt)
{
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2, OtEarTime) "
         "VALUES ('E1', 'Early', '08:00', '12:00', '13:00', '17:00', 30)");
    exec("UPDATE ArrangeData SET Day16 = 'E1' WHERE HolderNo = 'H1'");
    // The first punch at 06:20 is 100 minutes ahead of the shift's start at 08:00, well over the
    // 30 in OtEarTime.
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H1', '2024-03-16', '06:20:00', 1, 1, 11), ('H1', '2024-03-16', '17:05:00', 1, 1, 12)");
    QWidget* form = openOverTime(QDate(2024, 3, 16));
    click(form, "btnAdd");
    EXPECT_EQ(text(form, "edtFromTime"), "06:20");
    EXPECT_EQ(text(form, "edtToTime"), "07:20");
    // Saved without picking a type or times: the window's own proposal is complete, and AJ is the
    // type it offers.
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT AttendNo, FromTime, ToTime, TotalTime FROM OverTimeData WHERE OverTimeDate = '2024-03-16'"),
              QStringList{"AJ|06:20|07:20|60"});
}

// The analysis wrote 07:10-08:00 before the shift and 17:30-18:47 after it; the clerk corrects
// the start to 07:20 in the window (40 minutes, rounded down to the type's unit of 30): the
// re-analysis of the day it queued keeps the clerk's row and writes no overtime over its minutes
// again, the overtime after work as before.
TEST_F(QuickWindowTest, ACorrectedStartOfTheOvertimeBeforeWorkStandsThroughTheReanalysisOfTheDay)
{
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, "
         "LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, OtEar, OtEarTime, OtEarType, "
         "OtLast, OtLastTime, OtLastType) VALUES ('E8', 'Early', '08:00', '17:30', '07:00', '19:00', '08:15', '08:30', "
         "'17:15', '17:00', 1, 1, 1, 30, 'AJ', 1, 5, 'AJ')");
    exec("UPDATE ArrangeData SET Day18 = 'E8' WHERE HolderNo = 'H1'");
    exec("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES "
         "('H1', '2024-03-18', '07:10:00', 1, 1, 11), ('H1', '2024-03-18', '18:47:00', 1, 1, 12)");
    const QDate day(2024, 3, 18);
    qz::attendance::AnalysisRequest request;
    request.from = request.to = day;
    // Lets the real analysis write the automatic rows instead of inserting them by hand, so the
    // later re-analysis meets rows of its own making.
    ASSERT_TRUE(qz::attendance::AttendanceAnalyzer(db).analyse(request).ok);
    // Used three times: after the analysis, after the clerk's save and after the re-analysis.
    // AutoMark is part of it because it tells the rows of the analysis from the clerk's.
    const QString overtime = "SELECT FromTime, ToTime, TotalTime, AutoMark FROM OverTimeData WHERE OverTimeDate = '2024-03-18' "
                             "ORDER BY FromTime";
    ASSERT_EQ(rows(overtime), (QStringList{"07:10|08:00|50|1", "17:30|18:47|77|1"}));

    QWidget* form = openOverTime(day);
    click(form, "btnFirst");
    click(form, "btnEdit");
    EXPECT_EQ(text(form, "edtFromTime"), "07:10");
    typeOverAll(form, "edtFromTime", QStringLiteral("0720"));
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join(u'\n').toStdString();
    // 07:20-08:00 is 40 minutes, rounded down to 30, and the save turns AutoMark to 0. The row
    // after work keeps its 77 minutes and its mark, since the save touches the edited row only.
    EXPECT_EQ(rows(overtime), (QStringList{"07:20|08:00|30|0", "17:30|18:47|77|1"}));
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|18"});

    auto [queued, full] = reanalysedAndFull(day);
    EXPECT_EQ(queued, full);
    // Compared after both the queue and the full analysis have run. A third row from 07:10, or 50
    // minutes in the first one, would mean that the analysis had counted the clerk's time again.
    EXPECT_EQ(rows(overtime), (QStringList{"07:20|08:00|30|0", "17:30|18:47|77|1"}));
    click(form, "btnExit");
}

TEST_F(QuickWindowTest, ADayWithoutShiftTakesOnlyADayOff)
{
    QWidget* form = openLeave(kFreeDay, "08:00", "17:00");
    click(form, "btnAdd");
    // The handed times 08:00 and 17:00 are dropped, as there are no sections that they could lie
    // in.
    EXPECT_EQ(text(form, "edtFromTime"), "00:00");
    EXPECT_EQ(text(form, "edtToTime"), "00:00");
    chooseType(form, "SL");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList{"ArrangeError"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-07'"), "0");
    // The refusal left the entry in Add Mode, so changing its type is enough. A day off counts no
    // minutes, needs no section and is stored with 00:00 for both times.
    chooseType(form, "AH");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT AttendNo, FromTime, ToTime, TotalTime FROM LeaveData WHERE LeaveDate = '2024-03-07'"),
              QStringList{"AH|00:00|00:00|0"});
    EXPECT_EQ(rows("SELECT HolderNo, DayNo FROM ReAnalyseData"), QStringList{"H1|7"});
}

} // namespace

// With no type to choose, Save names what is missing and writes nothing, in both windows.
TEST_F(QuickWindowTest, SaveWithoutATypeSaysWhatIsMissing)
{
    // Moves the types into a group that neither window lists, so both type boxes stay empty.
    exec("UPDATE AttendType SET AttendGroup = 9");
    // Both windows are opened before the loop starts and stay open side by side, so the message
    // list at the end holds one refusal from each.
    for (QWidget* form : {openLeave(kTwoSectionDay, "08:00", "09:00"), openOverTime(kTwoSectionDay)}) {
        SCOPED_TRACE(form->objectName().toStdString());
        click(form, "btnAdd");
        click(form, "btnOk");
        EXPECT_EQ(lastMessage(), "ChooseType");
        EXPECT_EQ(modeText(form), "Add Mode");
    }
    EXPECT_EQ(shownMessages(), (QStringList{"ChooseType", "ChooseType"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-12'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM OverTimeData WHERE OverTimeDate = '2024-03-12'"), "0");
    EXPECT_EQ(changed, 0);
}

// A balance that cannot be read is refused with the database's reason, not as a short balance.
TEST_F(QuickWindowTest, ABalanceThatCannotBeReadShowsTheDatabasesReason)
{
    QWidget* form = openLeave(kTwoSectionDay, "08:00", "09:00");
    // Renamed only after the window is open, so the opening works on the intact table and the read
    // of the balance during the save is what fails.
    exec("ALTER TABLE AttendRule RENAME COLUMN SpecialHoliday TO SpecialHolidayAway");
    click(form, "btnAdd");
    chooseType(form, "SH");
    click(form, "btnOk");
    const auto shown = script->shown();
    ASSERT_EQ(shown.size(), 1u);
    // The start of the text is the window's own and is compared in full. The database's part
    // differs between drivers, so only the name of the column is looked for in it.
    EXPECT_TRUE(shown[0].messageText.startsWith("The holder's holiday balance could not be read (")) << shown[0].messageText.toStdString();
    EXPECT_TRUE(shown[0].messageText.contains("SpecialHoliday")) << shown[0].messageText.toStdString();
    EXPECT_EQ(shown[0].flags, 16);
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LeaveData WHERE LeaveDate = '2024-03-12'"), "0");
    EXPECT_EQ(changed, 0);
}
