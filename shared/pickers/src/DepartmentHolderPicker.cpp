/*
 * Lets the user gather holders and departments as the targets of a change. The department tree on
 * the left decides which holders the grid below it lists; entries from either side go into
 * m_choice, and the tree on the right is redrawn from it after each change. m_choice is thus the
 * one record of what is chosen, and the right-hand tree only mirrors it. m_lastSide remembers
 * whether the tree or the grid was used last, which tells the add buttons what to act on. The
 * user's department rights are read anew when holders are listed and when departments are chosen.
 */
#include "qz/pickers/DepartmentHolderPicker.h"

#include "qz/Binders.h"
#include "qz/KeyText.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace qz::pickers {

namespace {

// The role under which a node keeps its department number. Filling the tree, its keeper and the
// reads here must all use the same one; under another role each node would read as an empty
// number, which stands for all departments.
constexpr int kNumberRole = Qt::UserRole;

QPushButton* sideButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // The buttons leave the focus where it was: Add acts on the side the user clicked last.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Builds the widgets, connects them, and only then fills the department tree, because a change of
// its current node opens the holder list and needs the grid and its models in place.
DepartmentHolderPicker::DepartmentHolderPicker(QSqlDatabase db, HolderListStatement holderList, QString layoutKey,
                                               QString languageSection, QWidget* parent)
    : QWidget(parent)
    , m_db(std::move(db))
    , m_holderList(std::move(holderList))
    , m_layoutKey(std::move(layoutKey))
    , m_section(languageSection.toUtf8())
{
    setObjectName(QStringLiteral("pnlPicker"));
    trvDepartment = new QTreeWidget(this);
    trvDepartment->setObjectName(QStringLiteral("trvDepartment"));
    trvDepartment->setHeaderHidden(true);
    trvDepartment->setItemsExpandable(false);
    trvDepartment->setRootIsDecorated(false);
    dbgAttendRule = new QTableView(this);
    dbgAttendRule->setObjectName(QStringLiteral("dbgAttendRule"));
    dbgAttendRule->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgAttendRule->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgAttendRule->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgAttendRule->verticalHeader()->hide();
    dbgAttendRule->horizontalHeader()->setStretchLastSection(true);
    // The grid shows the sorting proxy, so its row numbers are not those of m_holders; each read
    // of a record has to go through mapToSource.
    m_sortedHolders.setSourceModel(&m_holders);
    dbgAttendRule->setModel(&m_sortedHolders);
    // Sorted by a click on a column title; until then in the statement's order.
    dbgAttendRule->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the header's indicator, so the indicator must be set to
    // no column before this.
    dbgAttendRule->setSortingEnabled(true);
    trvSelect = new QTreeWidget(this);
    trvSelect->setObjectName(QStringLiteral("trvSelect"));
    trvSelect->setHeaderHidden(true);

    auto* left = new QVBoxLayout;
    left->addWidget(trvDepartment, 2);
    left->addWidget(dbgAttendRule, 3);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    QPushButton* addAll = sideButton(this, "btnAddAll", QStringLiteral(">>"));
    QPushButton* add = sideButton(this, "btnAdd", QStringLiteral(">"));
    QPushButton* remove = sideButton(this, "btnRemove", QStringLiteral("<"));
    QPushButton* removeAll = sideButton(this, "btnRemoveAll", QStringLiteral("<<"));
    for (QPushButton* button : {addAll, add, remove, removeAll}) {
        button->setFixedWidth(44);
        middle->addWidget(button);
    }
    middle->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left, 3);
    layout->addLayout(middle);
    layout->addWidget(trvSelect, 2);

    connect(trvDepartment, &QTreeWidget::currentItemChanged, this, [this] { trvDepartmentChange(); });
    connect(trvDepartment, &QTreeWidget::itemDoubleClicked, this, [this] { trvDepartmentDblClick(); });
    // A press counts as well as focus, since clicking a tree that already has the focus sends no
    // new FocusIn.
    connect(trvDepartment, &QTreeWidget::itemPressed, this, [this] { m_lastSide = Side::Departments; });
    connect(dbgAttendRule, &QTableView::doubleClicked, this, [this] { dbgAttendRuleDblClick(); });
    connect(dbgAttendRule, &QTableView::pressed, this, [this] { m_lastSide = Side::Holders; });
    connect(trvSelect, &QTreeWidget::itemDoubleClicked, this, [this] { trvSelectDblClick(); });
    connect(addAll, &QPushButton::clicked, this, &DepartmentHolderPicker::btnAddAllClick);
    connect(add, &QPushButton::clicked, this, &DepartmentHolderPicker::btnAddClick);
    connect(remove, &QPushButton::clicked, this, &DepartmentHolderPicker::trvSelectDblClick);
    connect(removeAll, &QPushButton::clicked, this, &DepartmentHolderPicker::btnRemoveAllClick);
    trvDepartment->installEventFilter(this);
    // A department taken from the user meanwhile leaves the tree after the next click on it.
    keepToLoginUserDepartments(trvDepartment, kNumberRole, m_db);
    dbgAttendRule->installEventFilter(this);
    // Wheel events reach the viewport and focus events the view itself, so the filter sits on
    // both.
    dbgAttendRule->viewport()->installEventFilter(this);

