// The holder text file without its window: the field order, writing and reading lines, dates,
// what a file's lines become, and the import into HolderData in one transaction.
#include "HolderDatabase.h"
#include "HolderTextFile.h"

#include <QLocale>
#include <QSqlRecord>

#include <functional>

using namespace qz::personnel;

namespace {

using HolderTextFileTest = personneltest::HolderDatabaseTest;

TEST(HolderFieldListTest, OrderStringFollowsPositionsAndInclusion)
{
    struct Case {
        const char* what;
        std::function<void(HolderFieldList&)> change;
        QString order;
    };
    const Case cases[] = {
        {"initial list", [](HolderFieldList&) {}, "123456789"},
        {"name up, e-mail out",
         [](HolderFieldList& l) {
             EXPECT_TRUE(l.moveUp(2));
             l.setIncluded(3, false);
         },
         "21456789"},
        {"number down twice",
         [](HolderFieldList& l) {
             l.moveDown(1);
             l.moveDown(1);
         },
         "231456789"},
        {"top cannot go up, bottom cannot go down",
         [](HolderFieldList& l) {
             EXPECT_FALSE(l.moveUp(1));
             EXPECT_FALSE(l.moveDown(9));
         },
         "123456789"},
        {"only name and number, name on top",
         [](HolderFieldList& l) {
             for (int code = 3; code <= 9; ++code)
                 l.setIncluded(code, false);
             l.moveDown(1);
         },
         "21"},
        {"nothing included",
         [](HolderFieldList& l) {
             for (int code = 1; code <= 9; ++code)
                 l.setIncluded(code, false);
         },
         ""},
    };
    for (const Case& c : cases) {
        HolderFieldList list;
        c.change(list);
        EXPECT_EQ(list.orderString(), c.order) << c.what;
    }
}

TEST(HolderLineTest, SplitsAsTheFileIsWritten)
{
    struct Case {
        QString line;
        QChar separator;
        QStringList parts;
    };
    const Case cases[] = {
        {"H1,Ann,a@b", ',', {"H1", "Ann", "a@b"}},
        {"H1, Ann ,a@b", ',', {"H1", "Ann", "a@b"}},
        {"H1,,x", ',', {"H1", "", "x"}},
        {"H1,Ann,", ',', {"H1", "Ann", ""}},
        {",Ann", ',', {"", "Ann"}},
        {"H1,Ann Lee", ',', {"H1", "Ann", "Lee"}},
        {"H1,\"Ann Lee\"", ',', {"H1", "Ann Lee"}},
        {"H1,\"Lee, \"\"Ann\"\"\",x", ',', {"H1", "Lee, \"Ann\"", "x"}},
        {"H1;Ann;x", ';', {"H1", "Ann", "x"}},
        {"H1,Ann,x", ';', {"H1,Ann,x"}},
        {"H1:Ann\tx", ':', {"H1", "Ann", "x"}},
        {"\"unclosed, rest", ',', {"unclosed, rest"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitHolderLine(c.line, c.separator), c.parts) << c.line.toStdString();
}

TEST(HolderLineTest, DatesReadIsoAndTheEmptyText)
{
    EXPECT_EQ(parseHolderDate("1950-02-28"), QDate(1950, 2, 28));
    EXPECT_EQ(parseHolderDate(" "), QDate());
    EXPECT_EQ(parseHolderDate("1899-12-30"), QDate()) << "the older program's empty date";
    EXPECT_EQ(parseHolderDate("1899-12-31"), QDate(1899, 12, 31));
    // Files of the older program: dates in the system's short format.
    QString shortFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!shortFormat.contains("yyyy"))
        shortFormat.replace("yy", "yyyy");
    EXPECT_EQ(parseHolderDate(QLocale::system().toString(QDate(1990, 1, 2), shortFormat)), QDate(1990, 1, 2));
    for (const char* bad : {"1950-02-30", "yesterday", "1950-13-01", "12"})
        EXPECT_FALSE(parseHolderDate(bad).has_value()) << bad;
}

TEST(HolderLineTest, PlanRefusesLinesAndCountsBadDates)
{
    const QStringList lines = {
        "H1,Ann,1990-01-02",           // 1: good
        "",                            // 2: passed over
        "H2,Bob",                      // 3: too few values
        ",Nobody,1990-01-02",          // 4: no holder number
        "H3,Cy,1990-02-31",            // 5: bad date: imported without it
        QString(21, 'N') + ",Long,",   // 6: number longer than its column
        "H4," + QString(41, 'x') + ",", // 7: name longer than its column
        "H5,Dee,",                     // 8: good, no birthday
    };
    const HolderImportPlan plan = planHolderImport(lines, "124", ',');
    EXPECT_EQ(plan.refusedLines, (std::vector<int>{3, 4, 6, 7}));
    EXPECT_EQ(plan.badValueLines, (std::vector<int>{5}));
    ASSERT_EQ(plan.holders.size(), 3u);
    EXPECT_EQ(plan.holders[0].dates[4], QDate(1990, 1, 2));
    EXPECT_EQ(plan.holders[1].lineNo, 5);
    EXPECT_FALSE(plan.holders[1].dates[4].isValid()) << "a bad date does not keep the previous line's value";
    EXPECT_FALSE(plan.holders[2].dates[4].isValid());
    EXPECT_EQ(holderFileLines("a\r\nb\rc\nd"), QStringList({"a", "b", "c", "d"}));
}

TEST_F(HolderTextFileTest, ExportedLinesReadBackWhole)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, Birthday, StartDate, ExpiredDate, Definable1, "
         "Definable2, Description) VALUES ('H1', 'Lee, \"Ann\" Marie', 'a;b@c', '1950-02-28', '2020-01-01', NULL, "
         "'x:y', '', 'Ünal Çelik 李')");
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT * FROM HolderData") && query.next());
    const QString line = holderExportLine(query.record(), "123456789");
    EXPECT_EQ(line, "H1,\"Lee, \"\"Ann\"\" Marie\",\"a;b@c\",1950-02-28,2020-01-01,,\"x:y\",,\"Ünal Çelik 李\"");
    EXPECT_EQ(splitHolderLine(line, ','), QStringList({"H1", "Lee, \"Ann\" Marie", "a;b@c", "1950-02-28", "2020-01-01",
                                                       "", "x:y", "", "Ünal Çelik 李"}));
    EXPECT_EQ(holderExportLine(query.record(), "21"), "\"Lee, \"\"Ann\"\" Marie\",H1");
    EXPECT_EQ(holderExportLine(query.record(), ""), "");
}

