// The holiday calendar through QZBasic's exports, driven by its controls: the calendar of a
// month, adding by double-click, editing, one row per date, errors that keep the entry, the
// modes, the rights, the report and the window's life.
#include "BasicFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

using namespace basictest;

namespace {

class HolidayWindowTest : public BasicTest {
protected:
    // Opens the holiday window on a year and month as the user chooses them.
    QWidget* openOn(int year, int month)
    {
        EXPECT_EQ(run("ShowHoliDay"), 1);
        QWidget* form = window("frmHoliday");
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        chooseYear(form, year);
        click(form, qPrintable(QStringLiteral("btnMonth%1").arg(month)));
        takeSounds();
        return form;
    }

    // Returns void because the ASSERT macros leave a function with a plain return. A failed ASSERT
    // ends only this helper, not the test that called it.
    static void chooseYear(QWidget* form, int year)
    {
        auto* box = form->findChild<QComboBox*>("cmbYear");
        ASSERT_NE(box, nullptr);
        const int index = box->findText(QString::number(year));
        ASSERT_GE(index, 0) << year;
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand to have the window react as to a real selection.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Puts together an object name such as pnDay25 or labDate25. The number is the slot and not
    // the day; the two agree only in a month that starts on a Sunday.
    static QWidget* slot(QWidget* form, const char* kind, int number)
    {
        return form->findChild<QWidget*>(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(number));
    }

    // Gives the first pressed month button, or 0 when none is pressed.
    static int checkedMonth(QWidget* form)
    {
        for (int month = 1; month <= 12; ++month)
            if (form->findChild<QAbstractButton*>(QStringLiteral("btnMonth%1").arg(month))->isChecked())
                return month;
        return 0;
    }

    // A write of another workstation: a connection of its own to the same database file.
    void elsewhere(const QString& sql)
    {
        {
            // The inner block destroys the query and the connection object before removeDatabase
            // is called; Qt warns and leaves queries unusable when a connection is removed while
            // still in use. The timeout lets SQLite wait up to 5000 ms for a lock held by the
            // window's connection.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other_workstation");
            other.setDatabaseName(folder->path() + "KELMAR.db");
            other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
            ASSERT_TRUE(other.open());
            QSqlQuery query(other);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("other_workstation");
    }
};

TEST_F(HolidayWindowTest, TheMonthLiesOnTheSlotsWithWeekdayColoursAndHolidaysMarked)
{
    // Two holidays in one month: a name that reads in full on the panel, and one without any blank
    // to break at, which therefore has to be cut inside the word.
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 12, 25, 'Christmas Day'), "
         "(2024, 12, 11, 'RemembranceOfTheDead')");
    // December 2024 starts on a Sunday: day d lies in slot d.
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    for (int number = 1; number <= 37; ++number) {
        SCOPED_TRACE(number);
        // Each slot is a panel and a date label, and the two must appear and vanish together. With
        // 31 days from slot 1, slots 32 to 37 are hidden.
        EXPECT_EQ(slot(form, "pnDay", number)->isVisible(), number <= 31);
        EXPECT_EQ(slot(form, "labDate", number)->isVisible(), number <= 31);
    }
    EXPECT_EQ(labelText(form, "labDate25"), "25");
    const auto textColour = [&](int number) {
        return slot(form, "labDate", number)->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(textColour(1), QColor(255, 0, 0)) << "Sunday";
    EXPECT_EQ(textColour(7), QColor(0, 128, 0)) << "Saturday";
    EXPECT_EQ(textColour(3), QColor(0, 0, 128));
    QWidget* christmas = slot(form, "pnDay", 25);
    EXPECT_EQ(christmas->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(christmas->toolTip(), "Christmas Day");
    // The panel may break the name over two lines, so the line break is turned back into a blank
    // before comparing. The hint above carries the name unbroken.
    EXPECT_EQ(labelText(form, "pnDay25").replace('\n', ' '), "Christmas Day");
    // A name longer than the panel is cut to two lines that fit, the rest in its hint.
    auto* longName = form->findChild<QLabel*>("pnDay11");
    const QStringList lines = longName->text().split('\n');
    EXPECT_LE(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_LE(longName->fontMetrics().horizontalAdvance(line), longName->contentsRect().width()) << line.toStdString();
    EXPECT_EQ(longName->toolTip(), "RemembranceOfTheDead");
    // A free day keeps the plain panel colour and shows its month and day as hint, so the hint
    // alone tells a free day from a marked one.
    EXPECT_EQ(slot(form, "pnDay", 24)->palette().color(QPalette::Window), QColor(166, 202, 240));
    EXPECT_EQ(slot(form, "pnDay", 24)->toolTip(), "12/24");

    // March 2024 starts on a Friday: slots 1 to 5 and 37 stay empty and cannot be clicked.
    click(form, "btnMonth3");
    // Day 1 lies in slot 6 and day 31 in slot 6 + 31 - 1 = 36, which leaves one empty slot at the
    // end. Slots shown for December must be hidden again when the month changes.
    for (int number : {1, 5, 37})
        EXPECT_FALSE(slot(form, "pnDay", number)->isVisible()) << number;
    EXPECT_EQ(labelText(form, "labDate6"), "1");
    EXPECT_EQ(labelText(form, "labDate36"), "31");
    // February of a leap year.
    click(form, "btnMonth2");
    EXPECT_EQ(labelText(form, "labDate33"), "29"); // 2024-02-01 is a Thursday (slot 5)
    EXPECT_FALSE(slot(form, "pnDay", 34)->isVisible());
    // The titles leave out HolidayNo, although the model behind the grid carries it as its first
    // column.
    EXPECT_EQ(gridTitles(form, "dgdHData"), QStringList({"Year", "Month", "Day", "Holiday Name"}));
}

TEST_F(HolidayWindowTest, DoubleClickAddsOnAFreeDayAndEditsOnAMarkedDay)
{
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    // The date of the new entry comes from the panel that was clicked; the user types only the
    // name.
    mouseDoubleClick(form, "pnDay24");
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(labelText(form, "labYY") + "-" + labelText(form, "labMM") + "-" + labelText(form, "labDD"), "2024-12-24");
    setText(form, "edtHolidayName", "  Christmas Eve ");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");
    // The blanks typed around the name are gone in the table, on the calendar and in the edit
    // field alike.
    EXPECT_EQ(rows("SELECT YearNo, MonthNo, DayNo, HolidayName FROM HolidayData"), QStringList({"2024|12|24|Christmas Eve"}));
    EXPECT_EQ(slot(form, "pnDay", 24)->toolTip(), "Christmas Eve");
    EXPECT_EQ(text(form, "edtHolidayName"), "Christmas Eve") << "the saved holiday is the current record";

    // The marked day opens the holiday for editing: a second row for the date is never made.
    mouseDoubleClick(form, "pnDay24");
    EXPECT_EQ(modeText(form), "Edit Mode");
    EXPECT_EQ(text(form, "edtHolidayName"), "Christmas Eve");
    setText(form, "edtHolidayName", "Holy Night");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT YearNo, MonthNo, DayNo, HolidayName FROM HolidayData"), QStringList({"2024|12|24|Holy Night"}));
    EXPECT_EQ(gridColumn(form, "dgdHData", "HolidayName"), QStringList({"Holy Night"}));
    EXPECT_EQ(modeText(form), "View Mode");
    // Neither saving a new holiday nor saving an edit asks or reports anything.
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(HolidayWindowTest, RefreshOffersToSaveTheEntryAndThenShowsIt)
{
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 12, 25, 'Christmas')");
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    // Christmas is current before the entry begins, so finding "Eve" in the field at the end
    // proves that the refresh moved to the holiday just saved.
    ASSERT_EQ(text(form, "edtHolidayName"), "Christmas");
    mouseDoubleClick(form, "pnDay24");
    setText(form, "edtHolidayName", "Eve");
    // The answer is queued before the click, since the question comes up while the click is still
    // being handled.
    script->answer("Yes");
    click(form, "btnRefresh");
    EXPECT_EQ(shownMessages(), QStringList({"SaveAdd"}));
    EXPECT_EQ(rows("SELECT DayNo, HolidayName FROM HolidayData ORDER BY DayNo"), QStringList({"24|Eve", "25|Christmas"}));
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(text(form, "edtHolidayName"), "Eve");

    // The message list keeps growing through the test, so a size of still 1 means that this second
    // refresh asked nothing.
    mouseDoubleClick(form, "pnDay25");
    click(form, "btnRefresh");
    EXPECT_EQ(shownMessages().size(), 1) << "an edit without a change is not offered";
    EXPECT_EQ(text(form, "edtHolidayName"), "Christmas");
}

TEST_F(HolidayWindowTest, ADateStoredMeanwhileElsewhereIsRefusedWithAMessage)
{
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    // The row is written after the window has loaded its year. The panel therefore still counts as
    // free and the double-click starts an add, which only the save can find out to be a duplicate.
    elsewhere("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 12, 26, 'Boxing Day')");
    mouseDoubleClick(form, "pnDay26"); // the calendar does not know it yet
    setText(form, "edtHolidayName", "St Stephen");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"HolidayDateDouble"}));
    EXPECT_EQ(script->shown().back().flags, 16);
    // A refused save keeps the mode and the typed name, so the user loses nothing, and the row of
    // the other workstation stays untouched.
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(text(form, "edtHolidayName"), "St Stephen");
    EXPECT_EQ(rows("SELECT HolidayName FROM HolidayData"), QStringList({"Boxing Day"}));

