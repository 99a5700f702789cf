#pragma once
// Whether the kernel has a USB-to-serial adapter driver and which serial adapters are present.
// The setup tool installs nothing: drivers come with the kernel, so it only reports.
#include <QDate>
#include <QString>
#include <QStringList>

namespace qz::setup {

struct DriverStatus {
    bool installed = false; // a driver is loaded or ships as a module of the running kernel
    QString driverFile;     // the module or driver entry found
    QDate driverDate;       // its last-write date
    QStringList devices;    // the adapters' serial devices, e.g. "/dev/ttyUSB0"
};

// The kernel's USB-serial drivers the suite's adapters use.
inline const QStringList kAdapterDrivers = {QStringLiteral("pl2303"), QStringLiteral("ftdi_sio"),
                                            QStringLiteral("ch341"), QStringLiteral("cp210x")};

// Looks under root ("/" on a running system; a folder laid out like it in tests): a loaded
// driver in sys/bus/usb-serial/drivers, else a module file under lib/modules/<kernelRelease>/,
// and the devices dev/ttyUSB*.
DriverStatus readDriverStatus(const QString& root, const QString& kernelRelease);

// The same for the running system.
DriverStatus readDriverStatus();

} // namespace qz::setup