    const QIcon holderIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon departmentIcon = style()->standardIcon(QStyle::SP_DirIcon);
    // The two roots live as long as the tree; only their children are replaced. Removal tells
    // holders from departments by comparing a node's parent with them.
    m_holderRoot = new QTreeWidgetItem(trvSelect, {message("Holder", QStringLiteral("Holder"))});
    m_holderRoot->setIcon(0, holderIcon);
    m_departmentRoot = new QTreeWidgetItem(trvSelect, {message("Department", QStringLiteral("Department"))});
    m_departmentRoot->setIcon(0, departmentIcon);
    buildDepartments();
}

// The lookup takes only a key, so the section has to be selected just before it. The fallback
// serves when the language library is not bound.
QString DepartmentHolderPicker::message(const char* key, const QString& fallback) const
{
    if (!qz::GetMessageString)
        return fallback;
    if (qz::SelectLanguage)
        qz::SelectLanguage(m_section.constData());
    return QString::fromUtf8(qz::GetMessageString(key));
}

// The holder list is opened explicitly at the end, so it is loaded even if filling the tree raised
// no change of the current node.
void DepartmentHolderPicker::buildDepartments()
{
    fillDepartmentTree(trvDepartment, message("All Department", QStringLiteral("All Departments")), kNumberRole,
                       loadPermittedDepartments(m_db, loginUserId()));
    trvDepartmentChange();
}

// Read from the database on each call and not kept, so a change of rights counts from the next
// list or choice on. Empty means no limit.
QStringList DepartmentHolderPicker::restriction()
{
    return loginUserRestriction(m_db);
}

// Reopens the holder list for the current node. The root's number is empty, as is the one used
// when no node is current, and both list the holders of all permitted departments.
void DepartmentHolderPicker::trvDepartmentChange()
{
    QTreeWidgetItem* node = trvDepartment->currentItem();
    const QString department = node ? node->data(0, kNumberRole).toString() : QString();
    records::openModel(m_holders, m_db, m_holderList(department, restriction()));
    const QSqlRecord columns = m_holders.record();
    for (int i = 0; i < columns.count(); ++i) {
        // Only the statement's first two columns are shown; the others stay in the model, where
        // the code can still read them.
        dbgAttendRule->setColumnHidden(i, i > 1);
        QString caption = columns.fieldName(i);
        if (qz::GetTableNameString) {
            if (qz::SelectLanguage)
                qz::SelectLanguage(m_section.constData());
            const QString text = QString::fromUtf8(qz::GetTableNameString(caption.toUtf8().constData()));
            if (!text.trimmed().isEmpty())
                caption = text;
        }
        m_holders.setHeaderData(i, Qt::Horizontal, caption);
    }
    // The stored layout is applied once, after the first opening, when the grid has columns to
    // apply it to. Doing it on each change of department would undo widths the user has set since.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        if (qz::GetDBGridView)
            qz::GetDBGridView(dbgAttendRule, m_layoutKey.toUtf8().constData());
    }
    // Makes the first holder current so that Add has a row to act on. m_lastSide is untouched, as
    // setting the index in code is not a press.
    if (m_sortedHolders.rowCount() > 0)
        dbgAttendRule->setCurrentIndex(m_sortedHolders.index(0, 0));
}

void DepartmentHolderPicker::saveLayout()
{
    // Stores nothing before the layout was restored, so an unfilled grid cannot replace the stored
    // one.
    if (qz::SetDBGridView && m_layoutRestored)
        qz::SetDBGridView(dbgAttendRule, m_layoutKey.toUtf8().constData());
}

// Adds a department, or all permitted ones for the root. If the tree still shows 01 and 02 but the
// user now has only 01, the root adds 01 and passes over 02 silently, while choosing 02 itself
// plays the error sound.
void DepartmentHolderPicker::chooseDepartmentNode(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Only a department the user may see now is chosen: the root chooses those of its nodes, a
    // node of a department taken from the user is refused.
    const QStringList permitted = restriction();
    const auto mayChoose = [&permitted](const QTreeWidgetItem* item) {
        // Unreadable rights arrive as a department no row has, not as an empty list, so they
        // permit nothing here.
        return permitted.isEmpty() || containsKey(permitted, item->data(0, kNumberRole).toString());
    };
    // The root is never stored itself: its number is empty, which TargetChoice refuses, so its
    // departments are added one by one.
    if (!node->parent()) {
        for (int i = 0; i < node->childCount(); ++i)
            if (mayChoose(node->child(i)))
                m_choice.chooseDepartment(node->child(i)->data(0, kNumberRole).toString(), node->child(i)->text(0));
    } else if (mayChoose(node)) {
        m_choice.chooseDepartment(node->data(0, kNumberRole).toString(), node->text(0));
    } else if (qz::PlaySoundError) {
        qz::PlaySoundError();
    }
    rebuildChosenTree();
}

