#include "engine/DayPunches.h"

#include "engine/AnalysisLoader.h"
#include "engine/PunchDays.h"

#include "qz/KeyText.h"
#include "qz/StoredDate.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace qz::attendance {

namespace {

// The punches read on either side of the day: the rule carries what a day has of its shift (begun,
// left, at work) into the next day's punches, so the days before are read for that (three where
// they have no shift), and the days after for the passages that decide whose the day's last ones
// are.
constexpr int kDaysAround = kDaysReadBefore;

} // namespace

QHash<qint64, QDate> punchDaysAround(SqlSession& session, const QString& holderNo, const QDate& day)
{
    const QString holder = holderNo.trimmed();
    std::vector<ShiftDef> shifts;
    QHash<QString, int> shiftIndex;
    readShiftTypes(session, shifts, shiftIndex);
    std::vector<std::optional<ShiftFrame>> frames;
    frames.reserve(shifts.size());
    for (const ShiftDef& shift : shifts)
        frames.push_back(ShiftFrame::of(shift));

    // The frame of each day the rule asks about: the punches' days and the day on either side.
    const QDate first = day.addDays(-kDaysAround - 1);
    const QDate last = day.addDays(kDaysAround + 1);
    std::vector<const ShiftFrame*> frameOfDay(size_t(first.daysTo(last) + 1), nullptr);
    QString sql = QStringLiteral("SELECT YearNo, MonthNo");
    for (int d = 1; d <= 31; ++d)
        sql += QStringLiteral(", Day") + QString::number(d);
    sql += QStringLiteral(" FROM ArrangeData WHERE HolderNo = ? AND ((YearNo = ? AND MonthNo = ?) OR (YearNo = ? AND MonthNo = ?))");
    QSqlQuery arranged = session.run(sql, {holder, first.year(), first.month(), last.year(), last.month()});
    std::vector<int> monthsRead; // a month's first row counts, as in the analysis
    while (arranged.next()) {
        const int year = arranged.value(0).toInt(), month = arranged.value(1).toInt();
        if (std::find(monthsRead.begin(), monthsRead.end(), year * 12 + month) != monthsRead.end())
            continue;
        monthsRead.push_back(year * 12 + month);
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            if (d.year() != year || d.month() != month)
                continue;
            const QString cell = arranged.value(1 + d.day()).toString().trimmed();
            if (cell.isEmpty())
                continue;
            const int shift = shiftIndex.value(foldedKey(cell), -1);
            frameOfDay[size_t(first.daysTo(d))] = shift != -1 && frames[size_t(shift)] ? &*frames[size_t(shift)] : &kNoWorkDay;
        }
    }
    const auto frameOf = [&](qint64 julianDay) -> const ShiftFrame* {
        const qint64 i = julianDay - first.toJulianDay();
        return i < 0 || i >= qint64(frameOfDay.size()) ? nullptr : frameOfDay[size_t(i)];
    };

    QString punchSql = QStringLiteral("SELECT I.DataNo, I.IODate, I.IOTime FROM IOData I INNER JOIN DoorUnit U "
                                      "ON U.DoorNo = I.DoorNo WHERE U.AttendanceSelect = 1 AND I.HolderNo = ? "
                                      "AND I.IODate >= ?");
    QVariantList values{holder, day.addDays(-kDaysAround)};
    if (const std::optional<QDate> after = storedDayAfter(day.addDays(kDaysAround))) {
        punchSql += QStringLiteral(" AND I.IODate < ?");
        values << *after;
    }
    QSqlQuery punches = session.run(punchSql, values);
    struct Punch {
        QDate date;
        QString time;
        qint64 dataNo;
        Minute minute;
    };
    std::vector<Punch> read;
    while (punches.next()) {
        const QDate date = punches.value(1).toDate();
        const QString time = punches.value(2).toString();
        const ClockTime clock = parseClock(time);
        if (date.isValid() && clock.valid())
            read.push_back({date, time, punches.value(0).toLongLong(), minuteAt(date, clock)});
    }
    // In the analysis' order: by date and time as stored.
    std::stable_sort(read.begin(), read.end(),
                     [](const Punch& a, const Punch& b) { return std::tie(a.date, a.time) < std::tie(b.date, b.time); });
    std::vector<Minute> minutes;
    minutes.reserve(read.size());
    for (const Punch& p : read)
        minutes.push_back(p.minute);
    std::vector<qint8> days(read.size(), 0);
    assignPunchDays(minutes, frameOf, days);
    QHash<qint64, QDate> dayOf;
    for (size_t i = 0; i < read.size(); ++i)
        dayOf.insert(read[i].dataNo, read[i].date.addDays(days[i]));
    return dayOf;
}

} // namespace qz::attendance
