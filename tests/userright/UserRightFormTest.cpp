// The user-right window as the menu runs it: ShowUserRightForm and CheckFormStatus, users kept
// through its buttons, and rights masks and departments saved in one transaction.
#include "UserRightFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

namespace userrighttest {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sees only visible top-level windows. A window placed in an MDI area has a parent and is not
// found here, which the test with a main window relies on.
QWidget* userRightWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmUserRight") && window->isVisible())
            return window;
    return nullptr;
}

// Selects the row whose first column is text; fails when there is none.
void selectRow(QWidget& form, const char* grid, const QString& text)
{
    // The match on column 0 is exact and case-sensitive, and selecting the row triggers whatever
    // the form does on a change of selection.
    auto* table = form.findChild<QTableWidget*>(QLatin1String(grid));
    ASSERT_NE(table, nullptr) << grid;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0) && table->item(row, 0)->text() == text) {
            table->selectRow(row);
            return;
        }
    FAIL() << "no row " << text.toStdString() << " in " << grid;
}

bool enabled(QWidget& form, const char* name)
{
    auto* widget = form.findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    // isEnabled is also false when a parent is disabled, so this tells whether the user can really
    // reach the control. A missing control fails the test and counts as disabled.
    return widget && widget->isEnabled();
}

class UserRightFormTest : public UserRightTest {
protected:
    // The base has to run first, since addUser writes through the connection it opens. No rights
    // are added, so clerk starts without any.
    void SetUp() override
    {
        UserRightTest::SetUp();
        addUser("boss", "The Boss", "b0ss-pass", true);
        addUser("clerk", "Clara Clerk", "pa55word", false);
    }

    // Logs in and opens the window; null when it did not open.
    QWidget* openWindow(const QString& userId, const QString& password)
    {
        // ShowUserRightForm returns 1 for a refused user too, so only CheckFormStatus tells
        // whether the window is open. A failed login stops the chain before the form is asked for.
        if (!logIn(userId, password) || api.ShowUserRightForm() != 1 || api.CheckFormStatus() != 1)
            return nullptr;
        return userRightWindow();
    }
};

} // namespace

TEST_F(UserRightFormTest, RefusesAUserWithoutTheRight)
{
    ASSERT_TRUE(logIn("clerk", "pa55word"));
    // The 1 means that the call was handled, not that a window opened; the status below is 0.
    EXPECT_EQ(api.ShowUserRightForm(), 1);
    EXPECT_EQ(api.CheckFormStatus(), 0);
    EXPECT_EQ(userRightWindow(), nullptr);
    const auto shown = script->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "NoProgramRight");
    EXPECT_EQ(shown[0].caption, "SystemMessage");
    EXPECT_EQ(shown[0].flags, 16);
}

TEST_F(UserRightFormTest, OpensOnceAndReportsWhileOpen)
{
    QWidget* window = openWindow("boss", "b0ss-pass");
    ASSERT_NE(window, nullptr);
    // A second call while the window is open must not build another one, which the pointer
    // comparison below shows.
    EXPECT_EQ(api.ShowUserRightForm(), 1);
    EXPECT_EQ(userRightWindow(), window) << "the same window is shown again";
    window->close();
    // Deferred deletions wait for an event loop, and the test runs none at this point, so they are
    // carried out by hand before the status is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(api.CheckFormStatus(), 0);
    EXPECT_EQ(userRightWindow(), nullptr);
}

TEST_F(UserRightFormTest, OpensInsideTheMainWindow)
{
    // Shown before the form is opened, so that there is a main window with an MDI area to open it
    // in.
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1200, 800);
    main.show();
    ASSERT_TRUE(logIn("boss", "b0ss-pass"));
    EXPECT_EQ(api.ShowUserRightForm(), 1);
    EXPECT_EQ(userRightWindow(), nullptr) << "no free window that the main window can hide";
    auto* window = main.findChild<QWidget*>("frmUserRight");
    ASSERT_NE(window, nullptr);
    // QMdiArea wraps each widget in a QMdiSubWindow, which becomes the parent of the form; its
    // mdiArea() then proves that the form sits in this area.
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->mdiArea(), area);
    EXPECT_EQ(api.CheckFormStatus(), 1);
    click(*window, "btnClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(api.CheckFormStatus(), 0);
    // An empty frame left behind in the area would still be in this list.
    EXPECT_TRUE(area->subWindowList().isEmpty()) << "closing the window closes its frame";
}

