// The holiday writes on a database made from the template, through two connections as two
// workstations have them: one row per date, renames and deletes of rows another workstation
// removed, the stored years and the list statement.
#include "HolidayStore.h"

#include "TwoWorkstations.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using qz::basic::HolidayStore;
using Result = qz::basic::HolidayStore::Result;

namespace {

// The base class supplies the two connections: db is this workstation, other the second one. The
// tests compare the complete table, so they count on HolidayData starting out empty.
class HolidayStoreTest : public qztest::TwoWorkstations {
protected:
    HolidayStoreTest() : TwoWorkstations("holidays", {"HolidayData"}) {}

    // Reads the table directly instead of through the store, so that a wrong write cannot be
    // hidden by a matching wrong read. The name is filled in last because chained arg calls would
    // replace a place marker such as %1 inside text inserted earlier.
    QStringList holidays()
    {
        QStringList result;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec("SELECT YearNo, MonthNo, DayNo, HolidayName FROM HolidayData ORDER BY YearNo, MonthNo, DayNo"));
        while (query.next())
            result << QStringLiteral("%1-%2-%3 %4").arg(query.value(0).toInt()).arg(query.value(1).toInt())
                          .arg(query.value(2).toInt()).arg(query.value(3).toString());
        return result;
    }

    // Gives 0 both when the date has no row and when the query fails, so callers check for a
    // number above 0 before they use it.
    int holidayNo(int year, int month, int day)
    {
        QSqlQuery query(db);
        query.prepare("SELECT HolidayNo FROM HolidayData WHERE YearNo = ? AND MonthNo = ? AND DayNo = ?");
        query.addBindValue(year);
        query.addBindValue(month);
        query.addBindValue(day);
        return query.exec() && query.next() ? query.value(0).toInt() : 0;
    }
};

TEST_F(HolidayStoreTest, OneRowPerDate)
{
    HolidayStore store(db);
    EXPECT_EQ(store.add(QDate(2024, 12, 25), "  Christmas Day ", nullptr), Result::Done);
    EXPECT_EQ(store.add(QDate(2024, 1, 1), "", nullptr), Result::Done) << "a holiday may have no name";
    EXPECT_EQ(store.add(QDate(2024, 12, 25), "Again", nullptr), Result::DateTaken);
    EXPECT_EQ(HolidayStore(other).add(QDate(2024, 12, 25), "Elsewhere", nullptr), Result::DateTaken)
        << "another workstation finds the date taken";
    // The surrounding blanks of the name are gone, and the refused names left no trace. The first
    // entry ends in a blank because the format puts one before the empty name.
    EXPECT_EQ(holidays(), QStringList({"2024-1-1 ", "2024-12-25 Christmas Day"}));
}

// Writes with plain SQL past HolidayStore, so only the key in the table can refuse the second row.
// That covers a row that arrives between a check in the program and its insert.
TEST_F(HolidayStoreTest, TheUniqueKeyRefusesASecondRowWrittenByAnotherConnection)
{
    HolidayStore store(db);
    ASSERT_EQ(store.add(QDate(2025, 5, 1), "Labour Day", nullptr), Result::Done);
    QSqlQuery insert(other);
    insert.prepare("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (?, ?, ?, ?)");
    for (const QVariant& value : QVariantList{2025, 5, 1, "May Day"})
        insert.addBindValue(value);
    EXPECT_FALSE(insert.exec()) << "the database holds one row per date";
    EXPECT_EQ(holidays(), QStringList({"2025-5-1 Labour Day"}));
}

TEST_F(HolidayStoreTest, RenameAndRemoveKeepTheDateAndNoticeRowsDeletedElsewhere)
{
    HolidayStore store(db);
    ASSERT_EQ(store.add(QDate(2024, 7, 4), "Independence", nullptr), Result::Done);
    const int number = holidayNo(2024, 7, 4);
    ASSERT_GT(number, 0);
    // rename takes the name the caller last saw and then the new one. The stored name must still
    // match the first for the change to go through.
    EXPECT_EQ(store.rename(number, "Independence", " Independence Day ", nullptr), Result::Done);
    EXPECT_EQ(store.rename(number, "Independence Day", "Independence Day", nullptr), Result::Done)
        << "an unchanged name is saved";
    EXPECT_EQ(holidays(), QStringList({"2024-7-4 Independence Day"}));

    // Once the other connection has removed the row, rename and remove must both answer Missing
    // instead of Done, and the late rename must not bring the row back.
    EXPECT_EQ(HolidayStore(other).remove(number, nullptr), Result::Done);
    EXPECT_EQ(store.rename(number, "Independence Day", "Late change", nullptr), Result::Missing);
    EXPECT_EQ(store.remove(number, nullptr), Result::Missing);
    EXPECT_TRUE(holidays().isEmpty());
}

