/*
 * Lets the user accept, undo or reject proposed shift changes, one proposal at a time, in a
 * modal-style dialog of a list, two shift panels and a punch grid. loadProposals() is the centre:
 * the constructor, a department choice and each toggle or rejection end in it, and it queries the
 * list again instead of patching rows. Whatever row becomes current drives
 * adoChangeShiftAfterScroll(), which fills the panels and the punches from that row's record. The
 * writing itself is left to ShiftChangeReview, addressed by DataNo, the key that also finds a row
 * again after a reload.
 */
#include "TfrmWizardSetup.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "SelectionDelegate.h"
#include "ShiftChangeReview.h"

#include "qz/Binders.h"
#include "qz/TitleWidth.h"
#include "qz/pickers/HolderRights.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/ReadOnlyLook.h"
#include "qz/records/RecordQueries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

// showEvent() and done() must pass the same key for the same grid, or a saved column layout is not
// the one read back.
const char* const kListLayoutKey = "QZTimeAttendanceAbsenceOfCSData";
const char* const kPunchLayoutKey = "QZTimeAttendanceAbsenceOfCSIOData";

// The proposals whose holder and arranged shift exist, of the holders the user may see, and of
// one department when one is chosen.
records::Statement proposalsStatement(const QString& department, const QStringList& userDepartments)
{
    // WHERE 1 = 1 lets each condition below begin with AND. The column order matters: DataNo is
    // read as value 0 and hidden as column 0, and column 6, ChangeShift, gets the
    // SelectionDelegate.
    records::Statement s{QStringLiteral(
        "SELECT ChangeShift.DataNo, ChangeShift.HolderNo, HolderData.HolderName, ChangeShift.IODate, "
        "ChangeShift.oShiftNo, ChangeShift.cShiftNo, ChangeShift.ChangeShift FROM (ChangeShift INNER JOIN HolderData "
        "ON HolderData.HolderNo = ChangeShift.HolderNo) INNER JOIN ShiftType ON ShiftType.ShiftNo = "
        "ChangeShift.oShiftNo WHERE 1 = 1"), {}};
    if (!department.isEmpty()) {
        s.sql += QStringLiteral(" AND HolderData.DepartmentNo = ?");
        s.values << department;
    }
    // An empty list adds no restriction at all. It must therefore not stand for a failed read of
    // the departments, which both callers handle before they come here. The values are bound by
    // position, so the chosen department goes in before the list, as its mark does in the text.
    if (!userDepartments.isEmpty()) {
        s.sql += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)").arg(records::placeholders(int(userDepartments.size())));
        for (const QString& d : userDepartments)
            s.values << d;
    }
    s.sql += QStringLiteral(" ORDER BY ChangeShift.HolderNo, ChangeShift.IODate");
    return s;
}

// Punch status 11..16 as the texts of their message keys.
class StatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A status of 12 shows the text of message key "12"; a number outside 11 to 16, or an empty
    // value (read as 0), keeps the default display.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        const int status = value.toInt();
        if (status >= 11 && status <= 16)
            return messageText(QByteArray::number(status).constData());
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

