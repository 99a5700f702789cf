// The save of an edited row through two connections, as two workstations have them: a row the
// other deleted, edits of different columns and of the same column, values the other has
// already written, and columns that hold together.
#include "qz/records/RecordQueries.h"

#include "TwoWorkstations.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using qz::records::ChangedColumn;
using qz::records::RowUpdate;
using qz::records::updateReadRow;

namespace {

class RowUpdateTest : public qztest::TwoWorkstations {
protected:
    RowUpdateTest() : TwoWorkstations("rowupdate", {"OccupationTitle"}) {}

    void SetUp() override
    {
        TwoWorkstations::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(db, "INSERT INTO OccupationTitle (TitleNo, TitleName, Description) VALUES ('T1', 'One', NULL)");
    }

    // The row as both workstations read it before either saves.
    static ChangedColumn change(const QString& column, const QVariant& written)
    {
        return {column, column == "TitleName" ? QVariant("One") : QVariant(QMetaType::fromType<QString>()), written};
    }

    static RowUpdate save(QSqlDatabase& on, std::vector<ChangedColumn> changes)
    {
        QString error;
        const RowUpdate result = updateReadRow(on, "OccupationTitle", {{"TitleNo", "T1"}}, changes, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }

    QStringList titles()
    {
        QStringList result;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec("SELECT TitleNo, TitleName, Description FROM OccupationTitle ORDER BY TitleNo"));
        while (query.next())
            result << QStringLiteral("%1|%2|%3").arg(query.value(0).toString(), query.value(1).toString(),
                                                     query.value(2).isNull() ? "NULL" : query.value(2).toString());
        return result;
    }
};

TEST_F(RowUpdateTest, ARowTheOtherDeletedIsGoneWithOrWithoutChanges)
{
    exec(other, "DELETE FROM OccupationTitle WHERE TitleNo = 'T1'");
    EXPECT_EQ(save(db, {change("TitleName", "Mine")}), RowUpdate::Gone);
    EXPECT_EQ(save(db, {}), RowUpdate::Gone);
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(RowUpdateTest, EditsOfDifferentColumnsAreBothKept)
{
    EXPECT_EQ(save(other, {change("TitleName", "Theirs")}), RowUpdate::Saved);
    EXPECT_EQ(save(db, {change("Description", "Mine")}), RowUpdate::Saved) << "a NULL read compares as NULL";
    EXPECT_EQ(titles(), QStringList({"T1|Theirs|Mine"}));
}

TEST_F(RowUpdateTest, TheLaterEditOfTheSameColumnIsRefusedAsChanged)
{
    EXPECT_EQ(save(other, {change("TitleName", "Theirs")}), RowUpdate::Saved);
    EXPECT_EQ(save(db, {change("TitleName", "Mine"), change("Description", "Mine")}), RowUpdate::Changed);
    EXPECT_EQ(titles(), QStringList({"T1|Theirs|NULL"})) << "nothing of the refused save is written";
}

TEST_F(RowUpdateTest, ValuesTheRowAlreadyHoldsAreSavedNotGoneNorChanged)
{
    // MariaDB reports no changed row for these; the row is there and holds what was saved.
    EXPECT_EQ(save(other, {change("TitleName", "Same")}), RowUpdate::Saved);
    EXPECT_EQ(save(db, {change("TitleName", "Same")}), RowUpdate::Saved);
    EXPECT_EQ(save(db, {}), RowUpdate::Saved);
    EXPECT_EQ(titles(), QStringList({"T1|Same|NULL"}));
}

// Columns that hold together (a value computed from the others): the other workstation changed
// one of them and already wrote the value this save computed from the old one. Column by column
// the save would pass; as a group it is refused and leaves the other's values.
TEST_F(RowUpdateTest, AGroupOfColumnsIsRefusedWhenTheOtherChangedAnyOfThem)
{
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec("SELECT TitleNo, TitleName, Description FROM OccupationTitle") && query.next());
    const QSqlRecord read = query.record();
    query.finish();
    const std::vector<std::pair<QString, QVariant>> values{{"TitleName", "One"}, {"Description", "Derived"}};
    const std::vector<QStringList> group{{"TitleName", "Description"}};

    exec(other, "UPDATE OccupationTitle SET TitleName = 'Theirs', Description = 'Derived'");
    EXPECT_EQ(save(db, qz::records::changedColumns(read, values, group)), RowUpdate::Changed);
    EXPECT_EQ(save(db, qz::records::changedColumns(read, values)), RowUpdate::Saved) << "column by column";
    EXPECT_EQ(titles(), QStringList({"T1|Theirs|Derived"}));

    // Unchanged by the other, the whole group is written.
    exec(other, "UPDATE OccupationTitle SET TitleName = 'One', Description = NULL");
    EXPECT_EQ(qz::records::changedColumns(read, values, group).size(), 2u);
    EXPECT_EQ(save(db, qz::records::changedColumns(read, values, group)), RowUpdate::Saved);
    EXPECT_EQ(titles(), QStringList({"T1|One|Derived"}));
}

} // namespace