TEST_F(HolidayStoreTest, ARenameOverANameChangedElsewhereIsRefusedUnlessBothGaveTheSameName)
{
    HolidayStore store(db);
    ASSERT_EQ(store.add(QDate(2024, 7, 4), "Independence", nullptr), Result::Done);
    const int number = holidayNo(2024, 7, 4);
    EXPECT_EQ(HolidayStore(other).rename(number, "Independence", "Theirs", nullptr), Result::Done);
    // The stored name is now "Theirs", which is neither the name this workstation saw nor the one
    // it wants to write, so the rename is refused and the row stays as it is.
    EXPECT_EQ(store.rename(number, "Independence", "Mine", nullptr), Result::Changed);
    EXPECT_EQ(holidays(), QStringList({"2024-7-4 Theirs"}));
    EXPECT_EQ(store.rename(number, "Independence", "Theirs", nullptr), Result::Done)
        << "the name stored is the one given: no change is lost";
    EXPECT_EQ(holidays(), QStringList({"2024-7-4 Theirs"}));
}

TEST_F(HolidayStoreTest, StoredYearsAndTheListStatement)
{
    HolidayStore store(db);
    // Both start with a value so that the test sees storedYears clear them for an empty table;
    // left empty, they would pass even if it never touched them.
    std::optional<int> earliest = 1;
    std::optional<int> latest = 1;
    ASSERT_TRUE(store.storedYears(earliest, latest, nullptr));
    EXPECT_FALSE(earliest.has_value());
    EXPECT_FALSE(latest.has_value());
    ASSERT_EQ(store.add(QDate(1995, 3, 1), "Old", nullptr), Result::Done);
    ASSERT_EQ(store.add(QDate(2030, 3, 1), "Future", nullptr), Result::Done);
    ASSERT_TRUE(store.storedYears(earliest, latest, nullptr));
    EXPECT_EQ(earliest, 1995);
    EXPECT_EQ(latest, 2030);

    const qz::records::Statement byDate = HolidayStore::yearStatement(2024);
    // The year travels as a bound value and not in the SQL text. Without a sort column the list is
    // ordered by date.
    EXPECT_TRUE(byDate.sql.endsWith("WHERE YearNo = ? ORDER BY YearNo, MonthNo, DayNo"));
    EXPECT_EQ(byDate.values, QVariantList({2024}));
    // The column is matched without regard to case and written in its listed spelling. An unknown
    // column falls back to the date order, and the descending flag is then dropped as well.
    EXPECT_TRUE(HolidayStore::yearStatement(2024, "holidayname", true).sql.endsWith("ORDER BY HolidayName DESC"));
    EXPECT_TRUE(HolidayStore::yearStatement(2024, "DayNo; DROP TABLE HolidayData", true)
                    .sql.endsWith("ORDER BY YearNo, MonthNo, DayNo"))
        << "a column that is not listed is not put into the statement";
}

TEST_F(HolidayStoreTest, DatabaseErrorsAreReportedAsFailures)
{
    HolidayStore store(db);
    ASSERT_EQ(store.add(QDate(2024, 12, 25), "Christmas", nullptr), Result::Done);
    // The number has to be read before the table is dropped, since holidayNo would give 0
    // afterwards.
    const int number = holidayNo(2024, 12, 25);
    exec(db, "DROP TABLE HolidayData");
    QString error;
    // With the table gone each call must report Failed, which is kept apart from DateTaken and
    // Missing. The reason is written only where the caller passes a string; nullptr is accepted.
    EXPECT_EQ(store.add(QDate(2024, 12, 26), "Boxing Day", &error), Result::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(store.rename(number, "Christmas", "X", nullptr), Result::Failed);
    EXPECT_EQ(store.remove(number, nullptr), Result::Failed);
    std::optional<int> earliest;
    std::optional<int> latest;
    EXPECT_FALSE(store.storedYears(earliest, latest, nullptr));
}

} // namespace
