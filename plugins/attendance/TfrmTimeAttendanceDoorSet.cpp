/*
 * Shows a read-only query in a grid and turns clicks into database writes. A handler takes the
 * door number from the model, writes through setAttendanceDoor or setAllAttendanceDoors, and on
 * success calls loadDoors, because the query model does not follow writes by itself. A failed
 * write returns before that reload, so the grid keeps the state last read. Failed reads and writes
 * both end in reportFailure. The column layout is kept between openings under one key.
 */
#include "TfrmTimeAttendanceDoorSet.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "SelectionDelegate.h"
#include "ShiftChangeReview.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/ColumnCaptions.h"
#include "qz/records/RecordQueries.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace qz::attendance {

namespace {

const char* const kLayoutKey = "QZTimeAttendanceAbsenceOfDoorUnit";
// The column order matters: the code reads DoorNo as column 0 and AttendanceSelect as column 3, by
// position. The inner join leaves out a door whose DeviceNo has no row in DeviceUnit.
const char* const kDoorList =
    "SELECT DoorUnit.DoorNo, DoorUnit.DoorName, DeviceUnit.DeviceName, DoorUnit.AttendanceSelect FROM DoorUnit "
    "INNER JOIN DeviceUnit ON DoorUnit.DeviceNo = DeviceUnit.DeviceNo ORDER BY DoorUnit.DoorNo";

} // namespace

TfrmTimeAttendanceDoorSet::TfrmTimeAttendanceDoorSet(QSqlDatabase db, QWidget* parent)
    : QWidget(parent), m_db(std::move(db))
{
    // The window deletes itself once its close is accepted, so it must be created with new and not
    // be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceDoorSet"));
    setWindowTitle(tr("Attendance Doors"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgDoorUnit"));
    m_grid->setModel(&m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The view does not take ownership of a delegate, so the grid is made its parent to free it.
    m_grid->setItemDelegateForColumn(3, new SelectionDelegate(m_grid));
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button("btnSelectAll", tr("SelectAll")), &QPushButton::clicked, this,
            &TfrmTimeAttendanceDoorSet::btnSelectAllClick);
    connect(button("btnDisSelect", tr("Cancel All")), &QPushButton::clicked, this,
            &TfrmTimeAttendanceDoorSet::btnDisSelectClick);
    buttons->addStretch();
    connect(button("btnExitNew", tr("Exit")), &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(buttons);
    connect(m_grid, &QTableView::clicked, this, &TfrmTimeAttendanceDoorSet::dbgDoorUnitCellClick);
    loadDoors(-1);
    resize(560, 420);
}

void TfrmTimeAttendanceDoorSet::loadDoors(int currentDoor)
{
    QString error;
    if (!records::openModel(m_model, m_db, {QString::fromLatin1(kDoorList), {}}, &error))
        return reportFailure(error);
    records::captionColumns(m_model, kAttendanceSection);
    m_grid->resizeColumnsToContents();
    // Row 0 is the fallback. With doors 3, 7 and 9 listed, currentDoor 7 selects row 1, while -1
    // matches none and selects row 0. An empty list selects nothing.
    int row = 0;
    for (int r = 0; r < m_model.rowCount(); ++r)
        if (m_model.record(r).value(0).toInt() == currentDoor)
            row = r;
    if (m_model.rowCount() > 0)
        m_grid->selectRow(row);
}

void TfrmTimeAttendanceDoorSet::reportFailure(const QString& error)
{
    qWarning("qz.attendance: the door choice failed: %s", qPrintable(error));
    if (qz::PlaySoundError)
        qz::PlaySoundError();
    plugin::showSectionFailure(kAttendanceSection, "SaveError", error, 16);
}

void TfrmTimeAttendanceDoorSet::dbgDoorUnitCellClick(const QModelIndex& index)
{
    if (!index.isValid() || m_model.record().fieldName(index.column()) != QLatin1String("AttendanceSelect"))
        return;
    // The door number is a full int: door numbers above 65535 address their own door.
    const int door = m_model.record(index.row()).value(0).toInt();
    // The new state is the opposite of the one last read: 0 or NULL gives true, any other number
    // false.
    const bool selected = m_model.record(index.row()).value(3).toInt() == 0;
    QString error;
    if (!setAttendanceDoor(m_db, door, selected, &error))
        return reportFailure(error);
    if (qz::PlaySoundClick)
        qz::PlaySoundClick();
    // The reload resets the model and with it the selection, so the place is passed on as a door
    // number, not as a row.
    loadDoors(door);
}

void TfrmTimeAttendanceDoorSet::btnSelectAllClick()
{
    // Taken before the reload, which invalidates the current index; -1 when no row is current, as
    // in an empty list.
    const int door = m_grid->currentIndex().isValid() ? m_model.record(m_grid->currentIndex().row()).value(0).toInt() : -1;
    QString error;
    if (!setAllAttendanceDoors(m_db, true, &error))
        return reportFailure(error);
    loadDoors(door);
}

void TfrmTimeAttendanceDoorSet::btnDisSelectClick()
{
    const int door = m_grid->currentIndex().isValid() ? m_model.record(m_grid->currentIndex().row()).value(0).toInt() : -1;
    QString error;
    if (!setAllAttendanceDoors(m_db, false, &error))
        return reportFailure(error);
    loadDoors(door);
}

void TfrmTimeAttendanceDoorSet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    firstShow(this, m_shown, [this] {
        if (qz::GetDBGridView)
            qz::GetDBGridView(m_grid, kLayoutKey);
    });
}

void TfrmTimeAttendanceDoorSet::closeEvent(QCloseEvent* event)
{
    // A window closed before it was ever shown must not replace the stored layout with its default
    // widths.
    if (qz::SetDBGridView && m_shown)
        qz::SetDBGridView(m_grid, kLayoutKey);
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