    click(form, "btnCancel");
    EXPECT_EQ(slot(form, "pnDay", 26)->toolTip(), "Boxing Day") << "Cancel reloads the year";
}

TEST_F(HolidayWindowTest, ANameChangedMeanwhileElsewhereOffersToReload)
{
    struct Case {
        const char* answer;
        QString nameShown;
    };
    // Yes takes over the name now stored, No keeps the typed one. Either way the window stays in
    // Edit Mode and the table keeps the other workstation's name, so the answer itself never
    // writes.
    const Case cases[] = {{"Yes", "Boxing Day"}, {"No", "St Stephen"}};
    for (const Case& c : cases) {
        // Both rounds run in one test on one database, so the row left by the round before is
        // cleared first.
        exec("DELETE FROM HolidayData");
        exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 12, 26, 'Second Day')");
        QWidget* form = openOn(2024, 12);
        ASSERT_NE(form, nullptr);
        mouseDoubleClick(form, "pnDay26");
        setText(form, "edtHolidayName", "St Stephen");
        // The change must come after the double-click: the window then holds "Second Day" as the
        // name it read, and the save finds another one stored.
        elsewhere("UPDATE HolidayData SET HolidayName = 'Boxing Day'");
        // Messages of the earlier round are still in the list. Counting them first lets
        // mid(before) pick out only those of this save.
        const int before = int(script->shown().size());
        script->answer(c.answer);
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(before), QStringList({"RecordChanged"})) << c.answer;
        EXPECT_EQ(script->shown().back().flags, 36) << c.answer;
        EXPECT_EQ(modeText(form), "Edit Mode") << c.answer;
        EXPECT_EQ(text(form, "edtHolidayName"), c.nameShown) << c.answer;
        EXPECT_EQ(rows("SELECT HolidayName FROM HolidayData"), QStringList({"Boxing Day"})) << c.answer;
        // Cancel ends the edit first, so that the window is closed from View Mode with no entry
        // open.
        click(form, "btnCancel");
        closeWindow(form);
    }
}

