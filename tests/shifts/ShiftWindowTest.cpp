// QZTimeAttendanceShift through its exports, driven by the windows' controls: the entries and
// rights, the shift types with their presets, the advanced rules, the arrangement with its month
// rows, Arrange, the keys of the leave mark, and the arrangement report.
#include "HelpPages.h"
#include "PluginFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace qztest;

namespace {

// Drives the shift plugin's windows as a user would and checks both what the windows show and what
// the tables then hold. Each test starts from the small set of departments, holders and shifts
// that SetUp writes, opens a window through an exported entry, works its controls by object name,
// and then compares messages, sounds, grids and rows. Messages pile up over a test, so later
// expectations repeat the earlier ones or compare counts. Modal dialogs are worked from a zero
// timer that must be queued before the click that opens them, because that click returns only once
// the dialog is closed. Answers to message boxes are likewise queued before the click that asks.
class ShiftWindowTest : public PluginTest {
protected:
    // The base fixture is given the file name of the one plugin under test, and the entry names
    // passed to run() are looked for there.
    ShiftWindowTest() : PluginTest(QStringLiteral("QZTimeAttendanceShift.so")) {}

    // Writes the rows the tests build on: one department, two holders on service (H1, H2), one
    // with PunchCard 0 (H9), and a morning shift D1 offered to the department. Tests count on
    // nothing more being there; an update of ShiftType without a WHERE clause, for example,
    // touches D1 alone.
    void SetUp() override
    {
        // The base set-up runs first, since the inserts below need the database it prepares.
        PluginTest::SetUp();
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works')");
        // H9 has PunchCard 0 and so is not on service: no month row is made for H9, and the tests
        // that expect just H1 and H2 in a list rely on this.
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
             "('H1', 'Ann', 'D01', 1), ('H2', 'Bob', 'D01', 1), ('H9', 'Gone', 'D01', 0)");
        // One section of four hours, 08:00 to 12:00, hence TotalTime 240. Both its punches are
        // required, and a new shift started while D1 is shown takes over those two settings.
        exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartCheck1, EndCheck1, TotalTime) "
             "VALUES ('D1', 'Day', '08:00', '12:00', 1, 1, 240)");
        exec("INSERT INTO DepartmentShift (ShiftNo, DepartmentNo, ShiftSelect) VALUES ('D1', 'D01', 1)");
    }

    // The arrangement window on a year and month, chosen as the user does (the month with the
    // mouse).
    QWidget* openArrangement(int year, int month)
    {
        // EXPECT and a plain return are used here because the ASSERT macros return without a value
        // and so compile only in functions returning void. The caller has to check the returned
        // pointer itself.
        EXPECT_EQ(run("ShowTimeAttendanceShiftArrange"), 1);
        QWidget* form = window("frmTimeAttendanceShiftArrange");
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        // The year goes in before the month is clicked, so that the click opens the month of the
        // wanted year and makes its rows there. In the other order the rows of another year's
        // month could be made, with one more notice than the tests expect.
        form->findChild<QSpinBox*>("edtYear")->setValue(year);
        // The pointer from qPrintable points into a temporary that lives until the end of this
        // statement, so it may be passed on in the call but not kept in a variable.
        click(form, qPrintable(QStringLiteral("btnMonth%1").arg(month)));
        // Throws away the sounds made while opening, so that a test which looks at the sounds
        // later sees those of its own steps.
        takeSounds();
        return form;
    }

    static QTableView* grid(QWidget* form, const char* name) { return form->findChild<QTableView*>(name); }

    // Makes the cell of the holder's row current, which is what the buttons and keys of the
    // arrangement window act on. The holder is looked for in column 0, and column is the model's
    // index. In the month grid the days begin at column 2, so day 5 is 2 + 5 - 1 = 6.
    static void selectCell(QWidget* form, const char* gridName, const QString& holder, int column)
    {
        // The ASSERT here and the FAIL below leave just this helper. The test goes on with
        // whatever cell was current before, so the failure reported first is the one to read.
        QTableView* view = grid(form, gridName);
        ASSERT_NE(view, nullptr);
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->index(row, 0).data().toString().trimmed() == holder) {
                view->setCurrentIndex(view->model()->index(row, column));
                return;
            }
        FAIL() << "no row of " << holder.toStdString();
    }

    // Sends one key press straight to the grid, which therefore needs no focus and no active
    // window. sendEvent returns after the event has been handled, so the tables can be read on the
    // next line. No key release follows.
    static void key(QWidget* form, const char* gridName, int keyCode)
    {
        QKeyEvent press(QEvent::KeyPress, keyCode, Qt::NoModifier);
        QCoreApplication::sendEvent(grid(form, gridName), &press);
    }

    // The last message names each of names as the window shows it, so that the user finds the
    // section, box or setting it speaks of.
    void expectNamesShown(QWidget* form, const QStringList& names)
    {
        // Takes the last message only, so this must be called before the next step that may show
        // another one.
        const QString message = lastMessage();
        const QStringList shown = qztest::shownTexts(form);
        for (const QString& name : names) {
            EXPECT_TRUE(message.contains(name)) << name.toStdString() << " in " << message.toStdString();
            // A name may be correct in the message and still not be found on the screen, for
            // instance after a caption was changed. Both halves are checked for that reason, and
            // each name gets its own failure text.
            EXPECT_TRUE(qztest::showsName(shown, name)) << name.toStdString() << " is not shown";
        }
    }

    // Reads one day of a holder's month from the table and not from the grid, so that it proves
    // what was stored. A month without a row gives "<no row>", which keeps it apart from a day
    // that is empty in an existing row.
    QString cell(const char* holder, int day, int year, int month)
    {
        // Each arg() replaces the lowest numbered marker still left, so the calls have to follow
        // the order day, holder, year, month.
        const QStringList found = rows(QStringLiteral("SELECT Day%1 FROM ArrangeData WHERE HolderNo = '%2' AND YearNo = %3 "
                                                      "AND MonthNo = %4")
                                           .arg(day)
                                           .arg(QLatin1String(holder))
                                           .arg(year)
                                           .arg(month));
        return found.isEmpty() ? QStringLiteral("<no row>") : found.first();
    }
};

} // namespace

TEST_F(ShiftWindowTest, EntriesCheckTheRightAndShowOneWindow)
{
    // The user holds a right for the report entry alone. The setup entry must therefore refuse
    // while the report entry opens for the same login.
    logInUser("clerk", {{"TimeAttendanceShiftArrangeR", 0x40}});
    // A refused entry returns 1 just as a successful one does. The refusal shows in the message
    // and in the form status, which stays 0 because no window was opened.
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    EXPECT_EQ(shownMessages(), QStringList({"NoProgramRight"}));
    EXPECT_EQ(checkFormStatus(), 0);
    EXPECT_EQ(run("ShowTimeAttendanceShiftArrangeR"), 1);
    QWidget* first = window("frmTimeAttendanceShiftArrangeR");
    ASSERT_NE(first, nullptr);
    // The second call has to bring back the window already open. Comparing the pointers would also
    // catch a second window with the same object name, and closing the single one must bring the
    // status back to 0.
    EXPECT_EQ(run("ShowTimeAttendanceShiftArrangeR"), 1);
    EXPECT_EQ(window("frmTimeAttendanceShiftArrangeR"), first);
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(first);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(ShiftWindowTest, AnEmptyTableGetsTheGeneralShift)
{
    // The shift window and the arrangement window each create it on an empty table, with its own
    // thresholds: half an hour around the shift, the lunch break split at 12:30.
    for (const char* entry : {"ShowTimeAttendanceShiftSetup", "ShowTimeAttendanceShiftArrange"}) {
        SCOPED_TRACE(entry);
        // The table is emptied before the entry runs, in each round. Otherwise the second entry
        // would find the shift the first one had made and its own creation would go untested.
        exec("DELETE FROM ShiftType");
        EXPECT_EQ(run(entry), 1);
        // The sections last 240 and 270 minutes, which gives the 510 in the last column. All four
        // punches are required.
        EXPECT_EQ(rows("SELECT ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2, StartCheck1, EndCheck1, "
                       "StartCheck2, EndCheck2, TotalTime FROM ShiftType"),
                  QStringList({"01|General Shift|08:00|12:00|13:00|17:30|1|1|1|1|510"}));
        // Traced from the morning of 08:00 to 12:00: effective from 07:30, late after 08:15,
        // absent after 08:30, leaving early before 11:30, absent before 11:15, effective until
        // 12:30. The afternoon's effective time begins at the same 12:30, so no minute of the
        // break belongs to both sections.
        EXPECT_EQ(rows("SELECT EffectiveStartTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, EffectiveEndTime1, "
                       "EffectiveStartTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, EffectiveEndTime2 FROM ShiftType"),
                  QStringList({"07:30|08:15|08:30|11:30|11:15|12:30|12:30|13:15|13:30|17:15|17:00|18:00"}));
        // Each round opens just one of the two windows and the lookup gives null for the other.
        // Closing it lets the next round start with a new window that meets the emptied table.
        for (QWidget* form : {window("frmTimeAttendanceShiftSetup"), window("frmTimeAttendanceShiftArrange")})
            if (form)
                closeWindow(form);
    }
}

TEST_F(ShiftWindowTest, ANewShiftStoresItsPresetsAndAHalfSectionIsRefused)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    // D1 is shown when Add is pressed, so the new shift starts with both punches of section 1
    // required. That is why the first refusal below is about the end punch.
    click(form, "btnAdd");
    setText(form, "edtTypeShiftNo", "N1");
    setText(form, "edtTypeShiftName", "Night");
    // The punch panels keep the required punches of the shift shown before.
    setText(form, "edtTypeStartTime1", "22:00");
    // Two things are wrong at once here: section 1 lacks its end and section 2 is half filled. The
    // checks go by section, so OK names section 1 first and reaches section 2 only when the first
    // is complete.
    setText(form, "edtTypeStartTime2", "07:00"); // a start without an end
    click(form, "btnOk");
    const QString endMissing = "Section 1: End Punch is set to Punch, but the To time is empty. Enter the To time, or "
                               "set End Punch to No Punch.";
    EXPECT_EQ(shownMessages(), QStringList({endMissing}));
    setText(form, "edtTypeEndTime1", "06:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({endMissing, "Section 2 has a From time but no To time. Enter both times, "
                                                        "or neither."}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ShiftType WHERE ShiftNo = 'N1'"), QStringList({"0"}));
    // An emptied time box counts as no time at all, so section 2 is unused again. It is stored as
    // the blank time with just its colon, as the last column below shows.
    setText(form, "edtTypeStartTime2", "");
    click(form, "btnOk");
    // The presets follow from 22:00 and 06:00 and go round midnight: 70 minutes before the start
    // gives 20:50, then 5 and 55 minutes after it give 22:05 and 22:55. 5 and 30 minutes before
    // the end give 05:55 and 05:30, and 130 minutes after it give 08:10. The night lasts 480
    // minutes, and FlexibleTime takes the same value.
    EXPECT_EQ(rows("SELECT TotalTime, FlexibleTime, EffectiveStartTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, "
                   "AdvanceAbsent1, EffectiveEndTime1, StartTime2 FROM ShiftType WHERE ShiftNo = 'N1'"),
              QStringList({"480|480|20:50|22:05|22:55|05:55|05:30|08:10|  :  "}));
}

