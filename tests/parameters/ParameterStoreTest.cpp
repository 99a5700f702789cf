// The parameter tables through the table layer: basic attend types, rules kept in step with the
// holders, the lists in the user's departments, rule copy, patch zero, count and clear over
// chosen holders and departments in one transaction, and the seniority rules. Built once for
// the template on SQLite and once for MariaDB.
#include "ParameterDatabase.h"

#include "AttendRuleStore.h"
#include "QueryPlan.h"
#include "AttendTypeRules.h"
#include "SampleSeniorityRule.h"
#include "SeniorityRule.h"
#include "TestMariaDb.h"

#include "qz/attendance/AttendRules.h"
#include "qz/pickers/TargetRun.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace qz::parameters;
using qz::pickers::RowResult;
using qz::pickers::RunOutcome;
using qz::pickers::TargetChoice;
using parameterstest::ParameterDatabase;
namespace pickers = qz::pickers;

namespace {

class ParameterStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
#endif
        QString error;
        ASSERT_TRUE(data.open(&error)) << error.toStdString();
        ASSERT_TRUE(data.addDepartment("D1", "Office"));
        ASSERT_TRUE(data.addDepartment("D2", "Plant"));
        ASSERT_TRUE(data.addDepartment("D3", "Depot"));
    }

    // Holders with rules: H1, H2 in D1; H3, H4 in D2; H5 in D3; H6 off service in D1.
    void addStaff()
    {
        const std::tuple<const char*, const char*, int> staff[] = {
            {"H1", "D1", 1}, {"H2", "D1", 1}, {"H3", "D2", 1}, {"H4", "D2", 1}, {"H5", "D3", 1}, {"H6", "D1", 0}};
        for (const auto& [holder, department, onService] : staff) {
            ASSERT_TRUE(data.addHolder(holder, QStringLiteral("Name ") + holder, department, onService));
            ASSERT_TRUE(data.addRule(holder, 600, 300, QStringLiteral("S1")));
        }
    }

    pickers::TargetRun runOf(const QStringList& restriction = {})
    {
        pickers::TargetRun run;
        run.targetSet = ruleTargetStatement(data.db(), restriction);
        run.programCode = QStringLiteral("TimeAttendanceRulesI");
        return run;
    }

    QStringList balances()
    {
        return data.rows("SELECT HolderNo, SpecialHoliday, BatchHoliday FROM AttendRule ORDER BY HolderNo");
    }

    ParameterDatabase data{QStringLiteral("parameter_store")};
};

TEST_F(ParameterStoreTest, BasicTypesAreCreatedWhenMissingAndMarkedWhenThere)
{
    ASSERT_TRUE(data.exec("DELETE FROM AttendType WHERE AttendNo IN ('AH', 'AJ')"));
    ASSERT_TRUE(data.exec("UPDATE AttendType SET CheckMark = 0, AttendName = 'Missing Punch (site)' WHERE AttendNo = 'NC'"));
    ASSERT_TRUE(ensureBasicTypes(data.db(), QStringLiteral("Day Off"), QStringLiteral("Overtime")));
    EXPECT_EQ(data.rows("SELECT AttendNo, AttendName, AttendIndex, AttendGroup, Visible, AttendUnit, CountRatio, CheckMark, "
                        "AbsenceVisible FROM AttendType WHERE AttendNo IN ('AH', 'AJ') ORDER BY AttendNo"),
              (QStringList{"AH|Day Off|11|3|3|30|1|1|0", "AJ|Overtime|21|1|3|30|1|1|0"}));
    EXPECT_EQ(data.value("SELECT AttendName, CheckMark FROM AttendType WHERE AttendNo = 'NC'"), "Missing Punch (site)|1")
        << "only the mark changes";
    // Every code the analysis relies on is basic; a site's own code is not.
    for (const QString& code : requiredAttendTypes())
        EXPECT_EQ(isBasicType(data.db(), code), std::optional<bool>(true)) << code.toStdString();
    EXPECT_EQ(isBasicType(data.db(), QStringLiteral("SL")), std::optional<bool>(false));
    // A second run changes nothing.
    ASSERT_TRUE(ensureBasicTypes(data.db(), QStringLiteral("Other"), QStringLiteral("Other")));
    EXPECT_EQ(data.value("SELECT AttendName FROM AttendType WHERE AttendNo = 'AH'"), "Day Off");
}