void DepartmentHolderPicker::chooseCurrentHolder()
{
    const QModelIndex current = dbgAttendRule->currentIndex();
    if (!current.isValid())
        return;
    const QSqlRecord row = m_holders.record(m_sortedHolders.mapToSource(current).row());
    const QString number = records::trimmedValue(row, QStringLiteral("HolderNo"));
    // A number already chosen is left as it is, so adding a holder twice does no harm.
    m_choice.chooseHolder(number, number + QStringLiteral(" : ") + records::trimmedValue(row, QStringLiteral("HolderName")));
    rebuildChosenTree();
}

void DepartmentHolderPicker::trvDepartmentDblClick()
{
    chooseDepartmentNode(trvDepartment->currentItem());
}

void DepartmentHolderPicker::dbgAttendRuleDblClick()
{
    chooseCurrentHolder();
}

void DepartmentHolderPicker::btnAddClick()
{
    if (m_lastSide == Side::Departments)
        chooseDepartmentNode(trvDepartment->currentItem());
    else
        chooseCurrentHolder();
}

// Adds everything on the side used last: through the tree's root, or each row the grid lists.
void DepartmentHolderPicker::btnAddAllClick()
{
    if (m_lastSide == Side::Departments) {
        chooseDepartmentNode(trvDepartment->topLevelItem(0));
        return;
    }
    // Walks the rows in the order shown, so the chosen holders follow the grid's sorting. The
    // right-hand tree is redrawn once, after the loop.
    for (int row = 0; row < m_sortedHolders.rowCount(); ++row) {
        const QSqlRecord record = m_holders.record(m_sortedHolders.mapToSource(m_sortedHolders.index(row, 0)).row());
        const QString number = records::trimmedValue(record, QStringLiteral("HolderNo"));
        m_choice.chooseHolder(number,
                              number + QStringLiteral(" : ") + records::trimmedValue(record, QStringLiteral("HolderName")));
    }
    rebuildChosenTree();
}

// Serves both a double click on the right-hand tree and the remove button. A root empties its
// whole list, any other node removes one entry.
void DepartmentHolderPicker::trvSelectDblClick()
{
    // Only a node the user selected is removed; without one nothing is.
    const QList<QTreeWidgetItem*> selected = trvSelect->selectedItems();
    QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.front();
    if (!node) {
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        return;
    }
    if (node == m_holderRoot) {
        m_choice.clearHolders();
    } else if (node == m_departmentRoot) {
        m_choice.clearDepartments();
    } else if (node->parent() == m_holderRoot) {
        // The node's position is also its index in m_choice, because rebuildChosenTree adds the
        // children in list order. Sorting that tree would remove the wrong entry.
        m_choice.removeHolder(m_holderRoot->indexOfChild(node));
    } else {
        m_choice.removeDepartment(m_departmentRoot->indexOfChild(node));
    }
    rebuildChosenTree();
}

void DepartmentHolderPicker::btnRemoveAllClick()
{
    m_choice.clear();
    rebuildChosenTree();
}

// Must follow each change of m_choice. It deletes the child nodes, so a pointer to one is invalid
// afterwards; the roots remain.
void DepartmentHolderPicker::rebuildChosenTree()
{
    // Detached children no longer belong to the tree, so they are deleted here.
    for (QTreeWidgetItem* root : {m_holderRoot, m_departmentRoot})
        qDeleteAll(root->takeChildren());
    for (const ChosenItem& item : m_choice.holders())
        new QTreeWidgetItem(m_holderRoot, {item.text});
    for (const ChosenItem& item : m_choice.departments())
        new QTreeWidgetItem(m_departmentRoot, {item.text});
    trvSelect->expandAll();
    // With nothing left selected, a second press of the remove button cannot take away an entry
    // the user did not pick.
    trvSelect->clearSelection();
    trvSelect->setCurrentItem(nullptr);
}

// Focus events are only noted and passed on, so reaching the tree or the grid by keyboard also
// sets the side for Add.
bool DepartmentHolderPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == trvDepartment)
            m_lastSide = Side::Departments;
        else if (watched == dbgAttendRule)
            m_lastSide = Side::Holders;
    }
    // The wheel moves the holder grid's current row, one holder per turn.
    if (watched == dbgAttendRule->viewport() && event->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const int rows = m_sortedHolders.rowCount();
        if (rows > 0 && delta != 0) {
            const int current = dbgAttendRule->currentIndex().isValid() ? dbgAttendRule->currentIndex().row() : 0;
            // Only the direction counts, not the size of the delta. With 5 rows and row 4 current,
            // a turn down gives 5, which is clamped back to 4; from row 2 it gives 3.
            const int row = std::clamp(current + (delta < 0 ? 1 : -1), 0, rows - 1);
            dbgAttendRule->setCurrentIndex(m_sortedHolders.index(row, 0));
        }
        // Consumed even when no row moves, so the grid does not also scroll by itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qz::pickers
