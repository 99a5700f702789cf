#include "engine/AttendanceAnalyzer.h"

#include "engine/AnalysisEngine.h"
#include "engine/AnalysisLoader.h"
#include "engine/AnalysisWriter.h"
#include "engine/Passages.h"
#include "engine/SqlSession.h"
#include "engine/StatusCodes.h"

#include "qz/DatabaseFailure.h"
#include "qz/ServerLock.h"
#include "qz/WriteTransaction.h"

#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <utility>

namespace qz::attendance {

namespace {

// A re-analysed holder-day is computed with everything a full analysis of its month reads (the
// punches, leave and strings of the neighbouring days, the next morning of the month's last
// night) and only that day's results are written.
void keepOnlyDay(AnalysisOutput& out, const QDate& day)
{
    std::vector<ResultRowWrite> results;
    for (ResultRowWrite& row : out.results) {
        if (row.year != day.year() || row.month != day.month())
            continue;
        std::erase_if(row.days, [&](const auto& cell) { return cell.first != day.day(); });
        if (!row.days.empty())
            results.push_back(std::move(row));
    }
    out.results = std::move(results);
    std::erase_if(out.absent, [&](const AbsentRecord& r) { return r.arrangeDate != day; });
    std::erase_if(out.overtime, [&](const OverTimeRecord& r) { return r.overTimeDate != day; });
    std::erase_if(out.leave, [&](const LeaveRecord& r) { return r.leaveDate != day; });
}

// The index of day in the per-day lists of an input (HolderMonth::arrange): 1..31 for a day of
// the input's month, 0 for the day before it, the month's length + 1 for the day after it.
size_t dayIndexIn(const AnalysisInput& in, const QDate& day)
{
    const QDate monthStart(in.from.year(), in.from.month(), 1);
    return size_t(std::clamp<qint64>(monthStart.daysTo(day), -1, monthStart.daysInMonth()) + 1);
}

// The loaded holders whose stored results of the night the day after it depends on: their shift
// of the night runs into that day, their shift of that day checks in on the night's evening, or
// the night has no shift arranged and their first punch of the day lies less than a stretch's
// length after their last punch of the night (their work may run on past midnight, and whether it
// does reads no punch further on: PunchDays.h). The input is the night's month's or the next
// month's, whose neighbour day 0 is the night, and holds the night's punches of the holders
// without a shift on it. A night whose shift an analysis changed automatically (day code "CS")
// keeps that analysis' result.
QStringList holdersOfTheNight(const AnalysisInput& in, const QDate& night)
{
    const size_t nightIndex = dayIndexIn(in, night);
    const size_t dayIndex = dayIndexIn(in, night.addDays(1));
    // Each holder's last punch of the night and first of the day after it, minutes of the time line.
    std::vector<Minute> lastOfNight(in.holders.size(), -1), firstOfDay(in.holders.size(), -1);
    for (const PunchRow& p : in.punches) {
        if (p.holder < 0 || (p.date != night && p.date != night.addDays(1)))
            continue;
        const ClockTime clock = parseClock(in.timeOf(p));
        if (!clock.valid())
            continue;
        const Minute at = minuteAt(p.date, clock);
        if (p.date == night)
            lastOfNight[size_t(p.holder)] = std::max(lastOfNight[size_t(p.holder)], at);
        else if (firstOfDay[size_t(p.holder)] == -1 || at < firstOfDay[size_t(p.holder)])
            firstOfDay[size_t(p.holder)] = at;
    }
    QStringList holders;
    for (size_t h = 0; h < in.holders.size(); ++h) {
        const HolderMonth& holder = in.holders[h];
        if (QStringView(holder.storedDay(nightIndex)).left(2) == u"CS")
            continue;
        const bool runsOn = holder.arrange[nightIndex].isEmpty() && lastOfNight[h] != -1 && firstOfDay[h] != -1
            && firstOfDay[h] - lastOfNight[h] < kLongestStretch;
        if (in.nightRunsIntoNextDay(holder, nightIndex) || in.checksInTheEveningBefore(holder, dayIndex) || runsOn)
            holders << holder.holderNo;
    }
    return holders;
}

// The days from..to of the loaded holders whose arrangement names a shift that does not exist
// (neither empty nor the day-off mark), in the holders' order.
std::vector<DayWithoutShift> daysWithoutShift(const AnalysisInput& in, const QDate& from, const QDate& to)
{
    std::vector<DayWithoutShift> days;
    for (const HolderMonth& holder : in.holders)
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            const QString& arranged = holder.arrange[dayIndexIn(in, day)];
            if (!arranged.isEmpty() && arranged != kDayOff && in.shiftOf(arranged) == -1)
                days.push_back({holder.holderNo, day, arranged});
        }
    return days;
}

WriteCounts& operator+=(WriteCounts& a, const WriteCounts& b)
{
    a.resultRows += b.resultRows;
    a.arrangeCells += b.arrangeCells;
    a.changeShiftRows += b.changeShiftRows;
    a.absentRows += b.absentRows;
    a.overtimeRows += b.overtimeRows;
    a.leaveRows += b.leaveRows;
    return a;
}

// One day analysed again in the range's transaction, for the scope's holders among candidates
// that pick() keeps from their rows of that day's run (none: nothing is written), with the shifts
// and attendance types the range's run read and the given change of shift. Only holders with a
// result row of the day's month are loaded: a month nobody analysed stays so. For a re-analysis
// the day's whole month is computed and only that day written; else the day's queued rows of
// those holders go. ChangeShift stays as the range's run left it. The holders' key spellings
// are those the range's loader found; their arrangement of the range's month is the range's with
// the cells written since (`written`, to which the day's run adds its own); their punches are
// those the range's run read, where it read the day's, and only the rest of the day's reach is
// read. With `dayStrings` the
// day's strings join those rows (mergeDayStrings) for the caller to write, instead of being written
// here: the day before a range is written with the range's own UPDATE of each holder's row.
struct DayAgain {
    AnalysisInput input;
    AnalysisOutput output; // empty when nobody was analysed
    WriteCounts counts;
};

DayAgain analyseDayAgain(SqlSession& session, const AnalysisScope& scope, const AnalysisLoader& rangeLoader,
                         const AnalysisInput& range, std::vector<ArrangeCellWrite>& written, const QDate& day,
                         const QStringList& candidates, ShiftChangeMode shiftChange, const ReasonTexts& texts,
                         const std::function<QStringList(const AnalysisInput&)>& pick,
                         std::vector<ResultRowWrite>* dayStrings = nullptr)
{
    DayAgain run;
    const bool reanalysis = scope.kind == AnalysisScope::Holder;
    const QDate monthStart(day.year(), day.month(), 1);
    AnalysisLoader loader(session, scope, reanalysis ? monthStart : day,
                          reanalysis ? monthStart.addMonths(1).addDays(-1) : day, &rangeLoader);
    // Every holder of the range a candidate: the scope reads them without a list of keys.
    if (candidates.size() < qsizetype(range.holders.size()))
        loader.restrictTo(candidates);
    run.input = loader.load(range, written);
    const QStringList holders = pick(run.input);
    if (holders.isEmpty())
        return run;
    if (holders.size() < qsizetype(run.input.holders.size())) {
        loader.restrictTo(holders);
        run.input = loader.load(range, written);
    }
    run.input.shiftChange = shiftChange;
    run.input.texts = texts;
    AnalysisEngine engine(run.input);
    run.output = engine.run();
    if (reanalysis)
        keepOnlyDay(run.output, day);
    AnalysisWriter writer(session, loader, day, day);
    writer.purge(false);
    if (dayStrings) {
        run.counts = writer.writeRecords(run.output);
        mergeDayStrings(*dayStrings, run.output.results);
    } else {
        run.counts = writer.write(run.output);
    }
    written.insert(written.end(), run.output.arrangeCells.begin(), run.output.arrangeCells.end());
    if (!reanalysis)
        writer.dequeue(day, day);
    return run;
}

// Analyses the day before from again for the scope's holders of holdersOfTheNight() with a
// result row of its month: its night ends with from's morning. The run changes no shift and
// proposes none. The range's input holds the night's and from's arrangement: the night is loaded
// only for the holders that it names (for none when nobody works such a night). Its day strings
// join the range's (dayStrings), which the caller writes.
WriteCounts closeNightBefore(SqlSession& session, const AnalysisScope& scope, const AnalysisLoader& rangeLoader,
                             const AnalysisInput& range, std::vector<ArrangeCellWrite>& written, const QDate& from,
                             const ReasonTexts& texts, std::vector<ResultRowWrite>& dayStrings)
{
    const QDate night = from.addDays(-1);
    const QStringList candidates = holdersOfTheNight(range, night);
    if (candidates.isEmpty())
        return {};
    return analyseDayAgain(session, scope, rangeLoader, range, written, night, candidates, ShiftChangeMode::None, texts,
                           [&night](const AnalysisInput& in) { return holdersOfTheNight(in, night); }, &dayStrings)
        .counts;
}

// The holders whose stored day after `day` the run has made out of date: for a re-analysed
// holder-day, its holder when the next day's shift checks in on the evening before (the day's
// evening punches may open it), when the day's night runs into the next day (whether the night
// has its leaving decides which of the next morning's punches end it and which are that day's),
// or when the day has no shift (its work may run on past midnight and take the next morning's
// first punch);
// for a run with automatic change of shift, the holders whose shift of `day` it changed (the new
// shift decides which punches of the next day end its night).
QStringList holdersOfTheDayAfter(const AnalysisInput& in, const AnalysisOutput& out, const QDate& day)
{
    QStringList holders;
    if (in.reanalysis) {
        // The re-analysed day lies in the input's month, so its next day is the next index.
        const size_t dayIndex = dayIndexIn(in, day);
        for (const HolderMonth& holder : in.holders)
            if (in.checksInTheEveningBefore(holder, dayIndex + 1) || in.nightRunsIntoNextDay(holder, dayIndex)
                || in.withoutShift(holder, dayIndex))
                holders << holder.holderNo;
        return holders;
    }
    for (const ArrangeCellWrite& cell : out.arrangeCells) {
        const int h = in.holderOf(cell.holderNo);
        if (h != -1 && cell.year == day.year() && cell.month == day.month() && cell.day == day.day()
            && foldedKey(cell.shiftNo) != foldedKey(in.holders[size_t(h)].arrange[size_t(day.day())]))
            holders << cell.holderNo;
    }
    return holders;
}

// Analyses the days after `day` again, up to today, for the scope's holders of
// holdersOfTheDayAfter() whose next day has been analysed already (a day nobody analysed stays
// so), with the run's change of shift, as one run of both days would: while that changes a
// holder's shift again, his next day follows.
WriteCounts closeDaysAfter(SqlSession& session, const AnalysisScope& scope, const AnalysisLoader& rangeLoader,
                           const AnalysisInput& range, const AnalysisOutput& out,
                           std::vector<ArrangeCellWrite>& written, const QDate& day, const QDate& today)
{
    WriteCounts counts;
    const bool reanalysis = scope.kind == AnalysisScope::Holder;
    QStringList holders = holdersOfTheDayAfter(range, out, day);
    // Whether the holder is at work after a day's last passage without a shift reads the days
    // before it (PunchDays.h): a re-analysed day decides the day of the passages two mornings on,
    // so the day after it is analysed again too where the next one has no shift either.
    bool firstDayAgain = true;
    for (QDate next = day.addDays(1); !holders.isEmpty() && next <= today; next = next.addDays(1)) {
        QSet<QString> chosen;
        for (const QString& holderNo : std::as_const(holders))
            chosen.insert(foldedKey(holderNo));
        const auto analysed = [&](const AnalysisInput& in) {
            QStringList picked;
            for (const HolderMonth& holder : in.holders)
                if (chosen.contains(foldedKey(holder.holderNo)) && !holder.storedDay(size_t(next.day())).isEmpty())
                    picked << holder.holderNo;
            return picked;
        };
        const DayAgain run = analyseDayAgain(session, scope, rangeLoader, range, written, next, holders,
                                             range.shiftChange, range.texts, analysed);
        counts += run.counts;
        if (!reanalysis) {
            holders = holdersOfTheDayAfter(run.input, run.output, next);
        } else {
            // One day more at the most: the holders of the day after the re-analysed one whose
            // day after that has no shift either.
            QStringList withoutShift;
            if (std::exchange(firstDayAgain, false)) {
                const size_t nextIndex = dayIndexIn(run.input, next);
                for (const HolderMonth& holder : run.input.holders)
                    if (run.input.withoutShift(holder, nextIndex) && chosen.contains(foldedKey(holder.holderNo)))
                        withoutShift << holder.holderNo;
            }
            holders = withoutShift;
        }
    }
    return counts;
}

AnalysisScope scopeOf(const AnalysisRequest& request)
{
    AnalysisScope scope;
    const QString dept = request.departmentNo.trimmed();
    scope.userId = request.userId;
    if (dept.isEmpty() || dept.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
        scope.kind = AnalysisScope::AllDepartments;
    } else {
        scope.kind = AnalysisScope::Department;
        scope.departmentNo = dept;
    }
    return scope;
}

// A run that a lost connection or a conflict with another workstation failed was rolled back
// as a whole and reads its input afresh: it runs once more (on the reopened connection).
template <typename Run>
AnalysisSummary runOnceMore(QSqlDatabase& db, Run&& run)
{
    qz::forgetFailure(db.driver());
    AnalysisSummary summary = run();
    if (summary.ok || summary.cancelled || summary.busy || !qz::mayRepeat(db))
        return summary;
    const int statements = summary.statements;
    summary = run();
    summary.statements += statements;
    return summary;
}

} // namespace

