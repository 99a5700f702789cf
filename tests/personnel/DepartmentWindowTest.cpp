// The department window: the parent list in each mode and the delete refusals.
#include "PersonnelFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

using namespace personneltest;

namespace {

// Gives each test five departments whose parent links cover a chain, a NULL parent, a missing
// parent and a parent number written in another case.
class DepartmentWindowTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since exec needs the database it prepares.
        PersonnelTest::SetUp();
        // A > B > C, D on its own; E under a department that does not exist.
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
             "('A', 'Alpha', '', ''), ('B', 'Beta', '', 'A'), ('C', 'Gamma', '', 'b'), ('D', 'Delta', '', NULL), "
             "('E', 'Echo', '', 'X')");
    }
    // Moves the grid to the department with this number.
    void goTo(QWidget* form, const QString& number)
    {
        // Starts from the first record, because btnNext only moves forward. Ten presses are more
        // than the rows these tests store, so a number that is not there ends the loop and fails
        // the check below instead of hanging.
        click(form, "btnFirst");
        for (int i = 0; i < 10 && text(form, "edNo") != number; ++i)
            click(form, "btnNext");
        ASSERT_EQ(text(form, "edNo"), number);
    }
};

TEST_F(DepartmentWindowTest, ParentChoicesLeaveOutTheDepartmentAndItsSubtreeInEditMode)
{
    ASSERT_EQ(run("ShowDepartmentForm"), 1);
    QWidget* form = window("frmDepartment");
    ASSERT_NE(form, nullptr);
    // The first entry is the empty choice, which stands for no parent.
    const QStringList all{"", "Alpha", "Beta", "Gamma", "Delta", "Echo"};
    goTo(form, "A");
    click(form, "btnEdit");
    // Beta and Gamma go along with Alpha: Gamma is stored under 'b', which still counts as B. What
    // is left is the empty choice and the departments outside the subtree.
    EXPECT_EQ(comboItems(form, "cmbUnderNo"), QStringList({"", "Delta", "Echo"}));
    click(form, "btnCancel");
    goTo(form, "E");
    click(form, "btnEdit");
    EXPECT_EQ(comboItems(form, "cmbUnderNo"), QStringList({"", "Alpha", "Beta", "Gamma", "Delta"}));
    // Saved without touching the parent list: the stored 'X' matches no entry, so the empty choice
    // is what gets written.
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT UnderNo FROM DepartmentData WHERE DepartmentNo = 'E'"), QStringList({""}))
        << "a missing parent shows no choice and is saved as top level";
    click(form, "btnCancel");
    click(form, "btnAdd");
    EXPECT_EQ(comboItems(form, "cmbUnderNo"), all) << "a new department may go anywhere";
    setText(form, "edNo", "F");
    setText(form, "edName", "Fox");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT UnderNo FROM DepartmentData WHERE DepartmentNo = 'F'"), QStringList({""}))
        << "no parent is an empty text, not NULL";
}

// Department numbers that differ in the case of a letter outside ASCII are two departments:
// the parent list shows a department's own parent, and a save keeps it.
TEST_F(DepartmentWindowTest, TheParentShownAndSavedIsTheOneOfTheStoredNumber)
{
    // The two numbers differ only in É and é. A comparison that folds the case of every letter
    // could show or save Office as the parent of G in place of Works.
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES "
         "('DÉ', 'Works', '', ''), ('Dé', 'Office', '', ''), ('G', 'Golf', '', 'DÉ')");
    ASSERT_EQ(run("ShowDepartmentForm"), 1);
    QWidget* form = window("frmDepartment");
    ASSERT_NE(form, nullptr);
    goTo(form, "G");
    click(form, "btnEdit");
    EXPECT_EQ(form->findChild<QComboBox*>("cmbUnderNo")->currentText(), "Works");
    // Only the name is changed, so the UnderNo read back below shows that a save writes the parent
    // unaltered.
    setText(form, "edName", "Golf changed");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT DepartmentName, UnderNo FROM DepartmentData WHERE DepartmentNo = 'G'"),
              QStringList({"Golf changed|DÉ"}));
}

TEST_F(DepartmentWindowTest, DeleteRefusalsCheckHoldersFirstThenSubDepartments)
{
    // The holder in 'a' belongs to department A despite the case. A therefore has both a holder
    // and a sub-department, B has only a sub-department and D only a holder.
    exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo) VALUES ('H1', 'a', 'a'), ('H2', 'b', 'D')");
    ASSERT_EQ(run("ShowDepartmentForm"), 1);
    QWidget* form = window("frmDepartment");
    struct Case {
        QString number;
        QString refusal;
    };
    // A shows the order of the checks: both reasons apply to it, and the refusal for holders is
    // the one reported.
    const Case cases[] = {{"A", "HaveDepartmentCantDelete"}, {"B", "CantDelete"}, {"D", "HaveDepartmentCantDelete"}};
    for (const Case& c : cases) {
        goTo(form, c.number);
        click(form, "btnDelete");
        EXPECT_EQ(shownMessages().last(), c.refusal) << c.number.toStdString();
    }
    goTo(form, "C");
    // The answer is queued before the click, because the question comes up while the click is
    // still being handled. C has neither holders nor sub-departments, so it gets as far as that
    // question.
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages().last(), "DeleteRecord");
    EXPECT_EQ(rows("SELECT DepartmentNo FROM DepartmentData ORDER BY DepartmentNo"),
              QStringList({"A", "B", "D", "E"}));
    // The refused deletes leave no entry, so C is the only one logged.
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'BasicDataDepartmentI'"), QStringList({"C"}));
}

