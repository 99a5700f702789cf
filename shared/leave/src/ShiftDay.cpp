/*
 * Reads from the database what the time rules need to know of a holder's day: the arranged shift
 * with its sections, and the punches at attendance doors. Both loaders give nullopt only when a
 * query fails; a day without shift or punches is a normal, empty answer. loadShiftDay goes in two
 * steps, from the month's arrangement to a shift number and from that to the shift's row.
 */
#include "qz/leave/ShiftDay.h"

#include "qz/attendance/AttendRules.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qz::leave {

namespace {

bool fail(const QSqlQuery& query, QString* error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

ShiftTimeline ShiftDay::timeline() const
{
    std::vector<Section> times;
    for (const ShiftSection& section : sections)
        times.push_back(section.time);
    return ShiftTimeline(times);
}

// arranged stays false for an invalid day, a blank holder number, a missing arrangement, a blank
// or ** shift number and a number ShiftType does not know. Test it before using the other fields.
std::optional<ShiftDay> loadShiftDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    ShiftDay result;
    if (!day.isValid() || holderNo.trimmed().isEmpty())
        return result;
    // The day column's name is built from the day number of a valid date (1..31), never from input.
    QSqlQuery arrange(db);
    // An arrangement row covers a month with a column per day: 15 March reads Day15 with MonthNo
    // 3. The holder values are bound first because their placeholders stand first.
    arrange.prepare(QStringLiteral("SELECT Day%1 FROM ArrangeData WHERE %2 AND YearNo = ? AND MonthNo = ?")
                        .arg(day.day())
                        .arg(attendance::holderKeyIs(db, QStringLiteral("HolderNo"))));
    for (const QVariant& value : attendance::holderKeyValues(holderNo))
        arrange.addBindValue(value);
    arrange.addBindValue(day.year());
    arrange.addBindValue(day.month());
    if (!arrange.exec()) {
        fail(arrange, error);
        return std::nullopt;
    }
    if (!arrange.next())
        return result;
    const QString shiftNo = arrange.value(0).toString().trimmed();
    if (shiftNo.isEmpty() || shiftNo == QStringLiteral("**"))
        return result;

    QSqlQuery shift(db);
    shift.prepare(QStringLiteral("SELECT * FROM ShiftType WHERE ShiftNo = ?"));
    shift.addBindValue(shiftNo);
    if (!shift.exec()) {
        fail(shift, error);
        return std::nullopt;
    }
    if (!shift.next())
        return result;
    const QSqlRecord row = shift.record();
    // Set before the sections are read, so an arranged shift can still have none; the time rules
    // test both.
    result.arranged = true;
    result.shiftNo = row.value(QStringLiteral("ShiftNo")).toString().trimmed();
    result.shiftName = row.value(QStringLiteral("ShiftName")).toString().trimmed();
    result.flexible = row.value(QStringLiteral("FlexibleShift")).toInt() != 0;
    result.otEarTime = row.value(QStringLiteral("OtEarTime")).toInt();
    result.otLastTime = row.value(QStringLiteral("OtLastTime")).toInt();
    for (int i = 1; i <= 6; ++i) {
        ShiftSection section;
        section.startText = row.value(QStringLiteral("StartTime%1").arg(i)).toString();
        section.endText = row.value(QStringLiteral("EndTime%1").arg(i)).toString();
        const std::optional<int> start = parseClock(section.startText);
        const std::optional<int> end = parseClock(section.endText);
        // The first pair that does not parse ends the list: with pairs 1, 2 and 4 filled, only 1
        // and 2 are taken.
        if (!start || !end)
            break;
        section.time = Section{*start, *end};
        section.startCheck = row.value(QStringLiteral("StartCheck%1").arg(i)).toInt() != 0;
        section.endCheck = row.value(QStringLiteral("EndCheck%1").arg(i)).toInt() != 0;
        result.sections.push_back(section);
    }
    return result;
}

// The order by IOTime matters, as the proposals take the first and last entries for the day's
// earliest and latest punch.
std::optional<std::vector<DayPunch>> loadDayPunches(QSqlDatabase& db, const QString& holderNo, const QDate& day,
                                                    QString* error)
{
    std::vector<DayPunch> punches;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT IOData.IOTime, DoorUnit.DoorName FROM IOData INNER JOIN DoorUnit "
                                 "ON IOData.DoorNo = DoorUnit.DoorNo WHERE %1 "
                                 "AND DoorUnit.AttendanceSelect = 1 AND IOData.IODate >= ? AND IOData.IODate <= ? "
                                 "ORDER BY IOData.IOTime")
                      .arg(attendance::holderKeyIs(db, QStringLiteral("IOData.HolderNo"))));
    for (const QVariant& value : attendance::holderKeyValues(holderNo))
        query.addBindValue(value);
    query.addBindValue(day);
    query.addBindValue(day);
    if (!query.exec()) {
        fail(query, error);
        return std::nullopt;
    }
    while (query.next()) {
        DayPunch punch;
        punch.time = query.value(0).toString().trimmed();
        punch.doorName = query.value(1).toString().trimmed();
        // An unreadable time becomes -1 rather than being dropped, so its text stays available and
        // the rules can tell it from midnight, which is 0.
        punch.minutes = parseClock(punch.time).value_or(-1);
        punches.push_back(punch);
    }
    return punches;
}

} // namespace qz::leave