TEST_F(HolidayWindowTest, ASaveErrorIsShownAndTheEntryStays)
{
    // The trigger makes inserts alone fail, with a reason the test can look for; reading the year
    // still works, so the window opens and the entry can be started as usual.
    exec("CREATE TRIGGER NoHolidays BEFORE INSERT ON HolidayData BEGIN SELECT RAISE(ABORT, 'full'); END");
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    mouseDoubleClick(form, "pnDay31");
    // Clears the sounds of the double-click, so that the single "Error" expected below can only
    // come from the failed save.
    takeSounds();
    setText(form, "edtHolidayName", "New Year's Eve");
    click(form, "btnOk");
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(lastMessage().startsWith(refusal("SaveError", "full", "QZBasic"))) << "the database's reason below";
    EXPECT_EQ(takeSounds(), QStringList({"Error"})) << "no OK sound after a failed save";
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(text(form, "edtHolidayName"), "New Year's Eve");
    EXPECT_EQ(labelText(form, "labDD"), "31");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolidayData"), QStringList({"0"}));
}

TEST_F(HolidayWindowTest, ALoadErrorIsShown)
{
    // Renaming the table makes the first load fail. The window is opened without openOn, because
    // choosing a year and month would load again and could add messages to the one expected.
    exec("ALTER TABLE HolidayData RENAME TO HolidayDataAway");
    ASSERT_EQ(run("ShowHoliDay"), 1);
    QWidget* form = window("frmHoliday");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shownMessages(), QStringList({"HolidayLoadError"}));
    EXPECT_EQ(script->shown().back().flags, 16);
    // A failed load does not stop the window: the export still returns 1 and the form is there in
    // View Mode.
    EXPECT_EQ(modeText(form), "View Mode");
}

