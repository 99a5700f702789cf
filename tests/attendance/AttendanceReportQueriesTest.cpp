// The rows of the day, month and special patch reports read from a small site: which holders
// appear for each selection, and what each record holds.
#include "AttendanceReportQueries.h"

#include "EngineDatabase.h"
#include "StatementLog.h"

#include "qz/leave/Confirmation.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

// Every record as its values joined by "|".
QStringList recordRows(const qz::reportdata::RecordSet& records, int columns)
{
    QStringList rows;
    // Columns past the requested count are dropped, so an expected row stays short and the tail of
    // a wide report is not compared here.
    for (int row = 0; row < records.rowCount(); ++row)
        rows << records.row(row).mid(0, columns).join(QLatin1Char('|'));
    return rows;
}

// Google Test builds a fresh fixture for each test, so every test gets its own database member and
// may insert or confirm records without affecting the others.
class ReportQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test reads a database
        // that did not open or was only partly filled.
        ASSERT_TRUE(database.open());
        QString error;
        // The holders differ so that each exclusion has its own case. H'6 carries a quote in its
        // number, which would break a statement that pasted the number in unescaped. H2's Day1
        // starts with ZZ, a code without a type, and its Day5 is a single letter, too short for a
        // code. Hiding the types other than VV and LA leaves two entries for the legend.
        ASSERT_TRUE(qztest::runScript(database.db(), QStringLiteral(
            "UPDATE AttendType SET Visible = 0 WHERE AttendNo <> 'VV' AND AttendNo <> 'LA';\n"
            "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Ann','D01',1), "
            "('H2','Bob','D02',1), ('H3','Cy','D01',0), ('H4','Di','D99',1), ('H5','Ed','D01',1), "
            "('H''6','A name longer than twenty','D02',1);\n"
            "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1, Day5, Day31) VALUES "
            "('H1',2024,3,'VVLAVV',' LA','XX'), ('H2',2024,3,'ZZVVVV','L','VV'), ('H3',2024,3,'VV','VV','VV'), "
            "('H4',2024,3,'VV','VV','VV'), ('H''6',2024,3,'','',''), ('H5',2024,4,'VV','VV','VV');"), &error)) << qPrintable(error);
    }
    // Reads the report for 1 March 2024, so the statuses come from the Day1 column. The default
    // seven columns are department name and number, holder number and name, and the first three of
    // the day's statuses.
    QStringList day(const ReportSelection& selection, int columns = 7)
    {
        QString error;
        const auto records = readDayReport(database.db(), QDate(2024, 3, 1), selection, &error);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the row "failed" is returned. Without that row, a failed read would look the
        // same as the empty result that the empty batch expects.
        EXPECT_TRUE(records) << qPrintable(error);
        return records ? recordRows(*records, columns) : QStringList{QStringLiteral("failed")};
    }
    qztest::EngineDatabase database;
};

} // namespace

