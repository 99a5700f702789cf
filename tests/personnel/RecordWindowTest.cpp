// The master-data window through the occupation title and type windows of QZHolder: keys,
// duplicates, references, failed writes, sorting, rights and the window-open test.
#include "PersonnelFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <QTableView>

using namespace personneltest;

namespace {

// Follows one key through an insert and a second try that differs only in case.
TEST_F(PersonnelTest, KeysAreSavedTrimmedAndADuplicateDifferingInCaseIsRefused)
{
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(checkFormStatus(), 1);
    EXPECT_EQ(modeText(form), "View Mode");

    click(form, "btnAdd");
    // The outer blanks must go while the two blanks inside the name stay. The apostrophe would
    // break a statement that pasted the key in unquoted.
    setText(form, "edTitleNo", "  O'Brien ");
    setText(form, "edTitleName", " Chief  Officer ");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT TitleNo, TitleName, Description FROM OccupationTitle"),
              QStringList({"O'Brien|Chief  Officer|"}));
    EXPECT_EQ(text(form, "edTitleNo"), "O'Brien");
    EXPECT_EQ(modeText(form), "View Mode") << "after an insert the window shows the new row";
    // The insert leaves one entry with the saved, trimmed key as its detail; entries without a
    // detail are filtered out.
    EXPECT_EQ(rows("SELECT ProgramCode, Detail FROM ProgramRun WHERE Detail <> ''"),
              QStringList({"BasicDataOccupationTitleI|O'Brien"}));

    click(form, "btnAdd");
    setText(form, "edTitleNo", "o'brien");
    setText(form, "edTitleName", "Other");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"TitleNoDouble"}));
    EXPECT_EQ(script->shown().back().flags, 16);
    // The refusal leaves the new row open, so the user can correct the number.
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM OccupationTitle"), QStringList({"1"}));
}

// Covers a save with a required field left empty, then both answers to the save question: No on
// moving to the next row, Yes on leaving edit mode.
TEST_F(PersonnelTest, RequiredFieldsAndTheSaveOfferWhenLeavingAnEditedRow)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName, Description) VALUES ('T1', 'One', ''), ('T2', 'Two', '')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    click(form, "btnAdd");
    setText(form, "edTitleNo", "T3");
    // Only the number is filled in, so the save must stop at the name and write nothing.
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"PleaseInputTitleName"}));
    EXPECT_EQ(script->shown().back().flags, 64);
    click(form, "btnCancel");

    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    setText(form, "edTitleName", "One changed");
    // No drops the change to T1 but still carries out the move, so the window lands on T2.
    script->answer("No");
    click(form, "btnNext");
    EXPECT_EQ(shownMessages().last(), "SaveEdit");
    EXPECT_EQ(text(form, "edTitleNo"), "T2");
    EXPECT_EQ(modeText(form), "Edit Mode") << "navigation keeps edit mode";
    setText(form, "edTitleName", "Two changed");
    script->answer("Yes");
    click(form, "btnEdit"); // a second Edit leaves edit mode after saving
    EXPECT_EQ(modeText(form), "View Mode");
    // T1 keeps its old name after No, and T2 has the new one after Yes.
    EXPECT_EQ(rows("SELECT TitleName FROM OccupationTitle ORDER BY TitleNo"), QStringList({"One", "Two changed"}));
}

TEST_F(PersonnelTest, DeleteOfAReferencedRowIsRefused)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'One'), ('T2', 'Two')");
    // The holder names the title as 't1' while the key is 'T1'; the check for references has to
    // ignore case to find it.
    exec("INSERT INTO HolderData (HolderNo, HolderName, TitleNo) VALUES ('H1', 'a', 't1')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    click(form, "btnDelete");
    // The refusal is the only message: the delete question is not even asked for a row in use.
    EXPECT_EQ(shownMessages(), QStringList({"HaveOccupationTitleCantDelete"}));
    EXPECT_EQ(script->shown().back().flags, 16);

    // T2 has no holder, so the same button now asks, and Yes removes the row from both table and
    // grid.
    click(form, "btnNext");
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(shownMessages().last(), "DeleteRecord");
    EXPECT_EQ(rows("SELECT TitleNo FROM OccupationTitle"), QStringList({"T1"}));
    EXPECT_EQ(gridColumn(form, "TitleNo"), QStringList({"T1"}));
}

