#pragma once
// The source of "today" for everything in the engine that depends on the date, so that tests
// and benchmarks can fix it.
#include <QDate>

namespace qz::attendance {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

class SystemClock final : public Clock {
public:
    QDate today() const override;
};

// The clock of the running program.
const Clock& systemClock();

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDate day) : m_day(day) {}
    QDate today() const override { return m_day; }

private:
    QDate m_day;
};

// The first and the last day of the month of today: the range an analysis window offers first.
struct DateRange {
    QDate from;
    QDate to;
};
DateRange currentMonthRange(const Clock& clock);

} // namespace qz::attendance
