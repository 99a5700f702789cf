// The record set that report windows fill: fields with widths, values cut by characters, sort.
#include "qz/reportdata/RecordSet.h"

#include <gtest/gtest.h>

using qz::reportdata::RecordSet;

namespace {

// Each refused definition must return false and fill the error text, and must leave the set as it
// was, so the one valid field is still alone at the end.
TEST(RecordSetTest, RejectsInvalidFieldDefinitions)
{
    struct Case {
        QString name;
        int width;
    };
    // Refused in turn: an empty name, a leading digit, a space, a markup character, a width of
    // zero, and a name that repeats HolderNo in other letter case, even with another width.
    const Case cases[] = {{"", 10}, {"1st", 10}, {"Holder No", 10}, {"a<b", 10}, {"HolderNo", 0}, {"holderno", 5}};
    RecordSet records;
    ASSERT_TRUE(records.addField("HolderNo", 20));
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(records.addField(c.name, c.width, &error)) << c.name.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(records.fields().size(), 1u);
}

TEST(RecordSetTest, CutsValuesToTheirWidthInCharacters)
{
    RecordSet records;
    ASSERT_TRUE(records.addField("Code", 2));
    ASSERT_TRUE(records.addField("Name", 4));
    // Multi-byte letters and a character outside the basic plane count as one character each.
    records.append({"AB12", QString::fromUtf8("Zoë Ødegård")});
    // The emoji takes two UTF-16 units in a QString, so the kept "a😀bc" is four characters but
    // five units; a cut at four units would lose the c.
    records.append({QString::fromUtf8("日本語"), QString::fromUtf8("a😀bcd")});
    // A row may hold fewer values than there are fields; the missing ones read as empty.
    records.append({"X"});

    EXPECT_EQ(records.value(0, "Code"), "AB");
    EXPECT_EQ(records.value(0, "Name"), QString::fromUtf8("Zoë "));
    EXPECT_EQ(records.value(1, "code"), QString::fromUtf8("日本"));
    EXPECT_EQ(records.value(1, "Name"), QString::fromUtf8("a😀bc"));
    EXPECT_EQ(records.value(2, "Name"), "");

    records.setValue(2, "Name", "longer text");
    EXPECT_EQ(records.value(2, "Name"), "long");
}

TEST(RecordSetTest, SortsStablyByFieldsInTurn)
{
    RecordSet records;
    ASSERT_TRUE(records.addField("Dept", 5));
    ASSERT_TRUE(records.addField("Holder", 5));
    ASSERT_TRUE(records.addField("Order", 5));
    records.append({"d2", "h1", "1"});
    records.append({"D1", "h9", "2"});
    records.append({"d1", "H2", "3"});
    records.append({"d1", "h2", "4"});

    // Letter case is ignored, so orders 3 and 4 tie on d1/h2 and keep their append order, before 2
    // (h9) and 1 (d2). The unknown field changes nothing.
    records.sortBy({"Dept", "Holder", "Unknown"});

    QStringList order;
    for (int row = 0; row < records.rowCount(); ++row)
        order << records.value(row, "Order");
    EXPECT_EQ(order, QStringList({"3", "4", "2", "1"}));
}

} // namespace
