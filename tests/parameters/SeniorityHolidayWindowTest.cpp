// The special-holiday window through QZTimeAttendanceParameter's export: keeping seniority
// rules, Count and Clear over the chosen holders, the rules Count refuses, and the progress
// box's Cancel.
#include "ParameterWindowFixture.h"
#include "ProgressBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace parameterstest;

namespace {

// Fixture for the special-holiday window over a small staff in two departments. SpecialHoliday
// balances are held in minutes, so with the sample rule one day is 8 x 60 = 480; the expected
// figures below are built from that. Tests enter rules through the form or insert them with SQL,
// then read the tables back to see what the window really wrote.
class SpecialWindowTest : public ParameterWindowTest {
protected:
    // Each holder stands for one case of the sample rule: H1 falls in the 3 ~ 5 bracket, H2 is
    // past the over-year limit, H3 is below the first bracket, and H4 has negative seniority on
    // the base date. H5 has H1's start date but sits in the other department, so a run over Office
    // that strayed into Plant would show. Moving a start date changes the balances expected
    // further down.
    void SetUp() override
    {
        ParameterWindowTest::SetUp();
        addDepartment("D1", "Office");
        addDepartment("D2", "Plant");
        // Seniority at 2024-01-01: H1 1460 days, H2 4380 days, H3 100 days, H4 starts later.
        addHolder("H1", "Ann", "D1", QDate(2020, 1, 2));
        addHolder("H2", "Bob", "D1", QDate(2012, 1, 4));
        addHolder("H3", "Cid", "D1", QDate(2023, 9, 23));
        addHolder("H4", "Dan", "D1", QDate(2024, 2, 1));
        addHolder("H5", "Eve", "D2", QDate(2020, 1, 2));
    }

    // Reaches the window the way a user does, through the rules form, and returns nullptr when a
    // step fails so that callers can stop with ASSERT_NE. EXPECT is used here because googletest's
    // ASSERT macros return without a value and do not compile in a function that returns a
    // pointer.
    QWidget* openSpecial()
    {
        EXPECT_EQ(run("ShowTimeAttendanceAttendRuleForm"), 1);
        QWidget* rules = window("frmTimeAttendanceRules");
        EXPECT_NE(rules, nullptr);
        if (!rules)
            return nullptr;
        click(rules, "btnSpecial");
        // A window closed with deleteLater lives on until its deferred delete is handled. Sending
        // those events now lets the check below see that the rules window is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* form = window("frmTimeAttendanceSpecial");
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(window("frmTimeAttendanceRules"), nullptr) << "the special window takes the rules window's place";
        return form;
    }

    // The sample rule: 1 ~ 3 years 7 days, 3 ~ 5 years 10, 5 ~ 10 years 14, from 10 years one
    // day more per year, 8 hours a day, 365 days a year, at most 30 days.
    void typeSampleRule(QWidget* form, const QString& ruleNo, const QString& maximum = QStringLiteral("30"))
    {
        setText(form, "edtRuleNo", ruleNo);
        setText(form, "edtRuleName", QStringLiteral("Standard"));
        form->findChild<QDateEdit*>("dtpBaseDate")->setDate(QDate(2024, 1, 1));
        // Only three brackets are typed. The boxes of the fourth stay blank, which the first test
        // relies on when it expects NULL in SYear4 and Day4.
        const std::pair<const char*, const char*> fields[] = {
            {"edtY1", "1"},    {"edtY2", "3"},   {"edtD1", "7"},      {"edtY3", "3"},      {"edtY4", "5"},
            {"edtD2", "10"},   {"edtY5", "5"},   {"edtY6", "10"},     {"edtD3", "14"},     {"edtOver", "10"},
            {"edtPer", "1"},   {"edtIncDay", "1"}, {"edtDayHr", "8"}, {"edtYearDay", "365"},
        };
        for (const auto& [name, typed] : fields)
            setText(form, name, QString::fromLatin1(typed));
        // The maximum is a parameter so that the range test can start from a rule that is right
        // except for the values it is testing.
        setText(form, "edtMax", maximum);
    }

