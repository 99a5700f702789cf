/*
 * Lists the leave or overtime records of a period and lets the user confirm them, cancel
 * confirmations, set delete marks and delete. One window class serves both kinds and takes the
 * differences from a ConfirmDefinition. openList loads the rows into m_list, and the grid shows
 * them through the sorting model m_shown, so a shown row has to be mapped with sourceRow before
 * cell can read it. The handlers write through the shared leave functions and then call openList,
 * because the loaded rows do not follow the database. m_changedSinceOpen remembers that a reminder
 * to analyse again is due.
 */
#include "TfrmConfirm.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/records/CommandBar.h"
#include "qz/leave/Confirmation.h"
#include "qz/leave/EntryWidgets.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/KeyText.h"
#include "qz/pickers/HolderRights.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ListMoves.h"
#include "qz/records/RecordQueries.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz::leave {

// Its changed message is the reminder to analyse again.
struct ConfirmDefinition : RecordWindowKind {
    // Chooses the overtime functions for confirming, marking and deleting, and adds the sPatchTime
    // column; false stands for leave.
    bool overTime;
    const char* table;
    // Stored without the table name: listStatement adds it for the SQL, while the log keys read
    // the cell by this bare name.
    const char* dateColumn;
    // Names as they appear in the result, aliases included. Columns not named here are still
    // loaded but hidden, such as DataNo, which the writes need as the record's key.
    QStringList shownColumns;
};

namespace {

// Has no sPatchTime, because listStatement selects that column for overtime alone.
const ConfirmDefinition kLeaveConfirm{
    {"frmTimeAttendanceLeaveConfirm", "Leave Data Confirm", kLeaveConfirmProgram, "dgLeaveData",
     "QZTimeAttendanceInputOfConfirmLeaveData", kLanguageSection, "ReAnalyseLeave", 16},
    false, "LeaveData", "LeaveDate",
    {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("LeaveDate"), QStringLiteral("AttendTypeName"),
     QStringLiteral("FromTime"), QStringLiteral("ToTime"), QStringLiteral("sTotalTime"), QStringLiteral("Reason"),
     QStringLiteral("DelMark"), QStringLiteral("Confirm")}};

const ConfirmDefinition kOverTimeConfirm{
    {"frmTimeAttendanceOverTimeConfirm", "OverTime Data Confirm", kOverTimeConfirmProgram, "dgOverTimeData",
     "QZTimeAttendanceInputOfConfirmOverTimeData", kLanguageSection, "ReAnalyseOvertime", 16},
    true, "OverTimeData", "OverTimeDate",
    {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("OverTimeDate"),
     QStringLiteral("AttendTypeName"), QStringLiteral("FromTime"), QStringLiteral("ToTime"), QStringLiteral("sTotalTime"),
     QStringLiteral("sPatchTime"), QStringLiteral("Reason"), QStringLiteral("DelMark"), QStringLiteral("Confirm")}};

// The listed records of the period, of one department or of all the user may see, in date,
// department, holder and time order.
records::Statement listStatement(const QSqlDatabase& db, const ConfirmDefinition& d, const QString& department,
                                 const QStringList& restriction, const QDate& from, const QDate& to)
{
    const QString t = QLatin1String(d.table);
    const QString date = t + QStringLiteral(".") + QLatin1String(d.dateColumn);
    // Dividing by 60.0 keeps the fraction: a TotalTime of 450 shows as 7.5, where an integer
    // division would give 7.
    QString columns = QStringLiteral("%1.DataNo, %1.HolderNo, HolderData.HolderName, %2, AttendType.AttendName AS AttendTypeName, "
                                     "%1.FromTime, %1.ToTime, ROUND(%1.TotalTime / 60.0, 1) AS sTotalTime, ")
                          .arg(t, date);
    if (d.overTime)
        columns += QStringLiteral("ROUND(%1.PatchTime / 60.0, 1) AS sPatchTime, ").arg(t);
    // Confirm and DelMark must keep these names in the result: the window finds its mark columns,
    // its clicks and its cell values by them.
    columns += QStringLiteral("%1.Reason, %1.DelMark, %1.Confirm, %1.AttendNo").arg(t);
    return periodListStatement(db, columns, d.table, d.dateColumn, department, restriction, QString(), from, to,
                               QStringLiteral("%1, DepartmentData.DepartmentNo, %2.HolderNo, %2.FromTime").arg(date, t));
}

} // namespace

