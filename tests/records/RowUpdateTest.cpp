// The save of an edited row through two connections, as two workstations have them: a row the
// other deleted, edits of different columns and of the same column, and values the other has
// already written.
#include "qz/records/RecordQueries.h"

#include "TwoWorkstations.h"

#include <QSqlQuery>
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

} // namespace