// Every program of the rights list shows its caption from the language files beside its code,
// also where the stored name is empty, and the three columns are wide enough to read at the size
// the window opens with inside a main window of a 1366 x 768 desktop.
TEST_F(UserRightFormTest, RightsListShowsCaptionsInColumnsWideEnoughToRead)
{
    // ExitSystemB is stored with an empty name, so the caption "Exit System" expected below can't
    // come from this table.
    exec("INSERT INTO ProgramCode (ProgramCode, ProgramName) VALUES ('ExitSystemB', ''), "
         "('TimeAttendanceEasyOvertimeI', 'Quick Overtime of the Day View'), "
         "('TimeAttendanceFlexibleWorkingTimeR', 'Flexible Working Time')");
    addRight("clerk", "TimeAttendanceEasyOvertimeI", 0x7F);
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1366, 768);
    main.show();
    ASSERT_TRUE(logIn("boss", "b0ss-pass"));
    ASSERT_EQ(api.ShowUserRightForm(), 1);
    auto* window = main.findChild<QWidget*>("frmUserRight");
    ASSERT_NE(window, nullptr);
    selectRow(*window, "dgUser", "clerk");
    // Lets pending layout and resize events run, because the widths measured below are not final
    // before that.
    QCoreApplication::processEvents();

    auto* rights = window->findChild<QTableWidget*>("dgRight");
    ASSERT_NE(rights, nullptr);
    QStringList shown;
    for (int row = 0; row < rights->rowCount(); ++row)
        shown << rights->item(row, 0)->text() + " | " + rights->item(row, 1)->text();
    // A superset check, so other programs in the list don't matter. Each entry joins code and
    // caption, which also proves that they stand in the same row.
    EXPECT_THAT(shown, ::testing::IsSupersetOf({QString("ExitSystemB | Exit System"),
                                                QString("TimeAttendanceEasyOvertimeI | Quick Overtime of the Day View"),
                                                QString("TimeAttendanceFlexibleWorkingTimeR | Flexible Working Time")}));
    const QHeaderView* header = rights->horizontalHeader();
    // The header's length is the sum of all column widths, so if it fits the viewport no column
    // needs scrolling.
    EXPECT_LE(header->length(), rights->viewport()->width()) << "every column in sight";
    // sizeHintForColumn is public in QAbstractItemView but protected in the table class, hence the
    // cast to the base.
    const auto* view = static_cast<const QAbstractItemView*>(rights);
    for (int column = 0; column < rights->columnCount(); ++column)
        EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column)) << "column " << column;
    click(*window, "btnClose");
}

// With a department table the numbers are chosen from it; without one they are typed.
class UserRightAccessTest : public UserRightFormTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter decides whether the test creates DepartmentData, and so which way
    // chooseDepartment enters a number.
    bool departmentTable() const { return GetParam(); }

    void chooseDepartment(QWidget& form, const QString& number)
    {
        auto* combo = form.findChild<QComboBox*>("cmbDept");
        ASSERT_NE(combo, nullptr);
        if (departmentTable()) {
            // MatchFixedString ignores case by default, so "d02" finds the entry "D02" here; the
            // typed variant passes "d02" on as it is.
            const int index = combo->findData(number, Qt::UserRole, Qt::MatchFixedString);
            ASSERT_GE(index, 0) << number.toStdString();
            combo->setCurrentIndex(index);
        } else {
            ASSERT_TRUE(combo->isEditable());
            combo->setEditText(number);
        }
        click(form, "btnAddDept");
    }
};

