/*
 * Describes the department table to the generic master-data window and adds the one field that
 * window does not handle, the parent department. The departments are read into memory by
 * prepareData, which also runs when the records change, and the parent box is refilled from them
 * whenever a record is shown or cleared. A list of numbers runs parallel to the box, so the chosen
 * index gives the number to store. The tree dialog writes new parents itself, and this window
 * refreshes afterwards if it did.
 */
#include "TfrmDepartment.h"

#include "TfrmDepartmentView.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"
#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSqlRecord>
#include <QToolButton>

namespace qz::personnel {

namespace {

records::RecordTable departmentTable()
{
    records::RecordTable t;
    t.table = QStringLiteral("DepartmentData");
    t.keyColumn = QStringLiteral("DepartmentNo");
    // Joining the table to itself gives each row the name of its parent as UnderName. The left
    // join keeps departments whose UnderNo matches no department, with a null name.
    t.baseSelect = QStringLiteral(
        "SELECT T2.*, T1.DepartmentName AS UnderName FROM DepartmentData T2 "
        "LEFT JOIN DepartmentData T1 ON T2.UnderNo = T1.DepartmentNo ORDER BY T2.UnderNo, T2.DepartmentNo");
    t.searchSelect = QStringLiteral("SELECT * FROM DepartmentData");
    t.layoutKey = QStringLiteral("QZHolderOfDepartment");
    t.programCode = QStringLiteral("BasicDataDepartmentI");
    t.duplicateKey = "DepartmentNoDouble";
    // Holders are checked first, then sub-departments.
    t.references = {{QStringLiteral("SELECT DepartmentNo FROM HolderData WHERE DepartmentNo = ?"),
                     "HaveDepartmentCantDelete"},
                    {QStringLiteral("SELECT DepartmentNo FROM DepartmentData WHERE UnderNo = ?"), "CantDelete"}};
    t.gridColumns = {QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName"), QStringLiteral("Description"),
                     QStringLiteral("UnderName")};
    t.sizedColumns = 4;
    t.refreshWhileEditing = true;
    t.reopenCurrentAfterInsert = true;
    return t;
}

} // namespace

TfrmDepartment::TfrmDepartment(QSqlDatabase db, int rights, QWidget* parent)
    : MasterDataWindow(departmentTable(), std::move(db), rights, parent)
{
    setObjectName(QStringLiteral("frmDepartment"));
    setWindowTitle(tr("Department Establish"));
    resize(600, 450);
    addTextField("lblNo", "edNo", QStringLiteral("DepartmentNo"), 10, "PleaseInputDepartmentNo");
    addTextField("lblName", "edName", QStringLiteral("DepartmentName"), 20, "PleaseInputDepartmentName");
    addTextField("lblDescription", "edDescription", QStringLiteral("Description"), 40);
    auto* label = new QLabel(tr("Parent Department"), dataPage());
    label->setObjectName(QStringLiteral("lblUnderNo"));
    cmbUnderNo = new QComboBox(dataPage());
    cmbUnderNo->setObjectName(QStringLiteral("cmbUnderNo"));
    // activated is emitted for a choice made by the user, so filling the box from code does not
    // mark the record as modified.
    connect(cmbUnderNo, &QComboBox::activated, this, [this] { setModified(); });
    addDataRow(label, cmbUnderNo);
    hideCommand("btnOutput", "mnuOutput");
    QToolButton* tree = addToolButton("btnTreeView");
    tree->setText(tr("Tree"));
    connect(tree, &QToolButton::clicked, this, [this] { btnTreeViewClick(); });
    // The overrides of this class use cmbUnderNo without a null check, so the box has to exist
    // before the records are opened.
    openRecords();
}

void TfrmDepartment::prepareData()
{
    // A failed read becomes an empty list, so there are no departments to pick a parent from.
    m_departments = loadDepartments(database()).value_or(std::vector<DepartmentRow>{});
}

void TfrmDepartment::recordsChanged()
{
    prepareData();
}

void TfrmDepartment::fillParentList(const QString& ownNumber, const QString& parent)
{
    cmbUnderNo->clear();
    // Index 0 is the blank entry in the box and in this list. Both must grow together: with
    // departments 10 and 20 offered, the list is "", 10, 20 and index 2 gives 20.
    m_parentNumbers = {QString()};
    cmbUnderNo->addItem(QString());
    for (const DepartmentRow& row : parentChoices(m_departments, ownNumber)) {
        m_parentNumbers << row.number;
        cmbUnderNo->addItem(row.name);
    }
    // Stays 0 when the parent is empty or not among the choices, which selects the blank entry.
    int selected = 0;
    for (int i = 1; i < m_parentNumbers.size(); ++i)
        if (sameKey(m_parentNumbers[i], parent))
            selected = i;
    cmbUnderNo->setCurrentIndex(selected);
}

void TfrmDepartment::showExtra(const QSqlRecord& row)
{
    // Only in edit mode does the list leave out the department and its subtree: in view mode it
    // cannot be opened, and a new department has no subtree.
    const QString own = mode() == records::Mode::Edit ? records::trimmedValue(row, QStringLiteral("DepartmentNo"))
                                                      : QString();
    fillParentList(own, records::trimmedValue(row, QStringLiteral("UnderNo")));
}

void TfrmDepartment::clearExtra()
{
    fillParentList(QString(), QString());
}

std::vector<std::pair<QString, QVariant>> TfrmDepartment::extraValues() const
{
    const int index = cmbUnderNo->currentIndex();
    // The blank entry, no selection (-1) and an index past the list all give an empty parent
    // number.
    return {{QStringLiteral("UnderNo"), index > 0 && index < m_parentNumbers.size() ? m_parentNumbers[index] : QString()}};
}

void TfrmDepartment::modeEntered(records::Mode mode)
{
    // The parent list has no read-only state: in view mode it is disabled.
    const bool editable = mode != records::Mode::View;
    cmbUnderNo->setEnabled(editable);
    paintEditable(cmbUnderNo, editable);
}

void TfrmDepartment::btnTreeViewClick()
{
    if (!offerSaveEdit())
        return;
    sound(qz::PlaySoundOk);
    // View mode is entered before the button states are read below, so they are not those of an
    // edit in progress.
    enterMode(records::Mode::View);
    showCurrentRecord();
    // Re-parenting writes at once, so it needs both the Edit and the OK right of this window.
    const QToolButton* edit = toolButton("btnEdit");
    const QToolButton* ok = toolButton("btnOk");
    TfrmDepartmentView tree(database(), edit && edit->isEnabled() && ok && ok->isEnabled(), this);
    records::placeDialog(&tree);
    // Blocks until the tree is closed. Each move has been written by then, so the window has only
    // to reload, and only if something changed.
    tree.exec();
    if (tree.changed())
        btnRefreshClick();
}

} // namespace qz::personnel