TEST_F(ReportQueries, TheDayReportKeepsToOnServiceHoldersOfTheChosenDepartments)
{
    using Kind = ReportSelection::Kind;
    struct Case { const char* name; ReportSelection selection; QStringList rows; };
    // The braces give the kind, the user's departments, the one chosen department and the batch.
    // An empty list of departments restricts nothing, while an empty batch selects nobody. The
    // batch entry "h2" finds H2, so case does not matter. Names are cut to 20 characters, which
    // leaves "A name longer than t". H2's ZZVVVV yields an empty first status followed by VV and
    // VV.
    const Case cases[] = {
        // H3 punches no card, H4's department is missing, H5 has no row for March; "H'6" sorts
        // before "H2".
        {"all", {}, {"Works|D01|H1|Ann|Normal|LA|VV", "Office|D02|H'6|A name longer than t|||", "Office|D02|H2|Bob||VV|VV"}},
        {"user's departments", {Kind::All, {"D01"}, {}, {}}, {"Works|D01|H1|Ann|Normal|LA|VV"}},
        {"department", {Kind::Department, {}, "D02", {}}, {"Office|D02|H'6|A name longer than t|||", "Office|D02|H2|Bob||VV|VV"}},
        {"batch", {Kind::Batch, {}, {}, {"h2", "H3", "H'6"}}, {"Office|D02|H'6|A name longer than t|||", "Office|D02|H2|Bob||VV|VV"}},
        {"empty batch", {Kind::Batch, {}, {}, {}}, {}},
        // A batch left on the workstation by another user keeps to this user's departments.
        {"batch of a restricted user", {Kind::Batch, {"D01"}, {}, {"H1", "H2"}}, {"Works|D01|H1|Ann|Normal|LA|VV"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(day(c.selection), c.rows) << c.name;
}

// A batch of every holder of a site larger than a multi-row insert binds values (999): each report
// lists them all, and no statement binds a value per holder (the SQLite driver's cost of preparing
// a statement grows with the square of its values).
TEST_F(ReportQueries, ABatchOfEveryHolderBindsNoValuePerHolder)
{
    // H1 comes from the fixture and is listed here in lower case; with the 2000 numbers from H1000
    // to H2999 the batch has 2001 entries.
    QStringList batch{QStringLiteral("h1")};
    QStringList holders, results, rules;
    for (int h = 1000; h < 3000; ++h) {
        holders << QStringLiteral("('H%1', 'Holder', 'D01', 1)").arg(h);
        results << QStringLiteral("('H%1', 2024, 3, 'VV')").arg(h);
        rules << QStringLiteral("('H%1')").arg(h);
        batch << QStringLiteral("H%1").arg(h);
    }
    QString error;
    ASSERT_TRUE(qztest::runScript(
        database.db(),
        QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES %1;\n"
                       "INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day1) VALUES %2;\n"
                       "INSERT INTO AttendRule (HolderNo) VALUES %3;\n")
            .arg(holders.join(u", "), results.join(u", "), rules.join(u", ")),
        &error))
        << qPrintable(error);
    const ReportSelection selection{ReportSelection::Kind::Batch, {}, {}, batch};
    // The log starts after the setup script, so it is the statements of the report reads that are
    // measured.
    const qztest::StatementLog log(database.db());
    const auto dayRows = readDayReport(database.db(), QDate(2024, 3, 1), selection, &error);
    ASSERT_TRUE(dayRows) << qPrintable(error);
    EXPECT_EQ(dayRows->rowCount(), 2001);
    // The report prints the stored spelling H1, not the h1 of the batch.
    EXPECT_EQ(dayRows->value(0, QStringLiteral("HolderNo")), QStringLiteral("H1"));
    const auto monthRows = readMonthReport(database.db(), 2024, 3, selection, &error);
    ASSERT_TRUE(monthRows) << qPrintable(error);
    EXPECT_EQ(monthRows->rowCount(), 2001);
    // Reading the year takes no selection; the batch is applied only when the patch report is
    // built from it.
    const auto year = readPatchYear(database.db(), 2024, 1, 12, &error);
    ASSERT_TRUE(year) << qPrintable(error);
    const auto patchRows = readPatchReport(database.db(), 2024, *year, selection, &error);
    ASSERT_TRUE(patchRows) << qPrintable(error);
    EXPECT_EQ(patchRows->rowCount(), 2000); // H1 has no rule row
    // One bound value per holder would mean at least 2000 in a single statement, well over this
    // limit.
    EXPECT_LE(log.mostValues(), 999) << log.statementOfMostValues().toStdString();
}

TEST_F(ReportQueries, TheMonthReportPrintsTheStoredDayCodes)
{
    QString error;
    const auto records = readMonthReport(database.db(), 2024, 3, {}, &error);
    ASSERT_TRUE(records) << qPrintable(error);
    // The default selection gives the same three holders as the day report, in the order H1, H'6,
    // H2; the row numbers below rely on that order.
    ASSERT_EQ(records->rowCount(), 3);
    struct Case { int row; const char* day; const char* code; };
    // Codes are trimmed but not checked against the types: " LA" prints LA, while XX and ZZ print
    // as stored. A day that was never filled, an empty one and the lone L all print as empty.
    const Case cases[] = {{0, "Day1", "VV"}, {0, "Day5", "LA"}, {0, "Day31", "XX"}, {0, "Day2", ""},
                          {1, "Day1", ""}, {2, "Day1", "ZZ"}, {2, "Day5", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(records->value(c.row, QString::fromLatin1(c.day)), QString::fromLatin1(c.code)) << c.row << c.day;
    EXPECT_EQ(records->value(0, QStringLiteral("HolderNo")), QStringLiteral("H1"));

    const auto legend = readLegendTypes(database.db(), &error);
    ASSERT_TRUE(legend) << qPrintable(error);
    EXPECT_EQ(attendTypeLegend(*legend), QStringLiteral("[LA]Late   [VV]Normal   "));
}

TEST_F(ReportQueries, ThePatchYearCountsConfirmedPatchRecordsOfTheChosenMonths)
{
    QString error;
    // The 999 values mark records that must not count: another year, BecomePatch 0, not confirmed,
    // or leave of type SL. January for H1 is 120 + 30 = 150, because h1 is the same holder and its
    // record counts in spite of DelMark 1. Confirmed BX and SH leave are the debits, 45 in
    // December and 15 in March.
    ASSERT_TRUE(qztest::runScript(database.db(), QStringLiteral(
        "INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES ('H1',480,300), ('H2',0,0), ('H3',0,0);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, CreditedTime, Confirm, DelMark) VALUES "
        "('H1','2024-01-01',1,120,120,1,0), ('h1','2024-01-01',1,30,30,1,1), ('H1','2024-12-31',1,60,60,1,0), "
        "('H1','2023-12-31',1,999,999,1,0), ('H1','2025-01-01',1,999,999,1,0), ('H1','2024-02-01',0,999,0,1,0), "
        "('H1','2024-02-01',1,999,0,0,0), ('H4','2024-06-15',1,90,90,1,0);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES "
        "('H1','2024-12-31','BX',45,1), ('H1','2024-03-04','SH',15,1), ('H1','2024-03-05','SL',999,1), "
        "('H1','2024-03-06','BX',999,0);"), &error)) << qPrintable(error);

    const auto year = readPatchYear(database.db(), 2024, 1, 12, &error);
    ASSERT_TRUE(year) << qPrintable(error);
    ASSERT_EQ(year->rows().size(), 4u); // the rule holders and H4, who has a counted record
    const PatchYearRow& h1 = year->rows().at(QStringLiteral("H1"));
    EXPECT_EQ(h1.credits, (std::array<qint64, 12>{150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60}));
    EXPECT_EQ(h1.debits, (std::array<qint64, 12>{0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 45}));
    EXPECT_EQ(year->rows().at(QStringLiteral("H4")).credits[5], 90);

    // Months 2 to 3 leave out January's 150 and December's 60, so no credit remains, while the
    // March debit keeps its calendar position at index 2.
    const auto firstQuarter = readPatchYear(database.db(), 2024, 2, 3, &error);
    ASSERT_TRUE(firstQuarter);
    EXPECT_EQ(firstQuarter->rows().at(QStringLiteral("H1")).credits, (std::array<qint64, 12>{}));
    EXPECT_EQ(firstQuarter->rows().at(QStringLiteral("H1")).debits[2], 15);
    // A range that runs backwards matches no month and is not an error. The three rule holders
    // keep their empty rows, and H4, who was present only through a record, drops out.
    const auto reversed = readPatchYear(database.db(), 2024, 12, 1, &error);
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->rows().size(), 3u);
    EXPECT_EQ(reversed->rows().at(QStringLiteral("H1")).credits, (std::array<qint64, 12>{}));

    // The report: rule holders on service with a department, the balance beside the months.
    const auto records = readPatchReport(database.db(), 2024, *year, {}, &error);
    ASSERT_TRUE(records) << qPrintable(error);
    EXPECT_EQ(recordRows(*records, 9), QStringList({"Works|D01|H1|Ann|480|300|2024|150|0", "Office|D02|H2|Bob|0|0|2024|0|0"}));
    EXPECT_EQ(records->value(0, QStringLiteral("MonDec12")), QStringLiteral("45"));
    // The total is the BatchHoliday balance of the rule, not a sum of the months, which would give
    // 150 + 60 - 15 - 45 = 150.
    EXPECT_EQ(records->value(0, QStringLiteral("TotalPatchTime")), QStringLiteral("300"));
}

TEST_F(ReportQueries, TwoWorkstationsViewingThePatchReportAtOnceKeepTheirOwnYears)
{
    QString error;
    ASSERT_TRUE(qztest::runScript(database.db(), QStringLiteral(
        "INSERT INTO AttendRule (HolderNo) VALUES ('H1');\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, CreditedTime, Confirm) VALUES "
        "('H1','2023-05-01',1,60,60,1), ('H1','2024-05-01',1,90,90,1);"), &error)) << qPrintable(error);
    // A second connection to the same database file stands for the other workstation.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second_workstation"));
    other.setDatabaseName(database.fileName());
    ASSERT_TRUE(other.open());
    {
        // Both years are read before either report is built. If the months passed through storage
        // shared in the database, the second read would replace the first, and both reports would
        // show the same year.
        const auto first = readPatchYear(database.db(), 2024, 1, 12, &error);
        const auto second = readPatchYear(other, 2023, 1, 12, &error);
        ASSERT_TRUE(first && second) << qPrintable(error);
        const auto firstReport = readPatchReport(database.db(), 2024, *first, {}, &error);
        const auto secondReport = readPatchReport(other, 2023, *second, {}, &error);
        ASSERT_TRUE(firstReport && secondReport) << qPrintable(error);
        EXPECT_EQ(firstReport->value(0, QStringLiteral("MonInc5")), QStringLiteral("90"));
        EXPECT_EQ(secondReport->value(0, QStringLiteral("MonInc5")), QStringLiteral("60"));
        EXPECT_EQ(secondReport->value(0, QStringLiteral("YearNo")), QStringLiteral("2023"));
    }
    other.close();
    // Qt expects no QSqlDatabase handle to a connection to remain when it is removed, so the local
    // handle is cleared first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("second_workstation"));
}

TEST_F(ReportQueries, ThePatchYearAddsUpWhatTheConfirmationsCreditedToTheBalance)
{
    // Two overtime records of 67.5 patch minutes on one day: each confirmation credits 68.
    QString error;
    // The records start unconfirmed because the confirmation itself has to write the credit.
    // Rounding each record gives 68 + 68 = 136; rounding the sum of 135 minutes would give 135 and
    // no longer match the balance.
    ASSERT_TRUE(qztest::runScript(database.db(), QStringLiteral(
        "INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 0, 1);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, Confirm) VALUES "
        "('H1','2024-05-02',1,67.5,0), ('H1','2024-05-02',1,67.5,0);"), &error)) << qPrintable(error);
    for (const QString& dataNo : qztest::queryRows(database.db(), "SELECT DataNo FROM OverTimeData ORDER BY DataNo"))
        ASSERT_EQ(qz::leave::setOverTimeConfirmed(database.db(), dataNo.toLongLong(), true).outcome,
                  qz::leave::ConfirmOutcome::Changed);
    const QStringList balance = qztest::queryRows(database.db(), "SELECT BatchHoliday FROM AttendRule WHERE HolderNo = 'H1'");
    // This has to be an ASSERT, since balance.front() below needs at least one row.
    ASSERT_EQ(balance, QStringList({"136"}));

    const auto year = readPatchYear(database.db(), 2024, 1, 12, &error);
    ASSERT_TRUE(year) << qPrintable(error);
    EXPECT_EQ(year->rows().at(QStringLiteral("H1")).credits[4], 136);
    const auto records = readPatchReport(database.db(), 2024, *year, {}, &error);
    ASSERT_TRUE(records) << qPrintable(error);
    EXPECT_EQ(records->value(0, QStringLiteral("MonInc5")), balance.front());
}

TEST_F(ReportQueries, AnOvertimeWhoseHoldersRuleMakesNoPatchHolidayAddsNothingToThePatchYear)
{
    // The record asks for patch holiday; the holder's rule does not turn overtime into it.
    QString error;
    ASSERT_TRUE(qztest::runScript(database.db(), QStringLiteral(
        "INSERT INTO AttendRule (HolderNo, BatchHoliday, BecomePatch) VALUES ('H1', 0, 0);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, Confirm) VALUES "
        "('H1','2024-05-02',1,67.5,0);"), &error)) << qPrintable(error);
    const QString dataNo = qztest::queryRows(database.db(), "SELECT DataNo FROM OverTimeData").value(0);
    const qz::leave::ConfirmResult confirmed = qz::leave::setOverTimeConfirmed(database.db(), dataNo.toLongLong(), true);
    ASSERT_EQ(confirmed.outcome, qz::leave::ConfirmOutcome::Changed);
    // The confirmation still counts as Changed, and this flag alone reports that no minutes
    // reached the balance.
    ASSERT_TRUE(confirmed.patchNotCredited);
    ASSERT_EQ(qztest::queryRows(database.db(), "SELECT BatchHoliday FROM AttendRule"), QStringList({"0"}));

    const auto year = readPatchYear(database.db(), 2024, 1, 12, &error);
    ASSERT_TRUE(year) << qPrintable(error);
    // The record is confirmed, has BecomePatch 1 and holds 67.5 patch minutes, so a year summed
    // from PatchTime would show a credit in May. The year must follow what was credited, which is
    // nothing. H1 still has a row because of the rule.
    EXPECT_EQ(year->rows().at(QStringLiteral("H1")).credits, (std::array<qint64, 12>{}));
    const auto records = readPatchReport(database.db(), 2024, *year, {}, &error);
    ASSERT_TRUE(records) << qPrintable(error);
    EXPECT_EQ(records->value(0, QStringLiteral("MonInc5")), QStringLiteral("0"));
}