// Lines "depth:name" of a tree in display order.
void collect(const QTreeWidgetItem* item, int depth, QStringList& lines)
{
    // The parent's line goes in before those of its children, which gives the order in which an
    // expanded tree shows them.
    lines << QString::number(depth) + ':' + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), depth + 1, lines);
}

TEST_F(DepartmentWindowTest, TreeShowsWhatTheTopLevelReachesAlsoWithACycleInTheData)
{
    exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, UnderNo) VALUES ('H', 'Hotel', 'I'), "
         "('I', 'India', 'H')");
    ASSERT_EQ(run("ShowDepartmentForm"), 1);
    QWidget* form = window("frmDepartment");
    QStringList lines;
    bool editable = false;
    // The tree dialog is modal, so the click on btnTreeView returns only after the dialog has
    // closed. The timer runs inside the dialog's own event loop, reads the tree there and closes
    // it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* tree = dialog ? dialog->findChild<QTreeWidget*>("trvDept") : nullptr;
        // The dialog may not be up yet, or its tree still empty. The next tick tries again.
        if (!tree || tree->topLevelItemCount() == 0)
            return;
        // Stopped before the exit click, so that a later tick cannot collect the lines a second
        // time.
        poll.stop();
        collect(tree->topLevelItem(0), 0, lines);
        editable = tree->dragEnabled();
        dialog->findChild<QAbstractButton*>("btnExit")->click();
    });
    poll.start();
    click(form, "btnTreeView");
    // Echo, under a missing department, and the cycle of Hotel and India are absent, since no path
    // from the top level leads to them.
    EXPECT_EQ(lines, QStringList({"0:All Departments", "1:Alpha", "2:Beta", "3:Gamma", "1:Delta"}));
    EXPECT_TRUE(editable) << "with the Edit right departments can be moved";
}

// The tree opens centred in the main window's MDI area like the windows, shrunk into it, never
// over the menu bar.
TEST_F(DepartmentWindowTest, TheTreeOpensCentredBelowTheMenuBar)
{
    // With a main window that has an MDI area, the department window opens inside it, which is why
    // it is looked up below main.
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("System"));
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(900, 500);
    main.show();
    ASSERT_EQ(run("ShowDepartmentForm"), 1);
    QWidget* form = main.findChild<QWidget*>("frmDepartment");
    ASSERT_NE(form, nullptr);
    // Taken in screen coordinates, because the dialog is a top-level window and its frame geometry
    // is given in those.
    const QRect areaOnScreen(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    QRect placed;
    // Registered before the click, which blocks until the dialog is closed. The geometry has to be
    // read while the dialog is still open.
    whenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "frmDepartmentView");
        placed = dialog->frameGeometry();
        dialog->findChild<QAbstractButton*>("btnExit")->click();
    });
    click(form, "btnTreeView");
    EXPECT_TRUE(areaOnScreen.contains(placed)) << "inside the MDI area, below the menu bar";
    // Centres of rectangles are whole pixels, so rounding may shift them a little. Two pixels in
    // all are allowed.
    EXPECT_LE((placed.center() - areaOnScreen.center()).manhattanLength(), 2) << "centred";
}

TEST_F(DepartmentWindowTest, WithoutTheOkRightRefreshAndTheTreeSaveNothing)
{
    logInUser("clerk", {{"BasicDataDepartmentI", 0x01 | 0x02 | 0x04 | 0x08 | 0x20}});
    ASSERT_EQ(run("ShowDepartmentForm"), 1);
    QWidget* form = window("frmDepartment");
    ASSERT_NE(form, nullptr);
    click(form, "btnAdd");
    setText(form, "edNo", "F");
    setText(form, "edName", "Fox");
    // Queued in case Refresh asks whether to save. Such a box would take the "Yes" and store F,
    // and the count of pending answers below would drop.
    script->answer("Yes");
    click(form, "btnRefresh");
    EXPECT_EQ(modeText(form), "View Mode");

    goTo(form, "B");
    click(form, "btnEdit");
    setText(form, "edName", "Bravo");
    script->answer("Yes");
    // Starts as true, so the test also fails if the timer never gets to look at the tree.
    bool editable = true;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        auto* tree = dialog ? dialog->findChild<QTreeWidget*>("trvDept") : nullptr;
        if (!tree || tree->topLevelItemCount() == 0)
            return;
        poll.stop();
        // Dragging and dropping must both be off, as either one alone makes the result true.
        editable = tree->dragEnabled() || tree->acceptDrops();
        dialog->findChild<QAbstractButton*>("btnExit")->click();
    });
    poll.start();
    click(form, "btnTreeView");
    EXPECT_FALSE(editable) << "moving departments writes at once and needs the OK right too";

    EXPECT_TRUE(shownMessages().isEmpty());
    // One answer was queued before Refresh and one before the tree. Both are still there, so
    // neither action asked to save.
    EXPECT_EQ(script->pendingAnswers(), 2) << "no box took the answers";
    script->dropAnswers();
    // Neither the new F nor the name Bravo has reached the table.
    EXPECT_EQ(rows("SELECT DepartmentNo, DepartmentName FROM DepartmentData ORDER BY DepartmentNo"),
              QStringList({"A|Alpha", "B|Beta", "C|Gamma", "D|Delta", "E|Echo"}));
}

} // namespace

