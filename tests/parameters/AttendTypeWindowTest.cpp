// The attend-type window through QZTimeAttendanceParameter's export: the basic types, the code
// checks, the groups, and what a save writes.
#include "ParameterWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace parameterstest;

namespace {

// Opens the window through the plug-in's export, as the main program would, and leaves the rest to
// the base fixture: its helpers click and fill controls by object name, and its value() reads the
// database behind the window's back.
class AttendTypeWindowTest : public ParameterWindowTest {
protected:
    QWidget* openWindow()
    {
        // A function that returns a value cannot use ASSERT, so a failure here is recorded and the
        // helper goes on. That is why the tests check the returned pointer again before using it.
        EXPECT_EQ(run("ShowTimeAttendanceAttendTypeForm"), 1);
        QWidget* form = window("frmTimeAttendanceAttendType");
        EXPECT_NE(form, nullptr);
        return form;
    }
};

TEST_F(AttendTypeWindowTest, OpeningCreatesTheMissingBasicTypesAndShowsTheLeaveGroup)
{
    // The rows must be gone before the window opens, since opening is what creates them again.
    exec("DELETE FROM AttendType WHERE AttendNo IN ('AH', 'AJ')");
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    // value() joins the columns with a bar: name, group 3, index 11 and check mark 1.
    EXPECT_EQ(value("SELECT AttendName, AttendGroup, AttendIndex, CheckMark FROM AttendType WHERE AttendNo = 'AH'"),
              "Day Off|3|11|1");
    EXPECT_EQ(value("SELECT AttendName, AttendGroup, AttendIndex, CheckMark FROM AttendType WHERE AttendNo = 'AJ'"),
              "Overtime|1|21|1");
    // The leave panel stands for group 3, so AH is in its list, while AJ with group 1 appears
    // after pnlOverTime is pressed.
    EXPECT_TRUE(form->findChild<QToolButton*>("pnlLeave")->isChecked());
    EXPECT_EQ(gridColumnAt(form, "dgView"), (QStringList{"AH", "SH", "BX", "FP", "WP", "SL"}));
    click(form, "pnlOverTime");
    EXPECT_EQ(gridColumnAt(form, "dgView"), (QStringList{"AJ", "JJ"}));
    EXPECT_EQ(modeText(form), "View Mode");
    // The export reports 1 while the window is open and has to fall back to 0 once it is closed.
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(form);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(AttendTypeWindowTest, TypedCodesAreCheckedBeforeAnythingIsWritten)
{
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    const QString before = value("SELECT COUNT(*) FROM AttendType");
    // Each code gets past the checks of the rows above it and fails the next one. The code with
    // the umlaut has the right length of two but is not made of plain letters and digits, and sh
    // is well formed but already taken.
    const std::pair<QString, const char*> refused[] = {
        {QString(), "PleaseInputAttendNo"},
        {QStringLiteral("A"), "PleaseInputFullLength"},
        {QStringLiteral("ABC"), "PleaseInputFullLength"},
        {QStringLiteral("\u00c4B"), "AttendNoLettersDigits"},
        {QStringLiteral("sh"), "AttendNoNoDouble"}, // SH exists; codes compare without case
    };
    // Add is pressed once for the whole list: a refusal has to leave the window in add mode with
    // its fields open for another try.
    click(form, "btnAdd");
    for (const auto& [code, key] : refused) {
        setText(form, "edtAttendNo", code);
        setText(form, "edtAttendName", QStringLiteral("Some leave"));
        click(form, "btnOk");
        // The message is compared by its key and not by translated text, so the test does not
        // depend on wording.
        EXPECT_EQ(lastMessage(), QString::fromLatin1(key)) << code.toStdString();
        EXPECT_EQ(modeText(form), "Add Mode");
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM AttendType"), before);

    // With its blanks the code is four characters long. The complaint is now about the name, so
    // the code was trimmed to ZZ before its length was checked.
    setText(form, "edtAttendNo", QStringLiteral(" ZZ "));
    setText(form, "edtAttendName", QString());
    click(form, "btnOk");
    EXPECT_EQ(lastMessage(), "PleaseInputAttendName");
    setText(form, "edtAttendName", QStringLiteral("Training"));
    // The name is valid by now, so the unit is the next thing to be refused: the checks run in the
    // order code, name, unit.
    setText(form, "edtAttendUnit", QStringLiteral("half"));
    click(form, "btnOk");
    EXPECT_EQ(lastMessage(), "PleaseInputAttendUnit");
    setText(form, "edtAttendUnit", QStringLiteral("15"));
    setText(form, "edtCountRatio", QStringLiteral("1.5"));
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "View Mode");
    // Group 3 comes from the leave panel that is pressed on opening. The check mark is 0, where
    // the types the window creates itself have 1.
    EXPECT_EQ(value("SELECT AttendNo, AttendName, AttendGroup, AttendUnit, CountRatio, CheckMark FROM AttendType "
                    "WHERE AttendNo = 'ZZ'"),
              "ZZ|Training|3|15|1.5|0");
    // The one save leaves one log row with the code as its detail; the refused attempts before it
    // leave none for ZZ.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceAttendTypeI' AND Detail = 'ZZ'"), "1");
}

TEST_F(AttendTypeWindowTest, BasicTypesCannotBeDeletedOthersCan)
{
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    clickRow(form, "dgView", "AH");
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), "BasicTypeNotDelete");
    clickRow(form, "dgView", "SH");
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), "BasicTypeNotDelete");
    EXPECT_EQ(value("SELECT COUNT(*) FROM AttendType WHERE AttendNo IN ('AH', 'SH')"), "2");
    clickRow(form, "dgView", "SL");
    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is still running.
    script->answer("Yes");
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), "DeleteRecord");
    EXPECT_EQ(value("SELECT COUNT(*) FROM AttendType WHERE AttendNo = 'SL'"), "0");
    // A basic type can still be edited.
    clickRow(form, "dgView", "AH");
    click(form, "btnEdit");
    setText(form, "edtAttendName", QStringLiteral("Arranged day off"));
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT AttendName FROM AttendType WHERE AttendNo = 'AH'"), "Arranged day off");
}