TEST_F(HolidayWindowTest, WhileAddingTheMonthIsRefusedButTheYearMayChange)
{
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    mouseDoubleClick(form, "pnDay24");
    takeSounds();
    click(form, "btnMonth3");
    // The entry belongs to a date in the shown month, so changing the month is refused while it is
    // open. The button must also be put back, as a click on a checkable button can change its
    // state by itself.
    EXPECT_EQ(takeSounds(), QStringList({"Error"}));
    EXPECT_EQ(checkedMonth(form), 12) << "the shown month's button stays pressed";
    mouseClick(form, "pnDay10");
    EXPECT_EQ(takeSounds(), QStringList({"Error"})) << "the day panels wait as well";

    // The year box only changes what the list shows. The date of the entry stays at 2024, and the
    // save must use that date and not the year now selected.
    chooseYear(form, 2025);
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(labelText(form, "labYY"), "2024");
    setText(form, "edtHolidayName", "Eve");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT YearNo, MonthNo, DayNo FROM HolidayData"), QStringList({"2024|12|24"}));
    // The box stood on 2025 when OK was pressed. After the save, year, month and data page all
    // return to the saved date, so the new holiday is in view.
    EXPECT_EQ(form->findChild<QComboBox*>("cmbYear")->currentText(), "2024") << "the list turns to the saved holiday";
    EXPECT_EQ(checkedMonth(form), 12);
    EXPECT_EQ(labelText(form, "labDD"), "24");
}

TEST_F(HolidayWindowTest, MovingThroughTheListFollowsTheHolidaysAcrossMonths)
{
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES "
         "(2024, 1, 1, 'New Year'), (2024, 5, 1, 'Labour Day'), (2024, 12, 25, 'Christmas')");
    QWidget* form = openOn(2024, 5);
    ASSERT_NE(form, nullptr);
    // Opening on May makes Labour Day current, although New Year comes first in the list of the
    // year. This gives btnFirst and btnLast somewhere to go in both directions.
    EXPECT_EQ(text(form, "edtHolidayName"), "Labour Day") << "a month's earliest holiday becomes current";
    click(form, "btnFirst");
    // Moving in the list pulls the calendar along: the month button follows the holiday that
    // became current.
    EXPECT_EQ(checkedMonth(form), 1);
    EXPECT_EQ(text(form, "edtHolidayName"), "New Year");
    click(form, "btnLast");
    EXPECT_EQ(checkedMonth(form), 12);
    // The frame of the panel shows which day is current: sunken for the current holiday, not
    // sunken for a free day.
    const auto sunk = [&](int number) {
        return form->findChild<QLabel*>(QStringLiteral("pnDay%1").arg(number))->frameShadow() == QFrame::Sunken;
    };
    EXPECT_TRUE(sunk(25)) << "the current holiday's day stands out";
    EXPECT_FALSE(sunk(24));
    mouseClick(form, "pnDay8"); // December 2024 starts on a Sunday: day d lies in slot d
    EXPECT_EQ(text(form, "edtHolidayName"), "Christmas") << "a free day keeps the current holiday";
    mouseClick(form, "pnDay25");
    EXPECT_EQ(text(form, "edtHolidayName"), "Christmas");

    QHeaderView* header = form->findChild<QTableView*>("dgdHData")->horizontalHeader();
    const int nameColumn = 4; // HolidayNo, YearNo, MonthNo, DayNo, HolidayName
    // The header signal is sent directly, which spares the test from working out where the column
    // lies on the screen. The section number is the column of the model, counted from 0 with
    // HolidayNo included.
    emit header->sectionClicked(nameColumn);
    EXPECT_EQ(gridColumn(form, "dgdHData", "HolidayName"), QStringList({"New Year", "Labour Day", "Christmas"}))
        << "the first click sorts descending";
    emit header->sectionClicked(nameColumn);
    // The second click on the same column turns the order round to ascending.
    EXPECT_EQ(gridColumn(form, "dgdHData", "HolidayName"), QStringList({"Christmas", "Labour Day", "New Year"}));
}

