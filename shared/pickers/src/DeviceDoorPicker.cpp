/*
 * Shows a small window on top of the others in which the user picks a device and one of its doors,
 * and hands the two numbers to a callback. The static open builds the window, fills the device
 * list and shows it; a change in that list refills the door list, and btnOKClick calls the
 * delivery and closes. List items read "number=name", so the number is cut back out of the text
 * when it is needed. The window deletes itself on closing, so the pointer from open is good only
 * until then.
 */
#include "qz/pickers/DeviceDoorPicker.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/WindowPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QVBoxLayout>

namespace qz::pickers {

namespace {

// The number of an item "number=name": the trimmed text before the first "=".
QString numberOf(const QComboBox* box)
{
    // Only the first "=" separates, so "12=Gate=East" gives "12". With nothing selected the text
    // is empty and so is the number.
    return box->currentText().section(u'=', 0, 0).trimmed();
}

} // namespace

TfrmTimeAttendanceDeviceDoorPick* TfrmTimeAttendanceDeviceDoorPick::open(QSqlDatabase db, const char* languageSection,
                                                                         QWidget* receiver, Delivery delivery)
{
    // The receiver is passed for the check in btnOKClick only and does not become the parent, so
    // closing it does not take the picker along.
    auto* picker = new TfrmTimeAttendanceDeviceDoorPick(std::move(db), receiver, std::move(delivery));
    if (qz::SetupFormLanguage)
        qz::SetupFormLanguage(picker, languageSection);
    plugin::playCue(qz::PlaySoundQuestion);
    picker->loadDevices();
    records::presentWindow(picker);
    return picker;
}

TfrmTimeAttendanceDeviceDoorPick::TfrmTimeAttendanceDeviceDoorPick(QSqlDatabase db, QWidget* receiver,
                                                                   Delivery delivery)
    : m_db(std::move(db)), m_receiver(receiver), m_delivery(std::move(delivery))
{
    // close() leads to the deletion of this object, so a handler must do its other work before
    // calling it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceDeviceDoorPick"));
    setWindowTitle(tr("Device Door Pick"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(382, 172);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    auto* lblDevice = new QLabel(tr("Device No :"), this);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    auto* lblDoor = new QLabel(tr("Door No :"), this);
    lblDoor->setObjectName(QStringLiteral("lblDoor"));
    cmbDevice = new QComboBox(this);
    cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    cmbDevice->setMinimumWidth(220);
    cmbDoor = new QComboBox(this);
    cmbDoor->setObjectName(QStringLiteral("cmbDoor"));
    fields->addWidget(lblDevice, 0, 0);
    fields->addWidget(cmbDevice, 0, 1);
    fields->addWidget(lblDoor, 1, 0);
    fields->addWidget(cmbDoor, 1, 1);
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    auto* btnOK = new QPushButton(tr("Select"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* btnExit = new QPushButton(tr("Exit"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnOK, 1);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
    layout->addStretch(1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbMain"));
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    // Picking a device in the list or with the keyboard lists its doors.
    connect(cmbDevice, &QComboBox::currentIndexChanged, this, &TfrmTimeAttendanceDeviceDoorPick::cmbDeviceCloseUp);
    connect(btnOK, &QPushButton::clicked, this, &TfrmTimeAttendanceDeviceDoorPick::btnOKClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmTimeAttendanceDeviceDoorPick::btnExitClick);
}

void TfrmTimeAttendanceDeviceDoorPick::loadDevices()
{
    // The first item added to an empty combo box becomes current by itself. Without the blocker
    // that would run cmbDeviceCloseUp and list doors for a device nobody picked; it also covers
    // the reset to -1 at the end.
    const QSignalBlocker blocker(cmbDevice);
    cmbDevice->clear();
    QSqlQuery devices(m_db);
    // A query that fails leaves the list empty.
    if (devices.exec(QStringLiteral("SELECT DeviceNo, DeviceName FROM DeviceUnit ORDER BY DeviceNo")))
        while (devices.next())
            cmbDevice->addItem(devices.value(0).toString().trimmed() + QStringLiteral("=")
                                   + devices.value(1).toString().trimmed(),
                               devices.value(0));
    // Nothing is chosen until the user picks a device.
    cmbDevice->setCurrentIndex(-1);
}

// Runs on a change of the device index. The doors are cleared first, so those of the former device
// cannot stay beside a new one, even when the query below fails or finds nothing.
void TfrmTimeAttendanceDeviceDoorPick::cmbDeviceCloseUp()
{
    cmbDoor->clear();
    if (numberOf(cmbDevice).isEmpty())
        return;
    QSqlQuery doors(m_db);
    // Doors without AttendanceSelect = 1 are left out, so a device that has doors can still show
    // an empty list.
    doors.prepare(QStringLiteral("SELECT DoorNo, DoorName FROM DoorUnit WHERE AttendanceSelect = 1 AND DeviceNo = ? "
                                 "ORDER BY DoorNo"));
    // The item data holds DeviceNo as the database returned it. The item text is trimmed, and a
    // number stored with blanks might not match if it were bound from there.
    doors.addBindValue(cmbDevice->currentData());
    if (doors.exec())
        while (doors.next())
            cmbDoor->addItem(doors.value(0).toString().trimmed() + QStringLiteral("=")
                             + doors.value(1).toString().trimmed());
    if (cmbDoor->count() > 0)
        cmbDoor->setCurrentIndex(0);
}

// The choice is not checked for completeness: a device "3" without listed doors is delivered as
// "3" and an empty text, and the callback has to cope with that.
void TfrmTimeAttendanceDeviceDoorPick::btnOKClick()
{
    // The window that asked may have closed meanwhile; then the choice goes nowhere.
    if (m_receiver && m_delivery)
        m_delivery(numberOf(cmbDevice), numberOf(cmbDoor));
    close();
}

void TfrmTimeAttendanceDeviceDoorPick::btnExitClick()
{
    close();
}

// Both buttons and the window frame end here, so the closing cue is played in this one place.
void TfrmTimeAttendanceDeviceDoorPick::closeEvent(QCloseEvent* event)
{
    plugin::playCue(qz::PlaySoundClose);
    event->accept();
}

} // namespace qz::pickers
