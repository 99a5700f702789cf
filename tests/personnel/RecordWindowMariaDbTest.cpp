// The master-data window on a MariaDB server shared with a second workstation: the occupation
// title window works on one connection while another connection deletes or changes its row.
#include "PersonnelFixture.h"

#include "TestMariaDb.h"

#include "qz/TemplateSchema.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace personneltest;

namespace {

// Two connections to one server stand for two workstations: the window works on shared, the test
// acts through other. The SQLite db of the base class remains for the login and the table
// definition, so exec() and rows() do not see the server's rows; use elsewhere() and titles() for
// those.
class RecordWindowMariaDbTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        // Skips before the base SetUp has created anything, so TearDown has to test the same
        // condition.
        if (!testMariaDbConfigured())
            GTEST_SKIP() << "no MariaDB server configured (QZTEST_MYSQL_PORT)";
        PersonnelTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        shared = addTestMariaDb("titles_window");
        other = addTestMariaDb("titles_other");
        ASSERT_TRUE(shared.open()) << shared.lastError().text().toStdString();
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        // The server keeps its tables between runs, unlike the copied SQLite file, so a leftover
        // table goes first.
        elsewhere("DROP TABLE IF EXISTS OccupationTitle");
        // Builds the server table from the SQLite definition, so its columns follow the program's
        // own schema.
        for (const qz::TableDef& table : qz::readSqliteSchema(db))
            if (table.name == "OccupationTitle")
                for (const QString& statement : qz::createTableStatements(table, other))
                    elsewhere(statement);
        elsewhere("INSERT INTO OccupationTitle (TitleNo, TitleName, Description) VALUES "
                  "('T1', 'One', NULL), ('T2', 'Two', NULL), ('T3', 'Three', NULL)");
        // Swapped only now: the login above ran on SQLite, and the window opened next reads from
        // the server.
        ASSERT_EQ(lend(&shared), 1);
        ASSERT_EQ(run("ShowOccupationTitleForm"), 1);
        form = window("frmOccupationTitle");
        ASSERT_NE(form, nullptr);
    }

    void TearDown() override
    {
        if (form)
            closeWindow(form);
        for (QSqlDatabase* connection : {&shared, &other}) {
            // The name is read before the handle is reset, as an empty handle has none. It is
            // empty when SetUp stopped before adding the connection, and then there is nothing to
            // remove.
            const QString name = connection->connectionName();
            connection->close();
            *connection = QSqlDatabase();
            if (!name.isEmpty())
                QSqlDatabase::removeDatabase(name);
        }
        // TearDown also runs after a skip, when the base SetUp never created the objects its
        // TearDown uses.
        if (testMariaDbConfigured())
            PersonnelTest::TearDown();
    }

    // A statement of the other workstation.
    void elsewhere(const QString& sql)
    {
        QSqlQuery query(other);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // Reads over the second connection, so a save counts only once the other workstation can see
    // it.
    QStringList titles()
    {
        QStringList result;
        QSqlQuery query(other);
        EXPECT_TRUE(query.exec("SELECT TitleNo, TitleName, Description FROM OccupationTitle ORDER BY TitleNo"));
        while (query.next())
            result << QStringLiteral("%1|%2|%3").arg(query.value(0).toString(), query.value(1).toString(),
                                                     query.value(2).isNull() ? "NULL" : query.value(2).toString());
        return result;
    }

    // Edit on the second row, with a name typed.
    void editSecond(const QString& name)
    {
        // First and then Next reach T2 from whichever row an earlier save left current.
        click(form, "btnFirst");
        click(form, "btnNext");
        click(form, "btnEdit");
        ASSERT_EQ(text(form, "edTitleNo"), "T2");
        setText(form, "edTitleName", name);
    }

    QSqlDatabase shared;
    QSqlDatabase other;
    QWidget* form = nullptr;
};

TEST_F(RecordWindowMariaDbTest, SavingARowTheOtherDeletedSaysSoAndRefreshesTheList)
{
    editSecond("Mine");
    // The delete comes after Edit, so the window still holds a row that the server no longer has.
    elsewhere("DELETE FROM OccupationTitle WHERE TitleNo = 'T2'");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordDeleted"}));
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(gridColumn(form, "TitleNo"), QStringList({"T1", "T3"}));
    EXPECT_EQ(titles(), QStringList({"T1|One|NULL", "T3|Three|NULL"}));
}

TEST_F(RecordWindowMariaDbTest, EditsOfDifferentColumnsAndOfTheSameValueAreAllKept)
{
    editSecond("Mine");
    // The window must write only the name it changed; writing the whole row would put NULL back
    // over this description.
    elsewhere("UPDATE OccupationTitle SET Description = 'Theirs' WHERE TitleNo = 'T2'");
    click(form, "btnOk");
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(titles(), QStringList({"T1|One|NULL", "T2|Mine|Theirs", "T3|Three|NULL"}));

    // Both give the name the same value: the server counts no changed row, and nothing is lost.
    editSecond("Same");
    elsewhere("UPDATE OccupationTitle SET TitleName = 'Same' WHERE TitleNo = 'T2'");
    click(form, "btnOk");
    // A count of zero changed rows must not be taken for a deleted row, which would bring up
    // RecordDeleted.
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(modeText(form), "View Mode");
    EXPECT_EQ(titles(), QStringList({"T1|One|NULL", "T2|Same|Theirs", "T3|Three|NULL"}));
}

TEST_F(RecordWindowMariaDbTest, TheLaterSaveOfTheSameColumnReportsTheChangeAndYesReloads)
{
    editSecond("Mine");
    // The window loaded 'One', the user typed 'Mine' and the server now holds 'Theirs', so neither
    // value may silently replace the other.
    elsewhere("UPDATE OccupationTitle SET TitleName = 'Theirs' WHERE TitleNo = 'T2'");
    script->answer("Yes");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(modeText(form), "Edit Mode");
    EXPECT_EQ(text(form, "edTitleName"), "Theirs");
    EXPECT_EQ(titles(), QStringList({"T1|One|NULL", "T2|Theirs|NULL", "T3|Three|NULL"}));

    // After the reload 'Theirs' is the value the edit starts from, so this save meets no conflict
    // and the message list stays at one entry.
    setText(form, "edTitleName", "Mine after all");
    click(form, "btnOk");
    EXPECT_EQ(shownMessages(), QStringList({"RecordChanged"}));
    EXPECT_EQ(titles(), QStringList({"T1|One|NULL", "T2|Mine after all|NULL", "T3|Three|NULL"}));
}

} // namespace