    // Gives one "HolderNo|minutes" string per row, sorted by holder so that whole lists can be
    // compared.
    QStringList balances() { return rows("SELECT HolderNo, SpecialHoliday FROM AttendRule ORDER BY HolderNo"); }
};

// Follows one rule from entry to use: save it, count with it, decline a second count, then clear.
// The order matters, as each balance checked is the result of the step before.
TEST_F(SpecialWindowTest, ARuleIsSavedAndCountAddsEachChosenHoldersEntitlement)
{
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(checkFormStatus(), 1);
    click(form, "btnNew");
    EXPECT_EQ(modeText(form), "Add Mode");
    typeSampleRule(form, "R1");
    click(form, "btnSave");
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(value("SELECT RuleNo, BaseDate, SYear1, EYear1, Day1, SYear4, Day4, OverYear, PerYear, DayHr, YearDay, MaxNo "
                    "FROM SpecialRule"),
              "R1|2024-01-01|1|3|7|NULL|NULL|10|1|8|365|30");
    // Save in view mode writes nothing.
    click(form, "btnSave");
    EXPECT_EQ(value("SELECT COUNT(*) FROM SpecialRule"), "1");

    // Nothing has been ticked yet, so Count stops with a message before it asks its question.
    click(form, "btnCount");
    EXPECT_EQ(lastMessage(), "NothingChosen");
    clickNode(form, "trvDepartment", "Office", true);
    // A starting balance of 60 minutes tells adding from overwriting: overwriting would leave H1
    // at 4800 instead of 4860.
    exec("UPDATE AttendRule SET SpecialHoliday = 60 WHERE HolderNo = 'H1'");
    script->answer("Yes");
    click(form, "btnCount");
    EXPECT_EQ(shownMessages().mid(shownMessages().size() - 2), (QStringList{"CountSpecialHoliday?", "Finish!"}));
    // H1 has 1460 / 365 = 4 years, so 10 days x 480 = 4800, plus the 60 already there. H2 has 4380
    // / 365 = 12 years, so 14 days plus 2 for the years over 10, 16 x 480 = 7680. H3 has about
    // 0.27 years and H4 has not started, so both get 0. H5 is outside the chosen department.
    EXPECT_EQ(balances(), (QStringList{"H1|4860", "H2|7680", "H3|0", "H4|0", "H5|0"}));
    // Asked again and answered No, Count adds nothing.
    script->answer("No");
    click(form, "btnCount");
    EXPECT_EQ(lastMessage(), "CountSpecialHoliday?");
    // A second run would have made this 4860 + 4800 = 9660.
    EXPECT_EQ(value("SELECT SpecialHoliday FROM AttendRule WHERE HolderNo = 'H1'"), "4860");

    script->answer("Yes");
    click(form, "btnClearAll");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(balances(), (QStringList{"H1|0", "H2|0", "H3|0", "H4|0", "H5|0"}));
    closeWindow(form);
    EXPECT_NE(window("frmTimeAttendanceRules"), nullptr) << "closing brings the rules window back";
}

// A holder number stored with a blank after it by older data, its rule written without the blank:
// Count over its department adds its entitlement.
TEST_F(SpecialWindowTest, CountOverADepartmentReachesAHolderNumberStoredWithABlankAfterIt)
{
    addHolder("A5 ", "Eve", "D1", QDate(2020, 1, 2));
    // The 60 minutes are stored under the number without the blank, while the holder has it. The
    // start date is H1's, so a match between the two again gives 60 + 4800 = 4860; without a match
    // the balance would stay at 60.
    exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday) VALUES ('A5', 60)");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    click(form, "btnNew");
    typeSampleRule(form, "R1");
    click(form, "btnSave");
    clickNode(form, "trvDepartment", "Office", true);
    script->answer("Yes");
    click(form, "btnCount");
    EXPECT_EQ(lastMessage(), "Finish!");
    EXPECT_EQ(value("SELECT SpecialHoliday FROM AttendRule WHERE HolderNo = 'A5'"), "4860");
}