int TfrmWizardSetup::listedProposals(QSqlDatabase& db)
{
    // A failed read gives -1 and not 0, so that a caller can tell it from a list with no
    // proposals.
    const std::optional<QStringList> departments = loginUserDepartments(db);
    if (!departments)
        return -1;
    // Counts the list's own statement with no department chosen, so joins and user restriction
    // cannot drift apart from what the dialog lists.
    const records::Statement s = proposalsStatement(QString(), *departments);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM (%1) listed").arg(s.sql));
    for (const QVariant& v : s.values)
        query.addBindValue(v);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// The order counts: db is moved into m_db first, so the body uses m_db only, and all widgets must
// exist before loadProposals(0), which fills the grids and both panels at once.
TfrmWizardSetup::TfrmWizardSetup(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("frmWizardSetup"));
    setWindowTitle(tr("Review of Shift Changes"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* deptLabel = new QLabel(tr("Department:"), this);
    deptLabel->setObjectName(QStringLiteral("labDept"));
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("cmbDept"));
    m_department->setMinimumWidth(240);
    top->addWidget(deptLabel);
    top->addWidget(m_department);
    top->addStretch();
    layout->addLayout(top);

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("dbgData"));
    m_list->setModel(&m_proposals);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setItemDelegateForColumn(6, new SelectionDelegate(m_list));
    layout->addWidget(m_list, 2);

    auto* shifts = new QHBoxLayout;
    // The suffix keeps the object names of the two panels apart: section 1 starts in labStartTime1
    // here and in labStartTimeB1 in the proposed panel.
    m_arranged = buildShiftPanel("pnlShift", tr("Shift:"), "");
    m_proposed = buildShiftPanel("Panel2", tr("New Shift:"), "B");
    shifts->addWidget(m_arranged.box);
    shifts->addWidget(m_proposed.box);
    layout->addLayout(shifts);

    m_punchGrid = new QTableView(this);
    m_punchGrid->setObjectName(QStringLiteral("dgIOData"));
    m_punchGrid->setModel(&m_punches);
    m_punchGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_punchGrid->verticalHeader()->hide();
    m_punchGrid->horizontalHeader()->setStretchLastSection(true);
    // Column 3 is IOStatus in the punch statement of adoChangeShiftAfterScroll(); the two have to
    // change together.
    m_punchGrid->setItemDelegateForColumn(3, new StatusDelegate(m_punchGrid));
    layout->addWidget(m_punchGrid, 1);

    auto* buttons = new QHBoxLayout;
    auto* reject = new QPushButton(tr("Reject"), this);
    reject->setObjectName(QStringLiteral("btnReject"));
    // Without this a dialog's push button takes Enter while it has the focus, and Enter would
    // remove a proposal. Now Enter goes to the default button, Exit.
    reject->setAutoDefault(false);
    auto* finish = new QPushButton(tr("Exit"), this);
    finish->setObjectName(QStringLiteral("btnFinish"));
    finish->setDefault(true);
    buttons->addWidget(reject);
    buttons->addStretch();
    buttons->addWidget(finish);
    layout->addLayout(buttons);

    connect(reject, &QPushButton::clicked, this, &TfrmWizardSetup::btnRejectClick);
    connect(finish, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTableView::clicked, this, &TfrmWizardSetup::dbgDataCellClick);
    // activated comes only from a choice by the user, so filling the box below does not start a
    // load.
    connect(m_department, &QComboBox::activated, this, &TfrmWizardSetup::cmbDeptCloseUp);

    fillDepartmentBox(m_department, m_departmentCodes, m_db);
    loadProposals(0);
    resize(760, 600);
}

TfrmWizardSetup::ShiftPanel TfrmWizardSetup::buildShiftPanel(const char* boxName, const QString& title,
                                                            const char* suffix)
{
    ShiftPanel panel;
    panel.box = new QGroupBox(title, this);
    panel.box->setObjectName(QLatin1String(boxName));
    auto* grid = new QGridLayout(panel.box);
    const QString b = QLatin1String(suffix);
    panel.number = new QLabel(panel.box);
    panel.number->setObjectName(QStringLiteral("labShiftNo") + b);
    panel.name = new QLabel(panel.box);
    panel.name->setObjectName(QStringLiteral("labShiftName") + b);
    for (QLabel* l : {panel.number, panel.name})
        records::paintEditable(l, false);
    grid->addWidget(panel.number, 0, 0, 1, 2);
    grid->addWidget(panel.name, 0, 2, 1, 2);
    // Sections count from 1 as in the ShiftType columns; element 0 of the arrays stays null, and
    // grid row 0 holds the number and name.
    for (int s = 1; s <= 6; ++s) {
        panel.start[s] = new QLabel(panel.box);
        panel.start[s]->setObjectName(QStringLiteral("labStartTime%1%2").arg(b).arg(s));
        panel.end[s] = new QLabel(panel.box);
        panel.end[s]->setObjectName(QStringLiteral("labEndTime%1%2").arg(b).arg(s));
        panel.startCheck[s] = new QCheckBox(panel.box);
        panel.startCheck[s]->setObjectName(QStringLiteral("chkStart%1%2").arg(b).arg(s));
        panel.endCheck[s] = new QCheckBox(panel.box);
        panel.endCheck[s]->setObjectName(QStringLiteral("chkEnd%1%2").arg(b).arg(s));
        for (QCheckBox* c : {panel.startCheck[s], panel.endCheck[s]})
            c->setAttribute(Qt::WA_TransparentForMouseEvents); // shows a stored value
        grid->addWidget(panel.startCheck[s], s, 0);
        grid->addWidget(panel.start[s], s, 1);
        grid->addWidget(panel.endCheck[s], s, 2);
        grid->addWidget(panel.end[s], s, 3);
    }
    return panel;
}