TEST_F(ParameterStoreTest, RulesFollowTheHolders)
{
    ASSERT_TRUE(data.addHolder("N1", "New on service", "D1", 1));
    ASSERT_TRUE(data.addHolder("N2", "Not on service", "D1", 0));
    ASSERT_TRUE(data.addHolder("K1", "Kept", "D2", 1));
    ASSERT_TRUE(data.addRule("K1", 1234, 56));
    ASSERT_TRUE(data.addRule("GONE", 1, 1));
    ASSERT_TRUE(synchroniseRules(data.db()));
    EXPECT_EQ(data.rows("SELECT HolderNo, SpecialHoliday, BatchHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"K1|1234|56", "N1|0|0"}));
    ASSERT_TRUE(synchroniseRules(data.db()));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM AttendRule"), "2");
}

TEST_F(ParameterStoreTest, NewRulesAreArrangedByTheWeekRuleAndABlankInTheHolderNumberKeepsTheRule)
{
    ASSERT_TRUE(data.addHolder("N1", "New on service", "D1", 1));
    ASSERT_TRUE(data.addHolder("K1 ", "Stored with a blank", "D2", 1));
    ASSERT_TRUE(data.addRule("K1", 1234, 56));
    ASSERT_TRUE(synchroniseRules(data.db()));
    EXPECT_EQ(data.rows("SELECT HolderNo, SpecialHoliday, BatchHoliday, KeepArrange FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"K1|1234|56|0", "N1|0|0|1"}));
}

TEST_F(ParameterStoreTest, ListsKeepToTheUsersDepartments)
{
    addStaff();
    const auto holders = [this](const qz::records::Statement& statement) {
        QStringList found;
        for (const QString& row : data.rows(statement.sql, statement.values))
            found << row.section(u'|', 0, 0);
        return found;
    };
    EXPECT_EQ(holders(ruleHolderStatement(data.db(), QString(), {})), (QStringList{"H1", "H2", "H3", "H4", "H5"}));
    EXPECT_EQ(holders(ruleHolderStatement(data.db(), QString(), {"D2", "D3"})), (QStringList{"H3", "H4", "H5"}));
    EXPECT_EQ(holders(ruleHolderStatement(data.db(), QStringLiteral("D1"), {})), (QStringList{"H1", "H2"}));
    EXPECT_EQ(holders(ruleListStatement(data.db(), QStringLiteral("D1"), {"D2"})), QStringList{}) << "a department the user may not see";
    EXPECT_EQ(holders(ruleTargetStatement(data.db(), {"D1"})), (QStringList{"H1", "H2"}));
}

TEST_F(ParameterStoreTest, RuleCopyWritesTheSourceButEachHoldersPatchBalanceAndWeekRule)
{
    addStaff();
    const RuleValues source{9000, 4800, 999, true, 1.5, true, QStringLiteral("a@b.com[A];")};
    TargetChoice choice;
    choice.chooseHolder(QStringLiteral("h1"), QString()); // chosen directly and through D1: written once
    choice.chooseDepartment(QStringLiteral("D1"), QString());
    choice.chooseHolder(QStringLiteral("H5"), QString());
    const pickers::RunResult result = pickers::runOverTargets(data.db(), runOf(), choice, ruleCopyWriter(data.db(), source));
    ASSERT_EQ(result.outcome, RunOutcome::Done) << result.error.toStdString();
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(data.rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday, BecomePatch, PatchRatio, "
                        "OtNoArrange, MailList, Arrange1 FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"H1|9000|4800|300|1|1.5|1|a@b.com[A];|S1", "H2|9000|4800|300|1|1.5|1|a@b.com[A];|S1",
                           "H3|9600|600|300|0|1|0||S1", "H4|9600|600|300|0|1|0||S1",
                           "H5|9000|4800|300|1|1.5|1|a@b.com[A];|S1", "H6|9600|600|300|0|1|0||S1"}));
}

TEST_F(ParameterStoreTest, PatchZeroAndClearTouchOnlyTheirBalance)
{
    addStaff();
    TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D2"), QString());
    ASSERT_EQ(pickers::runOverTargets(data.db(), runOf(), choice, patchZeroWriter(data.db())).outcome, RunOutcome::Done);
    choice.clear();
    choice.chooseHolder(QStringLiteral("H1"), QString());
    ASSERT_EQ(pickers::runOverTargets(data.db(), runOf(), choice, clearSpecialHolidayWriter(data.db())).outcome,
              RunOutcome::Done);
    EXPECT_EQ(balances(), (QStringList{"H1|0|300", "H2|600|300", "H3|600|0", "H4|600|0", "H5|600|300", "H6|600|300"}));
}

TEST_F(ParameterStoreTest, ATargetOutsideTheUsersDepartmentsIsNotChanged)
{
    addStaff();
    TargetChoice choice;
    choice.chooseHolder(QStringLiteral("H3"), QString()); // D2, not among the user's departments
    choice.chooseHolder(QStringLiteral("H1"), QString());
    ASSERT_EQ(pickers::runOverTargets(data.db(), runOf({"D1"}), choice, patchZeroWriter(data.db())).outcome,
              RunOutcome::Done);
    EXPECT_EQ(data.rows("SELECT HolderNo, BatchHoliday FROM AttendRule WHERE HolderNo IN ('H1', 'H3') ORDER BY HolderNo"),
              (QStringList{"H1|0", "H3|300"}));
}

TEST_F(ParameterStoreTest, AFailedRowLeavesEveryRowAsItWas)
{
    addStaff();
    TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D1"), QString());
    choice.chooseDepartment(QStringLiteral("D2"), QString());
    const QStringList before = balances();
    const auto writer = [this](const QSqlRecord& row, QString* error) {
        if (qz::records::trimmedValue(row, QStringLiteral("HolderNo")) == QLatin1String("H3")) {
            *error = QStringLiteral("refused");
            return RowResult::Failed;
        }
        return patchZeroWriter(data.db())(row, error);
    };
    const pickers::RunResult result = pickers::runOverTargets(data.db(), runOf(), choice, writer);
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_EQ(result.error, "refused");
    EXPECT_EQ(balances(), before);
    // A statement the database refuses stops the run the same way.
    pickers::TargetRun broken = runOf();
    broken.targetSet.sql += QStringLiteral(" AND NoSuchColumn = 1");
    EXPECT_EQ(pickers::runOverTargets(data.db(), broken, choice, patchZeroWriter(data.db())).outcome, RunOutcome::Failed);
    EXPECT_EQ(balances(), before);
}

TEST_F(ParameterStoreTest, CountAddsToTheBalanceAsItIsNowUpToTheCeiling)
{
    // Seniority at 2024-01-01: 1460 days (10 days), 4380 days (14 + 2), 100 days (nothing),
    // an expired holder and one starting after the base date (both untouched), and a holder
    // whose balance reaches the ceiling.
    struct Staff {
        const char* holder;
        QDate start;
        QDate expired;
        int balance;
    };
    const Staff staff[] = {
        {"S1", QDate(2020, 1, 2), QDate(), 0},   {"S2", QDate(2012, 1, 4), QDate(), 100},
        {"S3", QDate(2023, 9, 23), QDate(), 50}, {"S4", QDate(2010, 1, 1), QDate(2030, 1, 1), 7},
        {"S5", QDate(2024, 2, 1), QDate(), 8},   {"S6", QDate(2020, 1, 2), QDate(), 14000},
    };
    for (const Staff& s : staff) {
        ASSERT_TRUE(data.addHolder(s.holder, QStringLiteral("Name"), "D1", 1, s.start, s.expired));
        ASSERT_TRUE(data.addRule(s.holder, s.balance, 0));
    }
    const SeniorityRule rule = parameterstest::sampleRule();
    ASSERT_EQ(countProblem(rule), nullptr);
    TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D1"), QString());
    // Leave confirmed after the window opened has changed a balance: the count adds to it.
    ASSERT_TRUE(data.exec("UPDATE AttendRule SET SpecialHoliday = 60 WHERE HolderNo = 'S1'"));
    const pickers::RunResult result = pickers::runOverTargets(data.db(), runOf(), choice, countWriter(data.db(), rule, QString()));
    ASSERT_EQ(result.outcome, RunOutcome::Done) << result.error.toStdString();
    EXPECT_EQ(result.written, 4) << "the expired holder and the one not yet started are skipped";
    EXPECT_EQ(data.rows("SELECT HolderNo, SpecialHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"S1|4860", "S2|7780", "S3|50", "S4|7", "S5|8", "S6|14400"}));
    // Counting again adds again, up to the ceiling.
    ASSERT_EQ(pickers::runOverTargets(data.db(), runOf(), choice, countWriter(data.db(), rule, QString())).outcome, RunOutcome::Done);
    EXPECT_EQ(data.rows("SELECT HolderNo, SpecialHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"S1|9660", "S2|14400", "S3|50", "S4|7", "S5|8", "S6|14400"}));
}

// A count that would leave a balance beyond what a balance holds fails as a whole, alike on
// SQLite and a server, with every balance as it was; the ends of the range are written.
TEST_F(ParameterStoreTest, ACountBeyondTheRangeOfABalanceChangesNothing)
{
    ASSERT_TRUE(data.addHolder("S1", QStringLiteral("Name"), "D1", 1, QDate(2020, 1, 2), QDate()));
    ASSERT_TRUE(data.addRule("S1", 100, 0));
    ASSERT_TRUE(data.addHolder("S2", QStringLiteral("Name"), "D1", 1, QDate(2012, 1, 4), QDate()));
    ASSERT_TRUE(data.addRule("S2", 100, 0));
    SeniorityRule rule;
    rule.baseDate = QDate(2024, 1, 1);
    rule.perYear = 1;
    rule.incDay = -1.0e9; // a billion days less for every year of seniority
    rule.dayHr = 8;
    rule.yearDay = 365;
    rule.maxDays = 30;
    ASSERT_EQ(countProblem(rule), nullptr);
    TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D1"), QString());
    const pickers::RunResult result =
        pickers::runOverTargets(data.db(), runOf(), choice, countWriter(data.db(), rule, QStringLiteral("%1|%2|%3")));
    EXPECT_EQ(result.outcome, RunOutcome::Failed);
    EXPECT_EQ(result.error, "S1|-1000000|1000000");
    EXPECT_EQ(data.rows("SELECT HolderNo, SpecialHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"S1|100", "S2|100"}));

    // The largest ceiling a rule takes, 24 hours of 41666 days, is the most a count writes.
    rule.incDay = 1.0e9;
    rule.dayHr = kDayHoursRange.highest;
    rule.maxDays = kMaxDaysRange.highest;
    ASSERT_EQ(pickers::runOverTargets(data.db(), runOf(), choice, countWriter(data.db(), rule, QString())).outcome,
              RunOutcome::Done);
    EXPECT_EQ(data.rows("SELECT HolderNo, SpecialHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"S1|59999040", "S2|59999040"}));
}

// A rule stored under a holder number with a blank after it by older data ("P1 ") is the
// holder's rule for the copy's source and for every writer of a balance, on SQLite as on a server.
TEST_F(ParameterStoreTest, ARuleStoredUnderANumberWithABlankAfterItIsReadAndWritten)
{
    ASSERT_TRUE(data.exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate) "
                          "VALUES ('P1 ', 'Pat', 'D1', 1, '2012-01-04')"));
    ASSERT_TRUE(data.exec("INSERT INTO AttendRule (HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday) "
                          "VALUES ('P1 ', 600, 100, 300)"));
    const std::optional<RuleValues> source = readRule(data.db(), QStringLiteral("p1"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->batchHoliday, 300);
    TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D1"), QString());
    for (const pickers::RowWriter& writer :
         {patchZeroWriter(data.db()), clearSpecialHolidayWriter(data.db()), ruleCopyWriter(data.db(), RuleValues{})}) {
        const pickers::RunResult result = pickers::runOverTargets(data.db(), runOf(), choice, writer);
        ASSERT_EQ(result.outcome, RunOutcome::Done) << result.error.toStdString();
    }
    EXPECT_EQ(data.rows("SELECT LENGTH(HolderNo), StandardWorkTime, SpecialHoliday, BatchHoliday FROM AttendRule"),
              QStringList{"3|0|0|0"});
    const SeniorityRule rule = parameterstest::sampleRule();
    const pickers::RunResult count =
        pickers::runOverTargets(data.db(), runOf(), choice, countWriter(data.db(), rule, QString()));
    ASSERT_EQ(count.outcome, RunOutcome::Done) << count.error.toStdString();
    EXPECT_EQ(data.rows("SELECT LENGTH(HolderNo), SpecialHoliday FROM AttendRule"), QStringList{"3|7680"});
}

// Holders and rules of which one number was stored with a blank after it by older data ("A5 "
// with the rule "A5", "B6" with the rule "B6 "): the lists and every run over their department
// find each holder's rule, on SQLite as on a server, and a rule given to a holder ("C7 ") keeps
// the number as the holder stores it.
TEST_F(ParameterStoreTest, ARuleIsItsHoldersWhicheverOfTheirNumbersHasABlankAfterIt)
{
    ASSERT_TRUE(data.exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate) VALUES "
                          "('A5 ', 'Eve', 'D1', 1, '2012-01-04'), ('B6', 'Fay', 'D1', 1, '2012-01-04'), "
                          "('C7 ', 'Gus', 'D1', 1, '2012-01-04')"));
    ASSERT_TRUE(data.exec("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('A5', 0, 300), "
                          "('B6 ', 0, 300)"));
    ASSERT_TRUE(synchroniseRules(data.db()));
    EXPECT_EQ(data.rows("SELECT HolderNo, LENGTH(HolderNo) FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"A5|2", "B6|3", "C7|3"}));
    const auto listed = [this](const qz::records::Statement& statement) { return data.rows(statement.sql, statement.values); };
    const QStringList holders{"A5|Eve", "B6|Fay", "C7|Gus"};
    EXPECT_EQ(listed(ruleHolderStatement(data.db(), QStringLiteral("D1"), {})), holders);
    EXPECT_EQ(listed(ruleHolderStatement(data.db(), QString(), {"D1"})), holders);
    EXPECT_EQ(listed(ruleHolderStatement(data.db(), QString(), {})), holders);

    TargetChoice choice;
    choice.chooseDepartment(QStringLiteral("D1"), QString());
    const RuleValues source{9000, 4800, 999, true, 1.5, true, QString()};
    const SeniorityRule rule = parameterstest::sampleRule();
    for (const pickers::RowWriter& writer : {patchZeroWriter(data.db()), ruleCopyWriter(data.db(), source),
                                             countWriter(data.db(), rule, QString())}) {
        const pickers::RunResult result = pickers::runOverTargets(data.db(), runOf(), choice, writer);
        ASSERT_EQ(result.outcome, RunOutcome::Done) << result.error.toStdString();
        EXPECT_EQ(result.written, 3);
    }
    EXPECT_EQ(data.rows("SELECT HolderNo, StandardWorkTime, SpecialHoliday, BatchHoliday FROM AttendRule ORDER BY HolderNo"),
              (QStringList{"A5|9000|12480|0", "B6|9000|12480|0", "C7|9000|12480|0"}));
}

// A rule is its holder's when the numbers are the same key: equal but for ASCII case and blanks
// after either. A blank followed by more, or a tab, makes another key.
TEST_F(ParameterStoreTest, ARuleJoinsTheHolderOfTheSameKeyOnly)
{
    const std::pair<const char*, const char*> spellings[] = {
        {"K1 ", "k1"}, {"K2", "K2  "}, {"K3", "K3 X"}, {"K4", "K4\t"}, {"K5  ", "k5 "}};
    for (const auto& [holder, rule] : spellings) {
        ASSERT_TRUE(data.exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, 'D1', 1)",
                              {QString::fromLatin1(holder), QStringLiteral("Name")}));
        ASSERT_TRUE(data.exec("INSERT INTO AttendRule (HolderNo) VALUES (?)", {QString::fromLatin1(rule)}));
    }
    // The list of a department reads its holders first, the list of every holder the rules first.
    for (const QString& department : {QStringLiteral("D1"), QString()}) {
        const qz::records::Statement list = ruleHolderStatement(data.db(), department, {});
        EXPECT_EQ(data.rows(list.sql, list.values), (QStringList{"k1|Name", "K2|Name", "k5|Name"})) << department.toStdString();
    }
}

#ifndef QZ_TEST_MARIADB
// On SQLite the list of every holder reads the rules in their order and looks each rule's holder
// up once: one look-up of the holder key's index by the number as the rule stores it, then the
// holder's row by its rowid. A list narrowed to departments reads their holders first, by the
// department index, and looks their rules up by the rules' key instead of reading every rule.
TEST_F(ParameterStoreTest, TheRulesListLooksEachRulesHolderUpOnce)
{
    qztest::expectOneHolderLookUpPerRow(qztest::queryPlan(data.db(), ruleListStatement(data.db(), QString(), {})));
    for (const auto& [department, restriction] :
         {std::pair{QStringLiteral("D1"), QStringList{}}, std::pair{QString(), QStringList{"D1", "D2"}}}) {
        const QStringList narrowed =
            qztest::topSteps(qztest::queryPlan(data.db(), ruleListStatement(data.db(), department, restriction)));
        const std::string plan = narrowed.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(narrowed.contains("SEARCH HolderData USING INDEX HolderData_Department (DepartmentNo=?)")) << plan;
        EXPECT_TRUE(narrowed.filter("SCAN").isEmpty()) << plan;
    }
}

// On SQLite the test whether a rule's holder is gone, as the windows purge the rules at their
// opening, looks the number up as the rule stores it first: one look-up of the holder key's index
// settles nearly every rule.
TEST_F(ParameterStoreTest, AGoneHolderIsLookedUpByTheNumberAsStoredFirst)
{
    const QStringList plan = qztest::queryPlan(
        data.db(), {QStringLiteral("SELECT 1 FROM AttendRule WHERE ")
                        + qz::attendance::holderGone(data.db(), QStringLiteral("AttendRule.HolderNo")),
                    {}});
    const qsizetype first = plan.indexOf("CORRELATED SCALAR SUBQUERY 1");
    ASSERT_GE(first, 0) << plan.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(plan.value(first + 1),
              QStringLiteral("  SEARCH Twin USING COVERING INDEX sqlite_autoindex_HolderData_1 (HolderNo=?)"))
        << plan.join(QLatin1Char('\n')).toStdString();
}
#endif

TEST_F(ParameterStoreTest, SeniorityRulesAreKeptWithEmptyBoundsAndUniqueNumbers)
{
    SeniorityRule rule;
    rule.ruleNo = QStringLiteral("R1");
    rule.ruleName = QStringLiteral("Standard");
    rule.baseDate = QDate(2024, 12, 31);
    rule.brackets[0] = {1.0, 2.5, 7};
    rule.brackets[1] = {std::nullopt, 5.0, std::nullopt};
    rule.overYear = 10;
    rule.perYear = 2;
    rule.incDay = 0.5;
    rule.dayHr = 7.5;
    rule.yearDay = 365.25;
    rule.lastCalculation = true;
    ASSERT_TRUE(insertSpecialRule(data.db(), rule));
    EXPECT_EQ(specialRuleExists(data.db(), QStringLiteral("r1")), std::optional<bool>(true)) << "numbers compare without case";
    SeniorityRule copy = rule;
    copy.ruleNo = QStringLiteral("r1");
    EXPECT_FALSE(insertSpecialRule(data.db(), copy)) << "the table keeps one rule per number";
    const auto loaded = loadSpecialRules(data.db());
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->size(), 1u);
    const SeniorityRule& back = loaded->front();
    EXPECT_EQ(back.ruleName, "Standard");
    EXPECT_EQ(back.baseDate, QDate(2024, 12, 31));
    EXPECT_EQ(back.brackets[0].endYears, std::optional<double>(2.5));
    EXPECT_EQ(back.brackets[1].startYears, std::nullopt);
    EXPECT_EQ(back.brackets[1].days, std::nullopt);
    EXPECT_EQ(back.brackets[4].endYears, std::nullopt);
    EXPECT_DOUBLE_EQ(back.yearDay, 365.25);
    EXPECT_EQ(back.maxDays, std::nullopt);
    EXPECT_TRUE(back.lastCalculation);

    SeniorityRule changed = back;
    changed.maxDays = 30;
    changed.ruleName = QStringLiteral("Changed");
    ASSERT_EQ(updateSpecialRule(data.db(), back, changed), qz::records::RowUpdate::Saved);
    EXPECT_EQ(data.value("SELECT RuleName, MaxNo FROM SpecialRule"), "Changed|30");
    // A save over a rule changed since it was read: a column changed by both is refused, one
    // changed only here is written.
    SeniorityRule other = back;
    other.ruleName = QStringLiteral("Other");
    EXPECT_EQ(updateSpecialRule(data.db(), back, other), qz::records::RowUpdate::Changed);
    SeniorityRule dated = back;
    dated.baseDate = QDate(2025, 1, 1);
    EXPECT_EQ(updateSpecialRule(data.db(), back, dated), qz::records::RowUpdate::Saved);
    EXPECT_EQ(data.value("SELECT RuleName, MaxNo, BaseDate FROM SpecialRule"), "Changed|30|2025-01-01");
    ASSERT_TRUE(deleteSpecialRule(data.db(), QStringLiteral("R1")));
    EXPECT_EQ(data.value("SELECT COUNT(*) FROM SpecialRule"), "0");
}

} // namespace
