// The user-defined strings through QZBasic's exports, driven by their controls: keys formed from
// the function and the identifier, duplicates, blank identifiers, edits that keep the key, the
// search fields, the report and the window's life.
#include "BasicFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

using namespace basictest;

namespace {

class DefineStringWindowTest : public BasicTest {
protected:
    // Runs the export and finds its window by object name. A failure is recorded but null may
    // still be returned, so each test asserts on the result before using it.
    QWidget* open()
    {
        EXPECT_EQ(run("ShowString"), 1);
        QWidget* form = window("frmDefineString");
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Adds a string as the user does: Add, the function, the identifier and the phrase, OK.
    static void add(QWidget* form, const char* function, const QString& identifier, const QString& name)
    {
        click(form, "btnAdd");
        click(form, function);
        setText(form, "edStringID", identifier);
        setText(form, "edStringName", name);
        // The outcome is not checked here, so the same steps serve strings that are stored and
        // strings that are refused.
        click(form, "btnOk");
    }
};

TEST_F(DefineStringWindowTest, TheFunctionPrefixesTheKeySoOneIdentifierServesSeveralFunctions)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->findChild<QAbstractButton*>("rabComm")->isChecked()) << "the window opens with Common";
    // The blanks around the identifier are trimmed before the prefix is set: " 01 " under Overtime
    // becomes O01. Leave turns the same 01 into L01, and Common adds no prefix, so M1 stays M1.
    add(form, "rabOvertime", " 01 ", "Customer visit");
    add(form, "rabLeave", "01", "Family matters");
    add(form, "rabMailMark", "Late", "Came late");
    add(form, "rabComm", "M1", "Common phrase");
    EXPECT_TRUE(shownMessages().isEmpty());
    // The empty last field shows that UserID is stored blank. M1 comes before MLate because a
    // digit sorts before a letter.
    EXPECT_EQ(rows("SELECT StringID, StringName, UserID FROM DefineString ORDER BY StringID"),
              QStringList({"L01|Family matters|", "M1|Common phrase|", "MLate|Came late|", "O01|Customer visit|"}));
    EXPECT_EQ(text(form, "edStringID"), "M1") << "the new string is shown with its stored key";
    EXPECT_EQ(gridTitles(form, "dgView"), QStringList({"String ID", "String"}));

    add(form, "rabOvertime", "01", "Again");
    // Common adds no prefix, so the key is o01 itself. It is refused beside the stored O01, which
    // shows that the duplicate test ignores case.
    add(form, "rabComm", "o01", "Same key in other letters");
    EXPECT_EQ(shownMessages(), QStringList({"StringIDDouble", "StringIDDouble"}));
    EXPECT_EQ(script->shown().back().flags, 16);
    // A refusal leaves the window in Add Mode with the typed text in place, so the entry can be
    // corrected.
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(text(form, "edStringName"), "Same key in other letters");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DefineString"), QStringList({"4"}));
}

TEST_F(DefineStringWindowTest, ABlankIdentifierOrPhraseIsRefused)
{
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // The identifier is blank but the phrase is not, and the next call reverses this, so each
    // refusal has one cause and gives one message. The second call starts from the Add Mode that
    // the first left.
    add(form, "rabLeave", "   ", "Only blanks");
    add(form, "rabLeave", "02", "  ");
    EXPECT_EQ(shownMessages(), QStringList({"PleaseInputStringID", "PleaseInputStringName"}));
    EXPECT_EQ(modeText(form), "Add Mode");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DefineString"), QStringList({"0"}));
}