// The ceiling a count writes, hours per day times the maximum days, fits a balance: the hours of
// a day and the maximum beyond their ranges are refused with the range and nothing is saved.
TEST_F(SpecialWindowTest, HoursPerDayAndMaximumBeyondTheirRangesAreRefused)
{
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    click(form, "btnNew");
    // Both values start out of range. The first Save names the hours only, and the maximum is
    // named once the hours are corrected, so the two messages come in a fixed order.
    typeSampleRule(form, "R1", QStringLiteral("41667"));
    setText(form, "edtDayHr", "25");
    click(form, "btnSave");
    EXPECT_EQ(lastMessage(), "The rule's hours per day (Day=) take a number from 0 to 24.");
    setText(form, "edtDayHr", "24");
    click(form, "btnSave");
    EXPECT_EQ(lastMessage(), "The rule's maximum takes a number of days from 0 to 41666.");
    EXPECT_EQ(value("SELECT COUNT(*) FROM SpecialRule"), "0");
    EXPECT_EQ(modeText(form), "Add Mode");
    // The largest pair accepted, 24 x 41666, is 999984 hours; one more day would give 1000008.
    // Both limits are themselves allowed.
    setText(form, "edtMax", "41666");
    click(form, "btnSave");
    EXPECT_EQ(value("SELECT DayHr, MaxNo FROM SpecialRule"), "24|41666");
    closeWindow(form);
}

TEST_F(SpecialWindowTest, CountRefusesRulesThatWouldDivideByZeroOrWipeBalances)
{
    // One defect each, in RuleNo order: no days per year, no step, no hours per day, a maximum
    // of 0, no maximum.
    exec("INSERT INTO SpecialRule (RuleNo, RuleName, BaseDate, SYear1, EYear1, Day1, OverYear, PerYear, IncDay, DayHr, "
         "YearDay, MaxNo) VALUES ('R1', 'a', '2024-01-01', 1, 3, 7, 10, 1, 1, 8, 0, 30), "
         "('R2', 'b', '2024-01-01', 1, 3, 7, 10, 0, 1, 8, 365, 30), ('R3', 'c', '2024-01-01', 1, 3, 7, 10, 1, 1, 0, 365, 30), "
         "('R4', 'd', '2024-01-01', 1, 3, 7, 10, 1, 1, 8, 365, 0), ('R5', 'e', '2024-01-01', 1, 3, 7, 10, 1, 1, 8, 365, NULL)");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    // The balances must not be zero here, or a count capped at a maximum of 0 could not be told
    // from one that was refused.
    exec("UPDATE AttendRule SET SpecialHoliday = 480");
    // Holders have to be chosen first, since otherwise Count would answer NothingChosen and never
    // reach the checks on the rule.
    clickNode(form, "trvDepartment", "All Departments", true);
    const char* const refusals[] = {"RuleYearDayNotPositive", "RulePerYearNotPositive", "RuleDayHrNotPositive",
                                    "RuleMaxNotPositive", "RuleMaxNotPositive"};
    // The window opens on R1 and Next moves on by RuleNo, so the keys must stay in the order of
    // the inserted rules. R4 with 0 and R5 with NULL share one key because a missing maximum is
    // refused like a zero one.
    for (const char* key : refusals) {
        const QString rule = text(form, "edtRuleNo");
        click(form, "btnCount");
        EXPECT_EQ(lastMessage(), QString::fromLatin1(key)) << rule.toStdString();
        click(form, "btnNext");
    }
    EXPECT_FALSE(shownMessages().contains("CountSpecialHoliday?")) << "refused before the question";
    EXPECT_EQ(balances(), (QStringList{"H1|480", "H2|480", "H3|480", "H4|480", "H5|480"}));
}

