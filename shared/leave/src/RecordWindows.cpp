/*
 * Builds the SQL of a period list and gives the record windows their common behaviour: grid,
 * period boxes, row moves, deletion, closing and, for entry windows, the edit state. takePeriod
 * fixes the period in m_from and m_to. The rows of m_list reach the grid through the proxy
 * m_shownRows, so a row number must be mapped back before m_list is read. In entry windows m_mode
 * and m_modified track whether there is something to save, m_busy holds back change marks during a
 * move, and m_shownRecord is the stored copy an edit is compared with.
 */
#include "qz/leave/RecordWindows.h"

#include "qz/Binders.h"
#include "qz/attendance/AttendRules.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/DateBox.h"
#include "qz/records/ModeBar.h"
#include "qz/records/ListMoves.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace qz::leave {

namespace {
// The rights-mask bit of OK: without it an entry window saves nothing.
constexpr int kOkRight = 0x10;
} // namespace

// Values are appended in the order of their placeholders: period, department, holder, permitted
// departments. Columns, table, date column and order become SQL text as they are, so they must not
// come from user input. The inner joins leave out a record whose holder, type or department row is
// missing.
records::Statement periodListStatement(const QSqlDatabase& db, const QString& columns, const char* table,
                                       const char* dateColumn, const QString& department, const QStringList& restriction,
                                       const QString& holder, const QDate& from, const QDate& to, const QString& order)
{
    const QString t = QLatin1String(table);
    const QString date = t + QStringLiteral(".") + QLatin1String(dateColumn);
    const QString holderNo = t + QStringLiteral(".HolderNo");
    records::Statement statement;
    statement.sql = QStringLiteral("SELECT ") + columns
        + QStringLiteral(" FROM ((%1 INNER JOIN HolderData "
                         "ON %3) INNER JOIN AttendType ON %1.AttendNo = "
                         "AttendType.AttendNo) INNER JOIN DepartmentData ON HolderData.DepartmentNo = "
                         "DepartmentData.DepartmentNo WHERE %2 >= ? AND %2 <= ?")
              .arg(t, date, attendance::holderKeysMatch(db, holderNo, QStringLiteral("HolderData.HolderNo")));
    statement.values << from << to;
    if (!department.isEmpty()) {
        statement.sql += QStringLiteral(" AND DepartmentData.DepartmentNo = ?");
        statement.values << department;
    }
    if (!holder.isEmpty()) {
        statement.sql += QStringLiteral(" AND ") + attendance::holderKeyIs(db, holderNo);
        statement.values += attendance::holderKeyValues(holder);
    }
    const records::Statement permitted = pickers::departmentCondition(QStringLiteral("HolderData.DepartmentNo"), restriction);
    statement.sql += permitted.sql;
    statement.values += permitted.values;
    statement.sql += QStringLiteral(" ORDER BY ") + order;
    return statement;
}

RecordListWindow::RecordListWindow(const RecordWindowKind& kind, QSqlDatabase db, int rights, QSize size,
                                   QWidget* parent)
    : QWidget(parent), m_kind(kind), m_db(std::move(db)), m_rights(rights)
{
    // An accepted close deletes the window, so it must live on the heap and not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QLatin1String(kind.objectName));
    setWindowTitle(QString::fromLatin1(kind.title));
    resize(size);
}

RecordListWindow::~RecordListWindow() = default;

QTableView* RecordListWindow::buildListGrid(QWidget* parent, QAbstractProxyModel* shown)
{
    m_shownRows = shown;
    shown->setSourceModel(&m_list);
    m_grid = new QTableView(parent);
    m_grid->setObjectName(QLatin1String(m_kind.gridName));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->setModel(shown);
    // Key presses arrive at the grid itself and wheel events at its viewport, so eventFilter has
    // to watch both.
    m_grid->installEventFilter(this);
    // The wheel moves the list's current row instead of scrolling the grid.
    m_grid->viewport()->installEventFilter(this);
    return m_grid;
}

