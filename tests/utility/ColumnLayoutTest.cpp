// Matching a stored column layout against the columns a grid has now.
#include "ColumnLayout.h"

#include <gtest/gtest.h>

using namespace qz::utility;

namespace {

TEST(ColumnLayoutTest, StoredColumnsTakeTheSlotsOfKnownColumns)
{
    // The numbers in current and expected are column indexes in display order. With C, B, A stored
    // and A, B, N, C present, the known columns hold slots 0, 1 and 3. These are filled with 3, 1
    // and 0, while N stays in slot 2, giving 3, 1, 2, 0.
    const struct {
        const char* title;
        ColumnLayout stored;
        QStringList names;
        std::vector<int> current;
        std::vector<int> expected;
    } cases[] = {
        {"same columns", {{"C"}, {"A"}, {"B"}}, {"A", "B", "C"}, {0, 1, 2}, {2, 0, 1}},
        {"names compare case-insensitively", {{"c"}, {"a"}}, {"A", "B", "C"}, {0, 1, 2}, {2, 1, 0}},
        {"a new column keeps its place", {{"C"}, {"B"}, {"A"}}, {"A", "B", "N", "C"}, {0, 1, 2, 3}, {3, 1, 2, 0}},
        {"a dropped column is skipped", {{"X"}, {"B"}, {"A"}}, {"A", "B"}, {0, 1}, {1, 0}},
        {"repeated names match by occurrence", {{"ID", 1}, {"Name"}, {"ID", 0}}, {"ID", "Name", "ID"}, {0, 1, 2}, {2, 1, 0}},
        {"a column listed twice counts once", {{"B"}, {"B"}, {"A"}}, {"A", "B"}, {0, 1}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(arrangedOrder(c.stored, c.names, c.current), c.expected);
    }
}

TEST(ColumnLayoutTest, JsonKeepsEveryColumnAndRejectsOtherText)
{
    // The repeated HolderNo differs by its occurrence, 0 and 1, which must survive the round trip.
    const ColumnLayout layout = {{"HolderNo", 0, 120, false}, {"Name", 0, 0, true}, {"HolderNo", 1, 80, false}};
    EXPECT_EQ(layoutFromJson(layoutToJson(layout)), layout);

    // Valid JSON of the wrong shape is refused too, including a column entry that has only a
    // width.
    for (const char* text : {"", "not json", "[]", "{\"columns\": 3}", "{\"columns\": [{\"width\": 4}]}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(layoutFromJson(text));
    }
}

} // namespace