// Guards against Save reloading the list and falling back to its first rule while the boxes still
// show the edited one. The two rules differ in days only, so the balance tells which of them was
// used.
TEST_F(SpecialWindowTest, TheSavedRuleStaysCurrentSoCountUsesItsParametersAndBrackets)
{
    exec("INSERT INTO SpecialRule (RuleNo, RuleName, BaseDate, SYear1, EYear1, Day1, OverYear, PerYear, IncDay, DayHr, "
         "YearDay, MaxNo, LastNo) VALUES ('A1', 'Generous', '2024-01-01', 0, 50, 20, 99, 1, 0, 8, 365, 60, 0), "
         "('Z9', 'Short', '2024-01-01', 0, 50, 1, 99, 1, 0, 8, 365, 60, 0)");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form, "edtRuleNo"), "A1");
    // The edited rule must not be the first one, or a jump back to the first would go unnoticed.
    click(form, "btnLast");
    EXPECT_EQ(text(form, "edtRuleNo"), "Z9");
    click(form, "btnEdit");
    setText(form, "edtRuleName", "Short days");
    click(form, "btnSave");
    EXPECT_EQ(modeText(form), "Edit Mode") << "Save in edit mode stays in edit mode";
    EXPECT_EQ(text(form, "edtRuleNo"), "Z9");
    EXPECT_EQ(form->findChild<QComboBox*>("cmbRule")->currentText(), "Z9=Short days");
    clickRow(form, "dbgAttendRule", "H1", true);
    script->answer("Yes");
    click(form, "btnCount");
    // H1's 4 years fall in Z9's 0 ~ 50 bracket, giving 1 x 8 x 60 = 480, where A1 would give 20 x
    // 480 = 9600. OverYear is 99, so no extra days come in.
    EXPECT_EQ(value("SELECT SpecialHoliday FROM AttendRule WHERE HolderNo = 'H1'"), "480") << "one day of Z9, not 20 of A1";
}

// The boxes show four decimals; saving the rule's name keeps every number as stored, and a number
// the user types is taken as typed.
TEST_F(SpecialWindowTest, SavingTheNameKeepsTheRulesNumbersWhole)
{
    // Most of these numbers have more than four decimals, so writing the displayed text back would
    // change them: DayHr would become 7.6543 instead of 7.654321.
    exec("INSERT INTO SpecialRule (RuleNo, RuleName, BaseDate, SYear1, EYear1, Day1, OverYear, PerYear, IncDay, DayHr, "
         "YearDay, MaxNo, LastNo) VALUES ('A1', 'Thirds', '2024-01-01', 0.333333, 2.666666, 5, 10.123456, 0.5, "
         "1.333333, 7.654321, 365.25, 20.000001, 0)");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form, "edtDayHr"), "7.6543");
    click(form, "btnEdit");
    typeOverAll(form, "edtRuleName", "Renamed");
    click(form, "btnSave");
    EXPECT_EQ(value("SELECT RuleName, SYear1, EYear1, Day1, OverYear, PerYear, IncDay, DayHr, YearDay, MaxNo "
                    "FROM SpecialRule WHERE RuleNo = 'A1'"),
              "Renamed|0.333333|2.666666|5|10.123456|0.5|1.333333|7.654321|365.25|20.000001");
    // Save left the form in edit mode, so typing can go on without another click on Edit. IncDay
    // is read along with DayHr to show that a box left alone keeps its stored digits.
    typeOverAll(form, "edtDayHr", "7.5");
    click(form, "btnSave");
    EXPECT_EQ(value("SELECT DayHr, IncDay FROM SpecialRule WHERE RuleNo = 'A1'"), "7.5|1.333333");
}

// A number the user types is saved as typed, also where it reads as the box shows the stored
// number rounded to four decimals; the boxes the user did not type into keep the stored numbers.
TEST_F(SpecialWindowTest, ANumberTypedAsTheBoxShowsItIsSavedAsTyped)
{
    exec("INSERT INTO SpecialRule (RuleNo, RuleName, BaseDate, SYear1, EYear1, Day1, OverYear, PerYear, IncDay, DayHr, "
         "YearDay, MaxNo, LastNo) VALUES ('A1', 'Thirds', '2024-01-01', 0.333333, 2.666666, 5, 10.123456, 0.33336, "
         "1.333333, 7.654321, 365.25, 20.000001, 0)");
    // One box per row: the stored column behind it, the text it shows on opening, what is typed
    // over it, and what the column must hold after Save.
    struct Case {
        const char* box;
        const char* column;
        const char* shown;
        const char* typed; // nullptr: left as shown
        const char* saved;
    };
    // In the first, second and fourth rows the typed text equals the shown text, so comparing
    // texts cannot tell whether the user typed. PerYear is stored as 0.33336 and shown as 0.3334;
    // typing 0.3334 must store 0.3334, while IncDay, left alone, keeps 1.333333. The third row
    // types a trailing zero, which does not survive in the stored number.
    const Case cases[] = {
        {"edtDayHr", "DayHr", "7.6543", "7.6543", "7.6543"},
        {"edtPer", "PerYear", "0.3334", "0.3334", "0.3334"},
        {"edtY2", "EYear1", "2.6667", "2.66670", "2.6667"},
        {"edtMax", "MaxNo", "20", "20", "20"},
        {"edtIncDay", "IncDay", "1.3333", nullptr, "1.333333"},
        {"edtOver", "OverYear", "10.1235", nullptr, "10.123456"},
    };
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    // Typed and untouched boxes go through the same single Save, so the decision has to be made
    // for each box and not for the whole form.
    for (const Case& c : cases) {
        EXPECT_EQ(text(form, c.box), QLatin1String(c.shown)) << c.box;
        if (c.typed)
            typeOverAll(form, c.box, QLatin1String(c.typed));
    }
    click(form, "btnSave");
    EXPECT_EQ(shownMessages(), QStringList());
    for (const Case& c : cases)
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM SpecialRule WHERE RuleNo = 'A1'").arg(QLatin1String(c.column))),
                  QLatin1String(c.saved))
            << c.box;
}