// A write the database refuses says why below the window's text.
TEST_F(PersonnelTest, AFailedWriteIsShownAndTheWindowKeepsItsMode)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'One')");
    // The triggers come after the first insert, which they would otherwise block. RAISE(ABORT)
    // makes the statement fail with the given word as the database's reason, and the tests look
    // for that word in the message.
    exec("CREATE TRIGGER NoNewTitles BEFORE INSERT ON OccupationTitle BEGIN SELECT RAISE(ABORT, 'full'); END");
    exec("CREATE TRIGGER NoChangedTitles BEFORE UPDATE ON OccupationTitle BEGIN SELECT RAISE(ABORT, 'kept'); END");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");

    click(form, "btnAdd");
    setText(form, "edTitleNo", "T2");
    setText(form, "edTitleName", "Two");
    click(form, "btnOk");
    ASSERT_EQ(shownMessages().size(), 1);
    // Compares only the beginning, so the message may go on after the expected text and reason.
    EXPECT_TRUE(lastMessage().startsWith(refusal("SaveError", "full", "QZBasic"))) << lastMessage().toStdString();
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(text(form, "edTitleNo"), "T2") << "the typed row stays for another try";

    // Cancel gives up the new row, so Edit opens the stored T1 and the second trigger can be
    // reached.
    click(form, "btnCancel");
    click(form, "btnEdit");
    setText(form, "edTitleName", "Changed");
    click(form, "btnOk");
    EXPECT_TRUE(lastMessage().startsWith(refusal("SaveError", "kept", "QZBasic"))) << lastMessage().toStdString();
    EXPECT_EQ(modeText(form), "Edit Mode");
    // Neither refused write left a trace: no T2, and T1 with its old name.
    EXPECT_EQ(rows("SELECT TitleNo, TitleName FROM OccupationTitle"), QStringList({"T1|One"}));
}

TEST_F(PersonnelTest, AListThatCannotBeReadSaysSoInsteadOfShowingNoRows)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'One')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    // Renaming the table under the open window makes the next read fail, while the window itself
    // stays usable.
    exec("ALTER TABLE OccupationTitle RENAME TO OccupationTitleAway");
    click(form, "btnRefresh");
    ASSERT_EQ(shownMessages(), QStringList({"ReadError"}));
    EXPECT_EQ(script->shown().back().flags, 16);
    exec("ALTER TABLE OccupationTitleAway RENAME TO OccupationTitle");
    click(form, "btnRefresh");
    // Still the one message from before: the second refresh succeeds and fills the list again.
    EXPECT_EQ(shownMessages().size(), 1);
    EXPECT_EQ(gridColumn(form, "TitleNo"), QStringList({"T1"}));
}

TEST_F(PersonnelTest, OkInEditModeSavesAndShowsTheRowInViewMode)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'One'), ('T2', 'Two')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    // Works on the second row, because a window that jumped back to the first row after saving
    // would go unnoticed on T1.
    click(form, "btnNext");
    click(form, "btnEdit");
    setText(form, "edTitleName", "Two changed");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(text(form, "edTitleNo"), "T2") << "the saved row stays the current one";
    EXPECT_EQ(rows("SELECT TitleName FROM OccupationTitle ORDER BY TitleNo"), QStringList({"One", "Two changed"}));
    EXPECT_TRUE(shownMessages().isEmpty());
}

// Keys that differ in the case of a letter outside ASCII are two rows: after a save the window
// shows the row of the key saved.
TEST_F(PersonnelTest, AfterASaveTheWindowShowsTheRowOfTheSavedKeyNotAnotherThatDiffersOutsideAscii)
{
    // SQLite's NOCASE folds only the letters A to Z, so these two keys can stand side by side. The
    // capital letter has the smaller byte value and sorts first, which is why Next reaches 'Té'.
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('TÉ', 'Upper'), ('Té', 'Lower')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    click(form, "btnNext");
    ASSERT_EQ(text(form, "edTitleNo"), "Té");
    click(form, "btnEdit");
    setText(form, "edTitleName", "Lower changed");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");
    // A search that ignored the case of all letters would stop at 'TÉ', the first row, and show
    // the wrong name.
    EXPECT_EQ(text(form, "edTitleNo"), "Té");
    EXPECT_EQ(rows("SELECT TitleNo, TitleName FROM OccupationTitle ORDER BY TitleNo"),
              QStringList({"TÉ|Upper", "Té|Lower changed"}));
}