TEST_F(ShiftWindowTest, OverlappingSectionsAreRefused)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    // D1 ends at 12:00, so a second section from 11:30 shares half an hour with it. Both times of
    // section 2 are filled, which rules out the refusal for a half-filled section.
    setText(form, "edtTypeStartTime2", "11:30");
    setText(form, "edtTypeEndTime2", "17:00");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"Section 2 starts before Section 1 ends. Sections follow one another within "
                                            "24 hours; a section that starts earlier by the clock than the one before it "
                                            "ends starts on the next day."}));
    // D1 was stored without a second section, so the blank times prove that the refused edit wrote
    // nothing.
    EXPECT_EQ(rows("SELECT StartTime2, EndTime2 FROM ShiftType WHERE ShiftNo = 'D1'"), QStringList({"  :  |  :  "}));
}

// Nights whose break lies at midnight are entered as a user types them, each box left with Tab
// and the punches of the sections set to Punch with the mouse: a section that starts earlier by
// the clock than the one before it ends starts on the next day, as an afternoon and the next
// morning do. Sections that truly overlap, also where taking the later one on the next day would
// pass 24 hours (13:00-17:00, then 12:30-14:00), a layout reaching past 24 hours, and a section
// that starts and ends at the same time are refused with a message that names the sections, and
// the box at fault takes the focus; nothing is stored.
TEST_F(ShiftWindowTest, NightsWhoseBreakLiesAtMidnightAreSavedAndOverlapsRefused)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    // Qt gives the keyboard focus only within the active window. Without this line Tab would not
    // move between the boxes and focusWidget() below could be null.
    QApplication::setActiveWindow(form->window());
    const QString overlap = "Section 2 starts before Section 1 ends. Sections follow one another within 24 hours; a "
                            "section that starts earlier by the clock than the one before it ends starts on the next day.";
    const QString pastADay = "Section 3 ends more than 24 hours after Section 1 starts. A shift lies within 24 hours; a "
                             "section that starts earlier by the clock than the one before it ends starts on the next day.";
    // Used for 13:00-17:00 followed by 12:30-14:00. Put on the next day, the second section would
    // end at 14:00, which is 25 hours after the shift starts at 13:00, so moving it does not help.
    const QString overlapByTheClock = "Section 2 (12:30-14:00) overlaps Section 1 (13:00-17:00). Enter times that do "
                                      "not overlap: taken on the next day, Section 2 would end more than 24 hours "
                                      "after the shift starts.";
    // Builds the refusal for a section whose two times are equal. Equal times are read as no
    // length and not as a full 24 hours, so Z1 shows a total of 0 instead of 1440.
    const auto noLength = [](int section, const char* time) {
        return QStringLiteral("Section %1 starts and ends at %2, so it lasts no time. Enter a different To time.")
            .arg(section)
            .arg(QLatin1String(time));
    };
    // One row for each layout typed. A null QString in refusal means the layout must be saved, and
    // focused is then unused. The total is checked for refused layouts too, since the window
    // reckons it while typing, before OK judges the sections. For NA it is 235 + 235 = 470
    // minutes. PD makes 120 + 80 + 1210 = 1410 minutes of work, yet reaches from 20:00 to 20:30 on
    // the next day, 24 and a half hours.
    const struct {
        const char* shiftNo;
        std::vector<std::pair<const char*, const char*>> sections;
        const char* total;   // the total the window shows
        QString refusal;     // empty: saved
        const char* focused; // the box that takes the focus on a refusal
    } layouts[] = {
        {"NA", {{"20:00", "23:55"}, {"00:05", "04:00"}}, "470", {}, nullptr},
        {"NB", {{"18:00", "23:30"}, {"00:00", "02:00"}}, "450", {}, nullptr},
        {"NC", {{"22:00", "23:59"}, {"00:30", "06:00"}}, "449", {}, nullptr},
        {"ND", {{"20:00", "22:00"}, {"22:30", "23:50"}, {"00:20", "04:00"}}, "420", {}, nullptr},
        {"OD", {{"08:00", "12:00"}, {"11:30", "17:00"}}, "570", overlap, "edtTypeStartTime2"},
        {"ON", {{"20:00", "04:00"}, {"03:00", "06:00"}}, "660", overlap, "edtTypeStartTime2"},
        {"PD", {{"20:00", "22:00"}, {"22:30", "23:50"}, {"00:20", "20:30"}}, "1410", pastADay, "edtTypeEndTime3"},
        {"AM", {{"13:00", "17:00"}, {"08:00", "12:00"}}, "480", {}, nullptr},
        {"OC", {{"13:00", "17:00"}, {"12:30", "14:00"}}, "330", overlapByTheClock, "edtTypeStartTime2"},
        {"Z1", {{"08:00", "08:00"}}, "0", noLength(1, "08:00"), "edtTypeEndTime1"},
        {"Z2", {{"08:00", "12:00"}, {"13:00", "13:00"}}, "240", noLength(2, "13:00"), "edtTypeEndTime2"},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.shiftNo);
        // Messages pile up over all layouts in the table, so the count before this one is kept. A
        // saved layout must leave it as it is and a refused one must raise it by exactly one.
        const int messages = int(shownMessages().size());
        click(form, "btnAdd");
        typeOverAll(form, "edtTypeShiftNo", QString::fromLatin1(layout.shiftNo));
        typeOverAll(form, "edtTypeShiftName", QStringLiteral("Night %1").arg(QLatin1String(layout.shiftNo)));
        // All six sections are visited, not just those of the layout. The times of unused ones
        // stay as Add left them, but their punch panels may still be set from the shift shown
        // before and have to be switched off.
        for (int k = 1; k <= 6; ++k) {
            const bool used = k <= int(layout.sections.size());
            if (used) {
                typeOverAll(form, qPrintable(QStringLiteral("edtTypeStartTime%1").arg(k)),
                            QString::fromLatin1(layout.sections[size_t(k - 1)].first));
                typeOverAll(form, qPrintable(QStringLiteral("edtTypeEndTime%1").arg(k)),
                            QString::fromLatin1(layout.sections[size_t(k - 1)].second));
            }
            // A new shift keeps the punch panels of the shift shown before: set each as needed.
            for (const QString& panel :
                 {QStringLiteral("pnlTypeStartCheck%1").arg(k), QStringLiteral("pnlTypeEndCheck%1").arg(k)}) {
                auto* button = form->findChild<QAbstractButton*>(panel);
                ASSERT_NE(button, nullptr) << panel.toStdString();
                // A click toggles the panel, so it is clicked only when its state differs from the
                // wanted one. Clicking in every case would switch off the panels that were already
                // right.
                if (button->isChecked() != used)
                    mouseClick(form, qPrintable(panel));
            }
        }
        // The boxes have been left with Tab by now, so the label shows the sum of the sections as
        // typed. OK has not been pressed yet.
        EXPECT_EQ(form->findChild<QLabel*>("labTotalTime")->text(), layout.total);
        click(form, "btnOk");
        const QStringList stored = rows(QStringLiteral("SELECT StartTime1, EndTime1, StartTime2, EndTime2, StartTime3, "
                                                       "EndTime3, StartCheck2, EndCheck2, TotalTime FROM ShiftType WHERE "
                                                       "ShiftNo = '%1'")
                                            .arg(QLatin1String(layout.shiftNo)));
        if (layout.refusal.isEmpty()) {
            EXPECT_EQ(shownMessages().size(), messages) << lastMessage().toStdString();
            // Builds the six times as the table gives them back, with the blank time for a section
            // the layout does not use. For NA that is 20:00, 23:55, 00:05 and 04:00, then two
            // blanks.
            QStringList times;
            for (size_t k = 0; k < 3; ++k)
                times << (k < layout.sections.size() ? QString::fromLatin1(layout.sections[k].first) : "  :  ")
                      << (k < layout.sections.size() ? QString::fromLatin1(layout.sections[k].second) : "  :  ");
            // The two ones are the punches of section 2. They can be fixed here because each
            // layout that is saved has at least two sections.
            EXPECT_EQ(stored, QStringList({times.join(u'|') + "|1|1|" + layout.total}));
            EXPECT_EQ(modeText(form), "View Mode");
        } else {
            // Exactly one message: neither leaving a box nor pressing OK may add a second one
            // about the same fault.
            EXPECT_EQ(shownMessages().size(), messages + 1);
            EXPECT_EQ(lastMessage(), layout.refusal);
            EXPECT_TRUE(stored.isEmpty()) << stored.join(", ").toStdString();
            // Checked before the focus widget's name is read, since the pointer is null when no
            // widget of the active window has the focus.
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), layout.focused);
            // A refusal leaves the window in its adding mode with the bad times still in the
            // boxes. Cancel ends that, so that Add in the next round starts a new shift.
            click(form, "btnCancel");
        }
    }
    // A last look at the whole table: the five layouts that may be saved and D1, with no trace of
    // the six refused ones.
    EXPECT_EQ(rows("SELECT ShiftNo FROM ShiftType ORDER BY ShiftNo"), QStringList({"AM", "D1", "NA", "NB", "NC", "ND"}));
}

