#pragma once
// Keeps a department tree to the departments the user may see while its window is open. The
// tree holds a root node that stands for all departments and under it one node per department,
// its number under a role. After each click on the tree has been handled, and when the window
// asks (its Refresh), the user's rights are read again and the nodes of departments taken from
// the user meanwhile leave the tree.
//
// Nodes leave only once a click is over, so that nothing moves under the mouse while the window
// handles the click. A node below one that left moves up, so the second press of a double-click
// whose first press came before can land on another node than the first press chose: such a
// double-click is refused with the error sound and neither chooses nor shows that node.
//
// When the current node leaves, the root is made current first, through the window's own handler
// of a change of node; a node the window keeps current (a save question answered Cancel) stays
// until the next click.
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>

#include <functional>

class QTreeWidget;

namespace qz::records {

class DepartmentTreeKeeper : public QObject {
public:
    // rights: the user's departments as they are now; an empty list means every department.
    DepartmentTreeKeeper(QTreeWidget* tree, int numberRole, std::function<QStringList()> rights);

    // Removes the nodes of departments that the rights, read now, no longer name.
    void removeTakenDepartments();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_tree;
    int m_numberRole;
    std::function<QStringList()> m_rights;
    QPersistentModelIndex m_pressed; // the node the last press landed on
    bool m_removedSincePress = false;
    bool m_queued = false;
};

} // namespace qz::records