TEST_F(HolidayWindowTest, DeletingTheOnlyHolidayLeavesAnEmptyListAndCalendar)
{
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 12, 25, 'Christmas')");
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    // The question is asked on both clicks, and the row must survive a No. Only the second click,
    // answered Yes, deletes it.
    script->answer("No");
    click(form, "btnDelete");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolidayData"), QStringList({"1"}));
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages(), QStringList({"DeleteRecord", "DeleteRecord"}));
    EXPECT_EQ(script->shown().back().flags, 36);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolidayData"), QStringList({"0"}));
    EXPECT_TRUE(gridColumn(form, "dgdHData", "HolidayName").isEmpty());
    // The day goes back to its free state, with the date as hint, so no mark of the deleted
    // holiday is left on the calendar.
    EXPECT_EQ(slot(form, "pnDay", 25)->toolTip(), "12/25");
    takeSounds();
    click(form, "btnEdit");
    EXPECT_EQ(takeSounds(), QStringList({"Error"})) << "nothing left to edit";
}

TEST_F(HolidayWindowTest, DeleteWhileEditingTakesTheHolidayBeingEdited)
{
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES "
         "(2024, 12, 24, 'Eve'), (2024, 12, 25, 'Christmas'), (2024, 12, 26, 'Boxing Day')");
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    mouseDoubleClick(form, "pnDay25");
    ASSERT_EQ(modeText(form), "Edit Mode");
    auto* grid = form->findChild<QTableView*>("dgdHData");
    // Row 2 is Boxing Day, so the list and the data page now point to different holidays. Delete
    // has to go by the one being edited, otherwise the wrong row would be lost. Column 1 is
    // YearNo, since column 0 holds HolidayNo.
    grid->setCurrentIndex(grid->model()->index(2, 1)); // the list moved on meanwhile
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(rows("SELECT HolidayName FROM HolidayData ORDER BY DayNo"), QStringList({"Eve", "Boxing Day"}));
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(text(form, "edtHolidayName"), "Boxing Day") << "the holiday that followed becomes current";
}

