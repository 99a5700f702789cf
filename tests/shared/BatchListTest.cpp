/*
 * Pins down how a list of holder numbers is turned into text, read back and used in a query.
 * formatBatchList and parseBatchList must be exact inverses, and the parser refuses text that
 * strays from the stored form. batchCondition builds SQL from the number count alone, so the
 * values themselves never enter the statement text.
 */
#include "qz/pickers/BatchList.h"

#include <gtest/gtest.h>

using namespace qz::pickers;

TEST(BatchList, WritesTheStoredForm)
{
    // The closing empty item is written even for an empty list, so it marks the end and is not a
    // number.
    EXPECT_EQ(formatBatchList({}), QStringLiteral("( '')"));
    EXPECT_EQ(formatBatchList({QStringLiteral("H1"), QStringLiteral("H2")}), QStringLiteral("( 'H1','H2','')"));
}

TEST(BatchList, RoundTripsAnyHolderNumber)
{
    const QStringList numbers{QStringLiteral("A'); DROP TABLE x; --"), QStringLiteral("O'Neil"),
                              QStringLiteral("a,b"), QStringLiteral("Zoë 12"), QStringLiteral("''")};
    const auto parsed = parseBatchList(formatBatchList(numbers));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, numbers);
}

TEST(BatchList, ReadsOnlyTheExactForm)
{
    struct Case {
        const char* text;
        bool valid;
        QStringList numbers;
    };
    const Case cases[] = {
        {"", true, {}},
        {"   ", true, {}},
        {"( '')", true, {}},
        {"('H1','')", true, {QStringLiteral("H1")}},
        {"( 'H1', 'H2' ,'')", true, {QStringLiteral("H1"), QStringLiteral("H2")}},
        {"( 'H1')", false, {}},             // the final empty item is missing
        {"( 'H1','H2')", false, {}},
        {"( 'H1','')  OR 1=1", false, {}},  // anything after the list
        {"( 'H1'','')", false, {}},         // an unbalanced quote
        {"( 'H1' OR '1'='1','')", false, {}},
        {"( H1,'')", false, {}},            // an unquoted item
        {"( '','')", false, {}},            // an empty item before the end
        {"( ' ','')", false, {}},
        {"'H1',''", false, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseBatchList(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        // Skips the comparison when parsing failed, since an empty optional must not be
        // dereferenced; the check above has already reported a wrong verdict.
        if (parsed && c.valid) {
            EXPECT_EQ(*parsed, c.numbers) << c.text;
        }
    }
}

TEST(BatchList, ConditionHasOnePlaceholderPerNumber)
{
    // With no numbers the condition matches no row, where an empty IN () would be a syntax error
    // in many databases.
    EXPECT_EQ(batchCondition(QStringLiteral("HolderNo"), 0), QStringLiteral("1 = 0"));
    EXPECT_EQ(batchCondition(QStringLiteral("h.HolderNo"), 3), QStringLiteral("h.HolderNo IN (?,?,?)"));
}
