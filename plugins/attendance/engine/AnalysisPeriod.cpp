#include "engine/AnalysisPeriod.h"

#include "engine/ClockText.h"

namespace qz::attendance {

namespace {

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }
QDate lastOfMonth(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }

// Day p of the month that contains d, or an invalid date when the month has no day p.
QDate dayInMonth(const QDate& d, int p)
{
    return p >= 1 && p <= d.daysInMonth() ? QDate(d.year(), d.month(), p) : QDate();
}

} // namespace

AnalysisPeriod periodOf(const QStringList& items, const QDate& from)
{
    if (items.size() < 2)
        return {firstOfMonth(from), lastOfMonth(from)};
    const int p = textToIntOrZero(items.at(1));
    if (p <= 0)
        return {firstOfMonth(from), QDate()};
    if (from.day() >= p) {
        // The period starts on day p of this month and ends the day before day p of the next.
        const QDate nextP = dayInMonth(firstOfMonth(from).addMonths(1), p);
        return {QDate(from.year(), from.month(), p), nextP.isValid() ? nextP.addDays(-1) : lastOfMonth(from)};
    }
    const QDate thisP = dayInMonth(from, p);
    const QDate previousP = dayInMonth(firstOfMonth(from).addMonths(-1), p);
    return {previousP.isValid() ? previousP : firstOfMonth(from),
            thisP.isValid() ? thisP.addDays(-1) : lastOfMonth(from)};
}

RangeCheck checkAnalyzeRange(const QStringList& analyzeField, const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return RangeCheck::ToBeforeFrom;
    // A run covers days of one calendar month, whatever period the range would fit.
    if (from.year() != to.year() || from.month() != to.month())
        return RangeCheck::OutsidePeriod;
    const AnalysisPeriod period = periodOf(analyzeField, from);
    if (!period.last.isValid() || from < period.first || to > period.last)
        return RangeCheck::OutsidePeriod;
    return RangeCheck::Ok;
}

} // namespace qz::attendance