// Save compares the stored rule with what the form loaded before it writes. The test changes and
// then deletes the row with SQL while the form is in edit mode, standing in for another user.
TEST_F(SpecialWindowTest, ARuleChangedOrDeletedElsewhereIsNamedOnSave)
{
    exec("INSERT INTO SpecialRule (RuleNo, RuleName, BaseDate, OverYear, PerYear, IncDay, DayHr, YearDay, MaxNo, LastNo) "
         "VALUES ('A1', 'First', '2024-01-01', 99, 1, 0, 8, 365, 60, 0), "
         "('B2', 'Second', '2024-01-01', 99, 1, 0, 8, 365, 60, 0)");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    click(form, "btnEdit");
    setText(form, "edtRuleName", "Mine");
    // DayHr is changed too, in a box this user never touched, so that the reload after Yes can be
    // seen to refresh more than the edited name.
    exec("UPDATE SpecialRule SET RuleName = 'Theirs', DayHr = 7 WHERE RuleNo = 'A1'");
    script->answer("No");
    click(form, "btnSave");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(text(form, "edtRuleName"), "Mine") << "No keeps the typed value";
    script->answer("Yes");
    click(form, "btnSave");
    EXPECT_EQ(modeText(form), "Edit Mode");
    EXPECT_EQ(text(form, "edtRuleName"), "Theirs") << "Yes shows the rule as stored";
    EXPECT_EQ(text(form, "edtDayHr"), "7");
    EXPECT_EQ(value("SELECT RuleName, DayHr FROM SpecialRule WHERE RuleNo = 'A1'"), "Theirs|7");

    // Answering Yes left the form in edit mode, so a further change can be typed straight away.
    setText(form, "edtRuleName", "Gone");
    exec("DELETE FROM SpecialRule WHERE RuleNo = 'A1'");
    click(form, "btnSave");
    EXPECT_EQ(shownMessages().last(), "RecordDeleted");
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(text(form, "edtRuleNo"), "B2");
    EXPECT_EQ(comboItems(form, "cmbRule"), QStringList({"B2=Second"}));
    // A count of 1 means Save did not put the deleted rule back. The form moves to the remaining
    // rule B2 and leaves edit mode, as there is no longer a row to edit.
    EXPECT_EQ(value("SELECT COUNT(*) FROM SpecialRule"), "1");
}

