/*
 * Reads one holder's overtime and leave records and adds up their minutes per calendar month, then
 * turns the months into named text values for a report. Both queries are built by one helper, so
 * they pick records by the same holder, date and visibility rules. The array that
 * readSupervisorMonths returns is what supervisorVariables takes, with the month number as index
 * in both. No state is kept between calls.
 */
#include "SupervisorMonths.h"

#include "WorkTimeReport.h"

#include "qz/records/RecordQueries.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace qz::worktime {

namespace {

// The variables are laid out for twelve leave types a month, but only this many are filled: slots
// 11 and 12 stay empty, and further types of a month are left out.
constexpr int kLeaveTypesShown = 10;

// A driver may deliver a date column as a date, a date with time or plain text. Text is cut to its
// first ten characters, so "yyyy-MM-dd hh:mm:ss" is read by its date part alone; anything else
// gives an invalid date, which the callers skip.
QDate dateOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The holder's records of a table whose attend type the statistics show, in the range.
records::Statement visibleRecords(const QString& columns, const QString& table, const QString& dateColumn,
                                  const QString& holderNo, const QDate& from, const QDate& to)
{
    // The inner join drops records whose AttendNo has no attend type. The three values are bound
    // in the order of the question marks: holder, from, to, with both end days included.
    return {QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table
                + QStringLiteral(" R INNER JOIN AttendType T ON T.AttendNo = R.AttendNo "
                                 "WHERE UPPER(TRIM(R.HolderNo)) = UPPER(?) AND R.")
                + dateColumn + QStringLiteral(" >= ? AND R.") + dateColumn
                + QStringLiteral(" <= ? AND T.Visible > 0 AND T.Visible < 4"),
            {holderNo.trimmed(), from, to}};
}

} // namespace

std::optional<std::array<SupervisorMonth, 13>> readSupervisorMonths(QSqlDatabase& db, const QString& holderNo,
                                                                    const QDate& from, const QDate& to, QString* error)
{
    // Thirteen entries let the month number be the index without an offset: a day in March goes to
    // months[3].
    std::array<SupervisorMonth, 13> months;
    QSqlQuery query(db);
    if (!records::runQuery(query,
                           visibleRecords(QStringLiteral("R.OverTimeDate, R.TotalTime"), QStringLiteral("OverTimeData"),
                                          QStringLiteral("OverTimeDate"), holderNo, from, to),
                           error))
        return std::nullopt;
    while (query.next()) {
        const QDate day = dateOf(query.value(0));
        // An invalid date has month 0 and would otherwise be added to the unused entry.
        if (!day.isValid())
            continue;
        SupervisorMonth& month = months[size_t(day.month())];
        // Kept apart from the sum, so a month whose overtime records add up to 0 minutes still
        // counts as having overtime.
        month.hasOvertime = true;
        month.overtime += query.value(1).toInt();
    }
    if (!records::runQuery(query,
                           visibleRecords(QStringLiteral("R.LeaveDate, R.AttendNo, T.AttendName, R.TotalTime"),
                                          QStringLiteral("LeaveData"), QStringLiteral("LeaveDate"), holderNo, from, to),
                           error))
        return std::nullopt;
    while (query.next()) {
        const QDate day = dateOf(query.value(0));
        if (!day.isValid())
            continue;
        std::vector<SupervisorLeave>& leave = months[size_t(day.month())].leave;
        const QString attendNo = query.value(1).toString().trimmed();
        auto type = std::find_if(leave.begin(), leave.end(),
                                 [&](const SupervisorLeave& l) { return l.attendNo == attendNo; });
        // The first record of a type adds its entry with 0 minutes. insert returns a fresh
        // iterator, which matters because growing the vector invalidates the old one.
        if (type == leave.end())
            type = leave.insert(leave.end(), {attendNo, query.value(2).toString(), 0});
        type->minutes += query.value(3).toInt();
    }
    // The query sets no order, so the types are sorted here. The numbers compare as text: "10"
    // comes before "2".
    for (SupervisorMonth& month : months)
        std::sort(month.leave.begin(), month.leave.end(),
                  [](const SupervisorLeave& a, const SupervisorLeave& b) { return a.attendNo < b.attendNo; });
    return months;
}

QString hoursText(int minutes)
{
    return QString::number(workHours(minutes));
}

std::vector<std::pair<QString, QString>> supervisorVariables(const std::array<SupervisorMonth, 13>& months,
                                                             int firstMonth, int lastMonth)
{
    std::vector<std::pair<QString, QString>> variables;
    QHash<QString, size_t> position;
    // A name added again replaces its value and keeps its place, so no name appears twice and the
    // order stays that of the empty layout below.
    const auto add = [&](const QString& name, const QString& value) {
        const auto found = position.constFind(name);
        if (found != position.cend()) {
            variables[*found].second = value;
            return;
        }
        position.insert(name, variables.size());
        variables.emplace_back(name, value);
    };
    for (int m = 1; m <= 12; ++m) {
        add(QStringLiteral("OTTotal%1").arg(m), QString());
        add(QStringLiteral("OT%1").arg(m), QString());
    }
    for (int m = 1; m <= 12; ++m) {
        for (int j = 1; j <= 12; ++j) {
            add(QStringLiteral("LeaveTotal%1_%2").arg(m).arg(j), QString());
            add(QStringLiteral("Leave%1_%2").arg(m).arg(j), QString());
        }
    }
    // The range is clamped to real months: 0 to 15 runs as 1 to 12. Within it a month without
    // overtime shows "0" hours and an empty label, while months outside it keep both empty.
    for (int m = std::max(1, firstMonth); m <= std::min(12, lastMonth); ++m) {
        const SupervisorMonth& month = months[size_t(m)];
        add(QStringLiteral("OTTotal%1").arg(m), hoursText(month.overtime));
        if (month.hasOvertime)
            add(QStringLiteral("OT%1").arg(m), QStringLiteral("OverTime"));
        for (int j = 1; j <= std::min(kLeaveTypesShown, int(month.leave.size())); ++j) {
            // j counts from 1 as in the variable names, the vector from 0: Leave3_1 is the first
            // type of March.
            const SupervisorLeave& leave = month.leave[size_t(j - 1)];
            add(QStringLiteral("Leave%1_%2").arg(m).arg(j), leave.attendName);
            add(QStringLiteral("LeaveTotal%1_%2").arg(m).arg(j), hoursText(leave.minutes));
        }
    }
    return variables;
}

} // namespace qz::worktime