TEST_F(HolderTextFileTest, ImportAddsAndOverwritesOnlyWhenAsked)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName, Email, DepartmentNo, PunchCard, Birthday) "
         "VALUES ('H1', 'Old', 'old@x', 'D1', 1, '1960-06-06')");
    const QStringList lines = {"h1,New,1970-07-07", "H2,Second,", "H2,\"Second again\",1980-08-08"};
    const HolderImportPlan plan = planHolderImport(lines, "124", ',');
    ASSERT_TRUE(plan.refusedLines.empty());

    int progressCalls = 0;
    std::optional<HolderImportResult> kept = importHolders(db, plan, false, [&](int) { ++progressCalls; });
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->added, 1);
    EXPECT_EQ(kept->overwritten, 0);
    EXPECT_EQ(kept->skipped, 2) << "H1 exists; the second H2 line finds the first one's holder";
    EXPECT_EQ(progressCalls, 3);
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Email, DepartmentNo, PunchCard, Birthday FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|Old|old@x|D1|1|1960-06-06", "H2|Second|||0|NULL"}));

    const std::optional<HolderImportResult> covered = importHolders(db, plan, true);
    ASSERT_TRUE(covered.has_value());
    EXPECT_EQ(covered->added, 0);
    EXPECT_EQ(covered->overwritten, 3);
    // Columns the file does not carry (e-mail, department, on service) keep their values.
    EXPECT_EQ(rows("SELECT HolderNo, HolderName, Email, DepartmentNo, PunchCard, Birthday FROM HolderData ORDER BY HolderNo"),
              QStringList({"H1|New|old@x|D1|1|1970-07-07", "H2|Second again|||0|1980-08-08"}));
}

#ifndef QZ_TEST_MARIADB
TEST_F(HolderTextFileTest, AFailedWriteLeavesTheDatabaseAsItWas)
{
    exec("INSERT INTO HolderData (HolderNo, HolderName) VALUES ('H1', 'Old')");
    exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON HolderData WHEN NEW.HolderNo = 'BAD' "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    const HolderImportPlan plan = planHolderImport({"H1,Changed", "H2,New", "BAD,Bad"}, "12", ',');
    QString error;
    EXPECT_FALSE(importHolders(db, plan, true, {}, &error).has_value());
    EXPECT_TRUE(error.contains("refused by the test")) << error.toStdString();
    EXPECT_EQ(rows("SELECT HolderNo, HolderName FROM HolderData"), QStringList({"H1|Old"}));
}
#endif

} // namespace
