// The save of an edited row through two connections, as two workstations have them: a row the
// other deleted, edits of different columns and of the same column, and values the other has
// already written.
#include "qz/records/RecordQueries.h"

#include "ProgramFolder.h"
#include "TestMariaDb.h"

#include "qz/TemplateSchema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qz::records::ChangedColumn;
using qz::records::RowUpdate;
using qz::records::updateReadRow;

namespace {

class RowUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QZ_TEST_MARIADB
        if (!qztest::testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        db = qztest::addTestMariaDb("rowupdate_one");
        other = qztest::addTestMariaDb("rowupdate_two");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        exec(db, "DROP TABLE IF EXISTS OccupationTitle");
        {
            QSqlDatabase templ = QSqlDatabase::addDatabase("QSQLITE", "rowupdate_template");
            templ.setDatabaseName(qztest::appDir() + "QZSource.db");
            templ.setConnectOptions("QSQLITE_OPEN_READONLY");
            ASSERT_TRUE(templ.open());
            for (const qz::TableDef& table : qz::readSqliteSchema(templ))
                if (table.name == "OccupationTitle")
                    for (const QString& statement : qz::createTableStatements(table, db))
                        exec(db, statement);
            templ.close();
        }
        QSqlDatabase::removeDatabase("rowupdate_template");
#else
        ASSERT_TRUE(QFile::copy(qztest::appDir() + "QZSource.db", dir.filePath("KELMAR.db")));
        QFile::setPermissions(dir.filePath("KELMAR.db"), QFile::ReadOwner | QFile::WriteOwner);
        db = QSqlDatabase::addDatabase("QSQLITE", "rowupdate_one");
        other = QSqlDatabase::addDatabase("QSQLITE", "rowupdate_two");
        db.setDatabaseName(dir.filePath("KELMAR.db"));
        other.setDatabaseName(dir.filePath("KELMAR.db"));
        ASSERT_TRUE(db.open());
#endif
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        exec(db, "INSERT INTO OccupationTitle (TitleNo, TitleName, Description) VALUES ('T1', 'One', NULL)");
    }

    void TearDown() override
    {
        for (QSqlDatabase* connection : {&db, &other}) {
            const QString name = connection->connectionName();
            connection->close();
            *connection = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }

    static void exec(QSqlDatabase& on, const QString& sql)
    {
        QSqlQuery query(on);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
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

#ifndef QZ_TEST_MARIADB
    QTemporaryDir dir;
#endif
    QSqlDatabase db;
    QSqlDatabase other;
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