AnalysisSummary AttendanceAnalyzer::analyse(const AnalysisRequest& request)
{
    return runOnceMore(m_db, [&] {
        return execute(scopeOf(request), request.from, request.to, request.shiftChange, request.texts, 0,
                       request.progress);
    });
}

AnalysisSummary AttendanceAnalyzer::reanalyseHolderDay(const QString& holderNo, const QDate& day,
                                                       const ReasonTexts& texts)
{
    AnalysisScope scope;
    scope.kind = AnalysisScope::Holder;
    scope.holderNo = holderNo;
    return runOnceMore(m_db, [&] { return execute(scope, day, day, ShiftChangeMode::None, texts, 0); });
}

AnalysisSummary AttendanceAnalyzer::execute(const AnalysisScope& scope, const QDate& from, const QDate& to,
                                            ShiftChangeMode shiftChange, const ReasonTexts& texts, qint64 queueRow,
                                            const ProgressCallback& progress)
{
    const auto stepDone = [&progress](int percent) {
        if (progress && !progress(percent))
            throw AnalysisCancelled();
    };
    AnalysisSummary summary;
    if (!from.isValid() || !to.isValid() || to < from || from.year() != to.year() || from.month() != to.month()) {
        summary.error = QStringLiteral("The range must lie inside one calendar month");
        return summary;
    }
    const bool reanalysis = scope.kind == AnalysisScope::Holder;
    // Days after today are not analysed: nothing has happened on them yet.
    const QDate today = m_clock.today();
    const QDate lastLived = qMin(to, today);
    const bool anyLived = lastLived >= from;
    if (lastLived < to) {
        summary.firstDayLeft = anyLived ? lastLived.addDays(1) : from;
        summary.daysLeft = int(summary.firstDayLeft.daysTo(to)) + 1;
    }
    if (reanalysis && !anyLived) {
        summary.ok = true; // a queued day to come is analysed once it has passed
        return summary;
    }
    // On MariaDB two analyses writing the same days at once deadlock, and the server fails one of
    // them ("Failed to read auto-increment value"): a named lock of the database lets one analysis
    // run at a time. On SQLite the run's BEGIN IMMEDIATE already keeps a second writer waiting.
    const qz::ServerLock lock(m_db, kAnalysisTurn, m_turnWait);
    if (!lock.held()) {
        summary.busy = lock.state() == qz::ServerLock::State::Busy;
        summary.error = summary.busy ? QStringLiteral("Another analysis ran for the whole wait") : lock.error();
        return summary;
    }
    SqlSession session(m_db);
    qz::WriteTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        summary.error = transaction.error();
        return summary;
    }
    try {
        const QDate monthStart(from.year(), from.month(), 1);
        AnalysisLoader loader(session, scope, reanalysis ? monthStart : from,
                              reanalysis ? monthStart.addMonths(1).addDays(-1) : (anyLived ? lastLived : to));
        AnalysisInput input;
        AnalysisOutput output;
        if (anyLived) {
            loader.createMissingResultRows();
            input = loader.load();
            input.shiftChange = shiftChange;
            input.texts = texts;
            stepDone(10);
            AnalysisEngine engine(input);
            engine.setProgress(progress);
            output = engine.run();
        }
        if (reanalysis) {
            keepOnlyDay(output, from);
            output.holderDays = int(input.holders.size());
        }
        // The records of the days left for later go with those of the analysed days.
        AnalysisWriter writer(session, loader, from, to);
        writer.purge(!reanalysis);
        stepDone(80);
        // The day strings of the range and of the night before it go in together, one UPDATE of
        // each holder's row. The night's run reads the range's stored strings (a re-analysis loads
        // the month) only to tell whether a row changed; the night's string it writes is the same.
        WriteCounts counts = writer.writeRecords(output);
        if (summary.daysLeft > 0)
            writer.emptyDays(summary.firstDayLeft, to);
        std::vector<ResultRowWrite> dayStrings = output.results;
        std::vector<ArrangeCellWrite> written = output.arrangeCells;
        if (anyLived)
            counts += closeNightBefore(session, scope, loader, input, written, from, texts, dayStrings);
        counts += writer.writeDayStrings(dayStrings);
        if (anyLived)
            counts += closeDaysAfter(session, scope, loader, input, output, written, lastLived, today);
        stepDone(90);
        if (queueRow > 0)
            session.run(QStringLiteral("DELETE FROM ReAnalyseData WHERE DataNo = ?"), {queueRow});
        else if (!reanalysis && anyLived)
            writer.dequeue(from, lastLived);
        stepDone(100);
        if (!transaction.commit())
            throw SqlFailure(transaction.error().toStdString());
        summary.ok = true;
        summary.holders = int(input.holders.size());
        summary.holderDays = output.holderDays;
        summary.punches = int(input.punches.size());
        summary.resultRows = counts.resultRows;
        summary.arrangeCells = counts.arrangeCells;
        summary.changeShiftRows = counts.changeShiftRows;
        summary.absentRows = counts.absentRows;
        summary.overtimeRows = counts.overtimeRows;
        summary.leaveRows = counts.leaveRows;
        if (anyLived)
            summary.daysWithoutShift = daysWithoutShift(input, from, reanalysis ? from : lastLived);
        m_lastOutput = std::move(output);
    } catch (const AnalysisCancelled& e) {
        transaction.rollback();
        summary.cancelled = true;
        summary.error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        transaction.rollback();
        summary.ok = false;
        summary.error = QString::fromStdString(e.what());
    }
    summary.statements = session.statements();
    return summary;
}

