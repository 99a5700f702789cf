// The rules window and the windows reached from it, through QZTimeAttendanceParameter's export:
// balances in hours, the save question, the mail list, the rights, the rule copy, the patch
// zero and the sender settings.
#include "ParameterWindowFixture.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

using namespace parameterstest;

namespace {

class RulesWindowTest : public ParameterWindowTest {
protected:
    void SetUp() override
    {
        ParameterWindowTest::SetUp();
        addDepartment("D1", "Office");
        addDepartment("D2", "Plant");
        addHolder("H1", "Ann", "D1", QDate(2020, 1, 2), "ann@example.com");
        addHolder("H2", "Bob", "D1", QDate(2020, 1, 2), "bob at example");
        addHolder("H3", "Cid", "D2", QDate(2020, 1, 2), "cid@example.org");
        exec("INSERT INTO AttendRule (HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday, BecomePatch, PatchRatio, "
             "OtNoArrange, MailList, Arrange1) VALUES ('H1', 510, 960, 90, 1, 1.5, 1, 'a@b.com[A];', 'S1'), "
             "('H2', 9600, 480, 120, 0, 1, 0, '', 'S2'), ('H3', 9600, 0, 30, 0, 1, 0, '', 'S3')");
    }

    QWidget* openRules()
    {
        EXPECT_EQ(run("ShowTimeAttendanceAttendRuleForm"), 1);
        QWidget* form = window("frmTimeAttendanceRules");
        EXPECT_NE(form, nullptr);
        return form;
    }

    // The rule copy of the holder's rule, opened from the rules window, with the department
    // Office chosen as its target; nullptr when a window does not open.
    QWidget* copyToOffice(const char* holder)
    {
        QWidget* rules = openRules();
        if (!rules)
            return nullptr;
        clickRow(rules, "dbgAttendRule", holder);
        click(rules, "btnAttendRuleCopy");
        QWidget* copy = window("frmTimeAttendanceRulesCopy");
        EXPECT_NE(copy, nullptr);
        if (copy)
            clickNode(copy, "trvDepartment", "Office", true);
        return copy;
    }
};

TEST_F(RulesWindowTest, BalancesShowInHoursAndTypedHoursAreSavedAsMinutes)
{
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(gridColumnAt(form, "dbgAttendRule"), (QStringList{"H1", "H2", "H3"}));
    EXPECT_EQ(text(form, "edtStandardWorkTime"), "8.5");
    EXPECT_EQ(text(form, "edtSpecialHoliday"), "16");
    EXPECT_EQ(text(form, "edtBatchHoliday"), "1.5");
    EXPECT_EQ(text(form, "edtPatchRatio"), "1.5");
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_TRUE(form->findChild<QLineEdit*>("edtStandardWorkTime")->isReadOnly());

    click(form, "btnEdit");
    EXPECT_EQ(modeText(form), "Edit Mode");
    setText(form, "edtStandardWorkTime", "8.33");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT StandardWorkTime, SpecialHoliday, BatchHoliday FROM AttendRule WHERE HolderNo = 'H1'"),
              "500|960|90");
    EXPECT_EQ(text(form, "edtStandardWorkTime"), "8.33");
    EXPECT_EQ(modeText(form), "Edit Mode") << "OK keeps the window in edit mode";
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI' AND Detail = 'H1'"), "1");

    // What is not a number is refused and nothing is written.
    setText(form, "edtSpecialHoliday", "ten");
    click(form, "btnOk");
    EXPECT_EQ(lastMessage(), "PleaseInputNumber");
    setText(form, "edtSpecialHoliday", "10");
    setText(form, "edtStandardWorkTime", "-1");
    click(form, "btnOk");
    EXPECT_EQ(lastMessage(), "NumberNotNegative");
    EXPECT_EQ(value("SELECT StandardWorkTime, SpecialHoliday FROM AttendRule WHERE HolderNo = 'H1'"), "500|960");

    // Cancel asks about the changed fields; No drops them.
    script->answer("No");
    click(form, "btnCancel");
    EXPECT_EQ(lastMessage(), "SaveEdit");
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(text(form, "edtSpecialHoliday"), "16");
}