// Shows the columns in m_markColumns as a coloured, centred tick or cross and passes everything
// else through. The edit role still returns the stored value, so only the look changes.
QVariant MarkColumnsModel::data(const QModelIndex& index, int role) const
{
    if (std::find(m_markColumns.begin(), m_markColumns.end(), index.column()) != m_markColumns.end()) {
        // Only the value 1 counts as set; NULL converts to 0 and shows the cross.
        const bool set = QSortFilterProxyModel::data(index, Qt::EditRole).toInt() == 1;
        if (role == Qt::DisplayRole)
            return set ? QStringLiteral("\u2714") : QStringLiteral("\u2718");
        if (role == Qt::ForegroundRole)
            return set ? QColor(0, 128, 0) : QColor(192, 0, 0);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
    }
    return QSortFilterProxyModel::data(index, role);
}

// The order counts: buildWindow creates the widgets the later steps use, and the departments and
// dates must be in place before btnScanClick, as the first list is read from them. The stored grid
// layout is asked for after that, once the grid has had its first list.
ConfirmWindow::ConfirmWindow(const ConfirmDefinition& definition, QSqlDatabase db, int rights, QWidget* parent)
    : RecordListWindow(definition, std::move(db), rights, QSize(980, 560), parent), m_definition(definition)
{
    buildWindow();
    buildDepartments();
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kLanguageSection);
    applyRights();
    const QDate today = QDate::currentDate();
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    btnScanClick();
    if (qz::GetDBGridView)
        qz::GetDBGridView(m_grid, m_kind.layoutKey);
    playSound(qz::PlaySoundOpen);
}

void ConfirmWindow::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const records::CommandButton tools[] = {
        {"btnDelete", tr("Delete")}, {nullptr, {}},          {"btnFirst", tr("First")},
        {"btnPrev", tr("Prior")},    {"btnNext", tr("Next")}, {"btnLast", tr("Last")},
        {nullptr, {}},               {"btnRefresh", tr("Refresh")}, {"btnExit", tr("Exit")},
    };
    records::addCommandBar(this, layout, tools, QSize(44, 38));

    auto* search = new QWidget(this);
    search->setObjectName(QStringLiteral("pnlSearch"));
    auto* searchLayout = new QHBoxLayout(search);
    searchLayout->setContentsMargins(4, 2, 4, 2);
    auto* lblDepartment = new QLabel(tr("Department:"), search);
    lblDepartment->setObjectName(QStringLiteral("lblDepartment"));
    cmbDepartment = new QComboBox(search);
    cmbDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    cmbDepartment->setMinimumWidth(200);
    searchLayout->addWidget(lblDepartment);
    searchLayout->addWidget(cmbDepartment);
    searchLayout->addSpacing(8);
    addPeriod(search, searchLayout, "btn%1");
    addSearchButton(search, searchLayout);
    layout->addWidget(search);

    // The grid works on m_shown, so the row numbers it reports are those of the sorted view, not
    // of m_list.
    layout->addWidget(buildListGrid(this, &m_shown), 1);

    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("pnlActions"));
    auto* actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(4, 2, 4, 4);
    const std::pair<const char*, QString> commands[] = {
        {"btnConfirmAll", tr("Confirm All")}, {"btnCancelAll", tr("Cancel All")}, {"btnMarkAll", tr("Mark All")},
        {"btnCancelMark", tr("Cancel Mark")}, {"btnMultiDel", tr("Multi Del")},
    };
    actionLayout->addStretch();
    for (const auto& [name, caption] : commands) {
        auto* button = new QPushButton(caption, actions);
        button->setObjectName(QLatin1String(name));
        actionLayout->addWidget(button);
    }
    layout->addWidget(actions);

    // Buttons are looked up by object name, so these calls must follow the creation of the
    // widgets. A name that finds no button is skipped without any message, which makes a renamed
    // button easy to miss.
    const auto on = [this](const char* name, void (ConfirmWindow::*handler)()) {
        if (auto* button = findChild<QAbstractButton*>(QLatin1String(name)))
            connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on("btnScan", &ConfirmWindow::btnScanClick);
    on("btnConfirmAll", &ConfirmWindow::btnConfirmAllClick);
    on("btnCancelAll", &ConfirmWindow::btnCancelAllClick);
    on("btnMarkAll", &ConfirmWindow::btnMarkAllClick);
    on("btnCancelMark", &ConfirmWindow::btnCancelMarkClick);
    on("btnMultiDel", &ConfirmWindow::btnMultiDelClick);
    on("btnDelete", &ConfirmWindow::btnDeleteClick);
    on("btnRefresh", &ConfirmWindow::btnRefreshClick);
    if (auto* exit = findChild<QToolButton*>(QStringLiteral("btnExit")))
        connect(exit, &QToolButton::clicked, this, &QWidget::close);
    connectMoves();
    connect(m_grid, &QTableView::clicked, this, &ConfirmWindow::gridCellClick);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &ConfirmWindow::sortByTitle);
}