void RecordListWindow::addPeriod(QWidget* parent, QBoxLayout* layout, const char* monthButton)
{
    dtpFromDate = new QDateEdit(parent);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    records::setupDateBox(dtpFromDate);
    auto* lblTo = new QLabel(QStringLiteral("~"), parent);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    dtpToDate = new QDateEdit(parent);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    records::setupDateBox(dtpToDate);
    layout->addWidget(dtpFromDate);
    layout->addWidget(lblTo);
    layout->addWidget(dtpToDate);
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QPushButton(QString::number(month), parent);
        button->setObjectName(QString::fromLatin1(monthButton).arg(month));
        button->setFixedWidth(28);
        layout->addWidget(button);
        // The month of the From year, listed at once: a list left on the month before hid the
        // records the user went on to enter for the month chosen.
        connect(button, &QPushButton::clicked, this, [this, month] {
            // Taken before either box changes. With From in 2024, button 2 sets 1 to 29 February
            // 2024.
            const QDate first(dtpFromDate->date().year(), month, 1);
            dtpFromDate->setDate(first);
            dtpToDate->setDate(QDate(first.year(), month, first.daysInMonth()));
            // Looked up at the click, so the search button may be built after the period row;
            // without it only the dates change.
            if (auto* scan = findChild<QAbstractButton*>(QStringLiteral("btnScan")))
                scan->click();
        });
    }
}

void RecordListWindow::addSearchButton(QWidget* parent, QBoxLayout* layout)
{
    auto* btnScan = new QPushButton(tr("Start Search"), parent);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    layout->addWidget(btnScan);
    layout->addStretch();
}

// On failure m_from and m_to keep the last good period, and the To box is set to the From date, so
// a repeat with the dates left as they are passes.
bool RecordListWindow::takePeriod()
{
    if (dtpToDate->date() < dtpFromDate->date()) {
        playSound(qz::PlaySoundError);
        showMessage("InvalidDate", 16);
        dtpToDate->setDate(dtpFromDate->date());
        return false;
    }
    m_from = dtpFromDate->date();
    m_to = dtpToDate->date();
    return true;
}

// A name is tried as a button first and then as an action; one that matches neither is passed
// over.
void RecordListWindow::enableByRights(std::span<const RightControl> rights)
{
    for (const RightControl& right : rights) {
        const bool allowed = (m_rights & right.bit) != 0;
        if (auto* button = findChild<QAbstractButton*>(QLatin1String(right.name)))
            button->setEnabled(allowed);
        else if (auto* action = findChild<QAction*>(QLatin1String(right.name)))
            action->setEnabled(allowed);
    }
}

// The buttons are looked up here, so they must exist before this call. Steps 0 and 2 are codes for
// the first and last row; -1 and 1 are relative moves.
void RecordListWindow::connectMoves()
{
    const std::pair<const char*, int> moves[] = {{"btnFirst", 0}, {"btnPrev", -1}, {"btnNext", 1}, {"btnLast", 2}};
    for (const auto& [name, step] : moves)
        connect(findChild<QToolButton*>(QLatin1String(name)), &QToolButton::clicked, this,
                [this, step = step] { moveTo(step); });
}

// leaveRow comes before the count, so the target is worked out from the list as that call leaves
// it. With 5 rows, Next on row 4 stays at 4; without a current row it goes to 1. rowMoved runs
// once after the selection, even if the row stayed the same.
void RecordListWindow::moveTo(int step)
{
    leaveRow();
    const int count = m_shownRows->rowCount();
    if (count == 0)
        return;
    const int now = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    const int target = step == 0 ? 0 : step == 2 ? count - 1 : std::clamp(now + step, 0, count - 1);
    // setModified ignores changes while this is set, so what the selection sets off does not count
    // as the user's edit.
    m_busy = true;
    selectShownRow(target);
    m_busy = false;
    rowMoved();
}