// A new shift keeps the punch panels of the shift shown before: with a General Shift shown, its
// second section requires both punches but has no times. The refusal names the section, the
// panel and the box as the window shows them and says what to do; done so, the shift is saved.
// The first section's refusal does the same.
TEST_F(ShiftWindowTest, ARefusedNewShiftNamesTheSectionAndTheBoxesAsShown)
{
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartTime2, EndTime2, StartCheck1, EndCheck1, "
         "StartCheck2, EndCheck2, TotalTime) VALUES ('01', 'General Shift', '08:00', '12:00', '13:00', '17:30', 1, 1, 1, 1, "
         "510)");
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    setText(form, "edtTypeShiftNo", "S1");
    setText(form, "edtTypeShiftName", "Single");
    // Section 1 has no times yet, and its refusal must come before that of section 2, whose
    // punches are taken over from the General Shift.
    click(form, "btnOk");
    EXPECT_EQ(lastMessage(), "Section 1 needs its From time, and its Start Punch set to Punch.");
    expectNamesShown(form, {"Section 1", "From", "Start Punch", "Punch"});

    setText(form, "edtTypeStartTime1", "08:00");
    setText(form, "edtTypeEndTime1", "17:00");
    // Section 1 is complete now, so the same button gets as far as section 2. That section has no
    // times, but its two punches are still set to Punch.
    click(form, "btnOk");
    EXPECT_EQ(lastMessage(), "Section 2: Start Punch is set to Punch, but the From time is empty. Enter the From time, "
                             "or set Start Punch to No Punch.");
    expectNamesShown(form, {"Section 2", "Start Punch", "From", "Punch", "No Punch"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ShiftType WHERE ShiftNo = 'S1'"), QStringList({"0"}));

    // As the message says: both punches of section 2 set to No Punch.
    mouseClick(form, "pnlTypeStartCheck2");
    mouseClick(form, "pnlTypeEndCheck2");
    click(form, "btnOk");
    // The count is still the two refusals from before, so this OK asked and refused nothing. The
    // stored shift lasts nine hours, 540 minutes, and both punches of section 2 are 0.
    EXPECT_EQ(shownMessages().size(), 2);
    EXPECT_EQ(rows("SELECT StartTime1, EndTime1, StartCheck2, EndCheck2, TotalTime FROM ShiftType WHERE ShiftNo = 'S1'"),
              QStringList({"08:00|17:00|0|0|540"}));
}

TEST_F(ShiftWindowTest, SectionTimesOutsideTheDayAreRefused)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    // Times that fit the shape of the box but are no time of day: both parts too large, or one of
    // them just past its range. 24:00 belongs to them, since the hours end at 23.
    const struct {
        const char* edit;
        const char* time;
        const char* box; // the caption of the box's column
    } cases[] = {{"edtTypeStartTime1", "25:70", "From"}, {"edtTypeEndTime1", "99:99", "To"},
                 {"edtTypeEndTime1", "24:00", "To"}, {"edtTypeStartTime1", "08:60", "From"}};
    for (const auto& c : cases) {
        // Both boxes are set back to good times first. Otherwise the bad time of the round before
        // would still stand and be the one OK complains about.
        setText(form, "edtTypeStartTime1", "08:00");
        setText(form, "edtTypeEndTime1", "12:00");
        setText(form, c.edit, c.time);
        click(form, "btnOk");
        EXPECT_EQ(lastMessage(), QStringLiteral("Section 1: the %1 time is not a time of day. Enter it as hours 00 to 23 "
                                                "and minutes 00 to 59, or leave it empty.")
                                     .arg(QLatin1String(c.box)))
            << c.edit << " " << c.time;
    }
    // Four cases and four messages: each OK stops at the first bad box and says so once.
    EXPECT_EQ(shownMessages().size(), 4);
    EXPECT_EQ(rows("SELECT StartTime1, EndTime1, TotalTime FROM ShiftType WHERE ShiftNo = 'D1'"),
              QStringList({"08:00|12:00|240"}));
}

// A time that is no time of day is refused as soon as the box is left, and gives no total.
TEST_F(ShiftWindowTest, ATimeBoxLeftWithNoTimeOfDayIsRefused)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(form->window());
    click(form, "btnEdit");
    auto* from = form->findChild<QLineEdit*>("edtTypeStartTime1");
    // The box must hold the focus before Tab is sent, because the check runs when the focus leaves
    // it. Setting the text alone moves no focus.
    from->setFocus();
    setText(form, "edtTypeStartTime1", "25:99");
    // The total is withdrawn at once, while the box still has the focus. A number here would be
    // reckoned from a time that does not exist.
    EXPECT_EQ(form->findChild<QLabel*>("labTotalTime")->text(), "") << "no total of a time that does not exist";
    // A real key press is used instead of a call to move the focus, so that the box is left in the
    // way a user leaves it. The events are then processed so that anything put off until after the
    // key has happened.
    QTest::keyClick(from, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownMessages(), QStringList({"Section 1: the From time is not a time of day. Enter it as hours 00 to 23 "
                                            "and minutes 00 to 59, or leave it empty."}))
        << "refused when the box is left";
    // With a valid time the total comes back as 08:00 to 12:00, 240 minutes, without the window
    // having to be saved or opened again.
    setText(form, "edtTypeStartTime1", "08:00");
    EXPECT_EQ(form->findChild<QLabel*>("labTotalTime")->text(), "240");
    click(form, "btnOk");
    // Still one message: the refusal on leaving the box is not repeated by OK once the time is
    // good.
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(rows("SELECT StartTime1, TotalTime FROM ShiftType WHERE ShiftNo = 'D1'"), QStringList({"08:00|240"}));
}

TEST_F(ShiftWindowTest, AdvancedThresholdsOutsideTheDayAreRefused)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    // Gives D1 a full row of thresholds in proper order around 08:00 to 12:00, so that the value
    // typed in the dialog is the only thing OK can object to. The dialog is opened afterwards and
    // works on this row.
    exec("UPDATE ShiftType SET EffectiveStartTime1 = '07:00', LaterLate1 = '08:05', LaterAbsent1 = '09:00', "
         "AdvanceEarly1 = '11:55', AdvanceAbsent1 = '11:00', EffectiveEndTime1 = '13:00'");
    bool ran = false;
    // Queued before the click on btnAdvance, since that click stays inside the dialog's own event
    // loop. The timer fires in that loop, finds the dialog as the active modal window and has to
    // close it again, or the click would never return. The captured locals are still alive then.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        click(dialog, "btnEdit");
        // The effective end keeps its place after the section's end, but there is no 25th hour.
        setText(dialog, "edtEffectiveEndTime1", "25:00");
        click(dialog, "btnOK");
        // The refusal left the dialog in its editing state, so the box can be corrected and OK
        // pressed again without another Edit.
        setText(dialog, "edtEffectiveEndTime1", "13:30");
        click(dialog, "btnOK");
        click(dialog, "btnExit");
        ran = true;
    });
    click(form, "btnAdvance");
    // An ASSERT that fails inside the timer's function leaves only that function. This check stops
    // the test if the steps in the dialog were not carried out to their end.
    ASSERT_TRUE(ran);
    EXPECT_EQ(shownMessages(), QStringList({"NotValidTime"}));
    EXPECT_EQ(rows("SELECT EffectiveEndTime1 FROM ShiftType WHERE ShiftNo = 'D1'"), QStringList({"13:30"}));
}

// A shift that is still arranged, in a week rule or in a proposed change of shift is deleted only
// once the user has read where, and stays when the user answers No or just presses Enter. Deleted,
// it goes with its department rows as before: the arrangement, the week rules and the proposals
// keep its number. A shift named nowhere is asked about as any record.
TEST_F(ShiftWindowTest, DeletingAShiftStillInUseSaysWhereAndMayKeepIt)
{
    exec("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, StartCheck1, EndCheck1, TotalTime) VALUES "
         "('E2', 'Evening', '14:00', '22:00', 1, 1, 480), ('X3', 'Spare', '09:00', '17:00', 1, 1, 480)");
    exec("INSERT INTO DepartmentShift (ShiftNo, DepartmentNo, ShiftSelect) VALUES ('E2', 'D01', 1), ('X3', 'D01', 1)");
    // Ann works the evening from 4 to 8 March and on 2 April, Bob on 5 March (typed in small
    // letters); February has no 30th, whatever its cell holds.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day4, Day5, Day6, Day7, Day8) VALUES "
         "('H1', 2024, 3, 'E2', 'E2', 'E2', 'E2', 'E2')");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day2) VALUES ('H1', 2024, 4, 'E2')");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5, Day6) VALUES ('H2', 2024, 3, 'e2', 'D1')");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day30) VALUES ('H2', 2024, 2, 'E2')");
    // Ann's rule names E2 under two weekdays but is one rule, so the question counts 1 week rule.
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange3, KeepArrange) VALUES ('H1', 'E2', 'E2', 1), "
         "('H2', 'D1', '', 1)");
    exec("INSERT INTO ChangeShift (HolderNo, IODate, oShiftNo, cShiftNo, ChangeShift) VALUES "
         "('H2', '2024-03-06', 'D1', 'E2', 0)");
    // The three tables that name a shift by its number, read before and after the delete. They are
    // compared as a whole, so a cell that was cleared would show as well as a row that was
    // removed.
    const QStringList references = {
        "SELECT HolderNo, YearNo, MonthNo, Day2, Day4, Day5, Day8, Day30 FROM ArrangeData ORDER BY HolderNo, MonthNo",
        "SELECT HolderNo, Arrange1, Arrange3 FROM AttendRule ORDER BY HolderNo",
        "SELECT HolderNo, oShiftNo, cShiftNo FROM ChangeShift"};
    const auto referenceRows = [&] {
        QStringList all;
        for (const QString& sql : references)
            all << rows(sql);
        return all;
    };
    const QStringList referencesBefore = referenceRows();

    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    clickRow(form, "dgView", "E2");
    const QString question =
        "Shift E2 (Evening) is still in use:\n"
        "- arranged on days: 7 (holders: 2, from 2024-03-04 to 2024-04-02)\n"
        "- in week rules: 1\n"
        "- in proposed changes of shift: 1\n"
        "Delete it anyway? The arranged days, week rules and proposals keep the number E2: the analysis cannot reckon "
        "those days without the shift and lists them until they are arranged with another shift, and a new shift "
        "numbered E2 would take them over. Answer No to keep the shift.";
    // Enter (the default button), then No: the shift stays.
    click(form, "btnDelete");
    script->answer("No");
    click(form, "btnDelete");
    const std::vector<qztest::ShownMessage> asked = script->shown();
    // An ASSERT, because the loop below would pass without checking anything if no box had been
    // shown.
    ASSERT_EQ(asked.size(), 2u);
    for (const qztest::ShownMessage& box : asked) {
        EXPECT_EQ(box.messageText, question);
        EXPECT_EQ(box.buttons, QStringList({"Yes", "No"}));
        EXPECT_EQ(box.icon, "Warning");
        // Both boxes return the same value, the one of the scripted No. Pressing Enter is thereby
        // shown to mean No, and the delete does not happen by default.
        EXPECT_EQ(box.answer, 7);
    }
    EXPECT_EQ(rows("SELECT ShiftNo FROM ShiftType ORDER BY ShiftNo"), QStringList({"D1", "E2", "X3"}));
    EXPECT_EQ(rows("SELECT ShiftNo FROM DepartmentShift ORDER BY ShiftNo"), QStringList({"D1", "E2", "X3"}));
    EXPECT_EQ(text(form, "edtTypeShiftNo"), "E2") << "the kept shift stays shown";

    // Yes deletes it with its department rows; every other row naming it stays as it was.
    script->answer("Yes");
    // The one path that deletes. The question is the same text as before, since the two refusals
    // changed nothing it counts.
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), question);
    EXPECT_EQ(rows("SELECT ShiftNo FROM ShiftType ORDER BY ShiftNo"), QStringList({"D1", "X3"}));
    EXPECT_EQ(rows("SELECT ShiftNo FROM DepartmentShift ORDER BY ShiftNo"), QStringList({"D1", "X3"}));
    EXPECT_EQ(referenceRows(), referencesBefore);
    // The log gets one row for the delete that was carried out. The two questions answered with No
    // leave none.
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceShiftSetupI' AND Detail LIKE '%E2'"),
              QStringList({"Delete shift_E2"}));

    // A shift named nowhere: the usual question.
    clickRow(form, "dgView", "X3");
    // This box is answered with OK and not with Yes: the question for a shift in no use is the
    // plain one with other buttons.
    script->answer("OK");
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), "DeleteRecord");
    EXPECT_EQ(rows("SELECT ShiftNo FROM ShiftType ORDER BY ShiftNo"), QStringList({"D1"}));
    // Three questions about E2 and one about X3. No further message reported a result.
    EXPECT_EQ(shownMessages().size(), 4);
}

