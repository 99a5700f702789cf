/*
 * Prunes from a department tree the direct children of its first top-level item whose number is
 * not in the rights list. A mouse release queues the pruning, so the click that caused it still
 * finds its item. Since rows may move up under the pointer, a double click that now hits another
 * item than the press did is swallowed with an error sound.
 */
#include "qz/records/DepartmentTreeKeeper.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"

#include <QMouseEvent>
#include <QTreeWidget>

namespace qz::records {

DepartmentTreeKeeper::DepartmentTreeKeeper(QTreeWidget* tree, int numberRole, std::function<QStringList()> rights)
    : QObject(tree), m_tree(tree), m_numberRole(numberRole), m_rights(std::move(rights))
{
    m_tree->viewport()->installEventFilter(this);
}

void DepartmentTreeKeeper::removeTakenDepartments()
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!root)
        return;
    const QStringList rights = m_rights();
    if (rights.isEmpty())
        return; // every department
    QList<QTreeWidgetItem*> taken;
    for (int i = 0; i < root->childCount(); ++i)
        if (!containsKey(rights, root->child(i)->data(0, m_numberRole).toString()))
            taken << root->child(i);
    if (taken.isEmpty())
        return;
    // The current item must not be deleted under the tree, so the root takes its place first; the
    // loop below still spares a node that stayed current.
    if (taken.contains(m_tree->currentItem()))
        m_tree->setCurrentItem(root);
    for (QTreeWidgetItem* node : taken)
        if (node != m_tree->currentItem()) {
            delete node;
            m_removedSincePress = true;
        }
}

bool DepartmentTreeKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A persistent index follows its row when others are removed, and becomes invalid when its
        // own row goes.
        m_pressed = QPersistentModelIndex(m_tree->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        m_removedSincePress = false;
        break;
    case QEvent::MouseButtonDblClick:
        if (m_removedSincePress
            && QPersistentModelIndex(m_tree->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint())) != m_pressed) {
            if (qz::PlaySoundError)
                qz::PlaySoundError();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // The click is handled by the time the queued removal runs.
        if (!m_queued) {
            m_queued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_queued = false;
                    removeTakenDepartments();
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace qz::records