// Another workstation deletes the row being edited; the save is made by OK or by the save
// question of a move.
TEST_F(PersonnelTest, SavingARowAnotherUserDeletedSaysSoLeavesEditModeAndRefreshesTheList)
{
    // One way to trigger the save: the button, the answers queued for it and the messages expected
    // in order.
    struct Case {
        const char* command;
        QStringList answers;
        QStringList shown;
    };
    const Case cases[] = {
        {"btnOk", {}, {"RecordDeleted"}},
        {"btnNext", {"Yes"}, {"SaveEdit", "RecordDeleted"}},
    };
    for (const Case& c : cases) {
        // Both passes use the same database, so each one starts by putting back the three rows.
        exec("DELETE FROM OccupationTitle");
        exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'One'), ('T2', 'Two'), ('T3', 'Three')");
        ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
        QWidget* form = window("frmOccupationTitle");
        click(form, "btnNext");
        click(form, "btnEdit");
        setText(form, "edTitleName", "Two changed");
        // Removes the row behind the window's back, after Edit has loaded it and a name has been
        // typed.
        exec("DELETE FROM OccupationTitle WHERE TitleNo = 'T2'");
        const int before = int(script->shown().size());
        for (const QString& answer : c.answers)
            script->answer(answer);
        click(form, c.command);
        // mid(before) cuts off the messages of earlier passes. Leaving by Next shows the save
        // question first and then the loss of the row.
        EXPECT_EQ(shownMessages().mid(before), c.shown) << c.command;
        EXPECT_EQ(script->shown().back().flags, 16) << c.command;
        EXPECT_EQ(modeText(form), "View Mode") << c.command;
        EXPECT_EQ(gridColumn(form, "TitleNo"), QStringList({"T1", "T3"})) << c.command;
        // The typed name must not stay in the box, where it would seem to belong to the row now
        // shown.
        EXPECT_NE(text(form, "edTitleName"), "Two changed") << c.command;
        EXPECT_EQ(rows("SELECT TitleNo, TitleName FROM OccupationTitle ORDER BY TitleNo"),
                  QStringList({"T1|One", "T3|Three"})) << c.command;
        // Showing a form that is still open only brings it to the front, so without this the next
        // pass would inherit the old window and its state.
        closeWindow(form);
    }
}

// The user changes the description while another changes the name. The save must write only the
// changed column and then show the row as it is stored.
TEST_F(PersonnelTest, EditsOfDifferentColumnsByTwoUsersAreBothKept)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName, Description) VALUES ('T1', 'One', NULL)");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    click(form, "btnEdit");
    setText(form, "edDescription", "Mine");
    // Changes a column the user has not touched, so the two edits do not collide and no message is
    // due.
    exec("UPDATE OccupationTitle SET TitleName = 'Theirs' WHERE TitleNo = 'T1'");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(rows("SELECT TitleNo, TitleName, Description FROM OccupationTitle"), QStringList({"T1|Theirs|Mine"}));
    EXPECT_EQ(text(form, "edTitleName"), "Theirs") << "the window shows the row as stored";
}

