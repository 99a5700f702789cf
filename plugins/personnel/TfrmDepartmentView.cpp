/*
 * Shows the departments as a fully expanded tree under one root and lets a node be dragged onto
 * another to change its parent. The tree widget does not move items itself: its drop handler
 * passes both items to dropOnto, which gets a decision from their numbers and levels, writes the
 * new parent and only then moves the item. A refresh rebuilds the tree from the database, and the
 * first one is queued when the dialog is shown.
 */
#include "TfrmDepartmentView.h"

#include "DepartmentTree.h"

#include "qz/Binders.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qz::personnel {

namespace {

constexpr int kNumberRole = Qt::UserRole;

// Counts the ancestors: the root gives 0, a department directly below it 1, and that one's child
// 2.
int levelOf(const QTreeWidgetItem* item)
{
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

void addNodes(QTreeWidgetItem* parent, const std::vector<TreeNode>& nodes)
{
    for (const TreeNode& node : nodes) {
        auto* item = new QTreeWidgetItem(parent, {node.department.name});
        // The item shows just the name, so the number travels with it as data for the drop to
        // read.
        item->setData(0, kNumberRole, node.department.number);
        addNodes(item, node.children);
    }
}

// A tree whose drop goes through the window's level rule instead of Qt's own move.
class DepartmentTreeWidget : public QTreeWidget {
public:
    explicit DepartmentTreeWidget(TfrmDepartmentView* view) : QTreeWidget(view), m_view(view) {}

protected:
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        if (event->source() != this || !target || !currentItem()) {
            event->ignore();
            return;
        }
        m_view->dropOnto(currentItem(), target);
        // dropOnto has already moved the item. If the drag ended as a move, Qt would remove the
        // dragged rows once more.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }

private:
    TfrmDepartmentView* m_view;
};

} // namespace

TfrmDepartmentView::TfrmDepartmentView(QSqlDatabase db, bool editable, QWidget* parent)
    : QDialog(parent), m_db(std::move(db)), m_editable(editable)
{
    setObjectName(QStringLiteral("frmDepartmentView"));
    setWindowTitle(tr("Department Tree"));
    resize(500, 580);
    auto* layout = new QVBoxLayout(this);
    trvDept = new DepartmentTreeWidget(this);
    trvDept->setObjectName(QStringLiteral("trvDept"));
    trvDept->setHeaderHidden(true);
    trvDept->setItemsExpandable(false);
    trvDept->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvDept->setDragEnabled(editable);
    trvDept->setAcceptDrops(editable);
    trvDept->setDragDropMode(editable ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    layout->addWidget(trvDept, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* refresh = new QPushButton(tr("Refresh"), this);
    refresh->setObjectName(QStringLiteral("btnRefresh"));
    auto* exit = new QPushButton(tr("Exit"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(refresh);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, this, &TfrmDepartmentView::btnRefreshClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmDepartmentView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, "QZBasic");
    // Queued for the event loop, so the show event finishes before the departments are read.
    QTimer::singleShot(0, this, &TfrmDepartmentView::btnRefreshClick);
}

void TfrmDepartmentView::btnRefreshClick()
{
    trvDept->clear();
    if (qz::SelectLanguage)
        qz::SelectLanguage("QZBasic");
    // The root gets no number, so its number reads as an empty string in dropOnto. It is there
    // even when the departments cannot be read.
    auto* root = new QTreeWidgetItem(trvDept, {qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString("ALLDepartment"))
                                                                    : QString()});
    if (const auto rows = loadDepartments(m_db))
        addNodes(root, buildTree(*rows));
    trvDept->expandAll();
    trvDept->setCurrentItem(root);
    trvDept->setFocus();
}

bool TfrmDepartmentView::dropOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
{
    if (!m_editable || !dragged || !target)
        return false;
    const DropDecision decision = decideDrop(dragged->data(0, kNumberRole).toString(), levelOf(dragged),
                                             target->data(0, kNumberRole).toString(), levelOf(target));
    if (!decision.accepted)
        return false;
    // An accepted drop may need no write; then true is returned and the tree stays as it is.
    if (decision.write) {
        // The database comes first: when the write fails, the tree has not been touched and still
        // shows the old parent.
        if (!moveDepartment(m_db, dragged->data(0, kNumberRole).toString(), decision.underNo))
            return false;
        m_changed = true;
        // removeChild does not delete the item, so it keeps its children and the whole subtree
        // moves with it.
        dragged->parent()->removeChild(dragged);
        target->addChild(dragged);
        // The user cannot expand items here, so the moved subtree has to be opened from code.
        trvDept->expandAll();
        trvDept->setCurrentItem(dragged);
    }
    return true;
}

} // namespace qz::personnel
