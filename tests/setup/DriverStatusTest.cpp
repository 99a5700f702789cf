// The adapter driver report reads a folder laid out like the running system.
#include "DriverStatus.h"
#include "ProgramFolder.h"

#include <gtest/gtest.h>

using qztest::ProgramFolder;

namespace {

// A USB module of the running kernel is present, but it lies under storage and not under serial,
// so it must not count as an adapter driver.
TEST(DriverStatus, NoDriverAndNoAdapter)
{
    ProgramFolder root;
    root.writeFile("lib/modules/6.1.0-test/kernel/drivers/usb/storage/usb-storage.ko.xz", "m");
    const auto status = qz::setup::readDriverStatus(root.path(), QStringLiteral("6.1.0-test"));
    EXPECT_FALSE(status.installed);
    EXPECT_TRUE(status.devices.isEmpty());
}

TEST(DriverStatus, FindsALoadedDriverOrAModuleOfTheRunningKernel)
{
    // The release is the kernel taken as running. In the last row the module belongs to 5.10.0-old
    // while 6.1.0-test runs, so it does not count.
    const struct {
        const char* file;
        const char* release;
        bool installed;
    } cases[] = {
        {"sys/bus/usb-serial/drivers/pl2303/bind", "6.1.0-test", true},
        {"lib/modules/6.1.0-test/kernel/drivers/usb/serial/ch341.ko.xz", "6.1.0-test", true},
        {"lib/modules/6.1.0-test/kernel/drivers/usb/serial/ftdi_sio.ko", "6.1.0-test", true},
        {"lib/modules/5.10.0-old/kernel/drivers/usb/serial/pl2303.ko", "6.1.0-test", false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that a file from an earlier row cannot make a later one
        // pass.
        ProgramFolder root;
        root.writeFile(c.file, "m");
        const auto status = qz::setup::readDriverStatus(root.path(), QString::fromLatin1(c.release));
        EXPECT_EQ(status.installed, c.installed) << c.file;
        // The date is valid exactly when a driver was found.
        EXPECT_EQ(status.driverDate.isValid(), c.installed) << c.file;
    }
}

TEST(DriverStatus, ListsTheAdaptersSerialDevices)
{
    ProgramFolder root;
    // Created in descending order, while the report has to list ttyUSB0 first. ttyS0 is not a USB
    // device and must be left out.
    root.writeFile("dev/ttyUSB1", "");
    root.writeFile("dev/ttyUSB0", "");
    root.writeFile("dev/ttyS0", "");
    const auto status = qz::setup::readDriverStatus(root.path(), QStringLiteral("6.1.0-test"));
    EXPECT_EQ(status.devices, QStringList({root.path() + "dev/ttyUSB0", root.path() + "dev/ttyUSB1"}));
}

} // namespace
