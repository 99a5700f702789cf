// The department, holder and card copy: appends new keys, rewrites present ones only with the
// "over" choice, deletes nothing, repairs holders without a department, title or type, cuts
// names to their columns, and writes nothing when the main database refuses a row.
#include "KeyAndNameRows.h"
#include "MissingNameRows.h"
#include "SourceFixture.h"
#include "UnfitDataRows.h"

#include "qz/accessimport/DataImport.h"

using namespace qz::accessimport;

namespace {

const char* const kMain = R"(
INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description) VALUES ('D1', 'Old name', 'Old');
INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description) VALUES ('D9', 'Kept', 'Kept');
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, Birthday, StartDate, ExpiredDate) VALUES ('H1', 'Old holder', 'D9', '1990-01-01', '2020-01-01', NULL);
INSERT INTO CardData (CardNo, CardID, HolderNo) VALUES (100, 'old', 'H1');
)";

// A GAVREL source file: the departments, holders with a card, and cards of KeyLedger.mdb.
const char* const kGavrel = R"(
CREATE TABLE DepartmentData (DepartmentNo TEXT, DepartmentName TEXT);
CREATE TABLE HolderData (HolderNo TEXT, JobTitle TEXT, HolderName TEXT, DepartmentNo TEXT, GetCardNo TEXT);
CREATE TABLE CardData (CardNo INTEGER, CardID TEXT, GetCardHolder TEXT);
INSERT INTO DepartmentData VALUES (' D1 ', 'Sales');
INSERT INTO DepartmentData VALUES ('D2', 'Works');
INSERT INTO HolderData VALUES ('H1', 'J1', 'Ann', 'D2', '100');
INSERT INTO HolderData VALUES ('H2', 'J2', 'Bob', 'D7', '101');
INSERT INTO HolderData VALUES ('H3', 'J3', 'Cid', 'D1', '');
INSERT INTO HolderData VALUES ('  ', 'J4', 'Blank', 'D1', '102');
INSERT INTO CardData VALUES (100, '12345', 'H1');
INSERT INTO CardData VALUES (101, '123456789012345678901', 'H2');
INSERT INTO CardData VALUES (103, '7', 'H3');
INSERT INTO CardData VALUES (104, '8', '');
)";

const RepairNames kNames = {"Department", "Title", "Type"};
const QDate kToday(2026, 12, 13);

class DataImportTest : public qztest::ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        mainScript(kMain);
    }
    bool import(QSqlDatabase& src, const DataSteps& steps, DataCounts* counts, HolderKey key = HolderKey::HolderNo)
    {
        DataRows rows;
        EXPECT_TRUE(readDataRows(Build::GAVREL, src, steps, key, &rows, &m_error)) << m_error.toStdString();
        return importData(m_main.db(), rows, steps, kNames, kToday, counts, &m_error);
    }
    QString m_error;
};

const char* const kDepartments = "SELECT DepartmentNo, DepartmentName, Description FROM DepartmentData ORDER BY DepartmentNo";
const char* const kHolders = "SELECT HolderNo, HolderName, ShowText, DepartmentNo, TitleNo, TypeNo, Birthday, StartDate, "
                             "ExpiredDate FROM HolderData ORDER BY HolderNo";
const char* const kCards = "SELECT CardNo, CardID, HolderNo, CardFlag FROM CardData ORDER BY CardNo";