QueueSummary AttendanceAnalyzer::runQueue(const ReasonTexts& texts,
                                          const std::function<void(int done, int total)>& rowDone)
{
    QueueSummary summary;
    std::vector<QueuedDay> rows;
    // The queue is read once more after a lost connection or a conflict (a read repeats safely).
    const bool read = qz::repeatOnce(m_db, [&] {
        SqlSession session(m_db);
        rows.clear();
        try {
            QSqlQuery q = session.run(QStringLiteral(
                "SELECT DataNo, HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY DataNo"));
            while (q.next())
                rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                                q.value(3).toInt(), q.value(4).toInt()});
        } catch (const std::exception& e) {
            summary.error = QString::fromStdString(e.what());
            return false;
        }
        summary.statements += session.statements();
        return true;
    });
    if (!read) {
        summary.ok = false;
        return summary;
    }
    summary.error.clear();
    for (const QueuedDay& row : rows) {
        const QDate day(row.year, row.month, row.day);
        if (!day.isValid()) {
            // Nothing can ever analyse such a row: it leaves the queue, and the caller logs it.
            SqlSession session(m_db);
            try {
                session.run(QStringLiteral("DELETE FROM ReAnalyseData WHERE DataNo = ?"), {row.dataNo});
            } catch (const std::exception& e) {
                summary.ok = false;
                summary.error = QString::fromStdString(e.what());
                break;
            }
            summary.statements += session.statements();
            summary.removed.push_back(row);
            if (rowDone)
                rowDone(summary.processed + int(summary.removed.size()) + summary.waiting, int(rows.size()));
            continue;
        }
        if (day > m_clock.today()) {
            ++summary.waiting; // stays queued until the day has passed
            if (rowDone)
                rowDone(summary.processed + int(summary.removed.size()) + summary.waiting, int(rows.size()));
            continue;
        }
        AnalysisScope scope;
        scope.kind = AnalysisScope::Holder;
        scope.holderNo = row.holderNo;
        const AnalysisSummary run = runOnceMore(
            m_db, [&] { return execute(scope, day, day, ShiftChangeMode::None, texts, row.dataNo); });
        summary.statements += run.statements;
        if (!run.ok) {
            summary.ok = false;
            summary.busy = run.busy;
            summary.error = run.error;
            break;
        }
        ++summary.processed;
        summary.daysWithoutShift.insert(summary.daysWithoutShift.end(), run.daysWithoutShift.begin(),
                                        run.daysWithoutShift.end());
        if (rowDone)
            rowDone(summary.processed + int(summary.removed.size()) + summary.waiting, int(rows.size()));
    }
    return summary;
}

} // namespace qz::attendance
