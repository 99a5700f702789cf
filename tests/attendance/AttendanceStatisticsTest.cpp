// The attendance statistics on a small site: the cells of each Visible and unit, the records each
// source counts, the holders of each selection, the report's records, the text export's lines
// and files, the attend-type setup's order and save, and the statistics of analysed days.
#include "AttendTypeSetup.h"
#include "AttendanceStatistics.h"

#include "EngineDatabase.h"
#include "FileSizeLimit.h"
#include "engine/AttendanceAnalyzer.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

// A locale with a group separator, as a user's desktop has.
class EnglishLocale {
public:
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~EnglishLocale() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

class Statistics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.open());
        // Only SH (leave), AJ (overtime), XX and VV (absence) are columns unless a test says so.
        ASSERT_TRUE(run("UPDATE AttendType SET Visible = CASE WHEN AttendNo IN ('SH','AJ','XX','VV') THEN 3 ELSE 0 END;\n"
                        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
                        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                        "('A001','Ann','D01',1), ('A002','Bob','D02',1), ('A003','Cy','D01',1), ('A004','Di','D01',0), "
                        "('A005','Ed','D99',1);\n"
                        // A001: 60 + 30 minutes of confirmed leave on the first and last day, one
                        // unconfirmed and one outside the period; records kept under 'a001'.
                        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES "
                        "('A001','2026-03-01','SH',60,1), ('a001','2026-03-31','SH',30,1), ('A001','2026-03-10','SH',45,0), "
                        "('A001','2026-04-01','SH',500,1), ('A002','2026-03-05','SH',1234,1);\n"
                        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES "
                        "('A001','2026-03-02','AJ',100,1), ('A001','2026-03-03','AJ',100,0);\n"
                        // Absences count whatever their code, the normal days of total 0 too; an
                        // absence row under a leave code is no leave.
                        "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES "
                        "('A001','2026-03-04','XX',480), ('A001','2026-03-05','VV',0), ('A001','2026-03-06','VV',0), "
                        "('A001','2026-03-07','SH',999);"));
    }
    bool run(const char* script)
    {
        QString error;
        const bool ok = qztest::runScript(database.db(), QString::fromUtf8(script), &error);
        EXPECT_TRUE(ok) << qPrintable(error);
        return ok;
    }
    std::optional<StatisticsResult> scan(const StatisticsSelection& selection = {},
                                         StatisticsUnit unit = StatisticsUnit::Minutes)
    {
        QString error;
        auto result = scanStatistics(database.db(), QDate(2026, 3, 1), QDate(2026, 3, 31), selection, unit, &error);
        EXPECT_TRUE(result) << qPrintable(error);
        return result;
    }
    // The display rows joined by "|".
    QStringList shown(const StatisticsSelection& selection, const QStringList& columns,
                      StatisticsUnit unit = StatisticsUnit::Minutes)
    {
        const auto result = scan(selection, unit);
        QStringList lines;
        if (result)
            for (const QStringList& row : statisticsDisplayRows(*result, columns, selection.departmentNo))
                lines << row.join(u'|');
        return lines;
    }
    qztest::EngineDatabase database;
    EnglishLocale locale;
};

} // namespace