TEST_F(SpecialWindowTest, ADuplicateRuleNumberIsRefusedAndNavigationOffersToSave)
{
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    click(form, "btnNew");
    typeSampleRule(form, "R1");
    click(form, "btnSave");
    click(form, "btnNew");
    // Differs from R1 in case only: rule numbers are compared without regard to case.
    typeSampleRule(form, "r1");
    click(form, "btnSave");
    EXPECT_EQ(lastMessage(), "RuleNoDouble");
    // Each refusal leaves the typed values and the add mode in place, so the same entry can be
    // corrected and saved again.
    setText(form, "edtRuleNo", "R2");
    setText(form, "edtD1", "seven");
    click(form, "btnSave");
    EXPECT_EQ(lastMessage(), "PleaseInputWholeDays");
    setText(form, "edtD1", "7");
    click(form, "btnSave");
    EXPECT_EQ(rows("SELECT RuleNo FROM SpecialRule ORDER BY RuleNo"), (QStringList{"R1", "R2"}));
    click(form, "btnEdit");
    setText(form, "edtRuleName", "Renamed");
    // No discards the new name and still lets the move to the first rule happen, which is why R1
    // is shown and R2 keeps the name Standard.
    script->answer("No");
    click(form, "btnFirst");
    EXPECT_EQ(lastMessage(), "SaveEdit");
    EXPECT_EQ(text(form, "edtRuleNo"), "R1");
    EXPECT_EQ(value("SELECT RuleName FROM SpecialRule WHERE RuleNo = 'R2'"), "Standard");
    script->answer("OK");
    click(form, "btnCancel");
    // R1 is the rule shown at this point, so it is the one deleted and R2 remains.
    click(form, "btnDelete");
    EXPECT_EQ(lastMessage(), "DeleteRecord");
    EXPECT_EQ(rows("SELECT RuleNo FROM SpecialRule"), QStringList{"R2"});
}

// A delete the database refuses says why below the window's text, and the rule stays shown.
TEST_F(SpecialWindowTest, ARuleDeleteTheDatabaseRefusesSaysWhyAndKeepsTheRule)
{
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    click(form, "btnNew");
    typeSampleRule(form, "R1");
    click(form, "btnSave");
    ASSERT_EQ(rows("SELECT RuleNo FROM SpecialRule"), QStringList{"R1"});
    // In SQLite, RAISE(ABORT) undoes the statement and hands its text back as the error message,
    // which gives the test a known reason to look for.
    exec("CREATE TRIGGER KeptRules BEFORE DELETE ON SpecialRule BEGIN SELECT RAISE(ABORT, 'the rule is audited'); END");
    // Counting from here leaves out messages shown while the rule was being entered, so exactly
    // the question and the refusal remain.
    const qsizetype before = shownMessages().size();
    script->answer("OK");
    click(form, "btnDelete");
    const QStringList shown = shownMessages().mid(before);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.front(), "DeleteRecord");
    // Only the start is compared, so text that follows the trigger's reason does not matter.
    EXPECT_TRUE(shown.back().startsWith(refusal("DeleteError", "the rule is audited"))) << shown.back().toStdString();
    EXPECT_EQ(rows("SELECT RuleNo FROM SpecialRule"), QStringList{"R1"});
    EXPECT_EQ(text(form, "edtRuleNo"), "R1");
}

TEST_F(SpecialWindowTest, CancellingTheProgressBoxLeavesEveryBalanceAsItWas)
{
    // Adds M00 to M39 to Office, which makes the run span many holders.
    for (int i = 0; i < 40; ++i)
        addHolder(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Many"), "D1");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    exec("UPDATE AttendRule SET SpecialHoliday = 480");
    clickNode(form, "trvDepartment", "Office", true);
    // This click only lists Plant's holders in the grid so that H5 can be picked alone. The choice
    // then mixes a whole department with a single holder.
    clickNode(form, "trvDepartment", "Plant");
    clickRow(form, "dbgAttendRule", "H5", true);
    // With holders and departments chosen the run follows a progress box; Cancel is pressed
    // as soon as it shows.
    EXPECT_TRUE(qztest::cancelProgressDuring([&] {
        script->answer("Yes");
        click(form, "btnClearAll");
    }));
    EXPECT_EQ(lastMessage(), "RunCancelled");
    // Counts rows that moved away from 480, so a run that had cleared some holders before the
    // cancel and kept that work would fail here.
    EXPECT_EQ(value("SELECT COUNT(*) FROM AttendRule WHERE SpecialHoliday <> 480"), "0");
    // A cancelled run must also leave no ProgramRun row for this program behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ProgramRun WHERE ProgramCode = 'TimeAttendanceRulesI'"), "0");
}

} // namespace