TEST_F(AttendTypeWindowTest, AddIsAllowedOnAnEmptyGroup)
{
    // Empties group 0 before the window opens, so the normal panel has no row to select when Add
    // is pressed.
    exec("DELETE FROM AttendType WHERE AttendGroup = 0");
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    click(form, "pnlNormal");
    EXPECT_TRUE(gridColumnAt(form, "dgView").isEmpty());
    click(form, "btnAdd");
    EXPECT_EQ(modeText(form), "Add Mode");
    setText(form, "edtAttendNo", QStringLiteral("QQ"));
    setText(form, "edtAttendName", QStringLiteral("Quarantine"));
    setText(form, "edtAttendUnit", QStringLiteral("1"));
    setText(form, "edtCountRatio", QStringLiteral("1"));
    click(form, "btnOk");
    // The window has no field for the group in this test; the pressed panel decides it, and the
    // normal panel means 0.
    EXPECT_EQ(value("SELECT AttendGroup FROM AttendType WHERE AttendNo = 'QQ'"), "0");
    EXPECT_EQ(gridColumnAt(form, "dgView"), QStringList{"QQ"});
}

TEST_F(AttendTypeWindowTest, EditingKeepsWhatTheStatisticsSetupChoseAndThePicture)
{
    // Visible is set to 2, which the check box can show only as checked. The picture is four bytes
    // of escapes plus the seven letters of the word, so its stored length is 11.
    exec("UPDATE AttendType SET Visible = 2, Picture = ? WHERE AttendNo = 'WP'", {QByteArray("\xff\xd8\xff\xe0picture")});
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    clickRow(form, "dgView", "WP");
    EXPECT_TRUE(form->findChild<QCheckBox*>("chkVisible")->isChecked());
    click(form, "btnEdit");
    setText(form, "edtRemarks", QStringLiteral("outside the office"));
    form->findChild<QSpinBox*>("edtAttendIndex")->setValue(40);
    click(form, "btnOk");
    // Visible is still 2 and not 1, because the box was not touched, and the 11 bytes of the
    // picture survive a save that changed the remarks and the index.
    EXPECT_EQ(value("SELECT Visible, AttendIndex, Remarks, LENGTH(Picture) FROM AttendType WHERE AttendNo = 'WP'"),
              "2|40|outside the office|11");
    EXPECT_EQ(modeText(form), "View Mode") << "OK shows the saved row in view mode";
    click(form, "btnEdit");
    // Once the user does click the box, its own state is written: checked turns to unchecked and 2
    // becomes 0. The cleared picture is stored as NULL and not as an empty value.
    click(form, "chkVisible");
    click(form, "btnClearPicture");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT Visible, Picture IS NULL FROM AttendType WHERE AttendNo = 'WP'"), "0|1");
}