// A delete the database refuses says why below the window's text; the shift stays with its
// department rows.
TEST_F(ShiftWindowTest, AShiftDeleteTheDatabaseRefusesSaysWhyAndKeepsTheShift)
{
    // SQLite's RAISE(ABORT) makes the DELETE fail with this text as its error, which stands in for
    // any reason the database may have to refuse. The trigger guards ShiftType alone.
    exec("CREATE TRIGGER KeptShifts BEFORE DELETE ON ShiftType BEGIN SELECT RAISE(ABORT, 'the shift is audited'); END");
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    clickRow(form, "dgView", "D1");
    script->answer("OK");
    click(form, "btnDelete");
    const QStringList shown = shownMessages();
    // The question and then the error. This has to be an ASSERT because front() and back() need a
    // list that is not empty.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.front(), "DeleteRecord");
    // Only the beginning is compared: the window's own text and the reason given by the trigger.
    // What follows it is left open.
    EXPECT_TRUE(shown.back().startsWith(refusal("DeleteError", "the shift is audited"))) << shown.back().toStdString();
    EXPECT_EQ(rows("SELECT ShiftNo FROM ShiftType"), QStringList({"D1"}));
    // The trigger does not guard DepartmentShift, yet its row must still be there. The two deletes
    // stand or fall together, so a shift that is kept never loses its departments.
    EXPECT_EQ(rows("SELECT ShiftNo, DepartmentNo FROM DepartmentShift"), QStringList({"D1|D01"}));
    EXPECT_EQ(text(form, "edtTypeShiftNo"), "D1");
}

TEST_F(ShiftWindowTest, ChangedTimesOfferToPresetTheirThresholdsAgain)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    // These two values differ from what the presets would give, so that a kept threshold can be
    // told from one that was preset again.
    exec("UPDATE ShiftType SET LaterLate1 = '08:30', EffectiveEndTime1 = '13:00'");
    // No keeps the stored thresholds.
    click(form, "btnEdit");
    setText(form, "edtTypeEndTime1", "12:30");
    script->answer("No");
    click(form, "btnOk");
    // The new end makes the total 270 minutes even though the answer was No. The answer decides
    // about the thresholds only, never about saving the times.
    EXPECT_EQ(rows("SELECT EndTime1, TotalTime, LaterLate1, EffectiveEndTime1 FROM ShiftType WHERE ShiftNo = 'D1'"),
              QStringList({"12:30|270|08:30|13:00"}));
    // Yes presets the changed section from its new times.
    click(form, "btnEdit");
    setText(form, "edtTypeStartTime1", "09:00");
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecomputeThresholds", "RecomputeThresholds"}));
    // The section is now 09:00 to 12:30, 210 minutes. Late is preset to 5 minutes after the start,
    // 09:05, and the effective end to 130 minutes after the end, 14:40, in place of the stored
    // 08:30 and 13:00.
    EXPECT_EQ(rows("SELECT StartTime1, TotalTime, LaterLate1, EffectiveEndTime1 FROM ShiftType WHERE ShiftNo = 'D1'"),
              QStringList({"09:00|210|09:05|14:40"}));
}

// The shift grids and the advanced rules show captions, not field names: each section's start
// and end punch columns say which they are.
TEST_F(ShiftWindowTest, ShiftGridsAndRulesShowCaptionsNotFieldNames)
{
    // The two leading columns and then four for each of the six sections, 26 titles in all, in the
    // order of the grid.
    QStringList expected = {"Shift No.", "Shift Name"};
    for (int k = 1; k <= 6; ++k)
        expected << QStringLiteral("Start Punch %1").arg(k) << QStringLiteral("Start%1").arg(k)
                 << QStringLiteral("End%1").arg(k) << QStringLiteral("End Punch %1").arg(k);
    ASSERT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    // Compares as many titles as are expected here. Columns further right are not looked at.
    EXPECT_EQ(gridTitles(form, "dgView").mid(0, expected.size()), expected);
    QStringList advancedTitles;
    QString flexibleCaption;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        advancedTitles = gridTitles(dialog, "dgdType");
        flexibleCaption = dialog->findChild<QCheckBox*>("chkFlexibleShift")->text();
        click(dialog, "btnExit");
    });
    click(form, "btnAdvance");
    // The order and number of the dialog's columns are left open. Each title only has to be one of
    // the captions above or the total's.
    for (const QString& title : advancedTitles)
        EXPECT_TRUE(expected.contains(title) || title == "Total (min)") << title.toStdString();
    // This check also fails when the dialog was never read, a case in which the loop above would
    // pass over an empty list.
    EXPECT_EQ(flexibleCaption, "Flexible Shift");
}

// The advanced rules open centred in the main window's MDI area like the windows, shrunk into
// it, never over the menu bar.
TEST_F(ShiftWindowTest, AdvancedRulesOpenCentredBelowTheMenuBar)
{
    // A main window with a menu bar and an MDI area is built here, since the dialog's place is
    // measured against them. It is sized and shown before the plugin runs, so that the areas have
    // their final geometry.
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("System"));
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1100, 640);
    main.show();
    ASSERT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    // The setup window is looked for below this main window and not among the top-level windows:
    // it has to have opened inside the MDI area.
    QWidget* form = main.findChild<QWidget*>("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    // The viewport's rectangle in screen coordinates, because the frame of the dialog, a window of
    // its own, is given in those too.
    const QRect areaOnScreen(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    QRect placed;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "frmTimeAttendanceShiftAdvanceSetup");
        // Read while the dialog is still open, and with its frame, so that a title bar reaching
        // over the menu bar would count.
        placed = dialog->frameGeometry();
        click(dialog, "btnExit");
    });
    click(form, "btnAdvance");
    EXPECT_TRUE(areaOnScreen.contains(placed)) << "inside the MDI area";
    EXPECT_GE(placed.top(), main.menuBar()->mapToGlobal(QPoint(0, main.menuBar()->height())).y())
        << "below the menu bar";
    // Two pixels are allowed on each axis, since halving odd widths and heights is rounded.
    EXPECT_LE(std::abs(placed.center().x() - areaOnScreen.center().x()), 2) << "centred";
    EXPECT_LE(std::abs(placed.center().y() - areaOnScreen.center().y()), 2) << "centred";
}

TEST_F(ShiftWindowTest, AdvancedRulesTypingCountsAsAChangeAndOrderIsChecked)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    exec("UPDATE ShiftType SET EffectiveStartTime1 = '07:00', LaterLate1 = '08:05', LaterAbsent1 = '09:00', "
         "AdvanceEarly1 = '11:55', AdvanceAbsent1 = '11:00', EffectiveEndTime1 = '13:00'");
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "frmTimeAttendanceShiftAdvanceSetup");
        // The department rows were completed; the user edits the late threshold out of order.
        click(dialog, "btnEdit");
        // 07:30 lies before the section's start at 08:00, so it cannot be the time after which
        // somebody is late. It is a valid time of day, which leaves the order as the only ground
        // for the refusal.
        setText(dialog, "edtLaterLate1", "07:30");
        click(dialog, "btnOK");
        // Then in order, and the check box: leaving asks to save, Yes stores the rules.
        setText(dialog, "edtLaterLate1", "08:10");
        // Clicks the box instead of setting its state, so that the dialog notices a change by the
        // user.
        dialog->findChild<QCheckBox*>("chkFlexibleShift")->click();
        // The changes have not been saved by OK, so Exit asks. The answer has to be queued before
        // the click.
        script->answer("Yes");
        click(dialog, "btnExit");
        ran = true;
    });
    click(form, "btnAdvance");
    ASSERT_TRUE(ran);
    EXPECT_EQ(shownMessages(), QStringList({"ThresholdOutOfOrder", "SaveEdit"}));
    // Late and the flexible switch have their new values. The effective end, which nobody touched,
    // is written back as it was.
    EXPECT_EQ(rows("SELECT LaterLate1, FlexibleShift, EffectiveEndTime1 FROM ShiftType WHERE ShiftNo = 'D1'"),
              QStringList({"08:10|1|13:00"}));
}

