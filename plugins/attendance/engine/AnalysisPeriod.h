#pragma once
// The attendance period an analysis range must lie in, from the items of the AnalyzeField
// setting (its comma text split by qz::splitCommaText): one item means calendar months; with
// two or more items the second is the first day P of every period, which runs from day P of one
// month to day P - 1 of the next.
#include <QDate>
#include <QStringList>

namespace qz::attendance {

enum class RangeCheck {
    Ok,
    ToBeforeFrom,       // "InvalidDate" (followed by "NotValidAnalyzeDate")
    OutsidePeriod,      // "NotValidAnalyzeDate"; also a range across a month end
};

struct AnalysisPeriod {
    QDate first;
    QDate last; // invalid when no range fits (a first day of 0 or less, or not a number)
};

AnalysisPeriod periodOf(const QStringList& analyzeField, const QDate& from);
RangeCheck checkAnalyzeRange(const QStringList& analyzeField, const QDate& from, const QDate& to);

} // namespace qz::attendance