// The window shows a ratio to one decimal; saving another field keeps the type's own numbers, a
// ratio and a unit beyond the boxes' ranges (older data) too, while what the user types is taken.
TEST_F(AttendTypeWindowTest, EditingAnotherFieldKeepsTheStoredUnitAndRatioWhole)
{
    // 1.25 has one decimal more than the box shows, while the 40000 and 500 of the next row lie
    // beyond what the boxes accept.
    exec("UPDATE AttendType SET AttendUnit = 15, CountRatio = 1.25 WHERE AttendNo = 'WP'");
    exec("UPDATE AttendType SET AttendUnit = 40000, CountRatio = 500 WHERE AttendNo = 'FP'");
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    clickRow(form, "dgView", "WP");
    // The box rounds 1.25 to 1.3. Writing the box's text back on every save would therefore change
    // the stored ratio, which the next check would catch.
    EXPECT_EQ(text(form, "edtCountRatio"), "1.3");
    click(form, "btnEdit");
    typeOverAll(form, "edtAttendName", "Work outside");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT AttendName, AttendUnit, CountRatio FROM AttendType WHERE AttendNo = 'WP'"),
              "Work outside|15|1.25");
    EXPECT_EQ(modeText(form), "View Mode");

    clickRow(form, "dgView", "FP");
    click(form, "btnEdit");
    typeOverAll(form, "edtRemarks", "old data");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT Remarks, AttendUnit, CountRatio FROM AttendType WHERE AttendNo = 'FP'"),
              "old data|40000|500");
    EXPECT_EQ(modeText(form), "View Mode") << "numbers left as stored are not refused";

    clickRow(form, "dgView", "WP");
    click(form, "btnEdit");
    // Now the ratio itself is typed, so it replaces 1.25, while the untouched unit stays at 15.
    typeOverAll(form, "edtCountRatio", "1.5");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT AttendUnit, CountRatio FROM AttendType WHERE AttendNo = 'WP'"), "15|1.5");
    clickRow(form, "dgView", "FP");
    click(form, "btnEdit");
    // The stored 500 passed when it was left alone, but a typed 400 is refused: the range applies
    // to what the user enters, not to what was stored before.
    typeOverAll(form, "edtCountRatio", "400");
    click(form, "btnOk");
    EXPECT_EQ(modeText(form), "Edit Mode") << "a typed ratio beyond the range is refused";
    EXPECT_EQ(value("SELECT CountRatio FROM AttendType WHERE AttendNo = 'FP'"), "500");
}

// A ratio the user types is saved as typed, also where it reads as the box shows the stored ratio
// rounded to one decimal; a box the user did not type into keeps the stored ratio.
TEST_F(AttendTypeWindowTest, ARatioTypedAsTheBoxShowsItIsSavedAsTyped)
{
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    // Each round stores a ratio, checks how the box shows it, optionally types one, and compares
    // what was saved. A null typed means the ratio box is left alone.
    for (const RatioTyped& c : kRatiosTyped) {
        SCOPED_TRACE(std::string(c.stored) + " typed " + (c.typed ? c.typed : "(none)"));
        // The name is reset along with the ratio, so finding Work outside afterwards proves that
        // this round's save wrote the row and not an earlier one.
        exec("UPDATE AttendType SET AttendName = 'Work Punch', CountRatio = ? WHERE AttendNo = 'WP'",
             {QString::fromLatin1(c.stored).toDouble()});
        // The row was changed behind the window's back, so the list must be read again before the
        // row is chosen.
        click(form, "btnRefresh");
        clickRow(form, "dgView", "WP");
        EXPECT_EQ(text(form, "edtCountRatio"), QLatin1String(c.shown));
        click(form, "btnEdit");
        typeOverAll(form, "edtAttendName", "Work outside");
        if (c.typed)
            typeOverAll(form, "edtCountRatio", QLatin1String(c.typed));
        click(form, "btnOk");
        EXPECT_EQ(modeText(form), "View Mode");
        EXPECT_EQ(value("SELECT AttendName, CountRatio FROM AttendType WHERE AttendNo = 'WP'"),
                  QStringLiteral("Work outside|") + QLatin1String(c.saved));
    }
}

