// The department hierarchy: subtrees at any depth, parent choices, the tree and the drop rule,
// also over stored data with a cycle.
#include "DepartmentTree.h"

#include <gtest/gtest.h>

using namespace qz::personnel;

namespace {

// A
// +- B
// |  +- C
// |     +- D
// +- E
// F (parent NULL or empty), G under a missing department, H and I parents of each other.
std::vector<DepartmentRow> sampleRows()
{
    // Each row is number, name, UnderNo. C names its parent as "b" in lower case, so the tests
    // below also cover matching without regard to ASCII case.
    return {{"A", "a", ""},  {"B", "b", "A"}, {"C", "c", "b"}, {"D", "d", "C"}, {"E", "e", "A"},
            {"F", "f", ""},  {"G", "g", "X"}, {"H", "h", "I"}, {"I", "i", "H"}};
}

// Keeps only the numbers, in the order given, so that a failed comparison prints readable lists.
QStringList numbers(const std::vector<DepartmentRow>& rows)
{
    QStringList result;
    for (const DepartmentRow& row : rows)
        result << row.number;
    return result;
}

TEST(DepartmentTree, ParentChoicesLeaveOutTheWholeSubtree)
{
    const auto rows = sampleRows();
    // B, C, D and E hang below A and drop out with it. G stays although its parent is missing, and
    // so does the cycle of H and I.
    EXPECT_EQ(numbers(parentChoices(rows, "A")), QStringList({"F", "G", "H", "I"}));
    EXPECT_EQ(numbers(parentChoices(rows, "B")), QStringList({"A", "E", "F", "G", "H", "I"}))
        << "C is below B although its UnderNo differs in case";
    EXPECT_EQ(numbers(parentChoices(rows, "d")), QStringList({"A", "B", "C", "E", "F", "G", "H", "I"}));
    EXPECT_EQ(numbers(parentChoices(rows, "")).size(), 9) << "a new department may take any parent";
}

TEST(DepartmentTree, WalksEndOnACycle)
{
    const auto rows = sampleRows();
    EXPECT_EQ(subtreeOf(rows, "H"), QStringList({"H", "I"}));
    EXPECT_EQ(numbers(parentChoices(rows, "I")), QStringList({"A", "B", "C", "D", "E", "F", "G"}));
}

TEST(DepartmentTree, NumbersThatDifferOutsideAsciiCaseAreDifferentDepartments)
{
    // D and d are the same letter here, but É and é are not. So "dÉ" names the first department as
    // the parent of Y, and "Dé" the second as the parent of X.
    const std::vector<DepartmentRow> rows = {{"DÉ", "Works", ""}, {"Dé", "Office", ""}, {"X", "x", "Dé"}, {"Y", "y", "dÉ"}};
    EXPECT_EQ(subtreeOf(rows, "DÉ"), QStringList({"DÉ", "Y"}));
    EXPECT_EQ(subtreeOf(rows, "Dé"), QStringList({"Dé", "X"}));
    EXPECT_EQ(numbers(parentChoices(rows, "Dé")), QStringList({"DÉ", "Y"}));
}

TEST(DepartmentTree, TreeHoldsWhatTheTopLevelReaches)
{
    const std::vector<TreeNode> roots = buildTree(sampleRows());
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].department.number, "A");
    EXPECT_EQ(roots[1].department.number, "F");
    ASSERT_EQ(roots[0].children.size(), 2u);
    const TreeNode& c = roots[0].children[0].children.at(0);
    EXPECT_EQ(c.department.number, "C");
    // Levels count from 1 at the top-level departments: A is 1, B is 2, C is 3 and D is 4. Level 0
    // is left for the root that decideDrop receives.
    EXPECT_EQ(c.level, 3);
    EXPECT_EQ(c.children.at(0).level, 4);
}

TEST(DepartmentTree, DropFollowsTheLevelRule)
{
    // accepted and write are separate answers: a drop on itself is accepted but has nothing to
    // store. underNo is the new parent to store, and it is empty for the root.
    struct Case {
        const char* what;
        QString target;
        int targetLevel;
        bool accepted;
        bool write;
        QString underNo;
    };
    // The dragged department is C at level 3 (A > B > C > D).
    const Case cases[] = {
        {"root", "", 0, true, true, ""},
        {"itself", "C", 3, true, false, ""},
        {"its parent", "B", 2, true, true, "B"},
        {"a sibling or any node as deep", "Z", 3, true, true, "Z"},
        {"its descendant", "D", 4, false, false, ""},
    };
    for (const Case& c : cases) {
        // The descendant D is refused because its level 4 is deeper than 3. A target at level 3 or
        // above cannot lie inside the subtree of C, so comparing levels is enough to prevent a
        // cycle.
        const DropDecision d = decideDrop("C", 3, c.target, c.targetLevel);
        EXPECT_EQ(d.accepted, c.accepted) << c.what;
        EXPECT_EQ(d.write, c.write) << c.what;
        EXPECT_EQ(d.underNo, c.underNo) << c.what;
    }
    EXPECT_FALSE(decideDrop("", 0, "A", 1).accepted) << "the root is never moved";
}

} // namespace