// A balance stored beyond 32 bits (older data) shows whole, not wrapped to a negative number.
TEST_F(RulesWindowTest, ABalanceStoredBeyond32BitsShowsWhole)
{
    exec("UPDATE AttendRule SET BatchHoliday = 2817962000, SpecialHoliday = -2817962000 WHERE HolderNo = 'H1'");
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form, "edtBatchHoliday"), "46966033.33");
    EXPECT_EQ(text(form, "edtSpecialHoliday"), "-46966033.33");
}

// A number beyond what its box takes is refused with the box and the range named, and nothing is
// written; the ends of the ranges are saved: a million hours (a balance, stored as minutes in a
// whole-number column) and a patch ratio of 100, as the leave and overtime entries take it.
TEST_F(RulesWindowTest, NumbersBeyondTheirRangeAreRefusedAndTheEndsSaved)
{
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    const struct {
        const char* box;
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"edtStandardWorkTime", "1000001",
         "Standard Work Time takes a number from 0 to 1000000; \"1000001\" lies outside that range. Nothing was saved."},
        {"edtSpecialHoliday", "-1e7",
         "Annual Holiday takes a number from -1000000 to 1000000; \"-1e7\" lies outside that range. Nothing was saved."},
        {"edtPatchRatio", "5000",
         "Patch Ratio takes a number from 0 to 100; \"5000\" lies outside that range. Nothing was saved."},
        {"edtBatchHoliday", "1e9",
         "Patch Holiday takes a number from -1000000 to 1000000; \"1e9\" lies outside that range. Nothing was saved."},
    };
    const QString before = value("SELECT StandardWorkTime, SpecialHoliday, BatchHoliday, PatchRatio FROM AttendRule "
                                 "WHERE HolderNo = 'H1'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        const QString shown = text(form, c.box);
        setText(form, c.box, QLatin1String(c.typed));
        click(form, "btnOk");
        EXPECT_EQ(lastMessage(), QString::fromUtf8(c.refusal));
        EXPECT_EQ(value("SELECT StandardWorkTime, SpecialHoliday, BatchHoliday, PatchRatio FROM AttendRule "
                        "WHERE HolderNo = 'H1'"),
                  before);
        setText(form, c.box, shown);
    }
    setText(form, "edtStandardWorkTime", "1000000");
    setText(form, "edtPatchRatio", "100");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT StandardWorkTime, PatchRatio FROM AttendRule WHERE HolderNo = 'H1'"), "60000000|100");
}

// The rules and the rule copy name their fields with captions, not with the columns' names.
TEST_F(RulesWindowTest, FieldsAreCaptionedNotNamedByTheirColumns)
{
    QWidget* rules = openRules();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(labelText(rules, "lblPatchRatio"), "Patch Ratio:");
    EXPECT_EQ(labelText(rules, "lblBatchHoliday"), "Patch Holiday:");
    click(rules, "btnAttendRuleCopy");
    QWidget* copy = window("frmTimeAttendanceRulesCopy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(labelText(copy, "lblHolderNo"), "Holder No. :");
}

TEST_F(RulesWindowTest, SavingWritesOnlyTheFieldsChangedSoBalancesChangedElsewhereStay)
{
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    EXPECT_EQ(text(form, "edtSpecialHoliday"), "16");
    EXPECT_EQ(text(form, "edtBatchHoliday"), "1.5");
    // While H1's rule is shown, another desktop confirms an annual leave and a patch holiday
    // leave, which debit both balances.
    exec("UPDATE AttendRule SET SpecialHoliday = 480, BatchHoliday = 30 WHERE HolderNo = 'H1'");

    setText(form, "edtStandardWorkTime", "9");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT StandardWorkTime, SpecialHoliday, BatchHoliday, PatchRatio, MailList FROM AttendRule "
                    "WHERE HolderNo = 'H1'"),
              "540|480|30|1.5|a@b.com[A];");
    EXPECT_EQ(text(form, "edtSpecialHoliday"), "8") << "the saved rule is shown as stored";

    // A balance the user types is written; the other stays as another window left it.
    exec("UPDATE AttendRule SET SpecialHoliday = 420 WHERE HolderNo = 'H1'");
    setText(form, "edtBatchHoliday", "2");
    script->answer("Yes");
    click(form, "btnNext");
    EXPECT_EQ(lastMessage(), "SaveEdit");
    EXPECT_EQ(value("SELECT StandardWorkTime, SpecialHoliday, BatchHoliday FROM AttendRule WHERE HolderNo = 'H1'"),
              "540|420|120");
}

