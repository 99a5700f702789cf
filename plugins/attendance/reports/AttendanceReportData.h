#pragma once
// The values the attendance reports print, computed without widgets: the statuses of the day
// report decoded from a stored day-code string, the day codes and the weekday header of the
// month report, the attend-type legend, absence totals as hours and minutes, and the yearly
// patch-holiday credits and debits of the special patch report.
#include "qz/KeyText.h"

#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <vector>

namespace qz::attendance {

// An attend type as the reports name it.
struct AttendTypeName {
    QString attendNo;   // trimmed
    QString attendName; // trimmed
};

// The legend of the given types, in their order: "[" + code + "]" + name + three blanks each;
// empty for no type.
QString attendTypeLegend(const std::vector<AttendTypeName>& types);

// Number of statuses of the day report: the day code's name, then the start and end status of
// shift sections 1 to 6.
inline constexpr int kDayStatusCount = 13;

// The day report's statuses of a stored day-code string, counted over the string without its
// leading and trailing blanks. Status 1 is the name of the day code (slot 1), statuses 2 to 13
// the codes of slots 2 to 13 themselves. A slot past the end of the string, and a code that has
// no attend type in namesByCode (code -> name), give an empty status.
std::array<QString, kDayStatusCount> dayStatuses(const QString& stored,
                                                 const QHash<QString, QString>& namesByCode);

// The month report's code of one day: the first two characters of the stored string without
// its leading and trailing blanks; empty when fewer remain.
QString monthDayCode(const QString& stored);

// One day column of the month report's header.
struct MonthHeaderDay {
    QString label;    // the day number; empty for a day the month does not have
    QString dayClass; // "2" for a Saturday or Sunday, "0" otherwise and for a missing day
    int weekday = 0;  // 1 Sunday .. 7 Saturday; 0 for a missing day
};

// The header of days 1 to 31 of a month. Holidays are not marked: only weekends are.
std::array<MonthHeaderDay, 31> monthHeader(int year, int month);

// A total of minutes as whole hours and remaining minutes, each written with at most one
// decimal and no trailing zero (150 minutes give "2" and "30").
struct HoursMinutesText {
    QString hours;
    QString minutes;
};
HoursMinutesText hoursAndMinutes(double totalMinutes);

// One holder's patch-holiday minutes of a year, month by month.
struct PatchYearRow {
    std::array<qint64, 12> credits{}; // MonInc1..12: overtime that became patch holiday
    std::array<qint64, 12> debits{};  // MonDec1..12: patch holiday taken as leave
};

// Holder numbers in order of their keys, one entry per key (foldedKey).
struct HolderNoLess {
    bool operator()(const QString& a, const QString& b) const { return foldedKey(a) < foldedKey(b); }
};

// The patch-holiday minutes of one year for every holder that has a rule row or a counted
// record, keyed by trimmed holder number.
class PatchYear {
public:
    // Adds minutes to the credits (overtime) or debits (leave) of a month 1..12.
    void addCredit(const QString& holderNo, int month, qint64 minutes);
    void addDebit(const QString& holderNo, int month, qint64 minutes);
    // Gives a holder a row of zeros when it has none yet.
    void addHolder(const QString& holderNo);

    const std::map<QString, PatchYearRow, HolderNoLess>& rows() const { return m_rows; }

private:
    std::map<QString, PatchYearRow, HolderNoLess> m_rows;
};

} // namespace qz::attendance