// Reloads the list and makes the proposal with this DataNo current. With 0, or a DataNo no longer
// listed, the first row is taken.
void TfrmWizardSetup::loadProposals(qint64 currentDataNo)
{
    const int index = m_department->currentIndex();
    // Entry 0 and no entry (-1) both mean no choice of department.
    const QString department = index > 0 && index < m_departmentCodes.size() ? m_departmentCodes.at(index) : QString();
    // This text is reported when the departments fail, since openModel() is then not reached.
    // After either failure the method goes on with an empty list, which also clears the details.
    QString error = QStringLiteral("the user's departments cannot be read");
    const std::optional<QStringList> departments = loginUserDepartments(m_db);
    if (!departments || !records::openModel(m_proposals, m_db, proposalsStatement(department, *departments), &error)) {
        m_proposals.clear();
        reportFailure(error, "ReviewLoadError");
    }
    records::captionColumns(m_proposals, kAttendanceSection);
    // Hidden but kept in the model, because currentDataNo() and the click handler read the key
    // from it.
    m_list->hideColumn(0);
    // For DataNo 7 in a list of 4, 7, 9 this ends at row 1.
    int row = 0;
    for (int r = 0; r < m_proposals.rowCount(); ++r)
        if (m_proposals.record(r).value(0).toLongLong() == currentDataNo)
            row = r;
    if (m_proposals.rowCount() > 0)
        m_list->selectRow(row);
    m_list->resizeColumnsToContents();
    // Called directly because on the first load the signal is not connected yet, and an empty list
    // selects no row, which would leave the previous proposal's details standing.
    adoChangeShiftAfterScroll();
    // Each load passes here; without UniqueConnection every reload would add a connection, and one
    // row change would run the detail queries several times.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmWizardSetup::adoChangeShiftAfterScroll, Qt::UniqueConnection);
}

// 0 means no current row, and btnRejectClick() relies on that to do nothing.
qint64 TfrmWizardSetup::currentDataNo() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? m_proposals.record(current.row()).value(0).toLongLong() : 0;
}

// Without a current row the record is empty, so its values come out blank and both panels are
// cleared. Only punches dated on the proposal's own day, at doors with AttendanceSelect = 1, are
// listed.
void TfrmWizardSetup::adoChangeShiftAfterScroll()
{
    const QModelIndex current = m_list->currentIndex();
    const QSqlRecord r = current.isValid() ? m_proposals.record(current.row()) : QSqlRecord();
    const QString holder = r.value(QStringLiteral("HolderNo")).toString().trimmed();
    const QDate day = r.value(QStringLiteral("IODate")).toDate();
    records::openModel(m_punches, m_db,
                       {QStringLiteral("SELECT IOData.IODate, IOData.IOTime, DoorUnit.DoorName, IOData.IOStatus FROM "
                                       "IOData INNER JOIN DoorUnit ON IOData.DoorNo = DoorUnit.DoorNo WHERE "
                                       "IOData.HolderNo = ? AND IOData.IODate = ? AND DoorUnit.AttendanceSelect = 1 "
                                       "ORDER BY IOData.IOTime"),
                        {holder, day}});
    records::captionColumns(m_punches, kAttendanceSection);
    showShift(m_arranged, r.value(QStringLiteral("oShiftNo")).toString().trimmed());
    showShift(m_proposed, r.value(QStringLiteral("cShiftNo")).toString().trimmed());
}