// A patch ratio the user types is written as typed, also where it reads as the box shows the
// stored ratio rounded to one decimal; a box the user did not type into keeps the stored ratio.
TEST_F(RulesWindowTest, APatchRatioTypedAsTheBoxShowsItIsSavedAsTyped)
{
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    for (const RatioTyped& c : kRatiosTyped) {
        SCOPED_TRACE(std::string(c.stored) + " typed " + (c.typed ? c.typed : "(none)"));
        exec("UPDATE AttendRule SET StandardWorkTime = 510, PatchRatio = ? WHERE HolderNo = 'H1'",
             {QString::fromLatin1(c.stored).toDouble()});
        click(form, "btnRefresh");
        clickRow(form, "dbgAttendRule", "H1");
        click(form, "btnEdit");
        EXPECT_EQ(text(form, "edtPatchRatio"), QLatin1String(c.shown));
        typeOverAll(form, "edtStandardWorkTime", "9");
        if (c.typed)
            typeOverAll(form, "edtPatchRatio", QLatin1String(c.typed));
        click(form, "btnOk");
        EXPECT_EQ(value("SELECT StandardWorkTime, PatchRatio FROM AttendRule WHERE HolderNo = 'H1'"),
                  QStringLiteral("540|") + QLatin1String(c.saved));
        click(form, "btnCancel");
    }
}