// Both sides change the name, so the save has to ask. Yes takes over the stored row and No keeps
// the typed text; the window stays in edit mode either way.
TEST_F(PersonnelTest, SavingAColumnAnotherUserChangedMeanwhileOffersToReload)
{
    struct Case {
        const char* answer;
        QString mode;
        QString nameShown;
    };
    const Case cases[] = {
        {"Yes", "Edit Mode", "Theirs"},
        {"No", "Edit Mode", "Mine"},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM OccupationTitle");
        exec("INSERT INTO OccupationTitle (TitleNo, TitleName, Description) VALUES ('T1', 'One', 'd')");
        ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
        QWidget* form = window("frmOccupationTitle");
        click(form, "btnEdit");
        setText(form, "edTitleName", "Mine");
        // Changes the description too, which the user left alone, to show whether the whole row is
        // reloaded or just the name.
        exec("UPDATE OccupationTitle SET TitleName = 'Theirs', Description = 'e' WHERE TitleNo = 'T1'");
        const int before = int(script->shown().size());
        script->answer(c.answer);
        click(form, "btnOk");
        EXPECT_EQ(shownMessages().mid(before), QStringList({"RecordChanged"})) << c.answer;
        EXPECT_EQ(script->shown().back().flags, 36) << c.answer;
        EXPECT_EQ(modeText(form), c.mode) << c.answer;
        EXPECT_EQ(text(form, "edTitleNo"), "T1") << c.answer;
        EXPECT_EQ(text(form, "edTitleName"), c.nameShown) << c.answer;
        // Yes brings in the other user's 'e'; No leaves the 'd' that was loaded at the start.
        EXPECT_EQ(text(form, "edDescription"), c.nameShown == "Theirs" ? "e" : "d") << c.answer;
        // Neither answer writes anything: the other user's values stand until OK is clicked again.
        EXPECT_EQ(rows("SELECT TitleName, Description FROM OccupationTitle"), QStringList({"Theirs|e"})) << c.answer;
        closeWindow(form);
    }
}

// The direction belongs to the grid as a whole and not to a column: it flips with each header
// click, whichever column is clicked.
TEST_F(PersonnelTest, SortDirectionAlternatesOverAllColumns)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('1', 'b'), ('2', 'c'), ('3', 'a')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    QHeaderView* header = form->findChild<QTableView*>("dgView")->horizontalHeader();
    // Sends the header's signal directly, without a mouse. Section 1 is the name and section 0 the
    // number.
    emit header->sectionClicked(1);
    EXPECT_EQ(gridColumn(form, "TitleName"), QStringList({"c", "b", "a"})) << "the first click sorts descending";
    emit header->sectionClicked(0);
    EXPECT_EQ(gridColumn(form, "TitleNo"), QStringList({"1", "2", "3"})) << "the next click, on any column, ascending";
    emit header->sectionClicked(0);
    // The third click flips the direction again, so the same column now runs from 3 down to 1.
    EXPECT_EQ(gridColumn(form, "TitleNo"), QStringList({"3", "2", "1"}));
}

TEST_F(PersonnelTest, PageKeysWheelAndDeleteKeyRunTheirCommands)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'a'), ('T2', 'b'), ('T3', 'c')");
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    auto* name = form->findChild<QLineEdit*>("edTitleName");
    auto* grid = form->findChild<QTableView*>("dgView");
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    const auto key = [](QObject* target, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    };
    // A delta of 120 is one notch of a usual wheel; a negative one turns towards the user and must
    // go to the next row. The event goes to the viewport, where a grid receives real wheel events.
    const auto wheel = [grid](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    };
    key(name, Qt::Key_PageDown);
    EXPECT_EQ(text(form, "edTitleNo"), "T2");
    wheel(-120);
    EXPECT_EQ(text(form, "edTitleNo"), "T3");
    // From T3 one notch back gives T2, and Page Up then gives T1, the row the delete below acts
    // on.
    wheel(120);
    key(name, Qt::Key_PageUp);
    EXPECT_EQ(text(form, "edTitleNo"), "T1");
    script->answer("Yes");
    // Sent to the grid, since in a text box the Delete key edits the text.
    key(grid, Qt::Key_Delete);
    EXPECT_EQ(rows("SELECT TitleNo FROM OccupationTitle ORDER BY TitleNo"), QStringList({"T2", "T3"}));
}

