#pragma once
// What the supervisor report shows beside one holder's working time: per month of the chosen
// days, the overtime minutes and the minutes of each leave type whose attend type the
// statistics show (Visible 1 to 3), confirmed or not; and the report variables made of them.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace qz::worktime {

struct SupervisorLeave {
    QString attendNo;
    QString attendName;
    int minutes = 0;
};

struct SupervisorMonth {
    bool hasOvertime = false;
    int overtime = 0;
    std::vector<SupervisorLeave> leave; // in AttendNo order
};

// Months 1..12 (index 0 unused) of the days from..to, which lie in one year. nullopt with the
// database's message in error.
std::optional<std::array<SupervisorMonth, 13>> readSupervisorMonths(QSqlDatabase& db, const QString& holderNo,
                                                                    const QDate& from, const QDate& to,
                                                                    QString* error = nullptr);

// Minutes as hours with at most one decimal: 90 -> "1.5", 100 -> "1.7", 0 -> "0".
QString hoursText(int minutes);

// The report variables: "OTTotal"m and "OT"m for m 1..12, "LeaveTotal"m"_"j and "Leave"m"_"j for
// m and j 1..12, all empty but, for each month m of the range, the overtime hours, "OverTime"
// when the month has overtime, and the name and hours of its first ten leave types.
std::vector<std::pair<QString, QString>> supervisorVariables(const std::array<SupervisorMonth, 13>& months,
                                                             int firstMonth, int lastMonth);

} // namespace qz::worktime