TEST_F(RulesWindowTest, SavingAFieldChangedElsewhereOffersToReloadAndADeletedRuleIsNamed)
{
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    setText(form, "edtStandardWorkTime", "9");
    exec("UPDATE AttendRule SET StandardWorkTime = 600 WHERE HolderNo = 'H1'");
    script->answer("No");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(script->shown().back().flags, 36);
    EXPECT_EQ(modeText(form), "Edit Mode");
    EXPECT_EQ(text(form, "edtStandardWorkTime"), "9") << "No keeps the typed value";
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged", "RecordChanged"}));
    EXPECT_EQ(modeText(form), "Edit Mode");
    EXPECT_EQ(text(form, "edtStandardWorkTime"), "10") << "Yes shows the rule as stored";
    EXPECT_EQ(value("SELECT StandardWorkTime FROM AttendRule WHERE HolderNo = 'H1'"), "600");
    setText(form, "edtStandardWorkTime", "9");
    click(form, "btnOk");
    EXPECT_EQ(value("SELECT StandardWorkTime FROM AttendRule WHERE HolderNo = 'H1'"), "540") << "the reloaded rule saves";

    setText(form, "edtStandardWorkTime", "7");
    exec("DELETE FROM AttendRule WHERE HolderNo = 'H1'");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages().last(), "RecordDeleted");
    EXPECT_EQ(script->shown().back().flags, 16);
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(gridColumnAt(form, "dbgAttendRule"), (QStringList{"H2", "H3"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM AttendRule WHERE HolderNo = 'H1'"), "0");
}

TEST_F(RulesWindowTest, LeavingAChangedRuleAsksAndAFailedSaveStaysOnIt)
{
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    setText(form, "edtStandardWorkTime", "9");
    script->answer("Yes");
    clickRow(form, "dbgAttendRule", "H2");
    EXPECT_EQ(lastMessage(), "SaveEdit");
    EXPECT_EQ(value("SELECT StandardWorkTime FROM AttendRule WHERE HolderNo = 'H1'"), "540");
    EXPECT_EQ(text(form, "edtStandardWorkTime"), "160") << "H2 is shown";

    setText(form, "edtBatchHoliday", "x");
    script->answer("Yes");
    click(form, "btnNext");
    EXPECT_EQ(shownMessages().mid(shownMessages().size() - 2), (QStringList{"SaveEdit", "PleaseInputNumber"}));
    EXPECT_EQ(text(form, "edtBatchHoliday"), "x") << "the typed value stays for correction";
    EXPECT_TRUE(text(form, "edtStandardWorkTime") == "160");

    // Closing with a change asks too.
    setText(form, "edtBatchHoliday", "3");
    script->answer("Yes");
    closeWindow(form);
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule WHERE HolderNo = 'H2'"), "180");
    EXPECT_EQ(window("frmTimeAttendanceRules"), nullptr);
}

TEST_F(RulesWindowTest, MailListKeepsWholeEntriesAndTakesOnlyMailAddresses)
{
    exec("UPDATE HolderData SET HolderName = 'Maximilian Alexander Longname', Email = 'max.longname@example-company.com' "
         "WHERE HolderNo = 'H3'");
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    auto* entries = form->findChild<QTableWidget*>("dbgSetMail");
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->rowCount(), 1);
    EXPECT_FALSE(enabled(form, "btnAddOne")) << "the mail list is chosen in edit mode";
    click(form, "btnEdit");
    form->findChild<QTabWidget*>("pcRule")->setCurrentIndex(1);
    clickRow(form, "dbgMail", "H1");
    click(form, "btnAddOne");
    click(form, "btnAddOne"); // the same entry again: refused by the sound only
    clickRow(form, "dbgMail", "H2");
    click(form, "btnAddOne");
    EXPECT_EQ(lastMessage(), "NotMailAddress");
    // The box names the program where the e-mail is corrected as the menu lists it.
    EXPECT_EQ(script->shown().back().messageText,
              "The holder's e-mail is not a mail address. Correct it in " + qz::programCaption("BasicDataHolderI")
                  + " first.");
    EXPECT_EQ(qz::programCaption("BasicDataHolderI"), "Holders");
    clickRow(form, "dbgMail", "H3", true); // a double-click adds as well
    ASSERT_EQ(entries->rowCount(), 3);
    click(form, "btnOk");
    const QString stored = value("SELECT MailList FROM AttendRule WHERE HolderNo = 'H1'");
    EXPECT_EQ(stored, "a@b.com[A];ann@example.com[Ann];max.longname@example-company.com[Maximilian Alexander Longname];");

    // Add All takes the holders with mail addresses; the one without is left out and said so.
    click(form, "btnAddAll");
    EXPECT_EQ(lastMessage(), "MailAddressesSkipped");
    EXPECT_EQ(entries->rowCount(), 2);
    entries->setCurrentCell(0, 0);
    click(form, "btnRemove");
    EXPECT_EQ(entries->rowCount(), 1);
    script->answer("No");
    click(form, "btnCancel");
    EXPECT_EQ(lastMessage(), "SaveEdit") << "a changed mail list is offered for saving";
    EXPECT_EQ(value("SELECT MailList FROM AttendRule WHERE HolderNo = 'H1'"), stored);
    EXPECT_EQ(entries->rowCount(), 3);
}

// A user with Edit and Cancel but without OK: no path that leaves a changed rule saves it, and
// none asks "SaveEdit" (the error sound says that nothing was saved).
TEST_F(RulesWindowTest, WithoutTheOkRightNoPathThatLeavesAChangedRuleSavesIt)
{
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x04 | 0x20}});
    struct Path {
        const char* name;
        std::function<void(QWidget*)> leave;
    };
    const Path paths[] = {
        {"Next", [](QWidget* form) { click(form, "btnNext"); }},
        {"Prior", [](QWidget* form) { click(form, "btnPrev"); }},
        {"First", [](QWidget* form) { click(form, "btnFirst"); }},
        {"Last", [](QWidget* form) { click(form, "btnLast"); }},
        {"Refresh", [](QWidget* form) { click(form, "btnRefresh"); }},
        {"Cancel", [](QWidget* form) { click(form, "btnCancel"); }},
        {"Edit again", [](QWidget* form) { click(form, "btnEdit"); }},
        {"a tree click", [](QWidget* form) { clickNode(form, "trvDepartment", "Plant"); }},
        {"a row click", [](QWidget* form) { clickRow(form, "dbgAttendRule", "H2"); }},
        {"the wheel", [](QWidget* form) { turnWheel(form, "dbgAttendRule", -120); }},
        {"the title-bar close", [this](QWidget* form) { closeWindow(form); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        QWidget* form = openRules();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(enabled(form, "btnOk"));
        click(form, "btnEdit");
        ASSERT_EQ(modeText(form), "Edit Mode");
        setText(form, "edtStandardWorkTime", "123");
        const qsizetype boxes = shownMessages().size();
        takeSounds();
        script->answer("Yes");
        path.leave(form);
        EXPECT_FALSE(shownMessages().mid(boxes).contains("SaveEdit"));
        EXPECT_EQ(value("SELECT StandardWorkTime FROM AttendRule WHERE HolderNo = 'H1'"), "510");
        EXPECT_TRUE(takeSounds().contains("Error"));
        script->dropAnswers();
        if (QWidget* open = window("frmTimeAttendanceRules"))
            closeWindow(open);
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI'"), "0");
}

// A department taken from the user (the row deleted in UserRightDept, as the user-right program
// of another workstation does) leaves the windows already open: a click on its node lists
// nobody, Refresh takes it from the tree and the mail page, the root of the rule copy lists its
// holders no more, and a copy to departments chosen before leaves its holders untouched.
TEST_F(RulesWindowTest, ADepartmentTakenFromTheUserLeavesTheOpenWindowsAtTheirNextUse)
{
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2')");
    QWidget* rules = openRules();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(gridColumnAt(rules, "dbgAttendRule"), (QStringList{"H1", "H2", "H3"}));
    click(rules, "btnAttendRuleCopy");
    QWidget* copy = window("frmTimeAttendanceRulesCopy");
    ASSERT_NE(copy, nullptr);
    clickNode(copy, "trvDepartment", "All Departments", true);
    ASSERT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department", "  Office", "  Plant"}));

    exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");

    clickNode(rules, "trvDepartment", "Plant");
    EXPECT_EQ(gridColumnAt(rules, "dbgAttendRule"), QStringList());
    clickNode(rules, "trvDepartment", "All Departments");
    EXPECT_EQ(gridColumnAt(rules, "dbgAttendRule"), (QStringList{"H1", "H2"}));
    click(rules, "btnRefresh");
    EXPECT_EQ(treeTexts(rules, "trvDepartment"), (QStringList{"All Departments", "  Office"}));
    EXPECT_EQ(comboItems(rules, "cmbDeptList"), (QStringList{"All Departments", "D1:Office"}));
    EXPECT_EQ(gridColumnAt(rules, "dbgMail"), (QStringList{"H1", "H2"}));
    EXPECT_EQ(gridColumnAt(rules, "dbgAttendRule"), (QStringList{"H1", "H2"}));

    clickNode(copy, "trvDepartment", "Office");
    clickNode(copy, "trvDepartment", "All Departments");
    EXPECT_EQ(gridColumnAt(copy, "dbgAttendRule"), (QStringList{"H1", "H2"}));
    clickNode(copy, "trvDepartment", "Plant");
    EXPECT_EQ(gridColumnAt(copy, "dbgAttendRule"), QStringList());
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday, MailList FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|510|960|a@b.com[A];", "H2|510|960|a@b.com[A];", "H3|9600|0|"}));
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI' ORDER BY Detail"),
              (QStringList{"H1", "H2"}));
}

// The patch zero to departments chosen before one of them was taken from the user leaves that
// department's holders untouched, and its node offers them no more.
TEST_F(RulesWindowTest, PatchZeroLeavesADepartmentTakenFromTheUserMeanwhile)
{
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2')");
    QWidget* rules = openRules();
    ASSERT_NE(rules, nullptr);
    click(rules, "btnPatchZero");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* zero = window("frmTimeAttendancePatchZero");
    ASSERT_NE(zero, nullptr);
    clickNode(zero, "trvDepartment", "All Departments", true);
    clickRow(zero, "dbgAttendRule", "H3", true);
    ASSERT_EQ(treeTexts(zero, "trvSelect"), (QStringList{"Holder", "  H3 : Cid", "Department", "  Office", "  Plant"}));

    exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");

    clickNode(zero, "trvDepartment", "Plant");
    EXPECT_EQ(gridColumnAt(zero, "dbgAttendRule"), QStringList());
    script->answer("Yes");
    click(zero, "btnClearAll");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(rows("SELECT HolderNo, BatchHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|0", "H2|0", "H3|30"}));
}