TEST_F(DefineStringWindowTest, AnEditKeepsTheKeyWhateverFunctionIsChosen)
{
    // The row is stored before the window opens, with a UserID and a StringKey whose fate the last
    // check follows.
    exec("INSERT INTO DefineString (StringID, StringName, UserID, StringKey) VALUES ('O01', 'Visit', 'someone', 7)");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // Choosing Overtime and cancelling leaves a function picked before the edit begins. Were the
    // key formed again on saving, O01 would turn into OO01.
    click(form, "btnAdd");
    click(form, "rabOvertime");
    click(form, "btnCancel");

    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    auto* key = form->findChild<QLineEdit*>("edStringID");
    EXPECT_TRUE(key->isReadOnly()) << "a stored key is not typed over";
    EXPECT_EQ(key->text(), "O01");
    EXPECT_FALSE(form->findChild<QWidget*>("rgFunction")->isEnabled());
    setText(form, "edStringName", " Visiting a customer ");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    // The phrase is trimmed, StringKey keeps its 7, and the UserID "someone" is replaced by a
    // blank.
    EXPECT_EQ(rows("SELECT StringID, StringName, UserID, StringKey FROM DefineString"),
              QStringList({"O01|Visiting a customer||7"}));
}

TEST_F(DefineStringWindowTest, AStoredKeyOfFullLengthIsEditedWhole)
{
    // Twenty characters typed and the prefix: the key box shows all of it and the edit finds it.
    exec("INSERT INTO DefineString (StringID, StringName, UserID) VALUES "
         "('L12345678901234567890', 'Long', ''), ('L1234567890123456789', 'Shorter', '')");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // The shorter key is the beginning of the longer one and so sorts before it, which makes the
    // full-length key the last record.
    click(form, "btnLast");
    // The key has 21 characters. Cut to 20 it would read L1234567890123456789, the key of the
    // other row, and the edit would change the wrong string.
    EXPECT_EQ(text(form, "edStringID"), "L12345678901234567890");
    click(form, "btnEdit");
    setText(form, "edStringName", "Long changed");
    click(form, "btnOk");
    EXPECT_EQ(rows("SELECT StringID, StringName FROM DefineString ORDER BY StringID"),
              QStringList({"L1234567890123456789|Shorter", "L12345678901234567890|Long changed"}));
}

TEST_F(DefineStringWindowTest, TheSearchLeavesOutStringKeyAndUserID)
{
    exec("INSERT INTO DefineString (StringID, StringName, UserID) VALUES ('L01', 'Family', ''), ('O01', 'Visit', '')");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    QStringList offered;
    QTimer driver;
    // The search dialog is modal and holds up the click on btnSearch until it closes, so the timer
    // has to act from within the dialog's own event loop. At interval 0 it fires on each pass and
    // returns until the dialog is the active one.
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "frmSearchData")
            return;
        // Stopped before the dialog is touched, so that no later tick fills it in a second time.
        driver.stop();
        auto* fields = dialog->findChild<QComboBox*>("cboField1");
        for (int i = 0; fields && i < fields->count(); ++i)
            offered << fields->itemData(i).toString();
        fields->setCurrentIndex(fields->findData("StringName"));
        dialog->findChild<QLineEdit*>("edtValue1")->setText("Visit");
        dialog->findChild<QAbstractButton*>("btnOK")->click();
    });
    driver.start();
    click(form, "btnSearch");
    // Reached only after the dialog has closed, when the list is filled.
    EXPECT_EQ(offered, QStringList({"StringID", "StringName"}));
    EXPECT_EQ(gridColumn(form, "dgView", "StringID"), QStringList({"O01"}));
}

TEST_F(DefineStringWindowTest, PrintListsTheStringsInKeyOrder)
{
    // Stored in the reverse of key order, so a report in order of insertion would fail the check.
    exec("INSERT INTO DefineString (StringID, StringName, UserID) VALUES ('O01', 'Visit', ''), ('L01', 'Family', '')");
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    click(form, "btnOutput");
    EXPECT_EQ(reportRows("DefineString"), QJsonArray({QJsonArray({"L01", "Family"}), QJsonArray({"O01", "Visit"})}));
}

TEST_F(DefineStringWindowTest, TheFormOpenTestFollowsTheStringsWindowAlone)
{
    EXPECT_EQ(checkFormStatus(), 0);
    QWidget* form = open();
    ASSERT_NE(form, nullptr);
    // With the holiday window absent, the 1 that follows can come only from the strings window.
    EXPECT_EQ(window("frmHoliday"), nullptr);
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(form);
    EXPECT_EQ(checkFormStatus(), 0);
}

} // namespace
