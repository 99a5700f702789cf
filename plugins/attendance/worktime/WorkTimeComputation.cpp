#include "WorkTimeComputation.h"

#include "SharedWrite.h"
#include "WorkTimeRules.h"
#include "engine/AnalysisLoader.h"
#include "engine/AnalysisTypes.h"
#include "engine/Passages.h"
#include "engine/PunchDays.h"
#include "engine/SqlSession.h"
#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/StoredDate.h"
#include "qz/leave/ClockText.h"
#include "qz/records/RecordQueries.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <span>
#include <array>
#include <tuple>
#include <vector>

namespace qz::worktime {

using attendance::SqlFailure;
using attendance::SqlSession;

WorkTimePeriod WorkTimePeriod::wholeMonths(const QDate& from, const QDate& to)
{
    const QDate last(to.year(), to.month(), 1);
    return {QDate(from.year(), from.month(), 1), last.addDays(last.daysInMonth() - 1)};
}

namespace {

// Cells of an arrangement row as shift indexes.
constexpr qint16 kEmptyCell = -1; // no shift: the day is unarranged
constexpr qint16 kNoShift = -2;   // a leave mark or a number of no shift type

struct Holder {
    QString holderNo; // trimmed, as written into WorkTimeData
    bool inScope = false;
};

struct Punch {
    int holder;
    int day; // Julian day
    int minute;
    bool operator<(const Punch& o) const
    {
        return std::tie(holder, day, minute) < std::tie(o.holder, o.day, o.minute);
    }
};

struct Months {
    std::array<int, 13> arranged{};
    std::array<int, 13> actual{};
};

QDate dateOf(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

qint64 monthKey(int holder, int year, int month)
{
    return qint64(holder) * 100000 + year * 12 + month;
}

class Run {
public:
    Run(SqlSession& session, const WorkTimePeriod& period, const WorkTimeScope& scope,
        const WorkTimeProgress& progress)
        : m_session(session), m_period(period), m_scope(scope), m_progress(progress)
    {
    }

    // Reads everything the computation needs; no lock is held while it reads.
    void read(WorkTimeOutcome& outcome)
    {
        loadHolders();
        loadShifts();
        loadArrangements();
        loadPunches(outcome);
    }

    // Computes every row of the scope in memory; false when the progress asked to stop.
    bool compute(WorkTimeOutcome& outcome)
    {
        if (!step())
            return false;
        std::sort(m_punches.begin(), m_punches.end());
        computeRows();
        if (m_cancelled)
            return false;
        outcome.holders = int(m_scopeHolders.size());
        return true;
    }

    // Writes what compute() found, in the caller's transaction under the turn to write: the
    // missing rows first (found now, so that rows another workstation added meanwhile are not
    // added again), then the year sums of every row, which lock the rows of the period's years
    // in one order on every workstation, then the rows of the scope.
    void write(SqlSession& session)
    {
        findMissingRows(session);
        addMissingRows(session);
        rewriteYearSums(session);
        QString sql = QStringLiteral("UPDATE WorkTimeData SET ");
        for (int m = 1; m <= 12; ++m)
            sql += QStringLiteral("ArrangeTime%1 = ?, ActualTime%1 = ?, ").arg(m);
        sql += QStringLiteral("SumArrangeTime = ?, SumActualTime = ? WHERE HolderNo = ? AND YearNo = ?");
        QSqlQuery update = session.prepare(sql);
        for (const QVariantList& values : m_rows)
            session.exec(update, values);
    }

private:
    bool step()
    {
        ++m_done;
        if (m_progress && !m_progress(m_done, m_total))
            m_cancelled = true;
        return !m_cancelled;
    }

    // Every holder on service; those of the scope are computed.
    void loadHolders()
    {
        QSqlQuery q = m_session.run(
            QStringLiteral("SELECT HolderNo, DepartmentNo FROM HolderData WHERE PunchCard = 1 ORDER BY HolderNo"));
        QSet<QString> departments;
        for (const QString& d : m_scope.userDepartments)
            departments.insert(foldedKey(d));
        while (q.next()) {
            Holder h;
            h.holderNo = q.value(0).toString().trimmed();
            const QString key = foldedKey(h.holderNo);
            if (h.holderNo.isEmpty() || m_holderIndex.contains(key))
                continue;
            const QString department = foldedKey(q.value(1).toString());
            switch (m_scope.kind) {
            case WorkTimeScope::AllDepartments:
                h.inScope = departments.isEmpty() || departments.contains(department);
                break;
            case WorkTimeScope::Department:
                h.inScope = department == foldedKey(m_scope.departmentNo);
                break;
            case WorkTimeScope::Holder:
                h.inScope = key == foldedKey(m_scope.holderNo);
                break;
            }
            m_holderIndex.insert(key, int(m_holders.size()));
            if (h.inScope)
                m_scopeHolders.push_back(int(m_holders.size()));
            m_holders.push_back(std::move(h));
        }
        m_total = int(m_scopeHolders.size()) + 1;
    }

    // Each holder on service gets a row for each year of the period, whatever the scope.
    void findMissingRows(SqlSession& session)
    {
        m_missing.clear();
        QSqlQuery q = session.run(QStringLiteral("SELECT HolderNo, YearNo FROM WorkTimeData WHERE YearNo >= ? AND YearNo <= ?"),
                                  {m_period.from.year(), m_period.to.year()});
        QSet<QString> stored;
        while (q.next())
            stored.insert(foldedKey(q.value(0).toString()) + u'|' + QString::number(q.value(1).toInt()));
        for (const Holder& h : m_holders) {
            for (int year = m_period.from.year(); year <= m_period.to.year(); ++year) {
                if (!stored.contains(foldedKey(h.holderNo) + u'|' + QString::number(year)))
                    m_missing.push_back({h.holderNo, year});
            }
        }
    }

    // Inserts that meet a row another workstation added meanwhile add nothing.
    void addMissingRows(SqlSession& session)
    {
        if (m_missing.empty())
            return;
        const QStringList columns = {QStringLiteral("HolderNo"), QStringLiteral("YearNo")};
        QSqlQuery insert = session.prepare(
            SqlDialect::of(session.db()).insertOrIgnore(QStringLiteral("WorkTimeData"), columns, columns));
        for (const QVariantList& row : m_missing)
            session.exec(insert, row);
    }

    // Each shift type's sections as the day rule counts them, and where the analysis places its
    // windows, which decide the day each punch belongs to.
    void loadShifts()
    {
        std::vector<attendance::ShiftDef> placed;
        QHash<QString, int> placedIndex;
        attendance::readShiftTypes(m_session, placed, placedIndex);
        QString columns = QStringLiteral("ShiftNo, FlexibleShift, TotalTime");
        for (int k = 1; k <= 6; ++k)
            columns += QStringLiteral(", StartTime%1, EndTime%1").arg(k);
        QSqlQuery q = m_session.run(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ShiftType"));
        while (q.next()) {
            std::array<QString, 7> starts, ends;
            for (int k = 1; k <= 6; ++k) {
                starts[size_t(k)] = q.value(1 + 2 * k).toString();
                ends[size_t(k)] = q.value(2 + 2 * k).toString();
            }
            const QString key = foldedKey(q.value(0).toString());
            if (key.isEmpty() || m_shiftIndex.contains(key))
                continue;
            m_shiftIndex.insert(key, qint16(m_shifts.size()));
            m_shifts.push_back(WorkShift::fromTexts(q.value(1).toInt() == 1, q.value(2).toInt(), starts, ends));
            const int def = placedIndex.value(key, -1);
            m_frames.push_back(def == -1 ? std::nullopt : attendance::ShiftFrame::of(placed[size_t(def)]));
        }
    }

    qint16 cellShift(const QString& cell)
    {
        const auto cached = m_cellCache.constFind(cell);
        if (cached != m_cellCache.cend())
            return *cached;
        const QString trimmed = cell.trimmed();
        const qint16 index = trimmed.isEmpty() ? kEmptyCell : m_shiftIndex.value(foldedKey(trimmed), kNoShift);
        m_cellCache.insert(cell, index);
        return index;
    }

    // The rows of the period's months and of the months of the days read before and after it:
    // the night of the day before may reach into the period's first morning, and the shift of
    // the day after opens where the night of the period's last day ends.
    void loadArrangements()
    {
        const QDate first = m_period.from.addDays(-attendance::kDaysReadBefore);
        const QDate last = lastDayRead();
        QString sql = QStringLiteral("SELECT HolderNo, YearNo, MonthNo");
        for (int d = 1; d <= 31; ++d)
            sql += QStringLiteral(", Day") + QString::number(d);
        sql += QStringLiteral(" FROM ArrangeData WHERE YearNo >= ? AND YearNo <= ?");
        QVariantList values = {first.year(), last.year()};
        if (m_scope.kind == WorkTimeScope::Holder) {
            sql += QStringLiteral(" AND HolderNo = ?");
            values << m_scope.holderNo.trimmed();
        }
        const int firstMonth = first.year() * 12 + first.month();
        const int lastMonth = last.year() * 12 + last.month();
        QSqlQuery q = m_session.run(sql, values);
        while (q.next()) {
            const int holder = m_holderIndex.value(foldedKey(q.value(0).toString()), -1);
            const int year = q.value(1).toInt(), month = q.value(2).toInt();
            if (holder < 0 || !m_holders[size_t(holder)].inScope || year * 12 + month < firstMonth
                || year * 12 + month > lastMonth || month < 1 || month > 12)
                continue;
            std::array<qint16, 32> cells{};
            for (int d = 1; d <= 31; ++d)
                cells[size_t(d)] = cellShift(q.value(2 + d).toString());
            m_arrangeIndex.insert(monthKey(holder, year, month), int(m_arrangements.size()));
            m_arrangements.push_back(cells);
        }
        for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
            m_monthsRead.push_back({month.year(), month.month(), month.daysInMonth()});
        m_cellsFrom = QDate(first.year(), first.month(), 1).toJulianDay();
    }

    // The cells of the holder's days in the months read, day by day, each month's row found once:
    // the day rule of punches asks for the shift of a day several times for each punch.
    void readCells(int holder)
    {
        m_cells.clear();
        for (const MonthRead& month : m_monthsRead) {
            const auto row = m_arrangeIndex.constFind(monthKey(holder, month.year, month.month));
            if (row == m_arrangeIndex.cend())
                m_cells.insert(m_cells.end(), size_t(month.days), kEmptyCell);
            else
                m_cells.insert(m_cells.end(), m_arrangements[size_t(*row)].begin() + 1,
                               m_arrangements[size_t(*row)].begin() + 1 + month.days);
        }
    }

    // The punches at attendance doors of the period and of the day on either side of it (a night
    // shift of the last day ends on the next one), and those further around it that the holder's
    // days around the period reach (attendance::punchesReadBefore(), punchesReadAfter()): whether
    // work without a shift before the period runs into it depends on the days before, and a
    // stretch of its last day may end on a next day whose passages read the morning after it
    // (PunchDays.h). Those are read for the holders that need them, by a list of their keys, but
    // for all where nine in ten need them.
    void loadPunches(WorkTimeOutcome& outcome)
    {
        const QDate dayAfter = storedDayAfter(m_period.to).value_or(m_period.to);
        readPunches(outcome, m_period.from.addDays(-1), 0, dayAfter, 1439, {});
        QStringList before, after;
        int from = -1440, upTo = 1439;
        for (const int holder : m_scopeHolders) {
            readCells(holder);
            const qint64 first = m_period.from.toJulianDay(), last = m_period.to.toJulianDay();
            const int reachBefore = attendance::punchesReadBefore([&](int day) { return frameOf(first + day); });
            const int reachAfter = attendance::punchesReadAfter([&](int day) { return frameOf(last + day); });
            const QStringList keys = QStringList{m_holders[size_t(holder)].holderNo} + m_spellings.value(holder);
            if (reachBefore < -1440) {
                before += keys;
                from = std::min(from, reachBefore);
            }
            if (reachAfter > 1439 && dayAfter > m_period.to) {
                after += keys;
                upTo = std::max(upTo, reachAfter);
            }
        }
        if (!before.isEmpty())
            readPunches(outcome, m_period.from.addDays((from - 1439) / 1440), (from % 1440 + 1440) % 1440,
                        m_period.from.addDays(-2), 1439, before);
        if (const std::optional<QDate> next = storedDayAfter(dayAfter); !after.isEmpty() && next)
            readPunches(outcome, *next, 0, *next, upTo - 1440, after);
    }

    // Two days after the period, as far as the database holds later dates: the days whose shifts
    // the day rule reads after the period.
    QDate lastDayRead() const
    {
        const QDate next = storedDayAfter(m_period.to).value_or(m_period.to);
        return storedDayAfter(next).value_or(next);
    }

    // Reads the punches at attendance doors from minute `from` of the day first to minute `to` of
    // the day last (seconds ignored) of the scope's holders, or of those whose keys are among the
    // given ones (as the key columns compare; a holder's as HolderData stores it and its other
    // spellings read before, m_spellings) where they are fewer than nine in ten of the scope's.
    void readPunches(WorkTimeOutcome& outcome, const QDate& first, int from, const QDate& last, int to,
                     const QStringList& holders)
    {
        QString sql = QStringLiteral(
            "SELECT IOData.HolderNo, IOData.IODate, IOData.IOTime FROM IOData INNER JOIN DoorUnit "
            "ON DoorUnit.DoorNo = IOData.DoorNo WHERE DoorUnit.AttendanceSelect = 1 "
            "AND IOData.IODate >= ? AND IOData.IODate <= ?");
        QVariantList values = {first, last};
        // Whole days are read by their dates alone: a time compared on every row costs more.
        if (from > 0) {
            sql += QStringLiteral(" AND (IOData.IODate > ? OR IOData.IOTime >= ?)");
            values << first << leave::clockText(from);
        }
        if (to < 1439) {
            sql += QStringLiteral(" AND (IOData.IODate < ? OR IOData.IOTime <= ?)");
            values << last << leave::clockText(to) + QStringLiteral(":59");
        }
        if (m_scope.kind == WorkTimeScope::Holder) {
            sql += QStringLiteral(" AND IOData.HolderNo = ?");
            values << m_scope.holderNo.trimmed();
        } else if (!holders.isEmpty() && holders.size() * 10 < qsizetype(m_scopeHolders.size()) * 9) {
            const attendance::ScopeFilter keys = attendance::boundKeys(m_session, holders, false);
            sql += QStringLiteral(" AND IOData.HolderNo IN (") + keys.sql + u')';
            values += keys.values;
        }
        QSqlQuery q = m_session.run(sql, values);
        // Punches come in runs of one holder and one day: their texts are looked up once a run.
        QString holderText, dayText;
        int holder = -1;
        QDate day;
        while (q.next()) {
            const QString holderValue = q.value(0).toString();
            if (holderValue != holderText) {
                holderText = holderValue;
                holder = m_holderIndex.value(foldedKey(holderValue), -1);
                if (holder >= 0 && holderValue != m_holders[size_t(holder)].holderNo
                    && !m_spellings.value(holder).contains(holderValue))
                    m_spellings[holder] << holderValue;
            }
            if (holder < 0 || !m_holders[size_t(holder)].inScope)
                continue;
            const QVariant dayValue = q.value(1);
            if (dayValue.metaType().id() != QMetaType::QString) {
                day = dateOf(dayValue);
            } else if (dayValue.toString() != dayText) {
                dayText = dayValue.toString();
                day = dateOf(dayValue);
            }
            const std::optional<int> minute = clockOf(q.value(2).toString());
            if (!minute || !day.isValid()) {
                ++outcome.skippedTimes;
                continue;
            }
            m_punches.push_back({holder, int(day.toJulianDay()), *minute});
        }
    }

    // The minute of the day of a punch's time text; the texts repeat, so each is parsed once.
    std::optional<int> clockOf(const QString& text)
    {
        const auto known = m_clocks.constFind(text);
        if (known != m_clocks.cend())
            return *known;
        const std::optional<int> minute = leave::parseClock(text);
        m_clocks.insert(text, minute);
        return minute;
    }

    // The cell of a day of the holder in progress (readCells()): a shift index, kEmptyCell when
    // the day is unarranged (no arrangement row for its month, an empty cell, a day outside the
    // months read), kNoShift for a leave mark or a number of no shift type.
    qint16 cellOf(qint64 julianDay) const
    {
        const qint64 i = julianDay - m_cellsFrom;
        return i < 0 || i >= qint64(m_cells.size()) ? kEmptyCell : m_cells[size_t(i)];
    }

    // The shift arranged for a day of the holder in progress: null when the day is unarranged, a
    // shift without sections for a leave mark or a number of no shift type.
    const WorkShift* shiftOf(qint64 julianDay) const
    {
        const qint16 cell = cellOf(julianDay);
        if (cell == kEmptyCell)
            return nullptr;
        return cell == kNoShift ? &m_noSections : &m_shifts[size_t(cell)];
    }

    // Where the shift of a day of the holder in progress lies for the day rule of punches: null for
    // a day without one, kNoWorkDay for a leave mark, a number of no shift type or a shift whose
    // frame cannot be placed.
    const attendance::ShiftFrame* frameOf(qint64 julianDay) const
    {
        const qint16 cell = cellOf(julianDay);
        if (cell == kEmptyCell)
            return nullptr;
        return cell == kNoShift || !m_frames[size_t(cell)] ? &attendance::kNoWorkDay : &*m_frames[size_t(cell)];
    }

    Months& monthsOf(int year) { return m_years[size_t(year - m_period.from.year())]; }

    // Adds the minutes of a day of the period from its punches, minutes of its time line in order:
    // from the first to the last bounded by the shift's sections, and on a day without a shift the
    // stretches of work, each from a pass in to its pass out (the time between two is no work).
    void closeDay(int julianDay, std::span<const attendance::Minute> minutes)
    {
        if (julianDay < m_period.from.toJulianDay() || julianDay > m_period.to.toJulianDay())
            return;
        const QDate day = QDate::fromJulianDay(julianDay);
        const WorkShift* shift = shiftOf(julianDay);
        int worked = 0;
        if (shift == nullptr) {
            for (const auto& [from, to] : attendance::workStretches(minutes, 1440))
                worked += int(to - from);
        } else {
            worked = dayMinutes(shift, int(minutes.front()), int(minutes.back()));
        }
        monthsOf(day.year()).actual[size_t(day.month())] += worked;
    }

    void arrangedMinutes()
    {
        for (QDate day = m_period.from; day <= m_period.to; day = day.addDays(1)) {
            const WorkShift* shift = shiftOf(day.toJulianDay());
            if (shift != nullptr && shift != &m_noSections)
                monthsOf(day.year()).arranged[size_t(day.month())] += shift->totalTime;
        }
    }

    // Walks the holder's punches in time order, each counted on the day it belongs to, as the
    // analysis reads them (assignPunchDays()): a night's morning a day later on its time line, an
    // arrival of the evening before a day earlier.
    void workedMinutes(int holder, size_t& next)
    {
        const size_t first = next;
        m_minutes.clear();
        for (; next < m_punches.size() && m_punches[next].holder == holder; ++next)
            m_minutes.push_back(attendance::Minute(m_punches[next].day) * 1440 + m_punches[next].minute);
        if (m_minutes.empty())
            return;
        m_days.assign(m_minutes.size(), 0);
        attendance::assignPunchDays(m_minutes, [this](qint64 day) { return frameOf(day); }, m_days);
        // Each punch on its day's time line, the days in order.
        m_onDays.clear();
        for (size_t i = 0; i < m_minutes.size(); ++i) {
            const Punch& p = m_punches[first + i];
            m_onDays.emplace_back(p.day + m_days[i], p.minute - 1440 * m_days[i]);
        }
        std::sort(m_onDays.begin(), m_onDays.end());
        for (size_t i = 0; i < m_onDays.size();) {
            const int day = m_onDays[i].first;
            m_dayMinutes.clear();
            for (; i < m_onDays.size() && m_onDays[i].first == day; ++i)
                m_dayMinutes.push_back(m_onDays[i].second);
            closeDay(day, m_dayMinutes);
        }
    }

    void computeRows()
    {
        const int years = m_period.to.year() - m_period.from.year() + 1;
        size_t next = 0;
        for (int holder : m_scopeHolders) {
            while (next < m_punches.size() && m_punches[next].holder < holder)
                ++next;
            m_years.assign(size_t(years), Months());
            readCells(holder);
            arrangedMinutes();
            workedMinutes(holder, next);
            for (int year = m_period.from.year(); year <= m_period.to.year(); ++year) {
                const Months& months = monthsOf(year);
                QVariantList values;
                int sumArranged = 0, sumActual = 0;
                for (int m = 1; m <= 12; ++m) {
                    values << months.arranged[size_t(m)] << months.actual[size_t(m)];
                    sumArranged += months.arranged[size_t(m)];
                    sumActual += months.actual[size_t(m)];
                }
                values << sumArranged << sumActual << m_holders[size_t(holder)].holderNo << year;
                m_rows.push_back(std::move(values));
            }
            if (!step())
                return;
        }
    }

    // SumActualTime of every row of each year: its worked minutes over the period's months.
    void rewriteYearSums(SqlSession& session)
    {
        for (int year = m_period.from.year(); year <= m_period.to.year(); ++year) {
            const int firstMonth = year == m_period.from.year() ? m_period.from.month() : 1;
            const int lastMonth = year == m_period.to.year() ? m_period.to.month() : 12;
            QStringList terms;
            for (int m = firstMonth; m <= lastMonth; ++m)
                terms << QStringLiteral("ActualTime") + QString::number(m);
            session.run(QStringLiteral("UPDATE WorkTimeData SET SumActualTime = ") + terms.join(u" + ")
                            + QStringLiteral(" WHERE YearNo = ?"),
                        {year});
        }
    }

    SqlSession& m_session;
    const WorkTimePeriod m_period;
    const WorkTimeScope& m_scope;
    const WorkTimeProgress& m_progress;
    int m_done = 0;
    int m_total = 1;
    bool m_cancelled = false;

    std::vector<Holder> m_holders;
    QHash<QString, int> m_holderIndex;
    QHash<int, QStringList> m_spellings; // by holder: the other spellings of its key the punches show
    std::vector<int> m_scopeHolders; // in holder number order
    std::vector<WorkShift> m_shifts;
    std::vector<std::optional<attendance::ShiftFrame>> m_frames; // by shift, as m_shifts
    QHash<QString, qint16> m_shiftIndex;
    QHash<QString, qint16> m_cellCache;
    QHash<QString, std::optional<int>> m_clocks;
    const WorkShift m_noSections;
    QHash<qint64, int> m_arrangeIndex;
    std::vector<std::array<qint16, 32>> m_arrangements;
    struct MonthRead {
        int year, month, days;
    };
    std::vector<MonthRead> m_monthsRead; // from the month of the day before the period
    qint64 m_cellsFrom = 0;              // the Julian day of the first month's first day
    std::vector<qint16> m_cells;         // the holder in progress: the cell of each day of those months
    std::vector<Punch> m_punches;
    std::vector<attendance::Minute> m_minutes; // the holder in progress: his punches on the time line
    std::vector<qint8> m_days;                 // and the day of each, from its own
    std::vector<std::pair<int, int>> m_onDays; // Julian day and minute of its time line
    std::vector<attendance::Minute> m_dayMinutes; // the minutes of one of those days
    std::vector<Months> m_years; // the holder in progress, per year of the period
    std::vector<QVariantList> m_missing; // HolderNo, YearNo of the rows to add
    std::vector<QVariantList> m_rows;    // the values of the scope's UPDATE, row by row
};

} // namespace

WorkTimeOutcome WorkTimeComputation::run(const WorkTimePeriod& period, const WorkTimeScope& scope)
{
    WorkTimeOutcome outcome;
    if (!period.from.isValid() || !period.to.isValid() || period.to < period.from) {
        outcome.error = QStringLiteral("The period ends before it starts");
        return outcome;
    }
    // Read and compute without a lock, then write in one short transaction: a second
    // workstation waits only for the writing, never for a whole computation.
    SqlSession session(m_db);
    Run run(session, period, scope, m_progress);
    try {
        run.read(outcome);
    } catch (const SqlFailure& failure) {
        outcome.error = QString::fromStdString(failure.what());
        return outcome;
    }
    if (!run.compute(outcome)) {
        outcome.cancelled = true;
        outcome.skippedTimes = 0;
        outcome.holders = 0;
        return outcome;
    }
    // Workstations write the working time one after another: each adds the rows its years miss
    // and then changes them, and on a server one that changes rows another is still adding
    // waits for it while that one waits in turn.
    const TurnWrite written = runSharedWriteInTurn(m_db, kWorkTimeTurn, m_turnWait, [&](QString* error) {
        try {
            SqlSession writer(m_db);
            run.write(writer);
            return true;
        } catch (const SqlFailure& failure) {
            if (error)
                *error = QString::fromStdString(failure.what());
            return false;
        }
    }, &outcome.error);
    outcome.ok = written == TurnWrite::Written;
    outcome.busy = written == TurnWrite::Busy;
    if (outcome.busy)
        outcome.error = QStringLiteral("Another workstation kept writing the working time for the whole wait");
    return outcome;
}

bool purgeOrphanWorkTimeRows(QSqlDatabase& db, QString* error)
{
    return records::execStatement(
        db,
        {QStringLiteral("DELETE FROM WorkTimeData WHERE NOT EXISTS (SELECT 1 FROM HolderData "
                        "WHERE HolderData.HolderNo = WorkTimeData.HolderNo)"),
         {}},
        error);
}

} // namespace qz::worktime