// A department taken from the user leaves the trees of the rules window, the rule copy and patch
// zero at the next click on each, after the click is handled: a click on another node keeps that
// node shown, a click on the department itself shows the root. A double-click whose first click
// took a department above the node away is refused (the second press lands on the node that
// moved up under the mouse); the next double-click chooses the node.
TEST_F(RulesWindowTest, ADepartmentTakenFromTheUserLeavesTheOpenTreesAtTheNextClick)
{
    addDepartment("D3", "Works");
    addDepartment("D4", "Yard");
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2'), ('clerk', 'D3'), "
         "('clerk', 'D4')");
    QWidget* rules = openRules();
    ASSERT_NE(rules, nullptr);
    click(rules, "btnPatchZero"); // closes the rules window
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* zero = window("frmTimeAttendancePatchZero");
    ASSERT_NE(zero, nullptr);
    rules = openRules();
    ASSERT_NE(rules, nullptr);
    click(rules, "btnAttendRuleCopy");
    QWidget* copy = window("frmTimeAttendanceRulesCopy");
    ASSERT_NE(copy, nullptr);
    const QStringList all{"All Departments", "  Office", "  Plant", "  Works", "  Yard"};
    for (QWidget* form : {rules, copy, zero})
        ASSERT_EQ(treeTexts(form, "trvDepartment"), all);

    exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");
    const QStringList left{"All Departments", "  Office", "  Works", "  Yard"};
    const auto currentNode = [](QWidget* form) {
        const QTreeWidgetItem* node = form->findChild<QTreeWidget*>("trvDepartment")->currentItem();
        return node ? node->text(0) : QString();
    };

    clickNode(rules, "trvDepartment", "Office");
    QCoreApplication::processEvents(); // the event loop's turn after the click
    EXPECT_EQ(treeTexts(rules, "trvDepartment"), left);
    EXPECT_EQ(currentNode(rules), "Office");
    EXPECT_EQ(gridColumnAt(rules, "dbgAttendRule"), (QStringList{"H1", "H2"}));

    clickNode(zero, "trvDepartment", "Plant");
    EXPECT_EQ(gridColumnAt(zero, "dbgAttendRule"), QStringList()) << "the click lists nobody";
    QCoreApplication::processEvents();
    EXPECT_EQ(treeTexts(zero, "trvDepartment"), left);
    EXPECT_EQ(currentNode(zero), "All Departments");
    EXPECT_EQ(gridColumnAt(zero, "dbgAttendRule"), (QStringList{"H1", "H2"}));

    // Works moves up where Plant was once the first click is handled; Yard comes under the mouse.
    takeSounds();
    doubleClickNodeWithPause(copy, "trvDepartment", "Works");
    EXPECT_EQ(treeTexts(copy, "trvDepartment"), left);
    EXPECT_EQ(currentNode(copy), "Works");
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department"}));
    EXPECT_EQ(takeSounds(), QStringList{"Error"});
    doubleClickNodeWithPause(copy, "trvDepartment", "Works");
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department", "  Works"}));
    EXPECT_EQ(currentNode(copy), "Works");
}

