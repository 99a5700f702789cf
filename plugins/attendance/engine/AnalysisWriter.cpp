/*
 * Carries an analysis output into the database through the session of the run. Day strings become
 * one UPDATE of each holder-month row, arrangement cells one statement each, and the records of
 * the four other tables are appended through batches. purge() has to come before writeRecords():
 * it deletes by date and by the automatic mark, so run afterwards it would also match rows just
 * appended. The statements that delete or empty by holder take their filter from the loader, whose
 * values are bound last because the filter ends the SQL text. Failures are reported through the
 * session, so no method returns an error.
 */
#include "engine/AnalysisWriter.h"

#include "qz/RowBatch.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include <map>
#include <vector>

namespace qz::attendance {

namespace {

// An invalid date becomes a null QVariant that still carries the date type, so the column receives
// NULL and not a made-up day.
QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Texts are written as text also when empty: a null QString would bind as NULL.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// Day 7 gives Day7, without a leading zero. A column name cannot be a bound value, so the number
// goes into the SQL text, and each different day needs its own statement.
QString dayColumn(int day)
{
    return QStringLiteral("Day") + QString::number(day);
}

// The rows of one table appended with qz::RowBatch on the run's connection; a failed write ends
// the run as any failed statement does.
class RowBatch {
public:
    // A constant pairs a column with the value that its rows share, such as AutoMark with 1; the
    // lists given to add() hold values for `columns` only, in that order.
    RowBatch(SqlSession& session, const QString& table, const QStringList& columns,
             const QList<QPair<QString, QString>>& constants = {})
        : m_session(session), m_batch(session.db(), table, columns, constants, session.batchStatements())
    {
    }

    void add(const QVariantList& row) { check(m_batch.add(row)); }
    // Rows can still be waiting after the last add(), so the users of this class end each table
    // with flush().
    void flush() { check(m_batch.flush()); }

private:
    void check(bool written)
    {
        // The batch keeps a running total, so only the growth since the last call is passed on: a
        // total of 3 with 2 already counted adds 1. This happens before the result is looked at,
        // so a failing write does not lose the count.
        m_session.countStatements(m_batch.statements() - m_counted);
        m_counted = m_batch.statements();
        if (!written)
            m_session.fail(m_batch.lastError(), m_batch.failedStatement());
    }

