// A confirmed leave on a night shift, dated the night's day: the analysis places it on the night
// where the leave windows count it, also where it lies after midnight, and never charges more
// minutes for the night than the shift has.
#include "EngineDatabase.h"

#include "engine/AttendanceAnalyzer.h"
#include "qz/leave/ShiftDay.h"
#include "qz/leave/TimeRules.h"

#include <gtest/gtest.h>

using namespace qz::attendance;

namespace {

const QDate kNight(2024, 3, 5);
constexpr int kShiftMinutes = 480;

struct NightLeaveCase {
    const char* name;
    const char* from;
    const char* to;
    // The holder's punches: the evening of the night's day and the next morning, "" for none.
    const char* evening;
    const char* morning;
    const char* day;   // the night's day string, blanks as "_"
    int absentMinutes; // of the "XX" row, 0 for none
};

TEST(NightLeave, IsPlacedWhereTheLeaveWindowCountsItAndChargesNoMoreThanTheShift)
{
    const NightLeaveCase cases[] = {
        {"after midnight only", "00:00", "06:00", "", "", "XXXXSL", 120},
        {"across midnight", "23:00", "02:00", "", "", "XXXXXX", 300},
        {"ending at the shift's end", "02:00", "06:00", "", "", "XXXXSL", 240},
        {"the whole night", "22:00", "06:00", "", "", "SLSLSL", 0},
        {"after midnight only, in at the start", "00:00", "06:00", "21:55:00", "", "SLVVSL", 0},
        {"ending at the shift's end, out when it starts", "02:00", "06:00", "21:55:00", "02:05:00", "SLVVSL", 0},
        {"across midnight, the night worked around it", "23:00", "02:00", "21:55:00", "06:05:00", "VVVVVV", 0},
    };
    for (const NightLeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::EngineDatabase database;
        ASSERT_TRUE(database.open());
        QSqlDatabase& db = database.db();
        QString punches;
        for (const auto& [date, time] : {std::pair{kNight, c.evening}, std::pair{kNight.addDays(1), c.morning}})
            if (*time)
                punches += QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus)"
                                          " VALUES ('H1', '%1', '%2', 1, 1, 11);\n")
                               .arg(date.toString(Qt::ISODate), QLatin1String(time));
        QString error;
        ASSERT_TRUE(qztest::runScript(
            db,
            "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');\n"
            "INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');\n"
            "INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);\n"
            "INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1', 'Night', 'D01', 1);\n"
            "INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1,"
            " LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime) VALUES"
            " ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480);\n"
            "INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1', 2024, 3, 'N1');\n"
                + punches,
            &error))
            << error.toStdString();

        // The leave as the leave window counts and saves it, confirmed.
        const std::optional<qz::leave::ShiftDay> shift = qz::leave::loadShiftDay(db, "H1", kNight);
        ASSERT_TRUE(shift);
        const qz::leave::LeaveCount count =
            qz::leave::countLeaveTime(*shift, QLatin1String(c.from), QLatin1String(c.to), "1", "1");
        ASSERT_EQ(count.outcome, qz::leave::RuleOutcome::Counted);
        ASSERT_TRUE(qztest::runScript(db, QStringLiteral("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime,"
                                                         " ToTime, TotalTime, Confirm) VALUES ('H1', '2024-03-05', 'SL',"
                                                         " '%1', '%2', %3, 1);\n")
                                              .arg(QLatin1String(c.from), QLatin1String(c.to))
                                              .arg(count.totalMinutes)));

        AnalysisRequest request;
        request.from = request.to = kNight;
        const AnalysisSummary summary = AttendanceAnalyzer(db).analyse(request);
        ASSERT_TRUE(summary.ok) << summary.error.toStdString();
        EXPECT_EQ(qztest::queryRows(db, "SELECT Day5 FROM AttendResult WHERE HolderNo = 'H1'").value(0).toStdString(),
                  QString::fromLatin1(c.day).leftJustified(26, u'_').toStdString());
        // The absence is the part of the night that the counted leave leaves.
        EXPECT_EQ(qztest::queryRows(db, "SELECT COALESCE(SUM(TotalTime), 0) FROM AbsentData WHERE AttendNo = 'XX'")
                      .value(0)
                      .toInt(),
                  c.absentMinutes);
        if (c.absentMinutes > 0) {
            EXPECT_EQ(c.absentMinutes + count.minutes, kShiftMinutes);
        }
        const QStringList charged = qztest::queryRows(db, "SELECT SUM(TotalTime) FROM AbsentData WHERE ArrangeDate = '2024-03-05'");
        EXPECT_LE(charged.value(0).toInt(), kShiftMinutes) << charged.value(0).toStdString();
    }
}

} // namespace