// A user with Add and Edit but without OK saves nothing, neither through the save question of
// the advanced rules (Next, Cancel, Exit) nor by Advance while adding, which presses OK.
TEST_F(ShiftWindowTest, WithoutTheOkRightNoPathSavesAShiftOrItsAdvancedRules)
{
    // The two bits are Add and Edit. OK is left out, and the disabled buttons below confirm it.
    logInUser("planner", {{"TimeAttendanceShiftSetupI", 0x01 | 0x04}});
    exec("UPDATE ShiftType SET EffectiveStartTime1 = '07:00', LaterLate1 = '08:05', LaterAbsent1 = '09:00', "
         "AdvanceEarly1 = '11:55', AdvanceAbsent1 = '11:00', EffectiveEndTime1 = '13:00'");
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnOk"));
    // Three ways to leave an edit that would each offer to save it. The dialog is opened anew for
    // each one, and the stored value must be 08:05 every time.
    for (const char* leave : {"btnNext", "btnCancel", "btnExit"}) {
        SCOPED_TRACE(leave);
        bool ran = false;
        QStringList sounds;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(enabled(dialog, "btnOK"));
            click(dialog, "btnEdit");
            setText(dialog, "edtLaterLate1", "08:10");
            // Clears what the steps before have sounded, so that the Error found below comes from
            // the button that leaves.
            takeSounds();
            // Yes is ready in case the question should come after all. Were it asked, the change
            // would be stored and the checks below would notice.
            script->answer("Yes");
            click(dialog, leave);
            sounds = takeSounds();
            // Some of the buttons may have closed the dialog already. Only if it is still the
            // active one does it need Exit, and without that the outer click would not return.
            if (QApplication::activeModalWidget() == dialog)
                click(dialog, "btnExit");
            ran = true;
        });
        click(form, "btnAdvance");
        ASSERT_TRUE(ran);
        EXPECT_TRUE(sounds.contains("Error"));
        // The user must not even be asked, since a Yes could not be carried out.
        EXPECT_FALSE(shownMessages().contains("SaveEdit"));
        EXPECT_EQ(rows("SELECT LaterLate1 FROM ShiftType WHERE ShiftNo = 'D1'"), QStringList({"08:05"}));
        // The Yes was not used up, as no question came. Left in the queue, it would answer a box
        // in the next round.
        script->dropAnswers();
    }

    click(form, "btnAdd");
    setText(form, "edtTypeShiftNo", "N1");
    setText(form, "edtTypeShiftName", "Night");
    // Closes the advanced rules should they open; it stops with the test.
    bool opened = false;
    QTimer closer;
    closer.setInterval(0);
    // A repeating timer, unlike the single shots above: here the dialog must not open, and nobody
    // knows when it would. Should it open, it is rejected at once so that the test fails on the
    // flag instead of standing still.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    closer.start();
    takeSounds();
    click(form, "btnAdvance");
    closer.stop();
    EXPECT_FALSE(opened);
    // Exactly one Error and nothing else. The window stays in Add Mode, so what was typed is not
    // lost.
    EXPECT_EQ(takeSounds(), QStringList({"Error"}));
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ShiftType WHERE ShiftNo = 'N1'"), QStringList({"0"}));
}

TEST_F(ShiftWindowTest, AdvancedRulesChangedOrDeletedElsewhereAreNamedOnOk)
{
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* form = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(form, nullptr);
    exec("UPDATE ShiftType SET EffectiveStartTime1 = '07:00', LaterLate1 = '08:05', LaterAbsent1 = '09:00', "
         "AdvanceEarly1 = '11:55', AdvanceAbsent1 = '11:00', EffectiveEndTime1 = '13:00'");
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        click(dialog, "btnEdit");
        setText(dialog, "edtLaterLate1", "08:10");
        // Changes the row behind the open dialog, after Edit has read it. The dialog must notice
        // on OK that the stored rules are no longer those it started from.
        exec("UPDATE ShiftType SET LaterLate1 = '08:20', FlexibleShift = 1 WHERE ShiftNo = 'D1'");
        script->answer("Yes");
        click(dialog, "btnOK");
        EXPECT_EQ(text(dialog, "edtLaterLate1"), "08:20") << "Yes shows the rules as stored";
        // After Yes the dialog can still be edited, now starting from the stored values. This
        // second change then meets a row that is gone.
        setText(dialog, "edtLaterLate1", "08:15");
        exec("DELETE FROM ShiftType WHERE ShiftNo = 'D1'");
        click(dialog, "btnOK");
        // There is nothing left to edit, so the dialog goes back to viewing. It can be left by
        // Exit without a question about saving.
        EXPECT_EQ(modeText(dialog), "View Mode");
        click(dialog, "btnExit");
        ran = true;
    });
    click(form, "btnAdvance");
    ASSERT_TRUE(ran);
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged", "RecordDeleted"}));
    // OK on a deleted shift must not bring it back as a new row.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ShiftType"), QStringList({"0"}));
}

TEST_F(ShiftWindowTest, MonthRowsArrangeAndLeaveMarks)
{
    // H1 is arranged by its week rule, with D1 on Monday and on Wednesday, and the other days are
    // empty. H2 has KeepArrange 0, so the command for the week rule must not touch H2.
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange3, KeepArrange) VALUES ('H1', 'D1', 'D1', 1), "
         "('H2', 'D1', '', 0)");
    // 7 April 2027 is a Wednesday, a day for which H1's rule has a shift. It makes the holiday
    // visible as the only reason for an empty cell.
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo) VALUES (2027, 4, 7)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(rows("SELECT HolderNo FROM ArrangeData WHERE YearNo = 2027 AND MonthNo = 4 ORDER BY HolderNo"),
              QStringList({"H1", "H2"}));
    // The month pressed with the mouse lacked rows: the window said so and made them.
    EXPECT_EQ(shownMessages(), QStringList({"Notifiaction"}));

    // Arrange for H2 (not by week rule) is refused with two boxes; for H1 it fills the month.
    form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(1);
    selectCell(form, "dgdAttendRule", "H2", 0);
    script->answer("OK");
    click(form, "btnWeekRuleArrange");
    // The list holds the whole test's messages so far. The question comes first and is answered
    // with OK; only then is H2 refused.
    EXPECT_EQ(shownMessages(),
              QStringList({"Notifiaction", "ArrangeByBaseShift", "NonSetArrangeByWeekRule", "NonSetArrangeSuggestion"}));
    selectCell(form, "dgdAttendRule", "H1", 0);
    script->answer("OK");
    click(form, "btnWeekRuleArrange");
    // The 5th follows Arrange1 and the 14th follows Arrange3. The 7th is a Wednesday as well and
    // stays empty because of the holiday.
    EXPECT_EQ(cell("H1", 5, 2027, 4), "D1");  // Monday
    EXPECT_EQ(cell("H1", 7, 2027, 4), "");    // a holiday Wednesday
    EXPECT_EQ(cell("H1", 14, 2027, 4), "D1"); // Wednesday

    // F6 marks the day with one confirmed AH leave; day 31 of April is refused; Space undoes.
    form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(0);
    // Day 5 is in column 6. The shift D1 stands in the cell, so the mark has to replace it.
    selectCell(form, "dgdArrange", "H1", 2 + 5 - 1);
    key(form, "dgdArrange", Qt::Key_F6);
    // The second press on a day already marked must add no second leave. The table below holds one
    // row.
    key(form, "dgdArrange", Qt::Key_F6);
    EXPECT_EQ(cell("H1", 5, 2027, 4), "**");
    EXPECT_EQ(rows("SELECT HolderNo, LeaveDate, AttendNo, Confirm FROM LeaveData"),
              QStringList({"H1|2027-04-05|AH|1"}));
    // The grid has 31 day columns in every month, so a cell for 31 April can be chosen. The key
    // must check the date by itself, or a leave would be written for a day that does not exist.
    selectCell(form, "dgdArrange", "H1", 2 + 31 - 1);
    takeSounds();
    key(form, "dgdArrange", Qt::Key_F6);
    EXPECT_EQ(takeSounds(), QStringList({"Error"}));
    EXPECT_EQ(cell("H1", 31, 2027, 4), "");
    selectCell(form, "dgdArrange", "H1", 2 + 5 - 1);
    // Space clears the mark and deletes its leave with it. It does not bring back the D1 that the
    // mark replaced.
    key(form, "dgdArrange", Qt::Key_Space);
    EXPECT_EQ(cell("H1", 5, 2027, 4), "");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData"), QStringList({"0"}));

    // Copy of a mark is refused; a copied shift pastes into another day.
    selectCell(form, "dgdArrange", "H1", 2 + 14 - 1);
    form->findChild<QAction*>("mnuCopy")->trigger();
    selectCell(form, "dgdArrange", "H2", 2 + 3 - 1);
    form->findChild<QAction*>("mnuPaste")->trigger();
    EXPECT_EQ(cell("H2", 3, 2027, 4), "D1");

    // A new holder on service gets a row and a week rule at the next month chosen.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D01', 1)");
    mouseClick(form, "btnMonth5");
    EXPECT_EQ(shownMessages().last(), "Notifiaction");
    // The three on service, H1, H2 and H3. H9 is left out here as in April.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ArrangeData WHERE YearNo = 2027 AND MonthNo = 5"), QStringList({"3"}));
    EXPECT_EQ(rows("SELECT KeepArrange FROM AttendRule WHERE HolderNo = 'H3'"), QStringList({"1"}));
}

// An arrangement the database refuses says why below the window's text, and the month stays as
// it was.
TEST_F(ShiftWindowTest, AnArrangementTheDatabaseRefusesSaysWhy)
{
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange3, KeepArrange) VALUES ('H1', 'D1', 'D1', 1)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    // The trigger is set after the month is open, so it stops the arranging and not the opening.
    // It makes each UPDATE of a month row fail with this text.
    exec("CREATE TRIGGER Frozen BEFORE UPDATE ON ArrangeData BEGIN SELECT RAISE(ABORT, 'the plan is frozen'); END");
    form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(1);
    selectCell(form, "dgdAttendRule", "H1", 0);
    script->answer("OK");
    click(form, "btnWeekRuleArrange");
    // Clears whatever answer might be left over, so that it cannot serve a later box.
    script->dropAnswers();
    const QStringList shown = shownMessages();
    // The message is looked for anywhere in the list, because the notice about new rows and the
    // question before arranging are in it too.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(),
                            [this](const QString& text) {
                                return text.startsWith(refusal("SaveError", "the plan is frozen"));
                            }))
        << shown.join(" / ").toStdString();
    // An empty string and not "<no row>": the row made on opening is there and the day in it was
    // never filled.
    EXPECT_EQ(cell("H1", 5, 2027, 4), "");
}

