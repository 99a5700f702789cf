#pragma once
// The department tree under one root that stands for all departments. In the editable mode a
// department is re-parented by dragging its node onto another node; the new parent is written
// at once and the window reports that it changed something.
#include <QDialog>
#include <QSqlDatabase>

class QTreeWidget;
class QTreeWidgetItem;

namespace qz::personnel {

class TfrmDepartmentView : public QDialog {
    Q_OBJECT
public:
    TfrmDepartmentView(QSqlDatabase db, bool editable, QWidget* parent = nullptr);

    bool changed() const { return m_changed; }
    // Moves the dragged node onto the target node when the level rule allows it; writes the new
    // parent. Used by the tree's drop.
    bool dropOnto(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

    void btnRefreshClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSqlDatabase m_db;
    bool m_editable;
    bool m_changed = false;
    QTreeWidget* trvDept = nullptr;
};

} // namespace qz::personnel
