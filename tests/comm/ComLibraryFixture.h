#pragma once
// QZCom as a host loads it: the library dlopened from a temporary program folder, with a copy of
// the template database as the connection the host lends, and the rows of ports and devices a
// test adds. What the tests that drive the library through its exports share.
#include "FreePort.h"
#include "ProgramFolder.h"

#include "qz/ExportTypes.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>

namespace qz::com {
class Clock;
}

namespace qztest {

class ComLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.copyFromApp({QStringLiteral("QZSource.db")});
        if (lentClock) {
#ifdef QZ_TEST_LENT_CLOCK_COM
            folder.copyFile(QStringLiteral(QZ_TEST_LENT_CLOCK_COM), QStringLiteral("QZCom.so"));
#else
            FAIL() << "a test that lends the library a clock is built with the library's test build";
#endif
        } else {
            folder.copyFromApp({QStringLiteral("QZCom.so")});
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QUuid::createUuid().toString());
        db.setDatabaseName(folder.path() + "QZSource.db");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        library = std::make_unique<Library>(folder.path() + "QZCom.so");
        ASSERT_TRUE(library->loaded()) << library->error();
        if (lentClock)
            fn<void (*)(qz::com::Clock*)>("QZComLendClock")(lentClock);
    }

    // Closes the ports and the communication before the library goes, and takes back a lent clock.
    void TearDown() override
    {
        if (library && library->loaded()) {
            fn<qz::types::CloseDevicePort_t>("CloseDevicePort")();
            fn<qz::types::CloseCommunication_t>("CloseCommunication")();
            if (lentClock)
                fn<void (*)(qz::com::Clock*)>("QZComLendClock")(nullptr);
        }
        library.reset();
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    template <typename F>
    F fn(const char* name) const
    {
        F f = library->symbol<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    void exec(const QString& sql, const QVariantList& values)
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    void addPort(int portNo, int type, const QString& value)
    {
        exec(QStringLiteral("INSERT INTO DevicePort (DevicePortNo, DevicePortTypeNo, DevicePortValue) VALUES (?, ?, ?)"),
             {portNo, type, value});
    }
    void addDevice(int deviceNo, int type, int address, int portNo)
    {
        exec(QStringLiteral("INSERT INTO DeviceUnit (DeviceNo, DeviceEnabled, DeviceID, DeviceTypeNo, DevicePortNo)"
                            " VALUES (?, 1, ?, ?, ?)"),
             {deviceNo, address, type, portNo});
    }

    // A clock of the test's that the library's engine reads instead of the system's; set before
    // SetUp, and living longer than the library's threads (a member of the fixture).
    qz::com::Clock* lentClock = nullptr;
    ProgramFolder folder;
    QSqlDatabase db;
    std::unique_ptr<Library> library;
};

} // namespace qztest