TEST_F(ShiftWindowTest, ALeaveMarkThatACommandOverwritesTakesItsLeaveWithIt)
{
    // Only Monday is set, D1 for H1 and nothing for H2. The 5th and the 12th of April 2027 are
    // Mondays and the 6th is a Tuesday.
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, KeepArrange) VALUES ('H1', 'D1', 1), ('H2', '', 1)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    const auto selectDay = [&](const char* holder, int day) { selectCell(form, "dgdArrange", holder, 2 + day - 1); };
    // Four marks, one for each way of overwriting tested below: the 6th for the shift list, both
    // on the 5th for clearing the day, and H2's 12th for Arrange All.
    for (const auto& [holder, day] : std::initializer_list<std::pair<const char*, int>>{{"H1", 5}, {"H1", 6}, {"H2", 5}, {"H2", 12}}) {
        selectDay(holder, day);
        key(form, "dgdArrange", Qt::Key_F6);
    }
    // Each mark has its own row in LeaveData. The same query is run after each command, so a leave
    // left behind, or one taken from another day, shows at once.
    const QString leaves = "SELECT HolderNo, LeaveDate FROM LeaveData WHERE AttendNo = 'AH' ORDER BY HolderNo, LeaveDate";
    EXPECT_EQ(rows(leaves), QStringList({"H1|2027-04-05", "H1|2027-04-06", "H2|2027-04-05", "H2|2027-04-12"}));

    // The shift chosen in the shift list replaces a marked day, and the day's leave goes.
    selectDay("H1", 6);
    // The shift goes into the current cell of the month grid, so the day has to be selected before
    // the row in the shift list is clicked.
    clickRow(form, "dbgDepartShift", "D1", true);
    EXPECT_EQ(cell("H1", 6, 2027, 4), "D1");
    EXPECT_EQ(rows(leaves), QStringList({"H1|2027-04-05", "H2|2027-04-05", "H2|2027-04-12"}));

    // Clearing day 5 for everyone takes both leaves of that day.
    selectDay("H1", 5);
    script->answer("OK");
    // The current cell gives just the day. The command clears that day for every holder listed, so
    // H2's mark goes although H1's cell is selected.
    click(form, "btnArrangeClearDayAll");
    EXPECT_EQ(cell("H1", 5, 2027, 4), "");
    EXPECT_EQ(rows(leaves), QStringList({"H2|2027-04-12"}));

    // Arrange All fills H2's month from its week rule, which leaves the day empty.
    script->answer("OK");
    click(form, "btnArrangeAll");
    // H2's rule holds an empty Monday, and that too counts as writing the day: the mark goes and
    // so does its leave. The same Monday gives H1 its D1.
    EXPECT_EQ(cell("H2", 12, 2027, 4), "");
    EXPECT_EQ(cell("H1", 12, 2027, 4), "D1");
    EXPECT_EQ(rows(leaves), QStringList());
    EXPECT_EQ(shownMessages(), QStringList({"Notifiaction", "ClearDayAllMonthArrangeRecord", "ArrangeAllByBaseShift"}));
}

TEST_F(ShiftWindowTest, ArrangeCopyWritesTheChosenDepartmentsMonth)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    // H9 left service after its row was made; it is in the copy month all the same.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo) VALUES ('H9', 2027, 4)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    // Written after the window has read the month, so the copy has to work with what is in the
    // table and not with an older state of the grid. H1 is the source, with a shift on the 1st and
    // a leave mark on the 2nd.
    exec("UPDATE ArrangeData SET Day1 = 'D1', Day2 = '**' WHERE HolderNo = 'H1'");
    // H2 has its own value on the 2nd. It shows below that the mark is skipped altogether, neither
    // copied nor turned into an empty day.
    exec("UPDATE ArrangeData SET Day2 = 'X' WHERE HolderNo = 'H2'");
    // Empties the log so that the rows compared below come from the copy.
    exec("DELETE FROM ProgramRun");
    selectCell(form, "dgdArrange", "H1", 2);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* copy = QApplication::activeModalWidget();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->objectName(), "frmTimeAttendanceShiftArrangeCopy");
        // The source box starts with the holder whose cell was current in the arrangement.
        EXPECT_EQ(comboItems(copy, "cmbHolder").value(0), "H1 : Ann");
        // The last argument chooses the department as a target of the copy. H3 belongs to the
        // other department, which is not chosen.
        clickNode(copy, "trvDepartment", "Works", true);
        click(copy, "btnOk");
        ran = true;
    });
    click(form, "btnArrangeCopy");
    ASSERT_TRUE(ran);
    EXPECT_EQ(cell("H2", 1, 2027, 4), "D1");
    EXPECT_EQ(cell("H2", 2, 2027, 4), "X"); // a leave mark is not copied
    EXPECT_EQ(cell("H9", 1, 2027, 4), "D1");
    EXPECT_EQ(cell("H3", 1, 2027, 4), "");
    // One log row for each holder of the department in that month, the source H1 among them.
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceShiftArrangeI' ORDER BY Detail"),
              QStringList({"H1", "H2", "H9"}));
    // The mark was written by SQL without a leave, and the copy must not make up one for anybody.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData"), QStringList({"0"}));
}

TEST_F(ShiftWindowTest, WeekRuleCopyTakesTheChosenSourcesSwitches)
{
    // The two rules differ in all three columns, so that the result shows whose values were
    // copied, including the switches.
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, VacationArrange, KeepArrange) VALUES ('H1', 'D1', 0, 1), "
         "('H2', 'N', 1, 0)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(1);
    selectCell(form, "dgdAttendRule", "H1", 0);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* copy = QApplication::activeModalWidget();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->objectName(), "frmTimeAttendanceWeekRuleCopy");
        auto* source = copy->findChild<QComboBox*>("cmbHolder");
        source->setCurrentIndex(1); // H2
        // Qt emits activated only when a user picks an item, not when the index is set by code.
        // The dialog is told by hand, with the same index.
        emit source->activated(1);
        clickRow(copy, "dbgAttendRule", "H1", true);
        click(copy, "btnOk");
        ran = true;
    });
    click(form, "btnWeekRuleCopy");
    ASSERT_TRUE(ran);
    // H1 has taken over all of H2's values, with KeepArrange 0 among them. The source itself is
    // unchanged.
    EXPECT_EQ(rows("SELECT HolderNo, Arrange1, VacationArrange, KeepArrange FROM AttendRule ORDER BY HolderNo"),
              QStringList({"H1|N|1|0", "H2|N|1|0"}));
}

// A department taken from the user (its UserRightDept row deleted elsewhere) while the copies
// are open: their root lists its holders no more, its node lists nobody, and a copy to the
// departments chosen before leaves its holders untouched; the arrangement window's node of it
// lists nobody at the next click.
TEST_F(ShiftWindowTest, ADepartmentTakenFromTheUserLeavesTheOpenCopiesAndTheArrangement)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, VacationArrange, KeepArrange) VALUES ('H1', 'D1', 1, 1), "
         "('H2', '', 0, 1), ('H3', '', 0, 1)");
    logInUser("works", {{"TimeAttendanceShiftArrangeI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01'), ('works', 'D02')");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    exec("UPDATE ArrangeData SET Day1 = 'D1' WHERE HolderNo = 'H1'");
    struct Copy {
        const char* button;
        int page;
        const char* grid;
    };
    // Both copies go through the same steps. They differ in the button, the page it is on and the
    // grid that supplies the current holder.
    const Copy copies[] = {{"btnArrangeCopy", 0, "dgdArrange"}, {"btnWeekRuleCopy", 1, "dgdAttendRule"}};
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.button);
        // Gives the department back for the second round. The condition keeps the first round,
        // where the row still exists, from adding it twice.
        exec("INSERT INTO UserRightDept (UserID, DepartmentNo) SELECT 'works', 'D02' WHERE NOT EXISTS "
             "(SELECT 1 FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02')");
        form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(c.page);
        // Reads the lists again with the department restored, so that the second round starts as
        // the first did.
        clickNode(form, "trvDepartment", "All Departments");
        selectCell(form, c.grid, "H1", 2);
        QStringList rootListed;
        // A value no grid would give, since the expected result is an empty list. Without it a
        // step that never ran would look like success.
        QStringList nodeListed{"<not read>"};
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* copy = QApplication::activeModalWidget();
            ASSERT_NE(copy, nullptr);
            // Chooses all departments as targets while the user still has both. The plain clicks
            // further down only change what is listed and leave this choice as it is.
            clickNode(copy, "trvDepartment", "All Departments", true);
            exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
            clickNode(copy, "trvDepartment", "Office");
            nodeListed = gridColumnAt(copy, "dbgAttendRule");
            clickNode(copy, "trvDepartment", "All Departments");
            rootListed = gridColumnAt(copy, "dbgAttendRule");
            // The target chosen at the root still covers the department that was taken away. The
            // copy must look at the rights again instead of trusting the choice.
            click(copy, "btnOk");
            ran = true;
        });
        click(form, c.button);
        ASSERT_TRUE(ran);
        EXPECT_EQ(nodeListed, QStringList());
        EXPECT_EQ(rootListed, QStringList({"H1", "H2"}));
    }
    // The copy itself went through: H2 got D1 from H1, and only H3 was left out. The rules below
    // show the same for the second copy.
    EXPECT_EQ(cell("H2", 1, 2027, 4), "D1");
    EXPECT_EQ(cell("H3", 1, 2027, 4), "");
    EXPECT_EQ(rows("SELECT HolderNo, Arrange1, VacationArrange FROM AttendRule ORDER BY HolderNo"),
              QStringList({"H1|D1|1", "H2|D1|1", "H3||0"}));

    clickNode(form, "trvDepartment", "Office");
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList());
    EXPECT_EQ(gridColumnAt(form, "dgdAttendRule"), QStringList());
    clickNode(form, "trvDepartment", "All Departments");
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList({"H1", "H2"}));
}

// A department taken from the user while the arrangement report and the advanced rules are open:
// the report leaves it out whether it was chosen or all departments are, and Unselect All of the
// department shifts leaves its row alone.
TEST_F(ShiftWindowTest, ADepartmentTakenFromTheUserLeavesTheReportAndTheDepartmentShifts)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    exec("INSERT INTO DepartmentShift (ShiftNo, DepartmentNo, ShiftSelect) VALUES ('D1', 'D02', 1)");
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1', 2027, 2, 'D1'), ('H3', 2027, 2, 'D1')");
    logInUser("works", {{"TimeAttendanceShiftArrangeR", 0x40}, {"TimeAttendanceShiftSetupI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01'), ('works', 'D02')");

    EXPECT_EQ(run("ShowTimeAttendanceShiftArrangeR"), 1);
    QWidget* report = window("frmTimeAttendanceShiftArrangeR");
    ASSERT_NE(report, nullptr);
    report->findChild<QSpinBox*>("edtYY")->setValue(2027);
    report->findChild<QSpinBox*>("edtMM")->setValue(2);
    click(report, "rbDepartment");
    // The items follow the departments, so index 0 is Works and index 1 is Office. It is chosen
    // while the user still has the right to it.
    report->findChild<QComboBox*>("edDepartment")->setCurrentIndex(1); // Office
    exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
    click(report, "btnView");
    EXPECT_EQ(reportRows("ArrangePrint").size(), 0);
    click(report, "rbAll");
    click(report, "btnView");
    QStringList printed;
    // Column 1 of this report's rows is the holder's number. Column 0 holds the row's own number.
    for (const QJsonValue& row : reportRows("ArrangePrint"))
        printed << row.toArray()[1].toString().trimmed();
    EXPECT_EQ(printed, QStringList({"H1"}));
    closeWindow(report);

    // The right is given back so that the advanced rules open with both departments and lose one
    // while they are open.
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D02')");
    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* setup = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(setup, nullptr);
    QStringList listed{"<not shown>"};
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        click(dialog, "btnEdit");
        auto* pages = dialog->findChild<QTabWidget*>("pagType");
        // The button that unselects all works on the department page, so that page is brought to
        // the front first.
        pages->setCurrentWidget(pages->findChild<QWidget*>("tbsDepartmentShift"));
        exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
        click(dialog, "btnDisSelect");
        // Column 2 of this grid is the department's name. The command has read the list again, and
        // Office is gone from it.
        listed = gridColumnAt(dialog, "dgdSet", 2);
        click(dialog, "btnExit");
    });
    click(setup, "btnAdvance");
    EXPECT_EQ(listed, QStringList({"Works"}));
    // Works was unselected and Office kept its 1. Both rows still exist, since the command changes
    // the switch and deletes nothing.
    EXPECT_EQ(rows("SELECT DepartmentNo, ShiftSelect FROM DepartmentShift WHERE ShiftNo = 'D1' ORDER BY DepartmentNo"),
              QStringList({"D01|0", "D02|1"}));
    closeWindow(setup);
}