// The year box may change while a holiday is edited; Delete still takes the holiday on the data
// page, whether the year then loaded lists holidays of its own or none.
TEST_F(HolidayWindowTest, DeleteAfterTheYearChangedTakesTheHolidayBeingEdited)
{
    // 2027 has holidays that could be deleted by mistake, while 2025 has none, so no row of the
    // list can be current. Both rounds must remove the same 2026 row.
    for (const int otherYear : {2027, 2025}) {
        SCOPED_TRACE(otherYear);
        exec("DELETE FROM HolidayData");
        // The delete is recorded in ProgramRun. Clearing it for each round keeps the check below
        // to the one entry written by this delete.
        exec("DELETE FROM ProgramRun");
        exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES "
             "(2026, 12, 25, 'Christmas'), (2027, 1, 1, 'New Year'), (2027, 5, 1, 'Labour Day')");
        QWidget* form = openOn(2026, 12);
        ASSERT_NE(form, nullptr);
        mouseDoubleClick(form, "pnDay27"); // December 2026 starts on a Tuesday: the 25th lies in slot 27
        ASSERT_EQ(modeText(form), "Edit Mode");
        chooseYear(form, otherYear);
        EXPECT_EQ(modeText(form), "Edit Mode");
        // The data page must not follow the year box during an edit; it still shows the holiday
        // that Delete is going to take.
        EXPECT_EQ(labelText(form, "labYY") + "-" + labelText(form, "labMM") + "-" + labelText(form, "labDD"), "2026-12-25");
        EXPECT_EQ(text(form, "edtHolidayName"), "Christmas");
        script->answer("Yes");
        click(form, "btnDelete");
        EXPECT_EQ(lastMessage(), "DeleteRecord");
        EXPECT_EQ(rows("SELECT YearNo, MonthNo, DayNo, HolidayName FROM HolidayData ORDER BY YearNo, MonthNo"),
                  QStringList({"2027|1|1|New Year", "2027|5|1|Labour Day"}));
        // The recorded date must be that of the deleted holiday, not one built from the year
        // selected at that moment.
        EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'BasicCommonHolidayI'"),
                  QStringList({"2026-12-25"}));
        EXPECT_EQ(modeText(form), "View Mode");
        closeWindow(form);
    }
}

TEST_F(HolidayWindowTest, EachRightBitGovernsItsCommand)
{
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 12, 25, 'Christmas')");
    // This user holds two bits only. Buttons and menu items are checked together, since a command
    // refused on one must not stay open through the other.
    logInUser("clerk", {{"BasicCommonHolidayI", 0x04 | 0x20}});
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    for (const char* name : {"btnDelete", "mnuDelete", "btnOk", "mnuOk", "btnOutput", "mnuOutput"})
        EXPECT_FALSE(enabled(form, name)) << name;
    for (const char* name : {"btnEdit", "mnuEdit", "btnCancel", "btnNext", "btnRefresh"})
        EXPECT_TRUE(enabled(form, name)) << name;

    // Without the day-panel right the calendar only answers with the error sound...
    mouseDoubleClick(form, "pnDay24");
    mouseDoubleClick(form, "pnDay25");
    // Both the free and the marked day are refused. The two double-clicks bring four error sounds
    // in all, and neither leaves View Mode.
    EXPECT_EQ(takeSounds(), QStringList({"Error", "Error", "Error", "Error"}));
    EXPECT_EQ(modeText(form), "View Mode");
    // ...while the list may still be edited.
    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    setText(form, "edtHolidayName", "Changed");
    // The changed name is still unsaved here. This user could not save it, so the refresh asks
    // nothing and the stored name stays.
    click(form, "btnRefresh");
    EXPECT_TRUE(shownMessages().isEmpty()) << "without the OK right the change is dropped, not offered";
    EXPECT_EQ(rows("SELECT HolidayName FROM HolidayData"), QStringList({"Christmas"}));
}

TEST_F(HolidayWindowTest, PrintShowsTheHolidaysOfTheShownYear)
{
    // Christmas is inserted before New Year to show that the report sorts by date. The 2025 row
    // must not appear, because the report covers only the selected year.
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES "
         "(2024, 12, 25, 'Christmas'), (2024, 1, 1, 'New Year'), (2025, 1, 1, 'Next Year')");
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    click(form, "btnOutput");
    ASSERT_TRUE(reportWritten("Holiday"));
    EXPECT_EQ(reportRows("Holiday"), QJsonArray({QJsonArray({2024, 1, 1, "New Year"}), QJsonArray({2024, 12, 25, "Christmas"})}));
}

TEST_F(HolidayWindowTest, TheYearListReachesEveryStoredHoliday)
{
    exec("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (1995, 12, 25, 'Old')");
    // Opened directly, since openOn would choose a year itself and hide which one the window
    // starts with.
    ASSERT_EQ(run("ShowHoliDay"), 1);
    QWidget* form = window("frmHoliday");
    ASSERT_NE(form, nullptr);
    auto* years = form->findChild<QComboBox*>("cmbYear");
    // The holiday of 1995 moves the start of the list back from the usual 1999. The end stays at
    // five years after the current one.
    EXPECT_EQ(years->itemText(0), "1995");
    EXPECT_EQ(years->itemText(years->count() - 1), QString::number(QDate::currentDate().year() + 5));
    EXPECT_EQ(years->currentText(), QString::number(QDate::currentDate().year())) << "the window opens on this year";
}

