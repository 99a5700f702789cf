/*
 * Loads the departments as a flat list and derives from it the tree, a subtree and the possible
 * parents of a department. In memory, numbers are compared through foldedKey. For a drop,
 * decideDrop settles whether UnderNo changes and to what, and moveDepartment stores it; rows
 * loaded earlier stay as they were until loadDepartments runs again.
 */
#include "DepartmentTree.h"

#include "qz/KeyText.h"
#include "qz/records/RecordQueries.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace qz::personnel {

namespace {

// Scans all rows once per parent, so siblings keep the order of rows. A department is marked as
// visited before the recursion goes below it; otherwise one that is its own ancestor would recurse
// without end.
std::vector<TreeNode> childrenOf(const std::vector<DepartmentRow>& rows, const QString& parent, int level,
                                 QSet<QString>& visited)
{
    std::vector<TreeNode> nodes;
    for (const DepartmentRow& row : rows) {
        if (foldedKey(row.underNo) != foldedKey(parent) || visited.contains(foldedKey(row.number)))
            continue;
        visited.insert(foldedKey(row.number));
        TreeNode node{row, level, {}};
        node.children = childrenOf(rows, row.number, level + 1, visited);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace

std::optional<std::vector<DepartmentRow>> loadDepartments(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DepartmentNo, DepartmentName, UnderNo FROM DepartmentData "
                                   "ORDER BY DepartmentNo")))
        return std::nullopt;
    std::vector<DepartmentRow> rows;
    while (query.next())
        rows.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed(),
                        query.value(2).toString().trimmed()});
    return rows;
}

QStringList subtreeOf(const std::vector<DepartmentRow>& rows, const QString& number)
{
    // Breadth first, starting with the number itself even when no row has it. With 2 under 1 and 3
    // under 2, the number 1 gives 1, 2, 3. Rows with an empty UnderNo are passed over, so an empty
    // number does not collect the top-level departments.
    QStringList result;
    QSet<QString> seen;
    QStringList pending{number.trimmed()};
    while (!pending.isEmpty()) {
        const QString current = pending.takeFirst();
        if (seen.contains(foldedKey(current)))
            continue;
        seen.insert(foldedKey(current));
        result << current;
        for (const DepartmentRow& row : rows)
            if (!row.underNo.isEmpty() && foldedKey(row.underNo) == foldedKey(current))
                pending << row.number;
    }
    return result;
}

std::vector<DepartmentRow> parentChoices(const std::vector<DepartmentRow>& rows, const QString& number)
{
    if (number.trimmed().isEmpty())
        return rows;
    // A parent from the department's own subtree would close a cycle and cut the whole branch off
    // from buildTree.
    QSet<QString> excluded;
    for (const QString& member : subtreeOf(rows, number))
        excluded.insert(foldedKey(member));
    std::vector<DepartmentRow> choices;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(choices),
                 [&](const DepartmentRow& row) { return !excluded.contains(foldedKey(row.number)); });
    return choices;
}

std::vector<TreeNode> buildTree(const std::vector<DepartmentRow>& rows)
{
    QSet<QString> visited;
    return childrenOf(rows, QString(), 1, visited);
}

DropDecision decideDrop(const QString& draggedNo, int draggedLevel, const QString& targetNo, int targetLevel)
{
    // The root is never dragged, and nothing goes below its own level's depth plus one: a
    // target deeper than the dragged node could be one of its descendants.
    if (draggedLevel <= 0 || targetLevel > draggedLevel)
        return {};
    // Dropped on itself, the node counts as accepted but nothing is written, or the department
    // would become its own parent.
    if (targetLevel > 0 && foldedKey(draggedNo) == foldedKey(targetNo))
        return {true, false, {}};
    // On the root the text is empty but not null, because Qt binds a null QString as SQL NULL.
    return {true, true, targetLevel == 0 ? QString(QLatin1String("")) : targetNo.trimmed()};
}

bool moveDepartment(QSqlDatabase& db, const QString& number, const QString& underNo, QString* error)
{
    return records::execStatement(
        db, {QStringLiteral("UPDATE DepartmentData SET UnderNo = ? WHERE DepartmentNo = ?"), {underNo, number}},
        error);
}

} // namespace qz::personnel