// A department taken from the user leaves the arrangement window's tree and the tree of an open
// copy at the next click on each, once the click is handled; the node clicked stays shown.
TEST_F(ShiftWindowTest, ADepartmentTakenFromTheUserLeavesTheArrangementTreesAtTheNextClick)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office'), ('D03', 'Yard')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1), "
         "('H4', 'Dee', 'D03', 1)");
    logInUser("works", {{"TimeAttendanceShiftArrangeI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01'), ('works', 'D02'), ('works', 'D03')");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    // The tree as text, each level indented by two blanks. Office stands in the middle, so that
    // taking it out moves the node after it.
    const QStringList all{"All Departments", "  Works", "  Office", "  Yard"};
    const QStringList left{"All Departments", "  Works", "  Yard"};
    ASSERT_EQ(treeTexts(form, "trvDepartment"), all);
    selectCell(form, "dgdArrange", "H1", 2);
    QStringList copyBefore;
    QStringList copyAfter;
    QStringList copyListed{"<not read>"};
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* copy = QApplication::activeModalWidget();
        ASSERT_NE(copy, nullptr);
        copyBefore = treeTexts(copy, "trvDepartment");
        exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
        // Clicks a department the user keeps, not the one taken away. Any click on the tree is
        // enough to bring it up to date.
        clickNode(copy, "trvDepartment", "Yard");
        QCoreApplication::processEvents(); // the event loop's turn after the click
        copyAfter = treeTexts(copy, "trvDepartment");
        copyListed = gridColumnAt(copy, "dbgAttendRule");
        // Closes the copy without copying; this test is about its tree alone.
        click(copy, "btnCloseNew");
        ran = true;
    });
    click(form, "btnArrangeCopy");
    ASSERT_TRUE(ran);
    EXPECT_EQ(copyBefore, all);
    EXPECT_EQ(copyAfter, left);
    EXPECT_EQ(copyListed, QStringList({"H4"}));

    EXPECT_EQ(treeTexts(form, "trvDepartment"), all) << "no click on the arrangement's tree yet";
    clickNode(form, "trvDepartment", "Works");
    QCoreApplication::processEvents();
    EXPECT_EQ(treeTexts(form, "trvDepartment"), left);
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList({"H1", "H2"}));
    // Yard moved up one place when Office went. Were the departments still found by their old
    // place in the tree, this click would list somebody else's holders or none.
    clickNode(form, "trvDepartment", "Yard");
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList({"H4"})) << "Yard's node stands for Yard";
}

// The commands that act on every listed holder, and the week-rule print, read the user's
// departments at each use: a department taken from the user after the lists were read keeps
// its holders' months and week rules, and is not printed.
TEST_F(ShiftWindowTest, TheAllCommandsAndTheWeekRulePrintLeaveADepartmentTakenFromTheUser)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    // All seven weekdays have D1 and holidays are worked too, so Arrange All must put D1 on the
    // 1st whatever day of the week that is.
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange2, Arrange3, Arrange4, Arrange5, Arrange6, Arrange7, "
         "VacationArrange, KeepArrange) VALUES ('H1', 'D1', 'D1', 'D1', 'D1', 'D1', 'D1', 'D1', 1, 1), "
         "('H2', 'D1', 'D1', 'D1', 'D1', 'D1', 'D1', 'D1', 1, 1), ('H3', 'D1', 'D1', 'D1', 'D1', 'D1', 'D1', 'D1', 1, 1)");
    logInUser("works", {{"TimeAttendanceShiftArrangeI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01'), ('works', 'D02')");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    auto* pages = form->findChild<QTabWidget*>("pgcArrange");
    // One command that acts on every listed holder. The query in check takes the holder's number;
    // H1 must come out with after and H3 must keep before, so one query proves that the command
    // worked and that it left the other department alone.
    struct Command {
        const char* button;
        int page;
        const char* grid;
        const char* check; // H1's value after the command, H3's before and after
        const char* before;
        const char* after;
    };
    const Command commands[] = {
        {"btnArrangeClearHolderAll", 0, "dgdArrange", "SELECT Day1 FROM ArrangeData WHERE HolderNo = '%1' AND YearNo = 2027 AND MonthNo = 4", "X", ""},
        {"btnArrangeClearDayAll", 0, "dgdArrange", "SELECT Day1 FROM ArrangeData WHERE HolderNo = '%1' AND YearNo = 2027 AND MonthNo = 4", "X", ""},
        {"btnArrangeAll", 0, "dgdArrange", "SELECT Day1 FROM ArrangeData WHERE HolderNo = '%1' AND YearNo = 2027 AND MonthNo = 4", "X", "D1"},
        {"btnWeekRuleClearHolderAll", 1, "dgdAttendRule", "SELECT Arrange1 FROM AttendRule WHERE HolderNo = '%1'", "D1", ""},
        {"btnWeekRuleClearDayAll", 1, "dgdAttendRule", "SELECT Arrange1 FROM AttendRule WHERE HolderNo = '%1'", "D1", ""},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.button);
        exec("INSERT INTO UserRightDept (UserID, DepartmentNo) SELECT 'works', 'D02' WHERE NOT EXISTS "
             "(SELECT 1 FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02')");
        // Sets all holders to known values before each command, since the command before has
        // changed H1 and H2. The X is no shift of the table, so a value written by a command
        // cannot be taken for it.
        exec("UPDATE ArrangeData SET Day1 = 'X'");
        exec("UPDATE AttendRule SET Arrange1 = 'D1'");
        pages->setCurrentIndex(c.page);
        clickNode(form, "trvDepartment", "Works"); // the lists are read again from the root
        clickNode(form, "trvDepartment", "All Departments");
        // H3 must be in the list before the right is taken away. Otherwise the command would leave
        // H3 alone merely because it was never listed.
        ASSERT_EQ(gridColumnAt(form, c.grid), QStringList({"H1", "H2", "H3"}));
        // Column 2 is the first day of the month grid and the first weekday of the rule grid. The
        // commands that clear a day clear exactly the column checked.
        selectCell(form, c.grid, "H1", 2);
        exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
        script->answer("OK");
        click(form, c.button);
        EXPECT_EQ(value(QString::fromLatin1(c.check).arg("H1")), QString::fromLatin1(c.after));
        EXPECT_EQ(value(QString::fromLatin1(c.check).arg("H3")), QString::fromLatin1(c.before));
        EXPECT_EQ(gridColumnAt(form, c.grid), QStringList({"H1", "H2"}));
        // Lets the work put off until after the click, such as taking Office out of the tree,
        // finish before the next round gives the right back.
        QCoreApplication::processEvents();
    }

    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D02')");
    pages->setCurrentIndex(1);
    clickNode(form, "trvDepartment", "Works");
    clickNode(form, "trvDepartment", "All Departments");
    ASSERT_EQ(gridColumnAt(form, "dgdAttendRule"), QStringList({"H1", "H2", "H3"}));
    exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
    click(form, "btnWeekRuleOutput");
    QStringList printed;
    for (const QJsonValue& row : reportRows("AttendRule"))
        printed << row.toArray()[0].toString().trimmed();
    // The rule report has the holder's number in column 0, not in column 1 as the month report
    // does.
    EXPECT_EQ(printed, QStringList({"H1", "H2"}));
}

// The copies' source box is filled when the window opens: a source holder whose department is
// taken from the user after that is neither read nor copied, and the window stays open.
TEST_F(ShiftWindowTest, TheCopiesRefuseASourceHolderOfADepartmentTakenFromTheUser)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    // H3, the source to be refused, has values that differ from the others in every column. Any
    // part of it that was copied would be seen in the rows at the end.
    exec("INSERT INTO AttendRule (HolderNo, Arrange1, VacationArrange, KeepArrange) VALUES ('H1', '', 0, 1), "
         "('H2', '', 0, 1), ('H3', 'N', 1, 0)");
    logInUser("works", {{"TimeAttendanceShiftArrangeI", 0x7F}});
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    exec("UPDATE ArrangeData SET Day1 = 'N' WHERE HolderNo = 'H3'");
    // Emptied after the window is open, so that the count at the end shows whether a refused copy
    // left an entry in the log.
    exec("DELETE FROM ProgramRun");
    struct Copy {
        const char* button;
        int page;
    };
    for (const Copy& c : {Copy{"btnArrangeCopy", 0}, Copy{"btnWeekRuleCopy", 1}}) {
        SCOPED_TRACE(c.button);
        // Starts each round with exactly the two departments, whatever the round before has left.
        exec("DELETE FROM UserRightDept");
        exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01'), ('works', 'D02')");
        form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(c.page);
        QString message;
        bool stayed = false;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* copy = QApplication::activeModalWidget();
            ASSERT_NE(copy, nullptr);
            auto* source = copy->findChild<QComboBox*>("cmbHolder");
            const int h3 = int(comboItems(copy, "cmbHolder").indexOf("H3 : Cy"));
            ASSERT_GE(h3, 0);
            // H3 is still offered here, since the box was filled with the right in place. The
            // right goes only after H3 is chosen and the target is set, just before OK.
            source->setCurrentIndex(h3);
            emit source->activated(h3);
            clickNode(copy, "trvDepartment", "Works", true);
            exec("DELETE FROM UserRightDept WHERE UserID = 'works' AND DepartmentNo = 'D02'");
            takeSounds();
            click(copy, "btnOk");
            message = lastMessage();
            // Noted before the dialog is closed below. After a refusal it has to be open, so that
            // another source can be chosen.
            stayed = QApplication::activeModalWidget() == copy;
            EXPECT_TRUE(takeSounds().contains("Error"));
            if (stayed)
                click(copy, "btnCloseNew");
            ran = true;
        });
        click(form, c.button);
        ASSERT_TRUE(ran);
        EXPECT_EQ(message, "CopySourceNotYours");
        EXPECT_TRUE(stayed);
    }
    EXPECT_EQ(rows("SELECT HolderNo, Day1 FROM ArrangeData WHERE YearNo = 2027 AND MonthNo = 4 ORDER BY HolderNo"),
              QStringList({"H1|", "H2|", "H3|N"}));
    EXPECT_EQ(rows("SELECT HolderNo, Arrange1, VacationArrange, KeepArrange FROM AttendRule ORDER BY HolderNo"),
              QStringList({"H1||0|1", "H2||0|1", "H3|N|1|0"}));
    // The refused copies changed no row, as the two queries above show, and have logged none
    // either.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceShiftArrangeI'"), QStringList({"0"}));
}