TEST_F(Statistics, CellsFollowVisibleAndTheUnit)
{
    struct Case { int visible; StatisticsUnit unit; QStringList rows; };
    using U = StatisticsUnit;
    const Case cases[] = {
        {1, U::Minutes, {"A001|Ann|90", "A003|Cy|0", "A002|Bob|1,234"}},
        {2, U::Minutes, {"A001|Ann|2", "A003|Cy|0", "A002|Bob|1"}},
        {3, U::Minutes, {"A001|Ann|90 / 2", "A003|Cy|0 / 0", "A002|Bob|1,234 / 1"}},
        {3, U::Hours, {"A001|Ann|1.5 / 2", "A003|Cy|0 / 0", "A002|Bob|20.57 / 1"}},
        {1, U::WholeHours, {"A001|Ann|2", "A003|Cy|0", "A002|Bob|21"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run(qPrintable(QStringLiteral("UPDATE AttendType SET Visible = %1 WHERE AttendNo = 'SH';").arg(c.visible))));
        EXPECT_EQ(shown({}, {"SH"}, c.unit), c.rows) << c.visible << int(c.unit);
    }
    // 100 minutes in hours: two decimals at most.
    EXPECT_EQ(statisticsTime(100, U::Hours), "1.67");
    EXPECT_EQ(statisticsTime(120, U::Hours), "2");
    EXPECT_EQ(statisticsUnit("1", "1", "1"), U::Minutes);
    EXPECT_EQ(statisticsUnit("0", "1", "1"), U::WholeHours);
    EXPECT_EQ(statisticsUnit("0", "1", "0"), U::Hours);
}

TEST_F(Statistics, EachSourceCountsItsOwnRecordsOfThePeriod)
{
    // A type of another group has no records; a column whose type is no longer scanned stays empty.
    ASSERT_TRUE(run("UPDATE AttendType SET AttendGroup = 2, Visible = 3 WHERE AttendNo = 'NC';"));
    const QStringList columns{"SH", "AJ", "XX", "VV", "NC", "ZZ"};
    EXPECT_EQ(shown({{}, "D01"}, columns),
              QStringList({"A001|Ann|90 / 2|100 / 1|480 / 1|0 / 2|0 / 0|", "A003|Cy|0 / 0|0 / 0|0 / 0|0 / 0|0 / 0|"}));
}

TEST_F(Statistics, TheSelectionKeepsToOnServiceHoldersOfTheChosenDepartments)
{
    struct Case { const char* name; StatisticsSelection selection; QStringList holders; };
    const Case cases[] = {
        {"all", {}, {"A001", "A003", "A002"}},
        {"the user's departments", {{"D02"}, {}}, {"A002"}},
        {"one department", {{}, "D01"}, {"A001", "A003"}},
        {"a department outside the user's", {{"D02"}, "D01"}, {}},
    };
    for (const Case& c : cases) {
        const auto result = scan(c.selection);
        ASSERT_TRUE(result) << c.name;
        QStringList holders;
        for (const StatisticsRow& row : result->rows)
            holders << row.holderNo;
        EXPECT_EQ(holders, c.holders) << c.name;
    }
}

// Holder and department numbers that differ in an accent or in the case of a letter outside
// ASCII are different keys: each holder is listed once with its own records, and a record
// whose key differs in the case of an ASCII letter only counts for its holder.
TEST_F(Statistics, HoldersWhoseNumbersDifferOutsideAsciiCaseAreCountedApart)
{
    ASSERT_TRUE(run("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('DÉ','Works'), ('Dé','Office');\n"
                    "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                    "('É1','Émile','DÉ',1), ('é1','Élodie','Dé',1), ('E1','Eric','DÉ',1);\n"
                    "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES "
                    "('É1','2026-03-02','SH',60,1), ('é1','2026-03-03','SH',30,1), ('e1','2026-03-04','sh',15,1);\n"
                    "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES ('é1','2026-03-05','XX',480);"));
    struct Case { const char* department; QStringList rows; };
    const Case cases[] = {
        {"DÉ", {"E1|Eric|15 / 1|0 / 0", "É1|Émile|60 / 1|0 / 0"}},
        {"Dé", {"é1|Élodie|30 / 1|480 / 1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown({{}, QString::fromUtf8(c.department)}, {"SH", "XX"}), c.rows) << c.department;
}

// Names longer than the sets' width are cut at whole characters: an emoji, or a letter with its
// combining mark, at the cut is left out whole rather than split into a broken character.
TEST_F(Statistics, NamesAreCutAtWholeCharacters)
{
    // Nineteen letters, then an emoji (two UTF-16 units) or an e with a combining accent.
    ASSERT_TRUE(run("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES "
                    "('D03', 'Abcdefghijklmnopqrse\u0301x');\n"
                    "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES "
                    "('A010', 'Abcdefghijklmnopqrs\U0001F600z', 'D03', 1), "
                    "('A011', 'Abcdefghijklmnopqr\U0001F600z', 'D03', 1);"));
    const auto result = scan({{}, "D03"});
    ASSERT_TRUE(result);
    const std::vector<QStringList> shown = statisticsDisplayRows(*result, {"SH"}, "D03");
    const auto report = statisticsReport(*result, {"SH"}, "D03");
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(report.rowCount(), 2);
    const QString names[] = {QString::fromUtf8("Abcdefghijklmnopqrs\U0001F600"),
                             QString::fromUtf8("Abcdefghijklmnopqr\U0001F600z")};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(shown[size_t(i)].at(1).toStdString(), names[i].toStdString()) << i;
        EXPECT_EQ(report.value(i, "HolderName").toStdString(), names[i].toStdString()) << i;
        EXPECT_EQ(report.value(i, "DepartmentName").toStdString(), "Abcdefghijklmnopqrs")
            << "the accented e is left out whole";
    }
}

TEST_F(Statistics, AFailedReadStopsTheScanWithItsReason)
{
    ASSERT_TRUE(run("DROP TABLE OverTimeData;"));
    QString error;
    EXPECT_FALSE(scanStatistics(database.db(), QDate(2026, 3, 1), QDate(2026, 3, 31), {}, StatisticsUnit::Minutes, &error));
    EXPECT_TRUE(error.contains("OverTimeData")) << qPrintable(error);
}

TEST_F(Statistics, TheReportJoinsTimeAndCountByTheSelection)
{
    const auto result = scan();
    ASSERT_TRUE(result);
    const QStringList columns{"SH", "AJ"};
    const auto all = statisticsReport(*result, columns, {});
    ASSERT_EQ(all.rowCount(), 3);
    EXPECT_EQ(all.row(0).mid(0, 8), QStringList({"Works", "D01", "A001", "Ann", "", "90/2", "100/1", ""}));
    EXPECT_EQ(all.fields().back().name, "Attendance29");
    const auto one = statisticsReport(*result, columns, "D02");
    ASSERT_EQ(one.rowCount(), 1);
    EXPECT_EQ(one.value(0, "Attendance2"), "1,234 / 1");
}

TEST(StatisticsExport, LinesCarryTheChosenCharacters)
{
    struct Case { const char* name; ExportSeparators separators; QStringList row; const char* line; };
    const Case cases[] = {
        {"no characters", {}, {"A001", "Ann", "31.5 / 2", "3"}, "A00131.5 / 203\r\n"},
        {"quotes and comma", {"", ",", "\"", "\"", ""}, {"A001", "Ann", "31.5 / 2", ""}, "\"A001\",\"31.5 / 2\",\"\",\r\n"},
        // The name is never written; a value holding the separator is quoted, so it stays one
        // field; 0 is written as it is.
        {"separator in values", {"[", " ; ", "", "", "]"}, {"A;1", "Smith; J", "2", "0"}, "[\"A;1\";02;0;]\r\n"},
        {"quote in a quoted value", {"", ",", "", "", ""}, {"A\"1,2", "Ann", "0 / 0"}, "\"A\"\"1,2\",0 / 0,\r\n"},
        {"quoted by the chosen characters", {"", ",", "\"", "\"", ""}, {"A\"1,2", "Ann", "0"},
         "\"A\"\"1,2\",\"0\",\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statisticsExportLine(c.row, c.separators), QString::fromUtf8(c.line)) << c.name;
    // The sample line shows one-character values as they are.
    EXPECT_EQ(statisticsExportLine({"A001", "Ann", "3"}, {}, false), "A0013\r\n");
}

TEST(StatisticsExport, AFileThatCannotBeWrittenIsLeftAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Export.txt");
    const std::vector<QStringList> rows{{"A001", "Ann", "90 / 2"}, {"A002", "Bob", "1"}};
    ASSERT_TRUE(writeStatisticsExport(path, rows, {}));
    ASSERT_TRUE(writeStatisticsExport(path, rows, {}));
    EXPECT_EQ(qztest::readTextFile(path), "A00190 / 2\r\nA00201\r\n");

    // A folder that is missing, or a name that is a folder: nothing is written, nothing is left.
    QString error;
    EXPECT_FALSE(writeStatisticsExport(dir.filePath("missing/Export.txt"), rows, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder.txt"));
    EXPECT_FALSE(writeStatisticsExport(dir.filePath("Folder.txt"), rows, {}, &error));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Export.txt"}));

    // A disk that cannot hold the lines: far less than the write buffer of a file device, whose
    // failed write used to show only when the buffer was flushed.
    bool saved = true;
    {
        qztest::FileSizeLimit limit(10);
        ASSERT_TRUE(limit.active());
        saved = writeStatisticsExport(path, {{"B001", "Eve", "480 / 8"}, {"B002", "Ida", "0"}}, {}, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(qztest::readTextFile(path), "A00190 / 2\r\nA00201\r\n");
}

TEST_F(Statistics, TheSetupRenumbersEveryTypeInOneTransaction)
{
    ASSERT_TRUE(run("UPDATE AttendType SET Visible = 5 WHERE AttendNo = 'NC';"));
    auto types = readSetupTypes(database.db());
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 16u);
    EXPECT_EQ(types->front().code, "AH");
    EXPECT_EQ((*types)[8].code, "NC");
    EXPECT_EQ((*types)[8].showTime, -1);
    EXPECT_EQ(visibilityOf((*types)[8]), 0);

    EXPECT_FALSE(moveSetupType(*types, 0, true));
    EXPECT_FALSE(moveSetupType(*types, 15, false));
    ASSERT_TRUE(moveSetupType(*types, 2, true));
    ASSERT_TRUE(moveSetupType(*types, 1, true)); // the third type is now the first

    // A write refused halfway leaves every type as it was.
    ASSERT_TRUE(run("CREATE TRIGGER RefuseVV BEFORE UPDATE ON AttendType WHEN NEW.AttendNo = 'VV' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const QStringList before = qztest::queryRows(database.db(), "SELECT AttendNo, AttendIndex, Visible FROM AttendType ORDER BY AttendNo");
    QString error;
    EXPECT_FALSE(saveSetupTypes(database.db(), *types, &error));
    EXPECT_TRUE(error.contains("refused")) << qPrintable(error);
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT AttendNo, AttendIndex, Visible FROM AttendType ORDER BY AttendNo"), before);

    ASSERT_TRUE(run("DROP TRIGGER RefuseVV;"));
    ASSERT_TRUE(saveSetupTypes(database.db(), *types, &error)) << qPrintable(error);
    // The order the analysis reads is the new one, numbered 1..N.
    const QStringList order = qztest::queryRows(database.db(), "SELECT AttendNo, AttendIndex FROM AttendType ORDER BY AttendIndex, AttendNo");
    EXPECT_EQ(order.mid(0, 3), QStringList({"BX|1", "AH|2", "SH|3"}));
    EXPECT_EQ(order.last(), "VV|16");
    EXPECT_EQ(qztest::queryRows(database.db(), "SELECT Visible FROM AttendType WHERE AttendNo = 'NC'"), QStringList({"0"}));
}

TEST_F(Statistics, TheExportWritesNumbersWithoutGroupSeparators)
{
    ASSERT_TRUE(run("UPDATE AttendType SET Visible = 3 WHERE AttendNo = 'SH';"));
    const auto result = scan({{}, "D02"});
    ASSERT_TRUE(result);
    // The grid groups thousands as the desktop does; the file does not, so a comma separates.
    EXPECT_EQ(statisticsDisplayRows(*result, {"SH"}, "D02").front(), QStringList({"A002", "Bob", "1,234 / 1"}));
    const auto plain = statisticsDisplayRows(*result, {"SH", "AJ"}, "D02", false);
    EXPECT_EQ(statisticsExportLine(plain.front(), {"", ",", "", "", ""}), "A002,1234 / 1,0 / 0,\r\n");
}

TEST_F(Statistics, ColumnsAreKeyedByTheTypesCode)
{
    // Two types of one name keep their own figures; a department number of more than ten
    // characters is kept whole, so its holders are found and reported under it.
    ASSERT_TRUE(run("UPDATE AttendType SET AttendName = 'Annual Holiday' WHERE AttendNo = 'AJ';\n"
                    "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('WORKSHOP-0017','Long');\n"
                    "UPDATE HolderData SET DepartmentNo = 'WORKSHOP-0017' WHERE HolderNo IN ('A001','A003');"));
    const auto result = scan();
    ASSERT_TRUE(result);
    const auto rows = statisticsDisplayRows(*result, {"SH", "AJ"}, "WORKSHOP-0017");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.front(), QStringList({"A001", "Ann", "90 / 2", "100 / 1"}));
    const auto report = statisticsReport(*result, {"SH", "AJ"}, "WORKSHOP-0017");
    ASSERT_EQ(report.rowCount(), 2);
    EXPECT_EQ(report.value(0, "DepartmentNo"), "WORKSHOP-0017");
    EXPECT_EQ(report.value(0, "Attendance3"), "100 / 1");
}

TEST(FreshInstallStatistics, CountTheCodesWithoutMinutesAndGiveTheOthersTimeAndCount)
{
    // The attend types as the template seeds them: the statistics say how often a holder missed
    // a punch, came late or had a normal day, not only how many minutes that made.
    EnglishLocale locale;
    qztest::EngineDatabase database;
    ASSERT_TRUE(database.open());
    QString error;
    ASSERT_TRUE(qztest::runScript(
        database.db(),
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('A001','Ann','D01',1);\n"
        "INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES "
        "('A001','2026-03-02','NC',0), ('A001','2026-03-03','NC',0), ('A001','2026-03-04','NC',0), "
        "('A001','2026-03-05','LA',10), ('A001','2026-03-06','LA',16), ('A001','2026-03-09','VV',0), "
        "('A001','2026-03-10','VV',0), ('A001','2026-03-11','CS',0), ('A001','2026-03-12','RM',0), "
        "('A001','2026-03-13','XX',480);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES ('A001','2026-03-16','SL',120,1);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES "
        "('A001','2026-03-17','AJ',60,1);",
        &error))
        << error.toStdString();
    const auto result = scanStatistics(database.db(), QDate(2026, 3, 1), QDate(2026, 3, 31), {}, StatisticsUnit::Minutes,
                                       &error);
    ASSERT_TRUE(result) << error.toStdString();
    EXPECT_EQ(result->types.size(), 16u) << "every type of the template is a column";
    ASSERT_EQ(result->rows.size(), 1u);
    QStringList cells;
    for (const char* code : {"NC", "CS", "RM", "VV", "LA", "XX", "SL", "AJ", "SH"})
        cells << QStringLiteral("%1=%2").arg(QLatin1String(code),
                                              statisticsCell(result->time(result->rows[0], code),
                                                             result->count(result->rows[0], code)));
    EXPECT_EQ(cells, QStringList({"NC=3", "CS=1", "RM=1", "VV=2", "LA=26 / 2", "XX=480 / 1", "SL=120 / 1", "AJ=60 / 1",
                                  "SH=0 / 0"}));
}

// The statistics of analysed days: a late arrival or a missing punch-in keeps its place beside
// overtime after a shift that ends at or after midnight, and beside leave only the minutes the
// leave leaves uncovered count as late, early or short working time.
TEST(AnalysedStatistics, CountTheStartsBesideOvertimeAndTheTimeLeaveLeavesUncovered)
{
    EnglishLocale locale;
    const struct {
        const char* golden;
        QDate from, to;
        QStringList codes;
        QStringList rows;
    } cases[] = {
        {"overtime_after_midnight", QDate(2024, 3, 24), QDate(2024, 3, 25), {"LA", "NC", "AJ"},
         {"H1|LA=40 / 1|NC=0|AJ=120 / 1", "H2|LA=70 / 2|NC=0|AJ=120 / 1", "H3|LA=40 / 1|NC=0|AJ=124 / 1",
          "H4|LA=0 / 0|NC=1|AJ=60 / 1", "H5|LA=20 / 1|NC=0|AJ=120 / 1", "H6|LA=0 / 0|NC=1|AJ=120 / 1",
          "H7|LA=40 / 1|NC=0|AJ=0 / 0"}},
        {"leave_beside_worked_time", QDate(2024, 3, 5), QDate(2024, 3, 5), {"LA", "EA", "LW"},
         {"H01|LA=60 / 1|EA=0 / 0|LW=0 / 0", "H02|LA=0 / 0|EA=60 / 1|LW=0 / 0", "H03|LA=0 / 0|EA=0 / 0|LW=0 / 0",
          "H04|LA=0 / 0|EA=0 / 0|LW=0 / 0", "H05|LA=30 / 1|EA=0 / 0|LW=0 / 0", "H06|LA=10 / 1|EA=0 / 0|LW=0 / 0",
          "H07|LA=0 / 0|EA=120 / 1|LW=0 / 0", "H08|LA=0 / 0|EA=0 / 0|LW=180 / 1", "H09|LA=0 / 0|EA=0 / 0|LW=60 / 1",
          "H10|LA=0 / 0|EA=0 / 0|LW=0 / 0", "H11|LA=0 / 0|EA=0 / 0|LW=120 / 1", "H12|LA=160 / 1|EA=0 / 0|LW=0 / 0",
          "H13|LA=149 / 1|EA=0 / 0|LW=0 / 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QString error;
        ASSERT_TRUE(qztest::runScript(database.db(),
                                      qztest::readTextFile(QStringLiteral(QZ_TEST_SOURCE_DIR "/tests/attendance/golden/")
                                                           + QLatin1String(c.golden) + QStringLiteral("/input.sql")),
                                      &error))
            << error.toStdString();
        AnalysisRequest request;
        request.from = c.from;
        request.to = c.to;
        const AnalysisSummary analysed = AttendanceAnalyzer(database.db()).analyse(request);
        ASSERT_TRUE(analysed.ok) << analysed.error.toStdString();
        const auto result = scanStatistics(database.db(), QDate(2024, 3, 1), QDate(2024, 3, 31), {},
                                           StatisticsUnit::Minutes, &error);
        ASSERT_TRUE(result) << error.toStdString();
        QStringList rows;
        for (const StatisticsRow& row : result->rows) {
            QStringList cells{row.holderNo};
            for (const QString& code : c.codes)
                cells << code + u'=' + statisticsCell(result->time(row, code), result->count(row, code));
            rows << cells.join(u'|');
        }
        EXPECT_EQ(rows.join(u'\n').toStdString(), c.rows.join(u'\n').toStdString());
    }
}
