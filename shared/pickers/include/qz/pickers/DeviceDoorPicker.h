#pragma once
// The device and door picker: the user picks a device and then one of that device's attendance
// doors, for a leave whose confirmation is to write a punch. The picker is modeless and frees
// itself when it closes; Select hands the two numbers to the window that opened it, through
// the delivery that window gave, and only while that window still exists. Exit and closing
// hand back nothing.
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;

namespace qz::pickers {

class TfrmTimeAttendanceDeviceDoorPick : public QWidget {
    Q_OBJECT
public:
    // Gets the device number and door number (texts; empty when a box held no item).
    using Delivery = std::function<void(const QString& deviceNo, const QString& doorNo)>;

    // Creates the picker over db for the receiving window, fills the device box, shows it in
    // front and returns it. Texts come from the language section.
    static TfrmTimeAttendanceDeviceDoorPick* open(QSqlDatabase db, const char* languageSection, QWidget* receiver,
                                                  Delivery delivery);

    void cmbDeviceCloseUp();
    void btnOKClick();
    void btnExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TfrmTimeAttendanceDeviceDoorPick(QSqlDatabase db, QWidget* receiver, Delivery delivery);
    void loadDevices();

    QSqlDatabase m_db;
    QPointer<QWidget> m_receiver;
    Delivery m_delivery;
    QComboBox* cmbDevice = nullptr;
    QComboBox* cmbDoor = nullptr;
};

} // namespace qz::pickers