TEST_F(ShiftWindowTest, WithoutTheOkRightNothingChanges)
{
    logInUser("viewer", {{"TimeAttendanceShiftArrangeI", 0x40}});
    // Both holders get their month rows and week rules beforehand, so the window has nothing to
    // make when it opens for a user without the right to change.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1', 2027, 4, 'D1'), ('H2', 2027, 4, '')");
    exec("INSERT INTO AttendRule (HolderNo, KeepArrange) VALUES ('H1', 1), ('H2', 1)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(enabled(form, "btnArrangeAll"));
    EXPECT_FALSE(enabled(form, "btnArrangeClearHolder"));
    // This button stays enabled with the one right the user has, so the window is not simply
    // disabled as a whole.
    EXPECT_TRUE(enabled(form, "btnArrangeOutput"));
    selectCell(form, "dgdArrange", "H1", 2 + 5 - 1);
    // The keys reach the grid directly and pass by the disabled buttons. They must check the right
    // themselves, or F6 would write a leave and Space would clear the D1.
    key(form, "dgdArrange", Qt::Key_F6);
    key(form, "dgdArrange", Qt::Key_Space);
    EXPECT_EQ(cell("H1", 5, 2027, 4), "D1");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LeaveData"), QStringList({"0"}));
}

TEST_F(ShiftWindowTest, ReportsOfTheArrangementWindowListItsDepartment)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    // The department chosen in the tree also limits the reports. H3 in the other department must
    // appear in neither.
    clickNode(form, "trvDepartment", "Works");
    form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(1);
    click(form, "btnWeekRuleOutput");
    QStringList listed;
    for (const QJsonValue& row : reportRows("AttendRule"))
        listed << row.toArray()[0].toString().trimmed();
    EXPECT_EQ(listed, QStringList({"H1", "H2"}));
    form->findChild<QTabWidget*>("pgcArrange")->setCurrentIndex(0);
    click(form, "btnArrangeOutput");
    // The list is filled anew from the second report, so the names of the first must not stay in
    // it.
    listed.clear();
    for (const QJsonValue& row : reportRows("ArrangePrint"))
        listed << row.toArray()[1].toString().trimmed();
    EXPECT_EQ(listed, QStringList({"H1", "H2"}));
}

TEST_F(ShiftWindowTest, TheHolderBoxFindsOneHolderAndTakesTypedTextAsAValue)
{
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    clickNode(form, "trvDepartment", "Works");
    // Types into the box, gives the signal of the Enter key, which setText does not send, and
    // returns the holders then listed. Blanks around the numbers are cut off before comparing.
    const auto search = [&](const QString& typed) {
        auto* box = form->findChild<QLineEdit*>("edtHolderNo");
        box->setText(typed);
        emit box->returnPressed();
        QStringList listed;
        QTableView* view = grid(form, "dgdArrange");
        for (int row = 0; row < view->model()->rowCount(); ++row)
            listed << view->model()->index(row, 0).data().toString().trimmed();
        return listed;
    };
    // The blanks are dropped and small letters find the number too.
    EXPECT_EQ(search(" h2 "), QStringList({"H2"}));
    // The quote stays part of the text searched for, and no holder has such a number. Read as SQL,
    // the condition would hold for every row and list both.
    EXPECT_EQ(search("x' OR '1'='1"), QStringList());
    // An empty box lifts the search and goes back to the department chosen in the tree.
    EXPECT_EQ(search(""), QStringList({"H1", "H2"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ArrangeData WHERE YearNo = 2027 AND MonthNo = 4"), QStringList({"2"}));
}

TEST_F(ShiftWindowTest, SizeSettingsThatAreNoNumbersGiveTheDefaultSize)
{
    // Must be written before the window opens and reads its size. One value is no number at all,
    // the other begins like one and would give 12 if only its start were read.
    folder->writeFile("QZMain.ini", "[System]\nPlaySound=1\n[ShiftArrangeFormSet]\nFormWidth=wide\nFormHeight=12x\n");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    // Closing writes the window's size back to the same file, where it can be checked.
    closeWindow(form);
    QFile ini(folder->path() + "QZMain.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    const QRegularExpression width("FormWidth=(\\d+)"), height("FormHeight=(\\d+)");
    // With no match captured(1) is empty and toInt gives 0, so a setting left as a word fails here
    // as well as one that is too small.
    EXPECT_GT(width.match(text).captured(1).toInt(), 200) << text.toStdString();
    EXPECT_GT(height.match(text).captured(1).toInt(), 200) << text.toStdString();
}

TEST_F(ShiftWindowTest, ArrangementReportOfADepartment)
{
    // Three rows, of which one fits: H9 has the right month but is not on service, and H2 has only
    // a row for March.
    exec("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1', 2027, 2, 'D1'), ('H9', 2027, 2, 'D1'), "
         "('H2', 2027, 3, 'D1')");
    EXPECT_EQ(run("ShowTimeAttendanceShiftArrangeR"), 1);
    QWidget* form = window("frmTimeAttendanceShiftArrangeR");
    ASSERT_NE(form, nullptr);
    form->findChild<QSpinBox*>("edtYY")->setValue(2027);
    form->findChild<QSpinBox*>("edtMM")->setValue(2);
    // The department is not picked by hand. Works is the only one there is, so the box already
    // stands on it.
    click(form, "rbDepartment");
    click(form, "btnView");
    const QJsonArray rows = reportRows("ArrangePrint");
    ASSERT_EQ(rows.size(), 1); // H9 is not on service; H2 has no February row
    // T1.* first: DataNo, HolderNo, YearNo, MonthNo, Day1..
    EXPECT_EQ(rows[0].toArray()[1].toString().trimmed(), "H1");
    EXPECT_EQ(rows[0].toArray()[4].toString().trimmed(), "D1");
}

// A user whose department rights leave out a department finds none of its holders through the
// holder box, neither in the lists nor in the month report, and is not offered one as the
// source of an arrangement copy.
TEST_F(ShiftWindowTest, TheHolderBoxReportAndCopySourceKeepToTheUsersDepartments)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D02', 'Office')");
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H3', 'Cy', 'D02', 1)");
    logInUser("works", {{"TimeAttendanceShiftArrangeI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('works', 'D01')");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    auto* box = form->findChild<QLineEdit*>("edtHolderNo");
    box->setText("H3");
    emit box->returnPressed();
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList());
    EXPECT_EQ(gridColumnAt(form, "dgdAttendRule"), QStringList());
    click(form, "btnArrangeOutput");
    // An empty report and one that was never written would both give no rows. This check tells
    // them apart.
    EXPECT_TRUE(reportWritten("ArrangePrint"));
    EXPECT_EQ(reportRows("ArrangePrint").size(), 0);

    // Lifts the search for H3. Without this the grid would stay empty and there would be no cell
    // to start the copy from.
    box->setText("");
    emit box->returnPressed();
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList({"H1", "H2"}));
    selectCell(form, "dgdArrange", "H1", 2);
    QStringList sources;
    QTimer::singleShot(0, [&] {
        QWidget* copy = QApplication::activeModalWidget();
        ASSERT_NE(copy, nullptr);
        sources = comboItems(copy, "cmbHolder");
        click(copy, "btnCloseNew");
    });
    click(form, "btnArrangeCopy");
    // H3 has a month row like the others but must not be offered, because a copy would show that
    // holder's arrangement to the user.
    EXPECT_EQ(sources, QStringList({"H1 : Ann", "H2 : Bob"}));
    EXPECT_EQ(shownMessages(), QStringList({"Notifiaction"})); // the month's rows were made
}

// Department rights that cannot be read list no department and no holder, never all of them,
// and the user is told: the arrangement window with its month report, the advanced rules'
// department shifts and the arrangement report.
TEST_F(ShiftWindowTest, UnreadableDepartmentRightsListNothingAndSaySo)
{
    // Every query of the rights now fails. That must not be taken for a user without limits, which
    // would list every department.
    exec("DROP TABLE UserRightDept");
    QWidget* form = openArrangement(2027, 4);
    ASSERT_NE(form, nullptr);
    // The user is told of the rights before the notice about the month's rows. Those are made all
    // the same, though none of them is listed.
    EXPECT_EQ(shownMessages(), QStringList({"DepartmentRightError", "Notifiaction"}));
    // Only the root is left in the tree, with no department below it.
    EXPECT_EQ(treeTexts(form, "trvDepartment").size(), 1);
    EXPECT_EQ(gridColumnAt(form, "dgdArrange"), QStringList());
    EXPECT_EQ(gridColumnAt(form, "dbgDepartShift"), QStringList());
    click(form, "btnArrangeOutput");
    EXPECT_TRUE(reportWritten("ArrangePrint"));
    EXPECT_EQ(reportRows("ArrangePrint").size(), 0);
    closeWindow(form);

    EXPECT_EQ(run("ShowTimeAttendanceShiftSetup"), 1);
    QWidget* setup = window("frmTimeAttendanceShiftSetup");
    ASSERT_NE(setup, nullptr);
    QStringList departmentShifts{"<not shown>"};
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        departmentShifts = gridColumnAt(dialog, "dgdSet");
        click(dialog, "btnExit");
    });
    click(setup, "btnAdvance");
    EXPECT_EQ(departmentShifts, QStringList());
    // The one row from SetUp. Opening the advanced rules without a readable list of departments
    // neither adds rows nor removes any.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DepartmentShift"), QStringList({"1"}));
    closeWindow(setup);

    EXPECT_EQ(run("ShowTimeAttendanceShiftArrangeR"), 1);
    QWidget* report = window("frmTimeAttendanceShiftArrangeR");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(comboItems(report, "edDepartment"), QStringList());
    report->findChild<QSpinBox*>("edtYY")->setValue(2027);
    report->findChild<QSpinBox*>("edtMM")->setValue(4);
    click(report, "btnView");
    EXPECT_EQ(reportRows("ArrangePrint").size(), 0);
    // Two more notices than at the start of the test, and not one for every step that needed the
    // rights.
    EXPECT_EQ(shownMessages(), QStringList({"DepartmentRightError", "Notifiaction", "DepartmentRightError",
                                            "DepartmentRightError"}));
}