TEST_F(PersonnelTest, AChangedTypePictureIsOfferedForSaving)
{
    exec("INSERT INTO CardPicture (PicNo, PicName) VALUES ('P1', 'Front')");
    exec("INSERT INTO OccupationType (TypeNo, TypeName, PicNoV, PicNoH) VALUES ('Y1', 'a', '', ''), ('Y2', 'b', '', '')");
    ASSERT_EQ(run("ShowOccupationTypeForm"), 1);
    QWidget* form = window("frmOccupationType");
    // The empty choice comes first, so a type can go without a picture; the others read number,
    // colon, name.
    EXPECT_EQ(comboItems(form, "cmbPicV"), QStringList({"", "P1 : Front"}));
    click(form, "btnEdit");
    auto* pictures = form->findChild<QComboBox*>("cmbPicV");
    pictures->setCurrentIndex(1);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the signal is
    // sent by hand.
    emit pictures->activated(1);
    script->answer("Yes");
    click(form, "btnNext");
    EXPECT_EQ(shownMessages(), QStringList({"SaveEdit"}));
    // Only the picture's number is stored, only in the vertical column and only for Y1, the row
    // that was being edited.
    EXPECT_EQ(rows("SELECT TypeNo, PicNoV, PicNoH FROM OccupationType ORDER BY TypeNo"),
              QStringList({"Y1|P1|", "Y2||"}));
}

TEST_F(PersonnelTest, EachWindowTakesTheRightsOfItsOwnProgram)
{
    // The title mask adds up to 0x31, which leaves 0x02, 0x04, 0x08 and 0x40 clear, while 0x7F
    // sets all seven bits. With such different masks, a window using the other one's rights would
    // show it.
    logInUser("clerk", {{"BasicDataOccupationTitleI", 0x01 | 0x10 | 0x20}, {"BasicDataOccupationTypeI", 0x7F}});
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    ASSERT_EQ(run("ShowOccupationTypeForm"), 1);
    // Both windows are open together, so the rights loaded for the second must not replace those
    // of the first.
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1) << "brings the open window to the front";
    QWidget* title = window("frmOccupationTitle");
    QWidget* type = window("frmOccupationType");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(type, nullptr);
    // Pairs a button with the menu item for the same command; in the title window both must agree
    // with the right.
    struct Bit {
        const char* button;
        const char* menuItem;
        bool titleAllows;
    };
    const Bit bits[] = {{"btnAdd", "mnuAdd", true},       {"btnSearch", "mnuSearch", false},
                        {"btnEdit", "mnuEdit", false},    {"btnDelete", "mnuDelete", false},
                        {"btnOk", "mnuOk", true},         {"btnCancel", "mnuCancel", true}};
    for (const Bit& bit : bits) {
        EXPECT_EQ(enabled(title, bit.button), bit.titleAllows) << bit.button;
        EXPECT_EQ(enabled(title, bit.menuItem), bit.titleAllows) << bit.menuItem;
        EXPECT_TRUE(enabled(type, bit.button)) << bit.button;
    }
    EXPECT_TRUE(enabled(title, "btnNext")) << "navigation does not depend on the rights";

    // The user has no entry for this program. The call still returns 1, so the refusal shows only
    // in the message and the missing window.
    EXPECT_EQ(run("ShowDepartmentForm"), 1);
    EXPECT_EQ(window("frmDepartment"), nullptr);
    EXPECT_EQ(shownMessages(), QStringList({"NoProgramRight"}));

    title->close();
    type->close();
    // Carries out the deletes that closing may have left waiting, so the status is asked when both
    // windows are really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(PersonnelTest, WithoutTheOkRightLeavingAChangedRowSavesNothing)
{
    exec("INSERT INTO OccupationTitle (TitleNo, TitleName) VALUES ('T1', 'One'), ('T2', 'Two')");
    // The mask adds up to 0x6F and leaves only 0x10 clear of the seven bits, which must disable OK
    // while Edit and Add still work.
    logInUser("clerk", {{"BasicDataOccupationTitleI", 0x01 | 0x02 | 0x04 | 0x08 | 0x20 | 0x40}});
    ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
    QWidget* form = window("frmOccupationTitle");
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(enabled(form, "btnOk"));
    takeSounds();

    // Edit mode: a changed row, then First, Next and a second Edit.
    struct Leave {
        const char* command;
        QString shownKey;
        QString mode;
    };
    // Starting on T1, First stays there, Next moves to T2, and the second Edit stays on T2 but
    // ends edit mode.
    const Leave leaves[] = {{"btnFirst", "T1", "Edit Mode"}, {"btnNext", "T2", "Edit Mode"}, {"btnEdit", "T2", "View Mode"}};
    click(form, "btnEdit");
    for (const Leave& leave : leaves) {
        // Empties the record of sounds, so the comparison below sees only those of this command.
        takeSounds();
        setText(form, "edTitleName", "Changed");
        // Queued although no question is expected: if the window did ask, this Yes would let it
        // try to save, and the count of unused answers below would be too low.
        script->answer("Yes");
        click(form, leave.command);
        EXPECT_EQ(takeSounds(), QStringList({"Error", "Ok"})) << leave.command << ": refused save, then the command";
        EXPECT_EQ(text(form, "edTitleNo"), leave.shownKey) << leave.command;
        EXPECT_NE(text(form, "edTitleName"), "Changed") << leave.command << ": the change is dropped";
        EXPECT_EQ(modeText(form), leave.mode) << leave.command;
    }

    // Add mode: a filled new row, then Edit.
    click(form, "btnAdd");
    setText(form, "edTitleNo", "T3");
    setText(form, "edTitleName", "Three");
    // Leaving the filled new row must drop it without a question and go straight to edit mode.
    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");

    EXPECT_TRUE(shownMessages().isEmpty()) << "no save offer without the OK right";
    // One unused answer is left from each of the three passes, which proves that the save question
    // never came up.
    EXPECT_EQ(script->pendingAnswers(), 3);
    script->dropAnswers();
    EXPECT_EQ(rows("SELECT TitleNo, TitleName FROM OccupationTitle ORDER BY TitleNo"), QStringList({"T1|One", "T2|Two"}));
    // A saved insert leaves an entry with its key as the detail, as the first test shows, so none
    // here confirms that nothing was written.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ProgramRun WHERE Detail <> ''"), QStringList({"0"}));
}

