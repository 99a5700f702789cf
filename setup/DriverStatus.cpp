/*
 * Looks for the first known USB-serial driver and lists the serial devices present, by reading
 * folders only. Paths are built below root, so the same code works on a running system and on a
 * folder laid out like one. A driver that is not found leaves the status at its defaults, while
 * the devices are listed either way.
 */
#include "DriverStatus.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSysInfo>

namespace qz::setup {

namespace {

// The module file of one driver anywhere below the kernel's module folder (compressed or not).
QString moduleFile(const QString& modulesFolder, const QString& driver)
{
    // The pattern "ch341.ko*" finds ch341.ko as well as ch341.ko.xz. A missing folder has no
    // entries and gives an empty string.
    QDirIterator it(modulesFolder, {driver + QStringLiteral(".ko*")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

DriverStatus readDriverStatus(const QString& root, const QString& kernelRelease)
{
    DriverStatus status;
    const QDir rootDir(root);
    const QString loaded = rootDir.filePath(QStringLiteral("sys/bus/usb-serial/drivers"));
    const QString modules = rootDir.filePath(QStringLiteral("lib/modules/") + kernelRelease);
    // Each driver is tried as loaded, then as a module file, and the first hit ends the search.
    // List order thus decides: a pl2303 module file is reported before a loaded ftdi_sio.
    for (const QString& driver : kAdapterDrivers) {
        QString found = QDir(loaded).filePath(driver);
        if (!QFileInfo::exists(found))
            found = moduleFile(modules, driver);
        if (found.isEmpty())
            continue;
        status.installed = true;
        status.driverFile = found;
        status.driverDate = QFileInfo(found).lastModified().date();
        break;
    }
    const QDir dev(rootDir.filePath(QStringLiteral("dev")));
    // Device nodes are listed only with QDir::System; QDir::Files admits the plain files of a test
    // folder. Sorting is by text, so ttyUSB10 comes before ttyUSB2.
    for (const QString& name : dev.entryList({QStringLiteral("ttyUSB*")}, QDir::System | QDir::Files, QDir::Name))
        status.devices << dev.filePath(name);
    return status;
}

DriverStatus readDriverStatus()
{
    return readDriverStatus(QStringLiteral("/"), QSysInfo::kernelVersion());
}

} // namespace qz::setup