void ConfirmWindow::buildDepartments()
{
    const std::optional<pickers::PermittedDepartments> permitted =
        pickers::loadPermittedDepartments(m_db, pickers::loginUserId());
    // The entry for all departments carries an empty number, which openList passes on as the
    // department. It is there even when the permitted departments could not be loaded.
    cmbDepartment->addItem(QStringLiteral("ALL : ") + messageText("All Department"), QString());
    if (permitted)
        for (const pickers::DepartmentEntry& department : permitted->departments)
            cmbDepartment->addItem(department.number + QStringLiteral(" : ") + department.name, department.number);
    cmbDepartment->setCurrentIndex(0);
}

void ConfirmWindow::applyRights()
{
    // Confirming needs Add; marking and deleting need Delete, in the grid as on the buttons.
    const RightControl rights[] = {
        {"btnConfirmAll", kAddRight},    {"btnCancelAll", kAddRight},     {"btnDelete", kDeleteRight},
        {"btnMarkAll", kDeleteRight},    {"btnCancelMark", kDeleteRight}, {"btnMultiDel", kDeleteRight},
    };
    enableByRights(rights);
}

// Takes over the dates from the boxes first; the list stays as it is when takePeriod refuses them.
void ConfirmWindow::btnScanClick()
{
    if (takePeriod())
        openList();
}

// Repeats the list for the period last taken, so dates changed since the last scan have no effect
// here. The department does, because openList reads its box each time.
void ConfirmWindow::btnRefreshClick()
{
    openList();
}

void ConfirmWindow::openList()
{
    // The selection is remembered as a row position, not as a record, and has to be read before
    // the reload replaces the rows.
    const int keepRow = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    QString error;
    if (!records::openModel(m_list, m_db,
                            listStatement(m_db, m_definition, cmbDepartment->currentData().toString(),
                                          pickers::loginUserRestriction(m_db), m_from, m_to),
                            &error)) {
        playSound(qz::PlaySoundError);
        showMessage("SearchError", 16);
    }
    records::captionColumns(m_list, kLanguageSection);
    const QSqlRecord record = m_list.record();
    // The mark columns are looked up again at each load, because their position depends on the
    // kind: in the column list of listStatement, DelMark and Confirm stand at 9 and 10 for leave,
    // but at 10 and 11 for overtime, after sPatchTime.
    std::vector<int> marks;
    for (int i = 0; i < record.count(); ++i) {
        const QString field = record.fieldName(i);
        m_grid->setColumnHidden(i, !m_definition.shownColumns.contains(field, Qt::CaseInsensitive));
        if (field.compare(QStringLiteral("Confirm"), Qt::CaseInsensitive) == 0
            || field.compare(QStringLiteral("DelMark"), Qt::CaseInsensitive) == 0)
            marks.push_back(i);
    }
    m_shown.setMarkColumns(marks);
    m_grid->resizeColumnsToContents();
    // Keeps the selection within the new list: if the last of ten rows, row 9, was deleted, min(9,
    // 8) selects row 8. An empty list gets no selection.
    if (m_shown.rowCount() > 0)
        selectShownRow(std::min(keepRow, m_shown.rowCount() - 1));
}