// The rule copy reads no rule from a source holder whose department was taken from the user
// after the rules window handed the holder over, and writes nothing.
TEST_F(RulesWindowTest, RuleCopyRefusesASourceHolderOfADepartmentTakenFromTheUser)
{
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2')");
    QWidget* copy = copyToOffice("H3");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(text(copy, "edtHolderNo"), "H3");

    exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");
    takeSounds();
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "CopySourceNotYours");
    EXPECT_TRUE(takeSounds().contains("Error"));
    EXPECT_EQ(rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday, MailList FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|510|960|a@b.com[A];", "H2|9600|480|", "H3|9600|0|"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI'"), "0");
    EXPECT_NE(window("frmTimeAttendanceRulesCopy"), nullptr) << "the window stays for another source";
}

// A source rule stored from older data with an annual holiday beyond a balance's range is not
// spread by the rule copy: the box names the holder and the range, and nothing is written.
TEST_F(RulesWindowTest, RuleCopyRefusesASourceRuleBeyondTheRangeOfABalance)
{
    exec("UPDATE AttendRule SET SpecialHoliday = 100000000 WHERE HolderNo = 'H3'");
    QWidget* copy = copyToOffice("H3");
    ASSERT_NE(copy, nullptr);
    takeSounds();
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "The rule of holder H3 holds a standard working time or annual holiday outside the range a "
                             "balance takes, -1000000 to 1000000 hours. Correct it in the rules window first. Nothing "
                             "was copied.");
    EXPECT_TRUE(takeSounds().contains("Error"));
    EXPECT_EQ(rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|510|960", "H2|9600|480", "H3|9600|100000000"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI'"), "0");
}