// Checks that users meet captions in place of field names, in the grid as well as in the field
// list of the holder search.
TEST_F(PersonnelTest, GridsAndTheFieldSearchShowCaptionsThatFit)
{
    exec("INSERT INTO OccupationType (TypeNo, TypeName, Description, PicNoV, PicNoH) VALUES ('Y1', 'Yard', '', 'P1', 'P2')");
    ASSERT_EQ(run("ShowOccupationTypeForm"), 1);
    QWidget* type = window("frmOccupationType");
    ASSERT_NE(type, nullptr);
    auto* grid = type->findChild<QTableView*>("dgView");
    QStringList captions;
    int width = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // Hidden columns have no caption on screen and take no room, so they count neither for the
        // list nor for the width.
        if (grid->isColumnHidden(c))
            continue;
        captions << grid->model()->headerData(c, Qt::Horizontal).toString();
        // The size hint is the room the header needs for its caption; a narrower column would cut
        // the caption off.
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << captions.last().toStdString();
        width += grid->columnWidth(c);
    }
    EXPECT_EQ(captions, QStringList({"Type No.", "Type Name", "Description", "Vertical Picture", "Horizontal Picture"}));
    // The widths together must not exceed the visible area, or the last columns could be reached
    // only by scrolling.
    EXPECT_LE(width, grid->viewport()->width()) << "every column in sight";

    exec("INSERT INTO HolderData (HolderNo, HolderName, Definable1) VALUES ('H1', 'a', 'Blue'), ('H2', 'b', 'Red')");
    ASSERT_EQ(run("ShowHolderForm"), 1);
    QWidget* holder = window("frmHolder");
    ASSERT_NE(holder, nullptr);
    const QStringList fields = comboItems(holder, "cmdField");
    EXPECT_TRUE(fields.contains("User Field 1")) << fields.join(", ").toStdString();
    // The field name itself must not appear beside its caption.
    EXPECT_FALSE(fields.contains("Definable1"));
    click(holder, "btnSearch");
    // Typed in lower case, while the list has "User Field 1": the caption has to be matched
    // without regard to case and led back to its column.
    holder->findChild<QComboBox*>("cmdField")->setEditText("user field 1");
    setText(holder, "edtTarget", "Red");
    click(holder, "btnAdvSearch");
    // Only H2 holds 'Red' in that field, so landing on it shows that the right column was
    // searched.
    EXPECT_EQ(text(holder, "edNo"), "H2") << "the field chosen by its caption";
}

} // namespace
