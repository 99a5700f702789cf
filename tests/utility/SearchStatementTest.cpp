// The statement of the search dialog, built alone against the SQLite driver's quoting.
#include "SearchStatement.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <gtest/gtest.h>

using namespace qz::utility;

namespace {

// The suite shares one in-memory SQLite connection, while each test gets a fresh record with the
// five typed fields that stand for the data set. No table is created: the statements are only
// built and compared, never executed, so the connection is needed just for its driver.
class SearchStatementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "search_statement");
        db.setDatabaseName(":memory:");
        db.open();
    }
    // Qt wants no live QSqlDatabase handle when a connection is removed. The handles in
    // SetUpTestSuite() and build() are locals, so they are gone by now.
    static void TearDownTestSuite() { QSqlDatabase::removeDatabase("search_statement"); }

    SearchStatementTest()
    {
        m_record.append(QSqlField("HolderNo", QMetaType(QMetaType::QString)));
        m_record.append(QSqlField("HolderName", QMetaType(QMetaType::QString)));
        m_record.append(QSqlField("Age", QMetaType(QMetaType::Int)));
        m_record.append(QSqlField("Rate", QMetaType(QMetaType::Double)));
        m_record.append(QSqlField("Birthday", QMetaType(QMetaType::QDate)));
    }

    // Passes the fixture's record and driver to the builder. The message is collected in a local,
    // so callers that do not care about the reason can leave error at null.
    std::optional<SearchStatement> build(const QString& base, const std::vector<SearchCondition>& conditions,
                                         QString* error = nullptr)
    {
        QString message;
        // Held in a local so the driver reference passed below stays valid for the whole call.
        const QSqlDatabase db = QSqlDatabase::database("search_statement");
        auto statement = buildSearchStatement(base, m_record, conditions, *db.driver(), message);
        if (error)
            *error = message;
        return statement;
    }

    QSqlRecord m_record;
};

TEST_F(SearchStatementTest, FieldsOutsideTheDataSetAreRefused)
{
    // One name is unknown, two start with a real field and go on with SQL text, and one is empty.
    // A check that only looked at the beginning of the name would let the middle two through.
    for (const QString field : {"NoSuchField", "HolderNo) OR (1=1", "HolderNo\"--", ""}) {
        SCOPED_TRACE(field.toStdString());
        QString error;
        // The first condition is valid on purpose, so the refusal has to come from the second one
        // and one good condition must not carry a bad one along.
        EXPECT_FALSE(build("SELECT * FROM HolderData", {{SearchJoin::And, "HolderNo", SearchOperator::Equal, "1"},
                                                       {SearchJoin::Or, field, SearchOperator::Equal, "x"}},
                           &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(SearchStatementTest, TrailingOrderByOfPlainFieldsMovesOutside)
{
    // The whole text is compared, quoting and spacing included. In the second case the alias
    // prefix and the semicolon disappear, the brackets become the driver's quotes and "desc" comes
    // out as "DESC".
    const struct {
        const char* base;
        const char* sql;
    } cases[] = {
        {"SELECT * FROM HolderData ORDER BY HolderNo",
         "SELECT * FROM (SELECT * FROM HolderData) Q WHERE (\"Age\" > ?) ORDER BY \"HolderNo\""},
        {"select * from HolderData h order by h.HolderName desc, [Age];",
         "SELECT * FROM (select * from HolderData h) Q WHERE (\"Age\" > ?) ORDER BY \"HolderName\" DESC, \"Age\""},
        // Order clauses that cannot move stay where they are.
        {"SELECT * FROM HolderData ORDER BY HolderNo LIMIT 5",
         "SELECT * FROM (SELECT * FROM HolderData ORDER BY HolderNo LIMIT 5) Q WHERE (\"Age\" > ?)"},
        {"SELECT * FROM HolderData ORDER BY Upper(HolderName)",
         "SELECT * FROM (SELECT * FROM HolderData ORDER BY Upper(HolderName)) Q WHERE (\"Age\" > ?)"},
        {"SELECT * FROM HolderData ORDER BY NoSuchField",
         "SELECT * FROM (SELECT * FROM HolderData ORDER BY NoSuchField) Q WHERE (\"Age\" > ?)"},
        // An ORDER BY inside parentheses or a literal is no trailing clause.
        {"SELECT * FROM (SELECT * FROM HolderData ORDER BY Age) T WHERE HolderName <> 'x ORDER BY Age'",
         "SELECT * FROM (SELECT * FROM (SELECT * FROM HolderData ORDER BY Age) T WHERE HolderName <> 'x ORDER BY Age') Q WHERE (\"Age\" > ?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // The condition says "age" where the record says "Age". The expected text has the record's
        // spelling, so the lookup must ignore case. The value 30 appears only as a placeholder.
        const auto statement = build(c.base, {{SearchJoin::And, "age", SearchOperator::Greater, "30"}});
        ASSERT_TRUE(statement);
        EXPECT_EQ(statement->sql, c.sql);
    }
}

TEST_F(SearchStatementTest, ValuesAreBoundWithTheFieldsTypeWhenTheyParse)
{
    // Text that parses takes the field's type, as " 42 " does despite its blanks; "forty" stays a
    // string. Pattern operators bind text even for a number field, so "4" becomes "4%". In "5%_!'"
    // the characters %, _ and ! each get a ! in front, the quote stays as it is.
    const struct {
        const char* field;
        SearchOperator op;
        const char* text;
        QVariant bound;
    } cases[] = {
        {"Age", SearchOperator::Equal, " 42 ", QVariant(qlonglong(42))},
        {"Age", SearchOperator::Equal, "forty", QVariant(QString("forty"))},
        {"Rate", SearchOperator::Less, "2.5", QVariant(2.5)},
        {"Birthday", SearchOperator::GreaterOrEqual, "2024-02-29", QVariant(QDate(2024, 2, 29))},
        {"HolderNo", SearchOperator::Equal, "007", QVariant(QString("007"))},
        {"HolderName", SearchOperator::Contains, "5%_!'", QVariant(QString("%5!%!_!!'%"))},
        {"Age", SearchOperator::StartsWith, "4", QVariant(QString("4%"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto statement = build("SELECT * FROM HolderData", {{SearchJoin::And, c.field, c.op, c.text}});
        ASSERT_TRUE(statement);
        // Fatal, because front() on an empty list would be undefined.
        ASSERT_EQ(statement->values.size(), 1);
        EXPECT_EQ(statement->values.front(), c.bound);
        // QVariant compares numbers across types, so an int 42 would equal the expected 64-bit 42.
        // The type needs its own check.
        EXPECT_EQ(statement->values.front().metaType(), c.bound.metaType());
    }
}

} // namespace