// Maps a row of the sorted grid to its row in m_list. The result holds only until the next
// openList.
int ConfirmWindow::sourceRow(int shownRow) const
{
    return m_shown.mapToSource(m_shown.index(shownRow, 0)).row();
}

// Expects a row of m_list, not of the grid. A column name missing from the result gives an invalid
// value, which toInt turns into 0, so a misspelt name goes unnoticed.
QVariant ConfirmWindow::cell(int row, const char* column) const
{
    return m_list.record(row).value(QLatin1String(column));
}

// Sorts the loaded rows in m_shown without a new query. m_sort holds the field and direction as
// text, the ending " DESC" meaning descending. Clicks on the titles of the two mark columns are
// ignored.
void ConfirmWindow::sortByTitle(int column)
{
    const QString field = m_list.record().fieldName(column);
    if (field.compare(QStringLiteral("Confirm"), Qt::CaseInsensitive) == 0
        || field.compare(QStringLiteral("DelMark"), Qt::CaseInsensitive) == 0)
        return;
    // Descending unless the sort in force is a descending one, whichever column that was.
    m_sort = records::titleClickSort(m_sort, field);
    m_shown.sort(column, m_sort.endsWith(QStringLiteral(" DESC")) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Confirms one record or cancels its confirmation, and returns true when the record is in the
// wanted state afterwards. Without refusals every problem is shown at once. With it, holders
// outside the user's departments and balances out of range are collected for the caller to report
// together; the other messages still appear row by row.
bool ConfirmWindow::setConfirmed(int row, bool confirm, Refusals* refusals)
{
    const qint64 dataNo = cell(row, "DataNo").toLongLong();
    const ConfirmResult result = m_definition.overTime ? setOverTimeConfirmed(m_db, dataNo, confirm)
                                                       : setLeaveConfirmed(m_db, dataNo, confirm);
    switch (result.outcome) {
    case ConfirmOutcome::Changed:
        m_changedSinceOpen = true;
        logEdit(m_definition.program, recordKey(result.date, result.holderNo));
        // A changed balance gets a second log entry, under the holder number alone, because it
        // concerns the holder and not just this record.
        if (result.balanceChange != 0)
            logEdit(m_definition.program, result.holderNo);
        // Only a warning: the change has been made, so the method still returns true.
        if (result.punch == PunchEffect::NoCard) {
            playSound(qz::PlaySoundError);
            showMessage("HolderWithoutCard", 48);
        }
        if (result.patchNotCredited)
            showMessage("PatchNotCredited", 64);
        return true;
    // Counts as success, but nothing was changed, so there is no log entry and no reminder.
    case ConfirmOutcome::Unchanged:
        return true;
    case ConfirmOutcome::NotYours:
        if (refusals)
            refusals->notYours << result.holderNo;
        else
            pickers::refuseHolders(kLanguageSection, {result.holderNo});
        return false;
    // When collecting, a holder is added only the first time it is seen: three refused rows of one
    // holder give one entry in the message.
    case ConfirmOutcome::BalanceOutOfRange:
        if (!refusals)
            refuseBalanceOutOfRange(kLanguageSection, {result.holderNo});
        else if (refusals->outOfRangeSeen.insert(result.holderNo))
            refusals->outOfRange << result.holderNo;
        return false;
    // Never collected, so a run over all rows shows this message for each refused row. Overtime
    // has a single text; for leave the kind of balance behind the attendance type decides which
    // one appears.
    case ConfirmOutcome::BalanceRefused:
        playSound(qz::PlaySoundError);
        if (m_definition.overTime)
            showMessage("PatchCreditUsed", 16);
        else
            showMessage(balanceKindOf(result.attendNo) == BalanceKind::Special ? "Special Holiday Is Not Enough!!"
                                                                                : "PatchHolidayNotEnough",
                        16);
        return false;
    case ConfirmOutcome::Failed:
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "SaveError", result.error, 16);
        return false;
    }
    return false;
}

// A click on a Confirm or DelMark cell reverses its value; clicks on other columns do nothing
// here. The rights are tested in this handler because disabling the buttons does not stop a click
// in the grid.
void ConfirmWindow::gridCellClick(const QModelIndex& index)
{
    if (!index.isValid() || m_shown.rowCount() == 0)
        return;
    // The click gives a position in the sorted view, so both the row and the column are mapped
    // back before m_list is read.
    const int row = sourceRow(index.row());
    const QString field = m_list.record().fieldName(m_shown.mapToSource(index).column());
    if (field.compare(QStringLiteral("Confirm"), Qt::CaseInsensitive) == 0) {
        if ((m_rights & kAddRight) == 0) {
            playSound(qz::PlaySoundError);
            return;
        }
        // Any value but 0 counts as confirmed, so the click then cancels. No refusals are passed,
        // so a problem is shown straight away.
        setConfirmed(row, cell(row, "Confirm").toInt() == 0);
        // Reloads after a refusal as well, so the cell shows what the database holds and not what
        // was asked for.
        openList();
    } else if (field.compare(QStringLiteral("DelMark"), Qt::CaseInsensitive) == 0) {
        if ((m_rights & kDeleteRight) == 0) {
            playSound(qz::PlaySoundError);
            return;
        }
        QString error;
        QStringList notYours;
        const qint64 dataNo = cell(row, "DataNo").toLongLong();
        // True means only that the call did not fail. A refused holder comes back in notYours, and
        // then the edit is neither logged nor counted as a change.
        if (setDeleteMarks(m_db, m_definition.overTime, {dataNo}, cell(row, "DelMark").toInt() == 0, &error,
                           &notYours)) {
            if (!notYours.isEmpty()) {
                pickers::refuseHolders(kLanguageSection, notYours);
            } else {
                m_changedSinceOpen = true;
                logEdit(m_definition.program, recordKey(cell(row, m_definition.dateColumn).toDate(),
                                                        cell(row, "HolderNo").toString()));
            }
        } else {
            playSound(qz::PlaySoundError);
            plugin::showSectionFailure(kLanguageSection, "SaveError", error, 16);
        }
        openList();
    }
}

void ConfirmWindow::setAllConfirmed(bool confirm)
{
    // The rows in the order shown; each is written with its side effects on its own, so a
    // refused row leaves the others confirmed.
    std::vector<int> rows;
    // The rows to change are gathered before the first write, leaving out those already in the
    // wanted state: with ten rows shown and four confirmed, Confirm All writes six. The source
    // rows stay valid during the writes because the list is reloaded only after the loop.
    for (int shown = 0; shown < m_shown.rowCount(); ++shown) {
        const int row = sourceRow(shown);
        if ((cell(row, "Confirm").toInt() != 0) != confirm)
            rows.push_back(row);
    }
    Refusals refusals;
    for (const int row : rows)
        setConfirmed(row, confirm, &refusals);
    // Confirm All and Cancel All remind of the re-analysis at closing whatever they changed: the
    // user asked for every listed record to be settled, and is told to analyse its days again.
    m_changedSinceOpen = true;
    // The list is reloaded before the collected refusals are shown, so the messages appear over
    // the final state.
    openList();
    if (!refusals.notYours.isEmpty())
        pickers::refuseHolders(kLanguageSection, refusals.notYours);
    if (!refusals.outOfRange.isEmpty())
        refuseBalanceOutOfRange(kLanguageSection, refusals.outOfRange);
}

void ConfirmWindow::btnConfirmAllClick()
{
    setAllConfirmed(true);
}

void ConfirmWindow::btnCancelAllClick()
{
    setAllConfirmed(false);
}

// Marks or unmarks all loaded records with one call, unlike setAllConfirmed, which writes row by
// row. The order does not matter, so it walks m_list directly and needs no mapping.
void ConfirmWindow::setAllMarks(bool mark)
{
    std::vector<qint64> dataNos;
    std::vector<int> rows;
    for (int row = 0; row < m_list.rowCount(); ++row) {
        // Takes only rows whose mark differs from the wanted one; rows remembers where they stand,
        // for the log entries after the write.
        if ((cell(row, "DelMark").toInt() == 1) != mark) {
            dataNos.push_back(cell(row, "DataNo").toLongLong());
            rows.push_back(row);
        }
    }
    QString error;
    QStringList notYours;
    if (!setDeleteMarks(m_db, m_definition.overTime, dataNos, mark, &error, &notYours)) {
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "SaveError", error, 16);
    } else {
        // The call can succeed and still refuse some holders; their rows are left out of the log.
        // This has to happen before openList, since rows points into the list as it was loaded.
        const KeySet refused(notYours);
        for (const int row : rows)
            if (!refused.contains(cell(row, "HolderNo").toString()))
                logEdit(m_definition.program, recordKey(cell(row, m_definition.dateColumn).toDate(),
                                                        cell(row, "HolderNo").toString()));
    }
    openList();
    if (!notYours.isEmpty())
        pickers::refuseHolders(kLanguageSection, notYours);
}