namespace {

// Returns an empty object when the file is missing or does not hold a JSON object, so callers
// check isEmpty before reading fields.
QJsonObject reportDump(const QString& folder, const QString& base)
{
    QFile file(folder + u'/' + base + QStringLiteral(".json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The clerk is given D2 only, before the window opens, so H5 is the one holder that may be
// printed.
TEST_F(SpecialWindowTest, PrintListsTheBalancesOfTheUsersDepartments)
{
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D2')");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    // Stored minutes are printed as hours with two decimals: 510 / 60 = 8.50 and 90 / 60 = 1.50.
    exec("UPDATE AttendRule SET SpecialHoliday = 510, BatchHoliday = 90");
    QTemporaryDir output;
    // The variable is set for this one click and removed at once, because it belongs to the whole
    // process and would otherwise reach later tests. The folder it names is deleted when output
    // goes out of scope.
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(output.path()));
    click(form, "btnOutput");
    qunsetenv("QZ_REPORT_OUTPUT");
    const QJsonObject dump = reportDump(output.path(), QStringLiteral("SpecialHoliday"));
    ASSERT_FALSE(dump.isEmpty()) << "the report was written";
    const QJsonArray rows = dump.value("rows").toArray();
    ASSERT_EQ(rows.size(), 1) << "only the holders of the user's departments";
    // The column is found by its name in the dump, so the test does not depend on the order of the
    // report's fields.
    const QStringList fields = dump.value("fields").toVariant().toStringList();
    EXPECT_EQ(rows.at(0).toArray().at(int(fields.indexOf("HolderNo"))).toString().trimmed(), "H5");
    EXPECT_EQ(dump.value("variables").toObject().value("timeunit").toString(), "hours");
    const QStringList texts = dump.value("pages").toArray().at(0).toVariant().toStringList();
    EXPECT_TRUE(texts.contains("8.50")) << texts.join(" ; ").toStdString();
    EXPECT_TRUE(texts.contains("1.50"));
}

// A department taken from the user while the special-holiday window is open: Clear over the
// departments chosen before leaves its holders untouched, its node lists nobody, and Print
// leaves it out.
TEST_F(SpecialWindowTest, ADepartmentTakenFromTheUserMeanwhileIsNeitherClearedNorPrinted)
{
    logInUser("clerk", {{"TimeAttendanceRulesI", 0x7F}});
    exec("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('clerk', 'D1'), ('clerk', 'D2')");
    QWidget* form = openSpecial();
    ASSERT_NE(form, nullptr);
    exec("UPDATE AttendRule SET SpecialHoliday = 510");
    clickNode(form, "trvDepartment", "All Departments", true);
    // Plant has to be among the chosen departments before the right is taken away; otherwise H5
    // keeping its balance would show nothing.
    ASSERT_EQ(treeTexts(form, "trvSelect"), (QStringList{"Holder", "Department", "  Office", "  Plant"}));

    // The window is not told of this change, so the listing, Clear and Print each have to respect
    // the rights as they are now and not as they were at opening.
    exec("DELETE FROM UserRightDept WHERE UserID = 'clerk' AND DepartmentNo = 'D2'");

    clickNode(form, "trvDepartment", "Plant");
    EXPECT_EQ(gridColumnAt(form, "dbgAttendRule"), QStringList());
    script->answer("Yes");
    click(form, "btnClearAll");
    EXPECT_EQ(lastMessage(), "Finish!");
    // Clear still ends with Finish! and handles Office. H5 keeps 510 although Plant was chosen
    // earlier.
    EXPECT_EQ(balances(), (QStringList{"H1|0", "H2|0", "H3|0", "H4|0", "H5|510"}));

    QTemporaryDir output;
    qputenv("QZ_REPORT_OUTPUT", QFile::encodeName(output.path()));
    click(form, "btnOutput");
    qunsetenv("QZ_REPORT_OUTPUT");
    const QJsonObject dump = reportDump(output.path(), QStringLiteral("SpecialHoliday"));
    ASSERT_FALSE(dump.isEmpty()) << "the report was written";
    const QStringList fields = dump.value("fields").toVariant().toStringList();
    // Collects the printed holder numbers in report order. Cleared holders are still listed with a
    // zero balance; H5 is left out because of the lost department, not because of its balance.
    QStringList printed;
    for (const QJsonValue& row : dump.value("rows").toArray())
        printed << row.toArray().at(int(fields.indexOf("HolderNo"))).toString().trimmed();
    EXPECT_EQ(printed, (QStringList{"H1", "H2", "H3", "H4"}));
}

} // namespace
