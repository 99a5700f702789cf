#pragma once
// The department/holder picker: on the left the departments the user may see as a tree under
// one root that stands for all of them, with the holders of the selected node below; on the
// right a tree of the chosen holders and the chosen departments; between them Add All, Add,
// Remove and Remove All. A window that changes many holders at once puts the picker into its
// layout and hands choice() with its target set to runOverTargets().
//
//   auto* picker = new pickers::DepartmentHolderPicker(db, holdersOnService,
//                                                       "QZShiftOfArrangeCopy", "QZTimeAttendance", this);
//   ...
//   const pickers::RunResult result = pickers::runOverTargets(db, run, picker->choice(), writer);
//
// Choosing: a double-click on a department node (or Add after clicking into the tree) chooses
// that department, on the root every listed department; a double-click on a holder (or Add
// after clicking into the holder grid) chooses that holder; Add All chooses every department
// when the tree was clicked last, else every holder listed. Remove takes away the node selected
// in the chosen tree: a root node empties its list. Nothing is chosen twice. A department taken
// from the user while the window is open leaves the tree after the next click on it. The
// controls carry the object names trvDepartment, dbgAttendRule, btnAddAll, btnAdd, btnRemove,
// btnRemoveAll and trvSelect, so the language files caption them and tests find them.
#include "qz/pickers/PermittedDepartments.h"
#include "qz/pickers/TargetChoice.h"
#include "qz/records/RecordQueries.h"

#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

#include <functional>

class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace qz::pickers {

// The holder grid's statement for the selected node: departmentNo is empty for the root node;
// restriction holds the user's departments (empty: all). The statement returns HolderNo and
// HolderName first.
using HolderListStatement =
    std::function<records::Statement(const QString& departmentNo, const QStringList& restriction)>;

class DepartmentHolderPicker : public QWidget {
    Q_OBJECT
public:
    DepartmentHolderPicker(QSqlDatabase db, HolderListStatement holderList, QString layoutKey,
                           QString languageSection, QWidget* parent = nullptr);

    const TargetChoice& choice() const { return m_choice; }
    // The user's departments (empty: every department) as UserRightDept holds them now: the
    // holder list, the choice of departments and every run read them at each use, so that a
    // department taken from the user meanwhile is neither listed nor changed.
    QStringList restriction();
    // Stores the holder grid's column layout; the window calls it when it closes.
    void saveLayout();

    // Handlers of the controls.
    void trvDepartmentChange();
    void trvDepartmentDblClick();
    void dbgAttendRuleDblClick();
    void btnAddClick();
    void btnAddAllClick();
    void trvSelectDblClick();
    void btnRemoveAllClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Side { None, Departments, Holders };

    void buildDepartments();
    void chooseDepartmentNode(QTreeWidgetItem* node);
    void chooseCurrentHolder();
    void rebuildChosenTree();
    QString message(const char* key, const QString& fallback) const;

    QSqlDatabase m_db;
    HolderListStatement m_holderList;
    QString m_layoutKey;
    QByteArray m_section;
    TargetChoice m_choice;
    Side m_lastSide = Side::None;
    bool m_layoutRestored = false;

    QSqlQueryModel m_holders;
    QSortFilterProxyModel m_sortedHolders;
    QTreeWidget* trvDepartment = nullptr;
    QTableView* dbgAttendRule = nullptr;
    QTreeWidget* trvSelect = nullptr;
    QTreeWidgetItem* m_holderRoot = nullptr;
    QTreeWidgetItem* m_departmentRoot = nullptr;
};

} // namespace qz::pickers