// A search lists the types of every group whatever panel is pressed; a type found so and edited
// keeps its own group, while a new type joins the pressed panel's group.
TEST_F(AttendTypeWindowTest, ATypeFoundBySearchAndEditedKeepsItsGroup)
{
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->findChild<QToolButton*>("pnlLeave")->isChecked());
    // The click on btnSearch does not return until the modal dialog closes, so the dialog has to
    // be worked from inside its own event loop. A timer with interval 0 polls there until the
    // dialog is the active modal widget.
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "frmSearchData")
            return;
        // Stopped before anything is typed, so that another timeout cannot start on the dialog a
        // second time.
        driver.stop();
        auto* fields = dialog->findChild<QComboBox*>("cboField1");
        // The field is looked up by its data and not by its visible text, which keeps the test
        // independent of the language.
        fields->setCurrentIndex(fields->findData("AttendNo"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>("edtValue1"), "JJ");
        dialog->findChild<QAbstractButton*>("btnOK")->click();
    });
    driver.start();
    click(form, "btnSearch");
    // JJ belongs to group 1, yet it is listed while the leave panel, group 3, is pressed.
    ASSERT_EQ(gridColumnAt(form, "dgView"), QStringList{"JJ"});
    // No row is clicked first: the found type has to be the current one already.
    click(form, "btnEdit");
    typeOverAll(form, "edtAttendName", "Overtime Unarranged");
    click(form, "btnOk");
    // Taking the group from the pressed panel, as Add does, would have moved the type from 1 to 3.
    EXPECT_EQ(value("SELECT AttendName, AttendGroup FROM AttendType WHERE AttendNo = 'JJ'"), "Overtime Unarranged|1");
    click(form, "pnlOverTime");
    EXPECT_EQ(gridColumnAt(form, "dgView"), (QStringList{"AJ", "JJ"}));
    click(form, "pnlLeave");
    EXPECT_FALSE(gridColumnAt(form, "dgView").contains("JJ"));
}

TEST_F(AttendTypeWindowTest, PrintShowsAllTypesOrTheGroupShown)
{
    QWidget* form = openWindow();
    ASSERT_NE(form, nullptr);
    click(form, "pnlOverTime");
    QTemporaryDir output;
    // Makes the report go to a file in the temporary folder, where the test can read it.
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(output.path()));
    // Reads the last report back and returns its type codes. Rows are plain arrays, so the
    // position of AttendNo is looked up in the list of field names first.
    const auto printedCodes = [&] {
        QFile file(output.path() + "/AttendTypeReport.json");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject dump = QJsonDocument::fromJson(file.readAll()).object();
        const QStringList fields = dump.value("fields").toVariant().toStringList();
        QStringList codes;
        for (const QJsonValue& row : dump.value("rows").toArray())
            codes << row.toArray().at(int(fields.indexOf("AttendNo"))).toString().trimmed();
        return codes;
    };
    // No prints the group on show, here the two overtime types; Yes prints the whole table.
    script->answer("No");
    click(form, "btnOutput");
    EXPECT_EQ(lastMessage(), "PrintAllAttendType");
    EXPECT_EQ(printedCodes(), (QStringList{"AJ", "JJ"}));
    script->answer("Yes");
    click(form, "btnOutput");
    // Unset as soon as the second report is written, so that later tests do not print into a
    // folder that is deleted with output.
    qunsetenv("QZ_REPORT_OUTPUT");
    EXPECT_EQ(printedCodes().size(), int(value("SELECT COUNT(*) FROM AttendType").toInt()));
}

} // namespace
