#pragma once
// A holder-day to analyse on a test database: the holder works the morning shift M1 (08:00 to
// 12:00, a punch needed at both ends) that day, and the day statuses an analysis writes are
// there, so a day with both punches reads VV and one without them does not.
#include <QDate>
#include <QString>
#include <QStringList>

namespace qztest {

// The statements that put holderNo (a number without quotes in it) on the morning shift of day.
inline QStringList morningShiftDay(const QString& holderNo, const QDate& day)
{
    return {QStringLiteral("INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, AttendUnit, "
                           "CountRatio) VALUES ('NC', 'Missing Punch', 31, 0, 1, 1), ('LA', 'Late', 32, 0, 1, 1), "
                           "('EA', 'Early Leave', 33, 0, 1, 1), ('LW', 'Short Working Time', 34, 0, 1, 1), "
                           "('XX', 'Absent', 35, 0, 1, 1), ('VV', 'Normal', 38, 0, 1, 1)"),
            QStringLiteral("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, "
                           "EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, "
                           "EndCheck1) VALUES ('M1', 'Morning', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', "
                           "'11:55', '11:00', 1, 1)"),
            QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day%1) VALUES ('%2', %3, %4, 'M1')")
                .arg(QString::number(day.day()), holderNo, QString::number(day.year()), QString::number(day.month()))};
}

} // namespace qztest