TEST_F(RulesWindowTest, EveryCommandThatChangesRulesNeedsTheEditRight)
{
    logInUser("viewer", {{"TimeAttendanceRulesI", 0x02}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('viewer', 'D2')");
    QWidget* form = openRules();
    ASSERT_NE(form, nullptr);
    for (const char* name : {"btnEdit", "btnOk", "btnCancel", "btnAttendRuleCopy", "btnSpecial", "btnSenderSetting",
                             "btnPatchZero"})
        EXPECT_FALSE(enabled(form, name)) << name;
    EXPECT_TRUE(enabled(form, "btnRefresh"));
    // Only the user's departments are listed.
    EXPECT_EQ(treeTexts(form, "trvDepartment"), (QStringList{"All Departments", "  Plant"}));
    EXPECT_EQ(gridColumnAt(form, "dbgAttendRule"), QStringList{"H3"});
}

TEST_F(RulesWindowTest, EntriesRefuseAUserWithoutRightAndShowOneWindowEach)
{
    logInUser("nobody", {});
    EXPECT_EQ(run("ShowTimeAttendanceAttendRuleForm"), 1);
    EXPECT_EQ(run("ShowTimeAttendanceAttendTypeForm"), 1);
    EXPECT_EQ(shownMessages(), (QStringList{"NoProgramRight", "NoProgramRight"}));
    for (const qztest::ShownMessage& box : script->shown())
        EXPECT_EQ(box.flags, 16) << "the error icon";
    EXPECT_EQ(window("frmTimeAttendanceRules"), nullptr);
    EXPECT_EQ(checkFormStatus(), 0);

    logInUser("keeper", {{"TimeAttendanceRulesI", 0x7F}});
    QWidget* form = openRules();
    EXPECT_EQ(run("ShowTimeAttendanceAttendRuleForm"), 1);
    EXPECT_EQ(window("frmTimeAttendanceRules"), form) << "a second run shows the same window";
    EXPECT_EQ(checkFormStatus(), 1);
    closeWindow(form);
    EXPECT_EQ(checkFormStatus(), 0);
}

TEST_F(RulesWindowTest, RuleCopyWritesTheShownRuleIntoTheChosenHoldersButTheirPatchBalance)
{
    QWidget* rules = openRules();
    ASSERT_NE(rules, nullptr);
    click(rules, "btnAttendRuleCopy");
    QWidget* copy = window("frmTimeAttendanceRulesCopy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(text(copy, "edtHolderNo"), "H1");
    EXPECT_EQ(text(copy, "edtHolderName"), "Ann");
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "NothingChosen");
    ASSERT_NE(window("frmTimeAttendanceRulesCopy"), nullptr) << "nothing chosen keeps the window open";

    clickNode(copy, "trvDepartment", "Plant", true);
    clickNode(copy, "trvDepartment", "All Departments");
    clickRow(copy, "dbgAttendRule", "H2", true);
    clickRow(copy, "dbgAttendRule", "H2", true);
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "  H2 : Bob", "Department", "  Plant"}));
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(window("frmTimeAttendanceRulesCopy"), nullptr) << "the copy window closes after the copy";
    EXPECT_EQ(rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday, BecomePatch, PatchRatio, OtNoArrange, "
                   "MailList, Arrange1 FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|510|960|90|1|1.5|1|a@b.com[A];|S1", "H2|510|960|120|1|1.5|1|a@b.com[A];|S2",
                           "H3|510|960|30|1|1.5|1|a@b.com[A];|S3"}));
    EXPECT_EQ(rows("SELECT Detail FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI' ORDER BY Detail"),
              (QStringList{"H2", "H3"}));
    // The rules window shows the copied values.
    clickRow(rules, "dbgAttendRule", "H3");
    EXPECT_EQ(text(rules, "edtSpecialHoliday"), "16");
}

// Holder numbers stored with a blank after them by older data: A5's rule was written without the
// blank, B6 is given its rule as the window opens. Both are listed, B6's rule under the number as
// stored, and A5's rule is copied over their department, into B6's too.
TEST_F(RulesWindowTest, HolderNumbersStoredWithABlankAfterThemAreListedCopiedFromAndInto)
{
    addHolder("A5 ", "Eve", "D1");
    addHolder("B6 ", "Fay", "D1");
    exec("INSERT INTO AttendRule (HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday) VALUES ('A5', 480, 240, 45)");
    QWidget* copy = copyToOffice("A5");
    ASSERT_NE(copy, nullptr);
    QWidget* rules = window("frmTimeAttendanceRules");
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(gridColumnAt(rules, "dbgAttendRule"), (QStringList{"A5", "B6", "H1", "H2", "H3"}));
    EXPECT_EQ(rows("SELECT HolderNo FROM AttendRule WHERE HolderNo LIKE 'B6%'"), QStringList{"B6 "});
    click(copy, "btnOk");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"A5|480|240|45", "B6 |480|240|0", "H1|480|240|90", "H2|480|240|120", "H3|9600|0|30"}));
}

