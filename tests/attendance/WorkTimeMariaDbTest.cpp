// The working time's SQL once more on a MariaDB server, when the test run provides one: a year
// computed from two workstations in turn (the rows stay one per holder and year), a night shift,
// a month without arrangement, the report rows and the supervisor's months.
#include "EngineDatabase.h"
#include "MariaDbFixture.h"

#include "SupervisorMonths.h"
#include "WorkTimeComputation.h"
#include "WorkTimeReport.h"

#include <gtest/gtest.h>

using namespace qz::worktime;

namespace {

const char* const kConnection = "qz_worktime_mariadb";

class MariaDbWorkTime : public qztest::MariaDbFixture {
protected:
    MariaDbWorkTime()
        : MariaDbFixture(kConnection, {"HolderData", "DepartmentData", "ShiftType", "ArrangeData", "IOData", "DoorUnit",
                                       "WorkTimeData", "AttendType", "LeaveData", "OverTimeData"})
    {
    }
    QStringList rows(const QString& sql)
    {
        QString error;
        const QStringList result = qztest::queryRows(db, sql, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }
};

} // namespace

TEST_F(MariaDbWorkTime, AYearIsComputedAndReadBack)
{
    QString days, cells;
    for (int d = 1; d <= 31; ++d) {
        days += QStringLiteral(", Day%1").arg(d);
        cells += d == 31 ? QStringLiteral(", 'N1'") : QStringLiteral(", 'D1'");
    }
    QString error;
    ASSERT_TRUE(qztest::runScript(db, QStringLiteral(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01','Works'), ('D02','Office');\n"
        "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard, StartDate) VALUES "
        "('H1','Ann','D01',1,'2020-05-01'), ('H2','Bob','D02',1,NULL), ('H3','Cy','D01',0,NULL);\n"
        "INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1);\n"
        "INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1, StartTime2, EndTime2) VALUES "
        "('D1', 510, 0, '08:00', '12:00', '13:00', '17:30'), ('N1', 480, 0, '22:00', '06:00', '  :  ', '  :  ');\n"
        "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo") + days + QStringLiteral(") VALUES ('H1', 2024, 3") + cells
        + QStringLiteral(");\n"
        "INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES ('H1', '2024-03-04', '07:50:00', 1), "
        "('H1', '2024-03-04', '17:45:00', 1), ('H1', '2024-03-31', '22:00:00', 1), ('H1', '2024-04-01', '06:00:00', 1), "
        "('H1', '2024-05-02', '9:00:00', 1), ('H1', '2024-05-02', '15:30:00', 1), ('H2', '2024-05-02', '24:00:00', 1);\n"
        "INSERT INTO AttendType (AttendNo, AttendName, AttendGroup, Visible) VALUES ('AJ', 'Overtime', 1, 1), "
        "('SH', 'Annual Holiday', 3, 1);\n"
        "INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime) VALUES ('H1', '2024-03-05', 'AJ', 90);\n"
        "INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime) VALUES ('H1', '2024-03-06', 'SH', 60);"),
        &error)) << error.toStdString();

    for (int workstation = 0; workstation < 2; ++workstation) {
        const WorkTimeOutcome outcome = WorkTimeComputation(db).run(WorkTimePeriod::wholeYear(2024), {});
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.skippedTimes, 1);
    }
    EXPECT_EQ(rows("SELECT HolderNo, YearNo, ArrangeTime3, ActualTime3, ActualTime4, ActualTime5, SumArrangeTime, "
                   "SumActualTime FROM WorkTimeData ORDER BY HolderNo"),
              QStringList({"H1|2024|15780|1005|0|390|15780|1395", "H2|2024|0|0|0|0|0|0"}));

    WorkTimeScope department;
    department.kind = WorkTimeScope::Department;
    department.departmentNo = QStringLiteral("d01");
    const auto report = readWorkTimeRows(db, 2024, 2024, department, &error);
    ASSERT_TRUE(report) << error.toStdString();
    ASSERT_EQ(report->rowCount(), 1);
    EXPECT_EQ(report->row(0).mid(0, 7), QStringList({"D01", "Works", "H1", "Ann", "2024", "15780", "1395"}));
    EXPECT_EQ(report->value(0, "StartDate"), "2020-05-01");

    const auto months = readSupervisorMonths(db, "h1", QDate(2024, 3, 1), QDate(2024, 3, 31), &error);
    ASSERT_TRUE(months) << error.toStdString();
    EXPECT_EQ((*months)[3].overtime, 90);
    ASSERT_EQ((*months)[3].leave.size(), 1u);
    EXPECT_EQ((*months)[3].leave[0].minutes, 60);
}
