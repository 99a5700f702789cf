/*
 * Lets the user pick one holder from a department tree and a grid, and returns the number. Tree,
 * switch, number search and Refresh all go through loadHolders, which builds the statement and
 * keeps its text, values and order in members; showList then runs it. A title click changes only
 * the kept order and runs the same list again. Buttons and mouse wheel meet in moveBy, which moves
 * the current row that OK reads. The constructor restores the switch and the grid layout, and the
 * destructor saves them.
 */
#include "HolderPicker.h"

#include "OpenForms.h"
#include "UtilityRuntime.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/DepartmentTreeKeeper.h"
#include "qz/records/ListMoves.h"
#include "qz/records/RecordQueries.h"
#include "qz/records/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>

namespace qz::utility {

namespace {

// Gives one mark per value for an IN list: 3 becomes "?,?,?". The caller must bind exactly as many
// values, in the same order.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

// The cues are function pointers that may be unset; without one the action stays silent.
void sound(void (*cue)())
{
    if (cue)
        cue();
}

} // namespace

HolderPicker::HolderPicker(const QString& layoutKey, bool onServiceByDefault, QWidget* parent)
    : QDialog(parent), m_layoutKey(layoutKey)
{
    setObjectName(QStringLiteral("frmSelectHolder"));
    setWindowTitle(QStringLiteral("Select Holder"));
    resize(640, 420);
    m_trvDepartment = new QTreeWidget(this);
    m_trvDepartment->setObjectName(QStringLiteral("trvDepartment"));
    m_trvDepartment->setHeaderHidden(true);
    m_dgHolderData = new QTableView(this);
    m_dgHolderData->setObjectName(QStringLiteral("dgHolderData"));
    m_dgHolderData->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dgHolderData->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dgHolderData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_holders = new QSqlQueryModel(this);
    m_dgHolderData->setModel(m_holders);
    m_edtHolderNo = new QLineEdit(this);
    m_edtHolderNo->setObjectName(QStringLiteral("edtHolderNo"));
    auto* btnScan = new QPushButton(QStringLiteral("&Search"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    m_chkShowPunch = new QCheckBox(QStringLiteral("Show PunchCard Holder"), this);
    m_chkShowPunch->setObjectName(QStringLiteral("chkShowPunch"));
    auto* moves = new QHBoxLayout;
    // Adds the button to the row of moves and returns it, so that it can be connected once all
    // widgets exist.
    const auto addButton = [&](const char* name, const char* caption) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        moves->addWidget(button);
        return button;
    };
    auto* btnRefresh = addButton("btnRefresh", "&Refresh");
    auto* btnFirst = addButton("btnFirst", "&First");
    auto* btnPrev = addButton("btnPrev", "&Prior");
    auto* btnNext = addButton("btnNext", "&Next");
    auto* btnLast = addButton("btnLast", "&Last");
    moves->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    auto* btnOk = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_trvDepartment, 0, 0, 3, 1);
    layout->addWidget(m_edtHolderNo, 0, 1);
    layout->addWidget(btnScan, 0, 2);
    layout->addWidget(m_dgHolderData, 1, 1, 1, 2);
    layout->addWidget(m_chkShowPunch, 2, 1);
    layout->addLayout(moves, 3, 0, 1, 3);
    layout->addWidget(buttons, 4, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    const QString stored = qz::IniFile::read(programIni(), QStringLiteral("SelectHolderForm"), QStringLiteral("ShowPunchCard"));
    // A stored value wins over the caller's default. Only a nonzero number switches it on: "1" is
    // on, while "0" and text that is no number are off.
    m_chkShowPunch->setChecked(stored.isEmpty() ? onServiceByDefault : stored.trimmed().toInt() != 0);

    // The tree of the departments this user may see.
    QSqlDatabase* db = mainConnection();
    const QStringList permitted = permittedDepartments();
    auto* root = new QTreeWidgetItem(m_trvDepartment, {messageText(this, "AllDepartment", QStringLiteral("All Departments"))});
    if (db) {
        QSqlQuery departments(*db);
        departments.prepare(QStringLiteral("SELECT DepartmentNo, DepartmentName FROM DepartmentData")
                            + (permitted.isEmpty() ? QString()
                                                   : QStringLiteral(" WHERE DepartmentNo IN (%1)").arg(placeholders(int(permitted.size()))))
                            + QStringLiteral(" ORDER BY DepartmentNo"));
        // One value per mark, in the list's order. With no permitted departments there is neither
        // a WHERE clause nor a value to bind.
        for (const QString& department : permitted)
            departments.addBindValue(department);
        if (departments.exec()) {
            while (departments.next()) {
                // Only department nodes carry a number under UserRole. The root has none, so
                // choosing it passes an empty department, which loadHolders takes as no
                // restriction.
                auto* node = new QTreeWidgetItem(root, {departments.value(1).toString().trimmed()});
                node->setData(0, Qt::UserRole, departments.value(0).toString().trimmed());
            }
        }
    }
    m_trvDepartment->expandAll();
    m_trvDepartment->setCurrentItem(root);
    // A department taken from the user leaves the tree at the next click on it and at Refresh.
    m_treeKeeper = new qz::records::DepartmentTreeKeeper(m_trvDepartment, Qt::UserRole, [this] { return permittedDepartments(); });
    localise(this);

    // Connected after the root was made current, so that selection does not start a listing; the
    // constructor runs the first one itself below.
    connect(m_trvDepartment, &QTreeWidget::currentItemChanged, this, &HolderPicker::trvDepartmentChange);
    // A collapsed node is opened again at once, which keeps the departments in view.
    connect(m_trvDepartment, &QTreeWidget::itemCollapsed, m_trvDepartment, &QTreeWidget::expandItem);
    connect(m_chkShowPunch, &QCheckBox::clicked, this, &HolderPicker::chkShowPunchClick);
    connect(btnScan, &QPushButton::clicked, this, &HolderPicker::btnScanClick);
    connect(m_edtHolderNo, &QLineEdit::returnPressed, this, &HolderPicker::btnScanClick);
    connect(btnOk, &QPushButton::clicked, this, &HolderPicker::btnOkClick);
    connect(m_dgHolderData, &QTableView::doubleClicked, this, &HolderPicker::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRefresh, &QPushButton::clicked, this, &HolderPicker::btnRefreshClick);
    connect(btnFirst, &QPushButton::clicked, this, [this] { moveClick(-2); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { moveClick(-1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { moveClick(1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { moveClick(2); });
    connect(m_dgHolderData->horizontalHeader(), &QHeaderView::sectionClicked, this, &HolderPicker::dgHolderDataTitleClick);
    // Wheel events of a scrolling view arrive at its viewport, so the filter has to sit there and
    // not on the table.
    m_dgHolderData->viewport()->installEventFilter(this);

    loadHolders(QString(), QString());
    // Comes after the first listing, so that the grid has its columns when it is handed over with
    // the layout key.
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_dgHolderData, m_layoutKey.toUtf8().constData());
    trackForm(this);
}

// Runs however the dialog was left, so switch and layout are kept after Cancel too. The child
// widgets still exist here, because the base class destroys them after this body.
HolderPicker::~HolderPicker()
{
    qz::IniFile::write(programIni(), QStringLiteral("SelectHolderForm"), QStringLiteral("ShowPunchCard"),
                       m_chkShowPunch->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (qz::SetDBGridView)
        qz::SetDBGridView(m_dgHolderData, m_layoutKey.toUtf8().constData());
}

// Gives an empty path when the main program has not supplied the function.
QString HolderPicker::programIni() const
{
    return qz::GetProgramIniFile ? QString::fromUtf8(qz::GetProgramIniFile()) : QString();
}

// Holders with a department, of the departments the user may see, narrowed to one department,
// one holder number and holders on service as asked; every value bound. everyHolder: every
// holder the user may see, in department order, whatever the switch says.
void HolderPicker::loadHolders(const QString& department, const QString& holderNo, bool everyHolder)
{
    // The condition that is always true lets each filter below add itself with AND, whichever of
    // them apply. Marks and values must grow together: departments A and B permitted and A chosen
    // gives "IN (?,?)" and "= ?" with the values A, B, A.
    QString sql = QStringLiteral("SELECT HolderData.HolderNo, HolderData.HolderName FROM DepartmentData "
                                 "INNER JOIN HolderData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo WHERE 1 = 1");
    QVariantList values;
    // Read at each listing: a department taken from the user meanwhile lists nobody.
    const QStringList permitted = permittedDepartments();
    if (!permitted.isEmpty()) {
        sql += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)").arg(placeholders(int(permitted.size())));
        for (const QString& d : permitted)
            values << d;
    }
    // Added to the permitted list, not put in its place, so a node still showing a department that
    // was taken away lists nobody.
    if (!department.isEmpty()) {
        sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        values << department;
    }
    if (!holderNo.isEmpty()) {
        sql += QStringLiteral(" AND HolderData.HolderNo = ?");
        values << holderNo;
    }
    if (m_chkShowPunch->isChecked() && !everyHolder)
        sql += QStringLiteral(" AND HolderData.PunchCard = 1");
    m_listSql = sql;
    m_listValues = values;
    // Each new listing goes back to the standard order, so a sort chosen by title click lasts only
    // until the next filter change.
    m_order = everyHolder ? QStringLiteral("HolderData.DepartmentNo, HolderData.HolderNo")
                          : QStringLiteral("HolderData.HolderNo");
    showList();
}

QStringList HolderPicker::permittedDepartments() const
{
    // No row means all departments. Rights that cannot be read keep the lists to a department no
    // row has, so nothing is listed rather than everything.
    QSqlDatabase* db = mainConnection();
    // One empty department number instead of an empty list, because an empty list would mean every
    // department.
    if (!db)
        return {QString()};
    const QString user = qz::GetLoginUserID ? QString::fromUtf8(qz::GetLoginUserID()) : QString();
    return qz::records::userDepartments(*db, user).value_or(QStringList{QString()});
}

void HolderPicker::showList()
{
    QSqlDatabase* db = mainConnection();
    if (!db)
        return;
    QSqlQuery query(*db);
    // The kept statement has no ORDER BY, which is what allows a title click to sort again without
    // rebuilding the filters.
    query.prepare(m_listSql + QStringLiteral(" ORDER BY ") + m_order);
    for (const QVariant& value : m_listValues)
        query.addBindValue(value);
    query.exec();
    m_holders->setQuery(std::move(query));
    qz::records::captionColumns(*m_holders, kLanguageSection);
    // Makes the first row current, so that OK and the moves have a row to work from right after a
    // listing.
    if (m_holders->rowCount() > 0)
        m_dgHolderData->selectRow(0);
}

void HolderPicker::trvDepartmentChange()
{
    const QTreeWidgetItem* node = m_trvDepartment->currentItem();
    // Without a current node the department is empty and all permitted ones are listed. The empty
    // holder number drops an earlier number search.
    loadHolders(node ? node->data(0, Qt::UserRole).toString() : QString(), QString());
}

// Lists the current node again; loadHolders reads the new state of the switch itself.
void HolderPicker::chkShowPunchClick()
{
    trvDepartmentChange();
}

// Searches all permitted departments, not just the chosen node, while the switch still applies. An
// empty number adds no condition and so lists everyone those filters allow.
void HolderPicker::btnScanClick()
{
    loadHolders(QString(), m_edtHolderNo->text().trimmed());
}

// The tree is cleaned before the listing. If the current node goes, the tree's change of current
// item starts a listing of its own, and the full list has to come after that one to stay on
// screen.
void HolderPicker::btnRefreshClick()
{
    sound(qz::PlaySoundOk);
    m_treeKeeper->removeTakenDepartments();
    loadHolders(QString(), QString(), true);
}

// -2 first, -1 prior, 1 next, 2 last.
void HolderPicker::moveClick(int step)
{
    // The sound belongs to the buttons; the wheel calls moveBy directly and stays silent.
    sound(qz::PlaySoundClick);
    moveBy(step);
}

void HolderPicker::moveBy(int step)
{
    // The model may fetch its rows in batches, and rowCount() then counts only those fetched so
    // far. The last row is known only after the rest has been read.
    if (step == 2)
        while (m_holders->canFetchMore())
            m_holders->fetchMore();
    const int rows = m_holders->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = m_dgHolderData->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // With 10 rows, -2 gives row 0 and 2 gives row 9. Single steps stop at the ends: from row 9, 1
    // makes 10, which is clamped back to 9.
    const int target = step == -2 ? 0 : step == 2 ? rows - 1 : std::clamp(row + step, 0, rows - 1);
    m_dgHolderData->selectRow(target);
}

// The first click on a title sorts by it descending, the next one ascending, and so on.
void HolderPicker::dgHolderDataTitleClick(int column)
{
    sound(qz::PlaySoundClick);
    // The header reports the logical column, which matches the field's position in the record even
    // after the user has moved columns.
    const QString field = m_holders->record().fieldName(column);
    if (field.isEmpty())
        return;
    // The previous order goes in because the new direction depends on it. The table prefix keeps
    // the form that loadHolders gives the order.
    m_order = qz::records::titleClickSort(m_order, QStringLiteral("HolderData.") + field);
    showList();
}

bool HolderPicker::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel moves the current holder, one per notch.
    if (watched == m_dgHolderData->viewport() && event->type() == QEvent::Wheel) {
        if (const int step = qz::records::wheelRowStep(static_cast<QWheelEvent*>(event)))
            moveBy(step);
        // Consumed even when the step is 0, otherwise the view would scroll as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Without a current row the dialog stays open and the selection is cleared. Otherwise the number
// is taken from model column 0, the first field of the statement, wherever that column stands on
// screen, and is trimmed and cut to 20 characters.
void HolderPicker::btnOkClick()
{
    const QModelIndex current = m_dgHolderData->currentIndex();
    if (m_holders->rowCount() == 0 || !current.isValid()) {
        sound(qz::PlaySoundQuestion);
        m_selected.clear();
        return;
    }
    m_selected = m_holders->data(m_holders->index(current.row(), 0)).toString().trimmed().left(20);
    accept();
}

QString pickHolder(const QString& layoutKey, bool onServiceByDefault)
{
    HolderPicker picker(layoutKey, onServiceByDefault, QApplication::activeWindow());
    qz::records::placeDialog(&picker);
    // The result code is not needed: a number is stored only on the way to accept(), so a
    // cancelled picker returns the empty text.
    picker.exec();
    return picker.selectedHolderNo();
}

} // namespace qz::utility