void ConfirmWindow::btnMarkAllClick()
{
    setAllMarks(true);
}

void ConfirmWindow::btnCancelMarkClick()
{
    setAllMarks(false);
}

// Deletes the given records, logs what was really deleted and reloads the list in any case. The
// log uses the dates and holder numbers returned in the result, because the rows themselves are
// gone.
void ConfirmWindow::deleteRows(const std::vector<qint64>& dataNos)
{
    const DeleteResult result = deleteListed(m_definition.overTime ? RecordKind::OverTime : RecordKind::Leave, dataNos);
    if (result.ok) {
        for (const DeletedRecord& deleted : result.deleted)
            logEdit(m_definition.program, recordKey(deleted.date, deleted.holderNo));
        // A successful call may have deleted nothing, for instance when all holders were refused;
        // then there is no sound.
        if (!result.deleted.empty())
            playSound(qz::PlaySoundRecycle);
    }
    openList();
    if (result.ok && !result.notYours.isEmpty())
        pickers::refuseHolders(kLanguageSection, result.notYours);
}

void ConfirmWindow::btnDeleteClick()
{
    if ((m_rights & kDeleteRight) == 0)
        return;
    // -1 stands for no record. The confirmed state is read only when there is a row, and the
    // DataNo below relies on deleteAnswered returning false when its first argument is false.
    const int row = m_shown.rowCount() > 0 ? currentSourceRow() : -1;
    if (!deleteAnswered(row >= 0, row >= 0 && cell(row, "Confirm").toInt() == 1))
        return;
    deleteRows({cell(row, "DataNo").toLongLong()});
}

