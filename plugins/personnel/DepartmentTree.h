#pragma once
// The department hierarchy through DepartmentData.UnderNo, without widgets: the parent choices
// of a department, its subtree, the tree from the top-level departments down, and the rule for
// re-parenting by drag and drop. Every walk keeps a set of visited departments, so a cycle in
// stored UnderNo data ends the walk instead of looping.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qz::personnel {

struct DepartmentRow {
    QString number;
    QString name;
    QString underNo; // empty: a top-level department
};

// All departments ordered by DepartmentNo, texts trimmed; nullopt when the table cannot be read.
std::optional<std::vector<DepartmentRow>> loadDepartments(QSqlDatabase& db);

// The department and every department below it, at any depth.
QStringList subtreeOf(const std::vector<DepartmentRow>& rows, const QString& number);

// The departments that may be the parent of number (all but number and its subtree), in the
// order of rows. An empty number (a new department) may take any parent.
std::vector<DepartmentRow> parentChoices(const std::vector<DepartmentRow>& rows, const QString& number);

// One node of the department tree: the department and its depth (1 for a top-level one).
struct TreeNode {
    DepartmentRow department;
    int level = 1;
    std::vector<TreeNode> children;
};

// The departments reachable from the top-level ones, siblings in DepartmentNo order. A
// department whose parent is missing, or that lies on a cycle, is not reached.
std::vector<TreeNode> buildTree(const std::vector<DepartmentRow>& rows);

// The decision for a drop of the dragged department onto a target node of the tree (level 0
// is the root that stands for all departments).
struct DropDecision {
    bool accepted = false; // the node moves in the tree
    bool write = false;    // UnderNo is written
    QString underNo;       // the new UnderNo when written
};
DropDecision decideDrop(const QString& draggedNo, int draggedLevel, const QString& targetNo, int targetLevel);

// Writes the new parent of a department; false with the database's message when it fails.
bool moveDepartment(QSqlDatabase& db, const QString& number, const QString& underNo, QString* error = nullptr);

} // namespace qz::personnel