TEST_F(HolidayWindowTest, ExitAsksWhileAnEntryIsInProgress)
{
    QWidget* form = openOn(2024, 12);
    ASSERT_NE(form, nullptr);
    mouseDoubleClick(form, "pnDay24");
    // After a No the same window object must still be there with its entry open; comparing the
    // pointer rules out a window closed and made anew.
    script->answer("No");
    click(form, "btnExit");
    EXPECT_EQ(shownMessages(), QStringList({"AddCehckExit"}));
    ASSERT_EQ(window("frmHoliday"), form);
    EXPECT_EQ(modeText(form), "Add Mode");
    script->answer("Yes");
    click(form, "btnExit");
    // The test never returns to an event loop, so a window marked with deleteLater would live on.
    // Sending the pending DeferredDelete events here carries out the deletion before the checks
    // that follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmHoliday"), nullptr);
    EXPECT_EQ(checkFormStatus(), 0);
    // Leaving with Yes discards the entry; the question is about leaving and does not save.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HolidayData"), QStringList({"0"}));
}

TEST_F(HolidayWindowTest, OneWindowWhateverTheCallsAndNoneWithoutTheRight)
{
    ASSERT_EQ(run("ShowHoliDay"), 1);
    ASSERT_EQ(run("ShowHoliDay"), 1);
    int windows = 0;
    // Counts all top-level widgets of that name, as one lookup by name could not tell one window
    // from two.
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == "frmHoliday" ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(window("frmHoliday"));
    EXPECT_EQ(checkFormStatus(), 0);

    // The visitor has a right for another program only. The earlier window is closed first, so a
    // nullptr below means that none was opened for this user.
    logInUser("visitor", {{"BasicCommonStringI", 0x7F}});
    EXPECT_EQ(run("ShowHoliDay"), 1) << "the export reports success also without the right";
    EXPECT_EQ(window("frmHoliday"), nullptr);
    EXPECT_EQ(shownMessages(), QStringList({"NoProgramRight"}));
    EXPECT_EQ(script->shown().back().flags, 0);
}

// Runs on BasicTest itself, since it needs none of the calendar helpers.
TEST_F(BasicTest, TheLentConnectionIsOpenedWhenClosedAndNeverClosed)
{
    // The connection of the fixture is already open, so lending it must report 1 and leave it as
    // it is.
    EXPECT_EQ(lend(&db), 1);
    EXPECT_TRUE(db.isOpen()) << "an open connection stays open";
    {
        QSqlDatabase closed = QSqlDatabase::addDatabase("QSQLITE", "closed_connection");
        closed.setDatabaseName(folder->path() + "KELMAR.db");
        // This connection was set up but never opened; lending it has to open it.
        EXPECT_EQ(lend(&closed), 1);
        EXPECT_TRUE(closed.isOpen());
        QSqlDatabase broken = QSqlDatabase::addDatabase("QSQLITE", "broken_connection");
        // SQLite creates a missing file but not a missing folder, so opening fails and lend
        // answers 0.
        broken.setDatabaseName(folder->path() + "no such folder/KELMAR.db");
        EXPECT_EQ(lend(&broken), 0);
        // Lends db again before the block ends. The other two connections are removed right after
        // it, and the window opened below needs one that still exists.
        EXPECT_EQ(lend(&db), 1);
        closed.close();
    }
    // Called outside the block, when closed and broken no longer exist, because Qt wants no
    // connection object left in use when its name is removed.
    QSqlDatabase::removeDatabase("closed_connection");
    QSqlDatabase::removeDatabase("broken_connection");
    ASSERT_EQ(run("ShowHoliDay"), 1);
    EXPECT_NE(window("frmHoliday"), nullptr) << "the windows work on the connection lent last";
}

} // namespace