void TfrmWizardSetup::showShift(ShiftPanel& panel, const QString& shiftNo)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM ShiftType WHERE ShiftNo = ?"));
    query.addBindValue(shiftNo);
    // An empty number is not queried. Empty, unknown and failed look alike: no number or name, ":"
    // for each time and no check set.
    const bool found = !shiftNo.isEmpty() && query.exec() && query.next();
    const QSqlRecord r = found ? query.record() : QSqlRecord();
    panel.number->setText(found ? shiftNo : QString());
    panel.name->setText(found ? r.value(QStringLiteral("ShiftName")).toString().trimmed() : QString());
    for (int s = 1; s <= 6; ++s) {
        const auto text = [&](const char* column) {
            // Column names are put together from prefix and section, so "StartTime" and 3 read
            // StartTime3.
            return found ? r.value(QStringLiteral("%1%2").arg(QLatin1String(column)).arg(s)).toString() : QStringLiteral(":");
        };
        panel.start[s]->setText(text("StartTime"));
        panel.end[s]->setText(text("EndTime"));
        panel.startCheck[s]->setChecked(found && r.value(QStringLiteral("StartCheck%1").arg(s)).toInt() != 0);
        panel.endCheck[s]->setChecked(found && r.value(QStringLiteral("EndCheck%1").arg(s)).toInt() != 0);
    }
}

// The error text goes to the log only; the user sees the message of messageKey.
void TfrmWizardSetup::reportFailure(const QString& error, const char* messageKey)
{
    qWarning("qz.attendance: the review of shift changes failed: %s", qPrintable(error));
    if (qz::PlaySoundError)
        qz::PlaySoundError();
    messageBox(messageKey, 16);
}

void TfrmWizardSetup::refuse(bool notYours, const QSqlRecord& proposal, const QString& error)
{
    if (notYours)
        pickers::refuseHolders(kAttendanceSection, {proposal.value(QStringLiteral("HolderNo")).toString()});
    else
        reportFailure(error);
}

// The column is recognised by its field name; clicks on other columns only move the current row.
void TfrmWizardSetup::dbgDataCellClick(const QModelIndex& index)
{
    if (!index.isValid() || m_proposals.record().fieldName(index.column()) != QLatin1String("ChangeShift"))
        return;
    // Taken before the toggle, since the reload replaces the rows that index refers to.
    const qint64 dataNo = m_proposals.record(index.row()).value(0).toLongLong();
    QString error;
    bool notYours = false;
    if (!ShiftChangeReview(m_db).toggle(dataNo, &error, &notYours))
        refuse(notYours, m_proposals.record(index.row()), error);
    else if (qz::PlaySoundClick)
        qz::PlaySoundClick();
    // Reloads after a refusal too, so the cell shows the stored state, and stays on the same
    // proposal.
    loadProposals(dataNo);
}

void TfrmWizardSetup::btnRejectClick()
{
    const qint64 dataNo = currentDataNo();
    if (dataNo == 0)
        return;
    QString error;
    bool notYours = false;
    // The refused proposal's record has to be read before the reload below.
    if (!ShiftChangeReview(m_db).reject(dataNo, &error, &notYours))
        refuse(notYours, m_proposals.record(m_list->currentIndex().row()), error);
    else if (qz::PlaySoundRecycle)
        qz::PlaySoundRecycle();
    loadProposals(0);
}

// The current proposal stays current if the new department still lists it.
void TfrmWizardSetup::cmbDeptCloseUp() { loadProposals(currentDataNo()); }

void TfrmWizardSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the setup below runs for the first time only.
    if (m_shown)
        return;
    m_shown = true;
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(this, kAttendanceSection);
    if (qz::GetDBGridView) {
        qz::GetDBGridView(m_list, kListLayoutKey);
        qz::GetDBGridView(m_punchGrid, kPunchLayoutKey);
    }
    qz::fitWidthToTitle(this);
    if (qz::PlaySoundOpen)
        qz::PlaySoundOpen();
}

void TfrmWizardSetup::done(int result)
{
    // A dialog that was never shown has not read its stored layouts, and saving then would
    // overwrite them with the default columns.
    if (qz::SetDBGridView && m_shown) {
        qz::SetDBGridView(m_list, kListLayoutKey);
        qz::SetDBGridView(m_punchGrid, kPunchLayoutKey);
    }
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QDialog::done(result);
}

} // namespace qz::attendance