// indexOf gives -1 for a list without HolderNo; column 0 is then taken, since an index with column
// -1 would be invalid.
void RecordListWindow::selectShownRow(int row)
{
    m_grid->setCurrentIndex(m_shownRows->index(row, std::max(0, m_list.record().indexOf(QStringLiteral("HolderNo")))));
}

// The grid's rows are proxy rows, whose numbers differ from those of m_list once the proxy sorts
// or filters. -1 means there is no current row.
int RecordListWindow::currentSourceRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    return index.isValid() ? m_shownRows->mapToSource(index).row() : -1;
}

// Without a current row the invalid variant converts to 0 or to an empty string, which callers
// such as btnEditClick can test directly.
QVariant RecordListWindow::current(const char* column) const
{
    const int row = currentSourceRow();
    return row < 0 ? QVariant() : m_list.record(row).value(QLatin1String(column));
}

void RecordListWindow::wheelTurned(int step)
{
    const int count = m_shownRows->rowCount();
    if (count == 0)
        return;
    const int now = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    selectShownRow(std::clamp(now + step, 0, count - 1));
}

// The checks run from the right to the record's state to the question, so the user is asked only
// about a record that passed both. Only the answer 6 counts as consent.
bool RecordListWindow::deleteAnswered(bool mayDelete, bool confirmed)
{
    if (!mayDelete) {
        playSound(qz::PlaySoundError);
        return false;
    }
    if (confirmed) {
        playSound(qz::PlaySoundError);
        showMessage("NotDeleteConfrim", m_kind.refusalFlags);
        return false;
    }
    playSound(qz::PlaySoundQuestion);
    return showMessage("DeleteRecord", 36) == 6;
}

DeleteResult RecordListWindow::deleteListed(RecordKind kind, const std::vector<qint64>& dataNos)
{
    DeleteResult result = deleteRecords(m_db, kind, dataNos);
    if (!result.ok) {
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(m_kind.section, "DeleteError", result.error, 16);
        return result;
    }
    // The mark follows the rows really deleted; with none, closeEvent has no change to announce.
    if (!result.deleted.empty())
        m_changedSinceOpen = true;
    return result;
}

int RecordListWindow::showMessage(const char* key, int flags) const
{
    return plugin::showSectionMessage(m_kind.section, key, flags);
}

void RecordListWindow::playSound(void (*cue)())
{
    plugin::playCue(cue);
}