TEST_P(UserRightAccessTest, SavesMasksAndDepartmentsInOneTransaction)
{
    exec("INSERT INTO ProgramCode (ProgramCode, ProgramName) VALUES ('HolderI', 'Holders'), "
         "('ShiftI', 'Shifts')");
    // Dropped in both variants, so that the typed one runs without the table and the other one
    // creates it with known rows.
    exec("DROP TABLE IF EXISTS DepartmentData");
    if (departmentTable()) {
        exec("CREATE TABLE DepartmentData (DepartmentNo VARCHAR(20) COLLATE NOCASE PRIMARY KEY, "
             "DepartmentName VARCHAR(50))");
        exec("INSERT INTO DepartmentData VALUES ('D01', 'Sales'), ('D02', 'Stores'), ('D03', 'Office')");
    }
    addRight("clerk", "HolderI", 0x05);
    addRight("clerk", "OldReportR", 0x40); // a code the menu no longer lists stays editable
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D03')");

    QWidget* window = openWindow("boss", "b0ss-pass");
    ASSERT_NE(window, nullptr);
    selectRow(*window, "dgUser", "clerk");
    selectRow(*window, "dgRight", "ShiftI");
    // A click toggles a check box, so the result depends on the stored mask. ShiftI has no row and
    // starts at 0: Add (1) and Print (64) give the 65 expected below.
    click(*window, "chkAdd");
    click(*window, "chkPrint");
    selectRow(*window, "dgRight", "HolderI");
    // HolderI starts at 0x05, and switching Edit (4) off leaves 1.
    click(*window, "chkEdit");
    selectRow(*window, "dgRight", "OldReportR");
    // Print was the only bit of OldReportR, so its mask becomes 0 and no row for it is expected
    // after the save.
    click(*window, "chkPrint");
    chooseDepartment(*window, "D02");
    chooseDepartment(*window, "d02"); // the same department in other case is kept once
    EXPECT_FALSE(enabled(*window, "dgUser")) << "no other user while edits are unsaved";
    click(*window, "btnSave");

    EXPECT_THAT(shownMessages(), IsEmpty());
    const QStringList savedRights = {"HolderI|1", "ShiftI|65"};
    // D03 was there before and D02 is new; the second "d02" must not add a third row.
    const QStringList savedDepartments = {"D02", "D03"};
    EXPECT_EQ(rows("SELECT ProgramCode, RightMask FROM UserRight WHERE UserID = 'clerk' "
                   "ORDER BY ProgramCode"),
              savedRights);
    EXPECT_EQ(rows("SELECT DepartmentNo FROM UserRightDept WHERE UserID = 'clerk' ORDER BY DepartmentNo"),
              savedDepartments);
    // Exactly one entry: the save is logged once, under the administrator who made it and with the
    // edited user as detail, while opening the window logs nothing.
    EXPECT_THAT(rows("SELECT UserID, ProgramCode, Detail FROM ProgramRun"),
                ElementsAre("boss|SystemUserRightI|clerk"));
    EXPECT_TRUE(enabled(*window, "dgUser"));

    // A save that fails on its last row leaves every row as it was and keeps the edits.
    exec("CREATE TRIGGER UserRightDeptRefuse BEFORE INSERT ON UserRightDept "
         "WHEN NEW.DepartmentNo = 'D01' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Changes a mask as well as a department, so the unchanged rights below show that the refused
    // department also undid the mask.
    selectRow(*window, "dgRight", "ShiftI");
    click(*window, "chkSearch");
    chooseDepartment(*window, "D01");
    click(*window, "btnSave");
    ASSERT_EQ(shownMessages().size(), 1);
    // The reason is the text raised by the trigger. Only the start is compared, so anything added
    // after it does not matter.
    EXPECT_TRUE(shownMessages().back().startsWith(
        "The changes could not be saved. The data is left as it was.\n\nrefused"))
        << "the database's reason below: " << shownMessages().back().toStdString();
    EXPECT_EQ(script->shown().back().flags, 16);
    EXPECT_EQ(rows("SELECT ProgramCode, RightMask FROM UserRight WHERE UserID = 'clerk' "
                   "ORDER BY ProgramCode"),
              savedRights);
    EXPECT_EQ(rows("SELECT DepartmentNo FROM UserRightDept WHERE UserID = 'clerk' ORDER BY DepartmentNo"),
              savedDepartments);
    EXPECT_TRUE(enabled(*window, "btnSave")) << "the edits are kept for another try";

    // Closing with unsaved edits asks first.
    script->answer("No");
    window->close();
    EXPECT_EQ(api.CheckFormStatus(), 1);
    script->answer("Yes");
    window->close();
    // Holds directly after the close, without carrying out deferred deletions first.
    EXPECT_EQ(api.CheckFormStatus(), 0);
    // mid(1) skips the message of the failed save; the question came once for "No" and once for
    // "Yes".
    EXPECT_THAT(shownMessages().mid(1), ElementsAre("DiscardChanges", "DiscardChanges"));
}

// Bool() runs the test with false and with true, and the lambda names these runs Typed and
// FromTable.
INSTANTIATE_TEST_SUITE_P(DepartmentChoices, UserRightAccessTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FromTable" : "Typed"; });

TEST_F(UserRightFormTest, KeepsUsersButNeverDeletesTheLoggedInUser)
{
    QWidget* window = openWindow("boss", "b0ss-pass");
    ASSERT_NE(window, nullptr);

    ModalDriver driver;
    // Queued before the click, which returns only after the modal dialog has closed.
    driver.then("frmUserEdit", typeNewUser("temp", "Temporary", "t3mp", "t3mp"));
    click(*window, "btnAddUser");
    EXPECT_TRUE(driver.finished());
    // The final 1 is the result of the comparison: the stored value is longer than 50 characters,
    // so it can't be the typed password of four.
    EXPECT_THAT(rows("SELECT UserID, UserName, Administrator, LENGTH(PasswordHash) > 50 "
                     "FROM UserData WHERE UserID = 'temp'"),
                ElementsAre("temp|Temporary|0|1"));

    // Renaming the logged-in user renames the login every module sees.
    selectRow(*window, "dgUser", "boss");
    setText(*window, "edtUserName", "Big Boss");
    click(*window, "btnSaveUser");
    // Read through the export and not from the table, so it shows that the running login took the
    // new name without another login.
    EXPECT_STREQ(api.GetLoginUserName(), "Big Boss");
    EXPECT_THAT(rows("SELECT UserName FROM UserData WHERE UserID = 'boss'"), ElementsAre("Big Boss"));

    // The logged-in user is refused before any question.
    selectRow(*window, "dgUser", "boss");
    click(*window, "btnDeleteUser");
    EXPECT_THAT(rows("SELECT UserID FROM UserData WHERE UserID = 'boss'"), ElementsAre("boss"));
    // No answer was scripted and no question appears in the list, only the refusal.
    EXPECT_THAT(shownMessages(), ElementsAre("CannotDeleteSelf"));

    // Gives temp a right and a department, so that the check after the deletion has rows that must
    // disappear with the user.
    addRight("temp", "HolderI", 0x03);
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('temp', 'D01')");
    selectRow(*window, "dgUser", "temp");
    // After "No" the user must still be there; the same button with "Yes" then deletes it.
    script->answer("No");
    click(*window, "btnDeleteUser");
    EXPECT_THAT(rows("SELECT UserID FROM UserData WHERE UserID = 'temp'"), ElementsAre("temp"));
    script->answer("Yes");
    click(*window, "btnDeleteUser");
    EXPECT_THAT(rows("SELECT UserID FROM UserData ORDER BY UserID"), ElementsAre("boss", "clerk"));
    // UNION ALL reads both tables at once, so a row left in either of them fails the check.
    EXPECT_THAT(rows("SELECT UserID FROM UserRight UNION ALL SELECT UserID FROM UserRightDept"),
                IsEmpty());

    EXPECT_THAT(shownMessages(),
                ElementsAre("CannotDeleteSelf", "SureToDeleteUser", "SureToDeleteUser"));
}

TEST_F(UserRightFormTest, OthersThanAdministratorsGetOnlyTheirMasksButtons)
{
    struct Case {
        int mask;
        bool add, edit, remove;
    };
    // The first mask opens the window but enables none of the buttons. Each of the others adds one
    // kind of change: 0x01 for adding, 0x04 for editing and 0x08 for deleting.
    const Case cases[] = {
        {0x02, false, false, false},
        {0x01, true, false, false},
        {0x04, false, true, false},
        {0x08, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Empties the table, so that clerk holds only the mask of the current case.
        exec("DELETE FROM UserRight");
        addRight("clerk", "SystemUserRightI", c.mask);
        QWidget* window = openWindow("clerk", "pa55word");
        ASSERT_NE(window, nullptr);
        // The buttons depend on the selected user as well, so the masks are checked on clerk, who
        // is not an administrator.
        selectRow(*window, "dgUser", "clerk");
        EXPECT_EQ(enabled(*window, "btnAddUser"), c.add);
        EXPECT_EQ(enabled(*window, "btnSaveUser"), c.edit);
        EXPECT_EQ(enabled(*window, "btnPassword"), c.edit);
        EXPECT_EQ(enabled(*window, "btnAddDept"), c.edit);
        EXPECT_EQ(enabled(*window, "btnDeleteUser"), c.remove);
        EXPECT_FALSE(enabled(*window, "chkAdministrator")) << "only administrators grant it";

        // An administrator is changed by administrators only.
        selectRow(*window, "dgUser", "boss");
        // Checked for every mask, so even 0x04 and 0x08, which enable buttons for clerk above,
        // give nothing on boss.
        for (const char* name : {"btnSaveUser", "btnPassword", "btnDeleteUser", "btnAddDept", "chkAdd"})
            EXPECT_FALSE(enabled(*window, name)) << name;
        window->close();
        // The window must be gone before the next case, because ShowUserRightForm shows an open
        // one again instead of building one for the new mask.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace userrighttest