void ConfirmWindow::btnMultiDelClick()
{
    if (m_shown.rowCount() == 0) {
        playSound(qz::PlaySoundError);
        return;
    }
    playSound(qz::PlaySoundQuestion);
    if (showMessage("DeleteAllMarkedRecord", 36) != 6)
        return;
    std::vector<qint64> marked;
    // Only rows that are marked and not confirmed are taken: of five marked rows with two
    // confirmed, three are deleted and two stay. If none qualifies, deleteRows gets an empty list
    // and still reloads.
    for (int shown = 0; shown < m_shown.rowCount(); ++shown) {
        const int row = sourceRow(shown);
        if (cell(row, "DelMark").toInt() == 1 && cell(row, "Confirm").toInt() == 0)
            marked.push_back(cell(row, "DataNo").toLongLong());
    }
    deleteRows(marked);
}

ConfirmWindow::~ConfirmWindow() = default;

// Adds nothing but the leave definition; the behaviour is all in ConfirmWindow, so a change there
// reaches the overtime window as well.
TfrmTimeAttendanceLeaveConfirm::TfrmTimeAttendanceLeaveConfirm(QSqlDatabase db, int rights, QWidget* parent)
    : ConfirmWindow(kLeaveConfirm, std::move(db), rights, parent)
{
}

TfrmTimeAttendanceOverTimeConfirm::TfrmTimeAttendanceOverTimeConfirm(QSqlDatabase db, int rights, QWidget* parent)
    : ConfirmWindow(kOverTimeConfirm, std::move(db), rights, parent)
{
}

} // namespace qz::leave