bool RecordListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Wheel) {
        if (const int step = records::wheelRowStep(static_cast<QWheelEvent*>(event)))
            wheelTurned(step);
        // Consumed even when no step results, or the grid would scroll away from its current row.
        return true;
    }
    if (m_grid && watched == m_grid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key follows the button: with btnDelete missing or disabled nothing is deleted, yet
        // the key is still consumed.
        if (auto* button = findChild<QToolButton*>(QStringLiteral("btnDelete")); button && button->isEnabled())
            btnDeleteClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// closing and the hand-over of the grid come before accept, while the widgets still exist.
// SetDBGridView is a pointer that may be unset, hence the test.
void RecordListWindow::closeEvent(QCloseEvent* event)
{
    if (m_changedSinceOpen)
        showMessage(m_kind.changedMessage, 64);
    closing();
    if (qz::SetDBGridView)
        qz::SetDBGridView(m_grid, m_kind.layoutKey);
    playSound(qz::PlaySoundClose);
    event->accept();
}

RecordEntryWindow::~RecordEntryWindow() = default;

// Pending changes are settled first, so row count, mode and Confirm are read as that step left
// them. In Edit mode the button switches back to View and shows the record again; a record with a
// non-zero Confirm is refused.
void RecordEntryWindow::btnEditClick()
{
    offerSaveEdit();
    if (m_list.rowCount() == 0) {
        playSound(qz::PlaySoundError);
        return;
    }
    if (m_mode == Mode::Edit) {
        setMode(Mode::View);
        showRecord();
        return;
    }
    if (current("Confirm").toInt() != 0) {
        playSound(qz::PlaySoundError);
        showMessage("NotEditConfrim", m_kind.refusalFlags);
        return;
    }
    setMode(Mode::Edit);
    editEntered();
}

void RecordEntryWindow::btnOkClick()
{
    // Enter in the reason box and the save question reach OK as well: without its right nothing
    // is saved.
    if (!(m_rights & kOkRight)) {
        playSound(qz::PlaySoundError);
        return;
    }
    save();
}

void RecordEntryWindow::btnCancelClick()
{
    offerSaveEdit();
}

QGridLayout* RecordEntryWindow::addDataPanel(QWidget* page)
{
    pnDataEdit = new QWidget(page);
    pnDataEdit->setObjectName(QStringLiteral("pnDataEdit"));
    return new QGridLayout(pnDataEdit);
}

void RecordEntryWindow::addModeBar(QBoxLayout* layout)
{
    m_modePanel = records::addModeBar(this, layout, false).mode;
}

void RecordEntryWindow::setModified()
{
    if (!m_busy && m_mode != Mode::View)
        m_modified = true;
}

// Keeps a copy, which stays as it was read even if m_list is filled anew; an empty record stands
// for no current row.
void RecordEntryWindow::takeShownRecord()
{
    const int row = currentSourceRow();
    m_shownRecord = row < 0 ? QSqlRecord() : m_list.record(row);
}

// Guards against a list that moved on since the record was taken: a copy with DataNo 12 is
// returned only while the current row is still DataNo 12, otherwise an empty record.
QSqlRecord RecordEntryWindow::shownListedRecord() const
{
    const int row = currentSourceRow();
    if (row < 0 || m_shownRecord.isEmpty()
        || m_list.record(row).value(QStringLiteral("DataNo")).toLongLong()
               != m_shownRecord.value(QStringLiteral("DataNo")).toLongLong())
        return {};
    return m_shownRecord;
}

// Gives the time rules what they may treat as already stored. Outside Edit it is empty, so no
// number escapes its range check and no minutes are kept.
StoredNumbers RecordEntryWindow::editedNumbers() const
{
    if (m_mode != Mode::Edit)
        return {};
    const auto number = [this](const char* column) -> std::optional<double> {
        const int index = m_shownRecord.indexOf(QLatin1String(column));
        return index < 0 ? std::nullopt : std::optional<double>(m_shownRecord.value(index).toDouble());
    };
    StoredNumbers stored{number("Unit"), number("CountRatio"), number("PatchRatio")};
    // The record's minutes were counted from its day's shift and its type as well: they are the
    // record's while the entry keeps both.
    const QString dayColumn = m_shownRecord.contains(QStringLiteral("LeaveDate")) ? QStringLiteral("LeaveDate")
                                                                                   : QStringLiteral("OverTimeDate");
    const auto column = [this](const char* name) { return m_shownRecord.value(QLatin1String(name)); };
    // A changed date or type leaves minutes unset, so they are counted afresh. In a record without
    // BecomePatch and PatchTime these lookups give false and 0.
    if (m_date->date() == m_shownRecord.value(dayColumn).toDate()
        && chosenTypeCode(cmbType).compare(column("AttendNo").toString().trimmed(), Qt::CaseInsensitive) == 0)
        stored.minutes = StoredMinutes{column("FromTime").toString(), column("ToTime").toString(),
                                       column("TotalTime").toInt(), column("BecomePatch").toInt() != 0,
                                       column("PatchTime").toDouble()};
    return stored;
}

void RecordEntryWindow::offerSaveEdit()
{
    // Without the OK right nothing is saved: the entry is shown as stored again, as after No,
    // and the error sound says why nothing was asked.
    if (m_modified && !(m_rights & kOkRight)) {
        showRecord();
        // Cleared after showRecord, so boxes it refills cannot leave the mark set.
        m_modified = false;
        playSound(qz::PlaySoundError);
        return;
    }
    askToSaveChanges(m_kind.section, m_modified, [this] { btnOkClick(); }, [this] { showRecord(); });
}

} // namespace qz::leave
