#pragma once
// QZTimeAttendanceInput as the main program runs it (see PluginFixture.h), with two
// departments, two holders on service and the days of the current month.
#include "PluginFixture.h"

#include <QAbstractProxyModel>
#include <QDate>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

namespace leavetest {

using namespace qztest;

class LeaveTest : public qztest::PluginTest {
protected:
    LeaveTest() : PluginTest(QStringLiteral("QZTimeAttendanceInput.so")) {}

    void SetUp() override
    {
        PluginTest::SetUp();
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES ('D1', 'Works', '', '')");
        exec("INSERT INTO DepartmentData (DepartmentNo, DepartmentName, Description, UnderNo) VALUES ('D2', 'Office', '', '')");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Ann', 'D1', 1)");
        exec("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H2', 'Bob', 'D2', 1)");
        exec("INSERT INTO CardData (CardNo, HolderNo) VALUES (1001, 'H1')");
    }

    // Day d of the current month.
    static QDate day(int d)
    {
        const QDate today = QDate::currentDate();
        return QDate(today.year(), today.month(), d);
    }

    void addLeave(const QString& holder, const QString& type, int d, int total, int createPunch = 0,
                  const QString& from = QStringLiteral("08:00"), const QString& to = QStringLiteral("12:00"))
    {
        exec("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, CreatIOData, DeviceNo, "
             "DoorNo) VALUES (?, ?, ?, ?, ?, ?, ?, '2', '5')",
             {holder, day(d), type, from, to, total, createPunch});
    }

    // Opens a confirmation window through its export and lists the whole current month.
    QWidget* openConfirm(const char* entry, const char* objectName)
    {
        EXPECT_EQ(run(entry), 1);
        QWidget* form = window(objectName);
        EXPECT_NE(form, nullptr);
        if (form) {
            click(form, QStringLiteral("btn%1").arg(QDate::currentDate().month()).toLatin1().constData());
            click(form, "btnScan");
        }
        return form;
    }
};

} // namespace leavetest