TEST_F(RulesWindowTest, PickerRemovesWhatIsSelectedAndAddAllFollowsTheSideClickedLast)
{
    QWidget* rules = openRules();
    click(rules, "btnAttendRuleCopy");
    QWidget* copy = window("frmTimeAttendanceRulesCopy");
    ASSERT_NE(copy, nullptr);
    clickNode(copy, "trvDepartment", "Office");
    click(copy, "btnAddAll");
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department", "  Office", "  Plant"}));
    click(copy, "btnAddAll");
    EXPECT_EQ(treeTexts(copy, "trvSelect").size(), 4) << "nothing is chosen twice";
    clickRow(copy, "dbgAttendRule", "H1");
    click(copy, "btnAddAll");
    EXPECT_EQ(treeTexts(copy, "trvSelect"),
              (QStringList{"Holder", "  H1 : Ann", "  H2 : Bob", "Department", "  Office", "  Plant"}));
    click(copy, "btnRemove"); // nothing selected on the right: nothing is removed
    EXPECT_EQ(treeTexts(copy, "trvSelect").size(), 6);
    clickNode(copy, "trvSelect", "Holder");
    click(copy, "btnRemove");
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department", "  Office", "  Plant"}));
    clickNode(copy, "trvSelect", "Office", true);
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department", "  Plant"}));
    click(copy, "btnRemoveAll");
    EXPECT_EQ(treeTexts(copy, "trvSelect"), (QStringList{"Holder", "Department"}));
}

TEST_F(RulesWindowTest, PatchZeroTakesTheRulesWindowsPlaceAndZeroesOnlyThePatchHoliday)
{
    QWidget* rules = openRules();
    ASSERT_NE(rules, nullptr);
    click(rules, "btnPatchZero");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* zero = window("frmTimeAttendancePatchZero");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(window("frmTimeAttendanceRules"), nullptr);
    EXPECT_EQ(checkFormStatus(), 1);

    clickNode(zero, "trvDepartment", "Office", true);
    script->answer("No");
    click(zero, "btnClearAll");
    EXPECT_EQ(shownMessages(), QStringList{"ZeroAllPatchHoliday"});
    EXPECT_EQ(value("SELECT BatchHoliday FROM AttendRule WHERE HolderNo = 'H1'"), "90");
    script->answer("Yes");
    click(zero, "btnClearAll");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(rows("SELECT HolderNo, SpecialHoliday, BatchHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|960|0", "H2|480|0", "H3|0|30"}));
    closeWindow(zero);
    QWidget* back = window("frmTimeAttendanceRules");
    ASSERT_NE(back, nullptr) << "closing brings the rules window back";
    EXPECT_EQ(text(back, "edtBatchHoliday"), "0");
}

TEST_F(RulesWindowTest, SenderSettingsAreCheckedAndStoredWhenTheDialogCloses)
{
    QWidget* rules = openRules();
    click(rules, "btnSenderSetting");
    QWidget* sender = window("frmSenderSetting");
    ASSERT_NE(sender, nullptr);
    EXPECT_TRUE(sender->isModal());
    EXPECT_EQ(text(sender, "edtID"), "");
    setText(sender, "edtID", "h r");
    click(sender, "btnExit");
    EXPECT_EQ(lastMessage(), "SenderAddressInvalid");
    ASSERT_NE(window("frmSenderSetting"), nullptr) << "a wrong address keeps the dialog open";
    EXPECT_FALSE(folder->exists("QZTimeAttendanceParameter.ini"));
    setText(sender, "edtID", "hr");
    setText(sender, "edtHost", "example.com");
    setText(sender, "edtSenderName", "HR Office");
    click(sender, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window("frmSenderSetting"), nullptr);
    const QString file = folder->path() + "QZTimeAttendanceParameter.ini";
    EXPECT_EQ(qz::IniFile::read(file, "AutoSendMail", "ID"), "hr");
    EXPECT_EQ(qz::IniFile::read(file, "AutoSendMail", "Host"), "example.com");
    EXPECT_EQ(qz::IniFile::read(file, "AutoSendMail", "SenderName"), "HR Office");
    EXPECT_TRUE(qz::IniFile(file).contains("AutoSendMail", "Subject"));
}

} // namespace