TEST_F(DataImportTest, WithoutOverPresentRowsStayAndTheRepairFillsTheGaps)
{
    QSqlDatabase& src = source(Build::GAVREL, kGavrel, dataTables(Build::GAVREL));
    DataCounts counts;
    ASSERT_TRUE(import(src, DataSteps{}, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts.departments, (StepCounts{1, 0, 1, 0, 0}));
    EXPECT_EQ(counts.holders, (StepCounts{1, 0, 1, 1, 0}));
    EXPECT_EQ(counts.cards, (StepCounts{1, 0, 1, 1, 0})); // 101 of the new H2; 103 of H3, not imported
    EXPECT_EQ(rows(kDepartments), QStringList({"D1|Old_name|Old", "D2|Works|Works", "D9|Kept|Kept"}));
    // H2's department D7 is not in the main database: the repair gives it the first one, D1,
    // and the title and type "1" it creates.
    EXPECT_EQ(rows(kHolders), QStringList({"H1|Old_holder||D9|1|1|1990-01-01|2020-01-01|NULL",
                                           "H2|Bob|Bob|D1|1|1|2026-12-13|2026-12-13|NULL"}));
    EXPECT_EQ(rows("SELECT TitleNo, TitleName FROM OccupationTitle"), QStringList({"1|Title#1"}));
    EXPECT_EQ(rows("SELECT TypeNo, TypeName FROM OccupationType"), QStringList({"1|Type#1"}));
}

TEST_F(DataImportTest, OverRewritesPresentRowsAndDeletesNothing)
{
    QSqlDatabase& src = source(Build::GAVREL, kGavrel, dataTables(Build::GAVREL));
    DataSteps steps;
    steps.overDepartments = steps.overHolders = steps.overCards = true;
    DataCounts counts;
    ASSERT_TRUE(import(src, steps, &counts)) << m_error.toStdString();
    EXPECT_EQ(counts.departments, (StepCounts{1, 1, 0, 0, 0}));
    EXPECT_EQ(counts.cards, (StepCounts{1, 1, 0, 1, 0}));
    EXPECT_EQ(rows(kDepartments), QStringList({"D1|Sales|Sales", "D2|Works|Works", "D9|Kept|Kept"}));
    EXPECT_EQ(rows(kHolders).first(), "H1|Ann|Ann|D2|1|1|1990-01-01|2020-01-01|NULL");
    // The identity: the code right-aligned in 16 digits, of a longer code its last 16; card
    // 103's holder has no card in the source and is not imported; card 104 has no holder.
    EXPECT_EQ(rows(kCards), QStringList({"100|0000000000012345|H1|1", "101|6789012345678901|H2|1"}));
}

TEST_F(DataImportTest, JobTitleKeysTheHoldersAndARefusedRowWritesNothing)
{
    QSqlDatabase& src = source(Build::GAVREL, kGavrel, dataTables(Build::GAVREL));
    DataSteps steps;
    steps.departments = steps.cards = false;
    const QStringList before = rows(kDepartments) + rows(kHolders) + rows(kCards);
    mainScript("CREATE TRIGGER refuse BEFORE INSERT ON HolderData WHEN NEW.HolderNo = 'J2' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    DataCounts counts;
    EXPECT_FALSE(import(src, steps, &counts, HolderKey::JobTitle));
    EXPECT_TRUE(m_error.contains("refused")) << m_error.toStdString();
    EXPECT_EQ(rows(kDepartments) + rows(kHolders) + rows(kCards), before);

    mainScript("DROP TRIGGER refuse;");
    ASSERT_TRUE(import(src, steps, &counts, HolderKey::JobTitle)) << m_error.toStdString();
    EXPECT_EQ(rows("SELECT HolderNo FROM HolderData ORDER BY HolderNo"), QStringList({"H1", "J1", "J2", "J4"}));
}

// Keys longer than their columns and card numbers that are no whole numbers are not written,
// neither cut nor taken for a present row: each is counted as failed and named.
TEST_F(DataImportTest, RowsWhoseKeyOrCardTheColumnCannotTakeAreSkippedAndNamed)
{
    DataCounts counts;
    ASSERT_TRUE(importData(m_main.db(), qztest::unfitDataRows(), DataSteps{}, kNames, kToday, &counts, &m_error))
        << m_error.toStdString();
    EXPECT_EQ(counts.departments.appended, 0); // D1 is present
    EXPECT_EQ(counts.departments.kept, 1);
    EXPECT_EQ(counts.departments.failed, 2);
    EXPECT_EQ(counts.holders.appended, 0); // H1 is present
    EXPECT_EQ(counts.holders.kept, 1);
    EXPECT_EQ(counts.holders.failed, 2);
    EXPECT_EQ(counts.cards.appended, 1);
    EXPECT_EQ(counts.cards.kept, 0);
    EXPECT_EQ(counts.cards.failed, 5);
    const QStringList named = qztest::unfitRowsNamed(counts);
    ASSERT_EQ(named.size(), 9) << named.join('\n').toStdString();
    EXPECT_TRUE(named[0].contains("DEPT-0123456789-ABCDEFGHIJ-ONE")) << named[0].toStdString();
    EXPECT_TRUE(named[3].contains("HOLD-0123456789-ABCDEFGHIJ-TWO")) << named[3].toStdString();
    EXPECT_TRUE(named[4].contains("\"nan\"")) << named[4].toStdString();
    EXPECT_TRUE(named[8].contains("\"1.5\"")) << named[8].toStdString();
    EXPECT_EQ(rows("SELECT DepartmentNo FROM DepartmentData ORDER BY DepartmentNo"), QStringList({"D1", "D9"}));
    EXPECT_EQ(rows("SELECT HolderNo FROM HolderData ORDER BY HolderNo"), QStringList({"H1"}));
    EXPECT_EQ(rows("SELECT CardNo, HolderNo FROM CardData ORDER BY CardNo"), QStringList({"7|H1", "100|H1"}));
}

// SQLite takes keys that differ by an accent, by a non-ASCII letter's case or by ß for s for
// different keys, as the copy does: each is a holder of its own with its card; "e1" is the
// stored E1.
TEST_F(DataImportTest, KeysThatDifferOtherThanInAsciiCaseAreDifferentRows)
{
    const struct {
        bool over;
        StepCounts holders;
        const char* e1;
    } cases[] = {{false, {4, 0, 1, 0, 0}, "E1|Ann|A"}, {true, {4, 1, 0, 0, 0}, "E1|Eve|A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.over ? "over" : "without over");
        qztest::storeOnly(m_main.db(), qztest::kStoredBeforeAccentedKeys);
        DataCounts counts;
        ASSERT_TRUE(qztest::importRows(m_main.db(), qztest::accentedKeyRows(), c.over, &counts, &m_error))
            << m_error.toStdString();
        EXPECT_EQ(counts.departments, (StepCounts{1, 0, 0, 0, 0}));
        EXPECT_EQ(counts.holders, c.holders);
        EXPECT_EQ(counts.cards, (StepCounts{4, 0, 0, 0, 0}));
        EXPECT_EQ(qztest::sortedRows(m_main.db(), "SELECT DepartmentNo, DepartmentName FROM DepartmentData"),
                  QStringList({"A|Alpha", "Å|Ångström"}));
        EXPECT_EQ(qztest::sortedRows(m_main.db(), "SELECT HolderNo, HolderName, DepartmentNo FROM HolderData"),
                  QStringList({c.e1, "s1|Sam|A", "É1|Émile|A", "ß1|Straße|A", "é1|Élodie|Å"}));
        EXPECT_EQ(qztest::sortedRows(m_main.db(), "SELECT CardNo, HolderNo FROM CardData"),
                  QStringList({"1|É1", "2|é1", "3|ß1", "4|s1"}));
    }
}

TEST_F(DataImportTest, NamesLongerThanTheirColumnsAreCutAndNamed) { qztest::expectLongNamesCutAndNamed(m_main.db()); }

TEST_F(DataImportTest, MissingNamesAreTakenAsEmptyNames)
{
    qztest::expectMissingNamesTakenAsEmpty(m_main.db(), m_folder.path());
}

} // namespace