    SqlSession& m_session;
    qz::RowBatch m_batch;
    // The part of m_batch.statements() that the session has been told of.
    int m_counted = 0;
};

} // namespace

// `fromWhere` starts at FROM, and `values` fill its placeholders in order. The search does not
// look at the holder, so true may rest on a row of someone outside the run; the filtered DELETE
// that follows then removes nothing of his.
bool AnalysisWriter::anyRow(const QString& fromWhere, const QVariantList& values)
{
    if (m_loader.restricted())
        return true; // the listed keys find the rows on the holder index as cheaply
    return m_session.run(QStringLiteral("SELECT 1 ") + fromWhere + QStringLiteral(" LIMIT 1"), values).next();
}

void AnalysisWriter::purge(bool emptyChangeShift)
{
    // Only the rows of the holders the run analyses give way to what it finds: a holder it does
    // not analyse (off service, say) keeps his records beside the day strings they belong to.
    // A table without a row in the range has nothing to delete: the holders are then not
    // selected at all (a day analysed for the first time has no rows yet).
    // The automatic leave and overtime that an earlier analysis wrote and nobody confirmed give
    // way too; confirmed rows and rows entered by hand stay.
    const QString absent = QStringLiteral("FROM AbsentData WHERE ArrangeDate >= ? AND ArrangeDate <= ?");
    const QString leave = QStringLiteral("FROM LeaveData WHERE AutoMark = 1 AND Confirm = 0 AND LeaveDate >= ?"
                                         " AND LeaveDate <= ?");
    const QString overtime = QStringLiteral("FROM OverTimeData WHERE AutoMark = 1 AND Confirm = 0 AND OverTimeDate >= ?"
                                            " AND OverTimeDate <= ?");
    // The three texts are shared by the search and the DELETE, so both test the same condition.
    // Each has exactly two placeholders, the first and the last date, which is why one pair of
    // values serves them all.
    for (const QString& rows : {absent, leave, overtime})
        if (anyRow(rows, {m_from, m_to})) {
            const ScopeFilter analysed = m_loader.analysedHolders(QStringLiteral("HolderNo"));
            m_session.run(QStringLiteral("DELETE ") + rows + QStringLiteral(" AND ") + analysed.sql,
                          QVariantList{m_from, m_to} + analysed.values);
        }
    // Without a WHERE, the rows of other holders and dates go as well. The runs that analyse a
    // single day again pass false and so leave the table's rows in place.
    if (emptyChangeShift)
        m_session.run(QStringLiteral("DELETE FROM ChangeShift"));
}

void AnalysisWriter::dequeue(const QDate& from, const QDate& to)
{
    const QString queued = QStringLiteral("FROM ReAnalyseData WHERE YearNo = ? AND MonthNo = ? AND DayNo >= ?"
                                          " AND DayNo <= ?");
    // The queue stores a date as three numbers. Year and month come from `from` alone, so both
    // dates must share a month: 3 to 7 May 2024 binds 2024, 5, 3 and 7.
    const QVariantList days{from.year(), from.month(), from.day(), to.day()};
    if (!anyRow(queued, days))
        return; // nothing queued for these days
    const ScopeFilter scope = m_loader.analysedHolders(QStringLiteral("HolderNo"));
    m_session.run(QStringLiteral("DELETE ") + queued + QStringLiteral(" AND ") + scope.sql, days + scope.values);
}

void AnalysisWriter::emptyDays(const QDate& from, const QDate& to)
{
    QStringList sets;
    QVariantList values;
    // One statement covers the whole span: days 29 to 31 give three assignments, Day29, Day30 and
    // Day31, each with its own bound value.
    for (int day = from.day(); day <= to.day(); ++day) {
        sets << dayColumn(day) + QStringLiteral(" = ?");
        values << QStringLiteral("");
    }
    // With `from` on a later day number than `to` there is nothing to assign, and an UPDATE
    // without a SET list would be invalid SQL.
    if (sets.isEmpty())
        return;
    const ScopeFilter scope = m_loader.analysedHolders(QStringLiteral("HolderNo"));
    m_session.run(QStringLiteral("UPDATE AttendResult SET ") + sets.join(u", ")
                      + QStringLiteral(" WHERE YearNo = ? AND MonthNo = ? AND ") + scope.sql,
                  values + QVariantList{from.year(), from.month()} + scope.values);
}

void mergeDayStrings(std::vector<ResultRowWrite>& into, const std::vector<ResultRowWrite>& rows)
{
    if (rows.empty())
        return;
    // The key compares the holder number exactly as spelt, while writeRecords() folds it first.
    // Holder A7 in May 2024 gives "A7|2024|5".
    const auto rowKey = [](const ResultRowWrite& row) {
        return row.holderNo + u'|' + QString::number(row.year) + u'|' + QString::number(row.month);
    };
    // Holds positions rather than pointers, because push_back() below may move the rows in memory.
    QHash<QString, size_t> index;
    index.reserve(qsizetype(into.size()));
    for (size_t i = 0; i < into.size(); ++i)
        index.insert(rowKey(into[i]), i);
    for (const ResultRowWrite& row : rows) {
        const auto found = index.constFind(rowKey(row));
        if (found == index.constEnd()) {
            // Must precede push_back(): the size before the append is the position of the new row.
            // Entering it here also lets a later entry of `rows` with the same key join it.
            index.insert(rowKey(row), into.size());
            into.push_back(row);
            continue;
        }
        auto& days = into[*found].days;
        for (const auto& cell : row.days) {
            // If the row holds day 3 and the new one brings days 3 and 4, day 3 takes the new
            // string in place and day 4 is appended. The days may therefore end up out of order,
            // which writeDayStrings() accepts.
            const auto same = std::find_if(days.begin(), days.end(), [&](const auto& d) { return d.first == cell.first; });
            if (same != days.end())
                same->second = cell.second;
            else
                days.push_back(cell);
        }
    }
}

WriteCounts AnalysisWriter::write(const AnalysisOutput& out)
{
    // Only resultRows is set by the first call and it stays zero in the second, so copying this
    // one field completes the counts.
    const int resultRows = writeDayStrings(out.results).resultRows;
    WriteCounts counts = writeRecords(out);
    counts.resultRows = resultRows;
    return counts;
}

WriteCounts AnalysisWriter::writeDayStrings(const std::vector<ResultRowWrite>& rows)
{
    WriteCounts counts;
    // Day strings: one prepared statement per list of day columns, found by the days' numbers;
    // the values are bound into it in place.
    std::map<std::vector<int>, QSqlQuery> updates;
    std::vector<int> days;
    for (const ResultRowWrite& row : rows) {
        days.clear();
        // Only days 1 to 31 have a column. The binding loop below repeats this test, and the two
        // must stay alike or the values would shift against the placeholders.
        for (const auto& cell : row.days)
            if (cell.first >= 1 && cell.first <= 31)
                days.push_back(cell.first);
        if (days.empty())
            continue;
        // The order of the days is part of the key: 3, 4 and 4, 3 get separate statements, each
        // with its columns in the order in which the values are bound.
        auto it = updates.find(days);
        if (it == updates.end()) {
            QStringList sets;
            for (int day : days)
                sets << dayColumn(day) + QStringLiteral(" = ?");
            it = updates
                     .emplace(days, m_session.prepare(QStringLiteral("UPDATE AttendResult SET ") + sets.join(u", ")
                                                      + QStringLiteral(" WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")))
                     .first;
        }
        QSqlQuery& update = it->second;
        int position = 0;
        // The local `text` hides the function of that name, hence the qualified call. For days 1
        // and 2 the strings take positions 0 and 1, and holder, year and month take 2, 3 and 4.
        for (const auto& [day, text] : row.days)
            if (day >= 1 && day <= 31)
                update.bindValue(position++, qz::attendance::text(text));
        update.bindValue(position++, row.holderNo);
        update.bindValue(position++, row.year);
        update.bindValue(position, row.month);
        m_session.exec(update, {});
        // Counts the statements sent, not the rows matched: an UPDATE creates no row, so the
        // holder-month's row must exist beforehand.
        ++counts.resultRows;
    }
    return counts;
}

WriteCounts AnalysisWriter::writeRecords(const AnalysisOutput& out)
{
    WriteCounts counts;
    // A holder without an arrangement row of the month gets the row once, with the first
    // changed cell; its further cells update that row. Each day's two statements are prepared
    // once.
    QSet<QString> createdRows;
    std::map<int, QSqlQuery> cellUpdates, rowInserts;
    for (const ArrangeCellWrite& cell : out.arrangeCells) {
        // Folding the holder number makes spellings that differ only in what foldedKey() evens out
        // count as one row.
        const QString row = foldedKey(cell.holderNo) + u'|' + QString::number(cell.year) + u'|'
            + QString::number(cell.month);
        // rowExists comes with the output and knows nothing of the rows inserted by this loop.
        // Without createdRows, a second changed cell of such a holder-month would insert a second
        // row.
        if (cell.rowExists || createdRows.contains(row)) {
            auto it = cellUpdates.find(cell.day);
            if (it == cellUpdates.end())
                it = cellUpdates
                         .emplace(cell.day, m_session.prepare(QStringLiteral("UPDATE ArrangeData SET ") + dayColumn(cell.day)
                                                              + QStringLiteral(" = ? WHERE HolderNo = ? AND YearNo = ?"
                                                                               " AND MonthNo = ?")))
                         .first;
            // The shift comes first here because SET precedes WHERE; in the INSERT below it comes
            // last, after the key columns.
            m_session.exec(it->second, {text(cell.shiftNo), cell.holderNo, cell.year, cell.month});
        } else {
            auto it = rowInserts.find(cell.day);
            if (it == rowInserts.end())
                it = rowInserts
                         .emplace(cell.day, m_session.prepare(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo,"
                                                                             " MonthNo, ")
                                                              + dayColumn(cell.day) + QStringLiteral(") VALUES (?, ?, ?, ?)")))
                         .first;
            m_session.exec(it->second, {cell.holderNo, cell.year, cell.month, cell.shiftNo});
            createdRows.insert(row);
        }
        ++counts.arrangeCells;
    }
    RowBatch changeShift(m_session, QStringLiteral("ChangeShift"),
                         {QStringLiteral("HolderNo"), QStringLiteral("IODate"), QStringLiteral("oShiftNo"),
                          QStringLiteral("cShiftNo")},
                         {{QStringLiteral("ChangeShift"), QStringLiteral("0")}});
    for (const ChangeShiftRecord& r : out.changeShift) {
        changeShift.add({r.holderNo, r.day, text(r.oldShiftNo), text(r.newShiftNo)});
        ++counts.changeShiftRows;
    }
    // Sends what still waits before the next table begins. The count above grows with each row
    // handed over, whether or not it has been sent yet.
    changeShift.flush();
    RowBatch absent(m_session, QStringLiteral("AbsentData"),
                    {QStringLiteral("HolderNo"), QStringLiteral("ArrangeDate"), QStringLiteral("ArrangeTime"),
                     QStringLiteral("IODate"), QStringLiteral("IOTime"), QStringLiteral("AttendNo"),
                     QStringLiteral("TotalTime"), QStringLiteral("Reason")});
    for (const AbsentRecord& r : out.absent) {
        // The values follow the column list above one by one, so a column added or moved there
        // needs the same change here.
        absent.add({r.holderNo.trimmed(), dateOrNull(r.arrangeDate), text(r.arrangeTime.trimmed()), dateOrNull(r.ioDate),
                    text(r.ioTime.trimmed()), text(r.attendNo), r.totalTime, text(r.reason)});
        ++counts.absentRows;
    }
    absent.flush();
    // AutoMark = 1 is one of the marks by which a later purge() finds these rows. Confirm is not
    // among the columns, so the table itself decides its first value.
    RowBatch overtime(m_session, QStringLiteral("OverTimeData"),
                      {QStringLiteral("HolderNo"), QStringLiteral("OverTimeDate"), QStringLiteral("FromTime"),
                       QStringLiteral("ToTime"), QStringLiteral("AttendNo"), QStringLiteral("Unit"),
                       QStringLiteral("CountRatio"), QStringLiteral("TotalTime"), QStringLiteral("MealTimes"),
                       QStringLiteral("MealPeriod"), QStringLiteral("Reason")},
                      {{QStringLiteral("AutoMark"), QStringLiteral("1")}});
    for (const OverTimeRecord& r : out.overtime) {
        overtime.add({r.holderNo.trimmed(), r.overTimeDate, r.fromTime, r.toTime, r.attendNo, r.unit, r.countRatio,
                      r.totalTime, r.mealTimes, r.mealPeriod, text(r.reason)});
        ++counts.overtimeRows;
    }
    overtime.flush();
    // Marked like the overtime rows, so that the next analysis of the same days can replace them
    // while they are unconfirmed.
    RowBatch leave(m_session, QStringLiteral("LeaveData"),
                   {QStringLiteral("HolderNo"), QStringLiteral("LeaveDate"), QStringLiteral("FromTime"),
                    QStringLiteral("ToTime"), QStringLiteral("AttendNo"), QStringLiteral("Unit"),
                    QStringLiteral("TotalTime"), QStringLiteral("Reason")},
                   {{QStringLiteral("AutoMark"), QStringLiteral("1")}});
    for (const LeaveRecord& r : out.leave) {
        leave.add({r.holderNo.trimmed(), r.leaveDate, r.fromTime, r.toTime, r.attendNo, r.unit, r.totalTime,
                   text(r.reason)});
        ++counts.leaveRows;
    }
    leave.flush();
    return counts;
}

} // namespace qz::attendance
