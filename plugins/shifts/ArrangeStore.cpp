/*
 * Builds the SQL for the month and week-rule lists and carries out the changes to shift
 * arrangements: ArrangeData holds one row a holder and month with a column per day, AttendRule the
 * weekly pattern, LeaveData the leave behind a marked cell. Public writes run their steps inside
 * transaction(), check there which holders the user may change, find the rows by folded holder
 * number, then remove the leaves of the marked cells they overwrite. Those leaves are found
 * through the old cells, so a month row has to be read before it is written. Failed statements
 * leave their text in m_error, from which the batch results take their error.
 */
#include "ArrangeStore.h"

#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"
#include "qz/attendance/AttendRules.h"
#include "qz/pickers/HolderRights.h"
#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::shifts {

namespace {

// The leave type stored for a cell that carries the leave mark. ensureAttendTypes adds this type
// to AttendType, and removeMarkedLeaves deletes leaves of this type alone, so other leave on the
// same day stays.
const QString kLeaveType = QStringLiteral("AH");

// The number as it is written to the log: blanks go, but letter case stays, unlike lookupKey,
// which folds the case for comparing.
QString key(const QString& holderNo) { return holderNo.trimmed(); }
// The condition that a row's HolderNo holds a holder's key, with blanks after it or without; its
// values are the holder's holderKeyValues.
QString holderIs(const QSqlDatabase& db) { return attendance::holderKeyIs(db, QStringLiteral("HolderNo")); }
// The condition that the holder H has no row of the month: none under the number as the holder
// stores it, which settles nearly every holder with one look-up of the key's index, none under the
// key with blanks after either number, nor under the number trimmed, as the rows were written
// before they kept the number as stored.
records::Statement noMonthRowOfHolder(const QSqlDatabase& db, int year, int month)
{
    QStringList twins{QStringLiteral("A.HolderNo = H.HolderNo")};
    if (!SqlDialect::of(db).ignoresTrailingBlanks())
        twins << attendance::holderKeysMatch(db, QStringLiteral("A.HolderNo"), QStringLiteral("H.HolderNo"));
    twins << QStringLiteral("A.HolderNo = TRIM(H.HolderNo)");
    // The conditions are joined with AND, so a row found under one spelling of the number is
    // enough to leave the holder out.
    records::Statement none;
    for (const QString& twin : twins) {
        none.sql += QStringLiteral("%1NOT EXISTS (SELECT 1 FROM ArrangeData A WHERE %2 AND A.YearNo = ? AND A.MonthNo = ?)")
                        .arg(none.sql.isEmpty() ? QString() : QStringLiteral(" AND "), twin);
        // Each NOT EXISTS has its own two placeholders, so year and month are added once a twin:
        // two twins give four values, three give six. The caller binds them in this order.
        none.values << year << month;
    }
    return none;
}
// An empty cell is stored as the empty text, never as NULL.
QVariant cellText(const QString& text) { return text.isNull() ? QStringLiteral("") : text.trimmed(); }
// Holder keys compare as the key columns do: trimmed and without regard to ASCII case.
QString lookupKey(const QString& holderNo) { return foldedKey(holderNo); }

// Every day column of a month row; removeMarkedLeaves passes over the days a month does not have.
const QList<int> kAllDays = [] {
    QList<int> days;
    for (int day = 1; day <= kMonthDays; ++day)
        days << day;
    return days;
}();

// The SET list for the days the month has, one placeholder a day: for April it runs from Day1 to
// Day30 and leaves Day31 out. arrangeAll binds its values under the same dayExists test; if the
// two tests differed, the values would shift to other columns.
QString dayAssignments(int year, int month)
{
    QStringList parts;
    for (int day = 1; day <= kMonthDays; ++day)
        if (dayExists(year, month, day))
            parts << ArrangeStore::dayColumn(day) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The month list: holders with PunchCard 1 whose department exists, since the inner joins drop the
// rest. scope.sql is put straight after the last condition, so it must begin with a blank and AND,
// or be empty. Its values follow year and month because its placeholders do.
records::Statement monthListStatement(const QSqlDatabase& db, int year, int month, const records::Statement& scope)
{
    // The month's rows are read first, by the month's index, whatever narrows the holders.
    QStringList days;
    for (int day = 1; day <= kMonthDays; ++day)
        days << QStringLiteral("ArrangeData.") + ArrangeStore::dayColumn(day);
    // The day columns are named one by one, so in the result the number is column 0, the name
    // column 1 and day d column d + 1.
    return {QStringLiteral("SELECT ArrangeData.HolderNo, HolderData.HolderName, %1 FROM (DepartmentData "
                           "INNER JOIN HolderData ON DepartmentData.DepartmentNo = HolderData.DepartmentNo) "
                           "INNER JOIN ArrangeData ON %2 "
                           "WHERE ArrangeData.YearNo = ? AND ArrangeData.MonthNo = ? AND HolderData.PunchCard = 1")
                    .arg(days.join(QStringLiteral(", ")),
                         attendance::holderOfRow(db, QStringLiteral("ArrangeData.HolderNo"), false))
                + scope.sql + QStringLiteral(" ORDER BY ArrangeData.HolderNo"),
            QVariantList{year, month} + scope.values};
}

// The week-rule list, for holders with PunchCard 1 as in the month list. Number and name come
// first, then the seven shifts and the two switches in the order of kRuleColumns. The scope is
// joined on under the same rule as in monthListStatement, and its values are the only ones bound.
records::Statement weekRuleListStatement(const QSqlDatabase& db, const records::Statement& scope)
{
    // A narrowed list reads the department's holders, or the typed holder's rule, first.
    return {QStringLiteral("SELECT AttendRule.HolderNo, HolderData.HolderName, AttendRule.Arrange1, AttendRule.Arrange2, "
                           "AttendRule.Arrange3, AttendRule.Arrange4, AttendRule.Arrange5, AttendRule.Arrange6, "
                           "AttendRule.Arrange7, AttendRule.VacationArrange, AttendRule.KeepArrange FROM (AttendRule "
                           "INNER JOIN HolderData ON %1) INNER JOIN DepartmentData "
                           "ON HolderData.DepartmentNo = DepartmentData.DepartmentNo WHERE HolderData.PunchCard = 1")
                    .arg(attendance::holderOfRow(db, QStringLiteral("AttendRule.HolderNo"), !scope.sql.isEmpty()))
                + scope.sql + QStringLiteral(" ORDER BY AttendRule.HolderNo"),
            scope.values};
}

ArrangeStore::ArrangeStore(QSqlDatabase db, RunLog log) : m_db(std::move(db)), m_log(std::move(log)) {}

// The column of a day counted from 1. The name goes into the SQL text, where a placeholder cannot
// stand for a column, so callers must keep the day in range themselves: Q_ASSERT does nothing in a
// release build.
QString ArrangeStore::dayColumn(int day)
{
    Q_ASSERT(day >= 1 && day <= kMonthDays);
    return QStringLiteral("Day%1").arg(day);
}

// The AttendRule column behind an enumerator. Those up to Sunday are day columns numbered one
// above their value, so value 0 gives Arrange1; the ones after Sunday are the two switches. The
// order of the enumerators is therefore part of the table mapping.
QString ArrangeStore::weekColumnName(WeekColumn column)
{
    const int index = int(column);
    if (index <= int(WeekColumn::Sunday))
        return QStringLiteral("Arrange%1").arg(index + 1);
    return column == WeekColumn::VacationArrange ? QStringLiteral("VacationArrange") : QStringLiteral("KeepArrange");
}

// Splits the given holders by the user's rights: the ones allowed are returned in the order given,
// the refused ones go to notYours if the caller passes it. No value means the rights could not be
// read, with the reason in m_error, and must not be taken for an empty list.
std::optional<QStringList> ArrangeStore::holdersYours(const QStringList& holderNos, QStringList* notYours)
{
    const std::optional<QStringList> refused = pickers::holdersNotYours(m_db, holderNos, &m_error);
    if (!refused)
        return std::nullopt;
    if (notYours)
        *notYours = *refused;
    if (refused->isEmpty())
        return holderNos;
    // KeySet does the comparing, so the refused numbers need not be spelt exactly like the ones
    // given.
    const KeySet refusedKeys(*refused);
    QStringList yours;
    for (const QString& holderNo : holderNos)
        if (!refusedKeys.contains(holderNo))
            yours << holderNo;
    return yours;
}

// The same check for one holder. False has two meanings, told apart by outcome: it becomes
// NotYours on a refusal and is left alone when the rights could not be read. Callers start with
// Done and turn a Done that comes with a failure into Failed.
bool ArrangeStore::holderYours(const QString& holderNo, Outcome& outcome)
{
    QStringList refused;
    const std::optional<QStringList> yours = holdersYours({holderNo}, &refused);
    if (yours && !refused.isEmpty())
        outcome = Outcome::NotYours;
    return yours && refused.isEmpty();
}

// A store may be built without a log function; the details are then dropped.
void ArrangeStore::log(const QString& detail) const
{
    if (m_log)
        m_log(detail);
}

// Runs one statement with its values bound by position, so their order must be that of the
// question marks. On failure the engine's text goes to m_error. affected is written only on
// success and holds whatever count the driver reports.
bool ArrangeStore::exec(const QString& sql, const QVariantList& values, int* affected)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql)) {
        m_error = query.lastError().text();
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    if (affected)
        *affected = query.numRowsAffected();
    return true;
}

// Runs body inside one write transaction and commits only if it returns true. A body that returns
// false gives up all its writes together, so it can stop at the first failing holder without
// undoing anything itself; it must set m_error or an outcome first, as no reason is added here.
template <typename F>
bool ArrangeStore::transaction(F&& body)
{
    WriteTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        m_error = transaction.error();
        return false;
    }
    if (!body())
        return false;
    if (!transaction.commit()) {
        m_error = transaction.error();
        return false;
    }
    return true;
}

// Adds the two attendance types to AttendType, both or neither. AttendNo is the key that decides
// whether a type is already there, so running this again changes nothing.
bool ArrangeStore::ensureAttendTypes()
{
    // One row to add; the members carry the part in which the types differ, and the remaining
    // columns get the same values for both.
    struct Type {
        const char* no;
        const char* name;
        int index, group;
    };
    const Type types[] = {{"AH", "Day Off", 11, 3}, {"AJ", "Overtime", 21, 1}};
    // A type that exists, in any letter case, is left as it is.
    const QString insert = SqlDialect::of(m_db).insertOrIgnore(
        QStringLiteral("AttendType"),
        {QStringLiteral("AttendNo"), QStringLiteral("AttendName"), QStringLiteral("AttendIndex"),
         QStringLiteral("AttendGroup"), QStringLiteral("Visible"), QStringLiteral("AttendUnit"),
         QStringLiteral("CountRatio"), QStringLiteral("CheckMark")},
        {QStringLiteral("AttendNo")});
    return transaction([&] {
        // The values follow the column list above: the four of the type, then Visible, AttendUnit,
        // CountRatio and CheckMark.
        for (const Type& type : types)
            if (!exec(insert, {QString::fromLatin1(type.no), QString::fromLatin1(type.name), type.index, type.group, 1,
                               30, 1, 1}))
                return false;
        return true;
    });
}

// Removes month rows and week rules whose holder is gone, in one transaction. The rules are not
// touched when deleting the month rows fails.
bool ArrangeStore::purgeOrphans()
{
    return transaction([&] {
        return exec(QStringLiteral("DELETE FROM ArrangeData WHERE ")
                        + attendance::holderGone(m_db, QStringLiteral("ArrangeData.HolderNo")),
                    {})
            && attendance::removeRulesOfGoneHolders(m_db, &m_error);
    });
}

// Adds a rule for the holders that lack one, logs each and raises *rows by one for each. It opens
// no transaction, so it has to be called from inside one, and rows must point to a count already
// set, as createMonthRows continues its own count through it.
bool ArrangeStore::insertMissingWeekRules(int* rows)
{
    const std::optional<QStringList> added = attendance::addMissingRules(m_db, &m_error);
    if (!added)
        return false;
    for (const QString& holder : *added) {
        log(holder);
        ++*rows;
    }
    return true;
}

// Adds only the missing week rules, with no month involved; rows is the number of rules added.
StoreResult ArrangeStore::createMissingWeekRules()
{
    StoreResult result;
    result.ok = transaction([&] { return insertMissingWeekRules(&result.rows); });
    result.error = m_error;
    return result;
}

// How many holders with PunchCard 1 have no row for the month, by the same condition
// createMonthRows uses. Zero means the month is complete; no value means the count could not be
// read. Missing week rules are not counted.
std::optional<int> ArrangeStore::missingMonthRows(int year, int month)
{
    QSqlQuery query(m_db);
    const records::Statement none = noMonthRowOfHolder(m_db, year, month);
    if (!records::runQuery(query,
                           {QStringLiteral("SELECT COUNT(*) FROM HolderData H WHERE H.PunchCard = 1 AND ") + none.sql,
                            none.values},
                           &m_error))
        return std::nullopt;
    // COUNT gives one row even when it counts nothing, so a missing row here is a failed read and
    // not a zero.
    if (!query.next()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// Creates the missing rows of the month and then the missing week rules, all in one transaction.
// rows counts both kinds: three new month rows and two new rules give 5.
StoreResult ArrangeStore::createMonthRows(int year, int month)
{
    StoreResult result;
    result.ok = transaction([&] {
        QSqlQuery missing(m_db);
        const records::Statement none = noMonthRowOfHolder(m_db, year, month);
        missing.prepare(QStringLiteral("SELECT H.HolderNo FROM HolderData H WHERE H.PunchCard = 1 AND ") + none.sql
                        + QStringLiteral(" ORDER BY H.HolderNo"));
        for (const QVariant& value : none.values)
            missing.addBindValue(value);
        if (!missing.exec()) {
            m_error = missing.lastError().text();
            return false;
        }
        // A row that another workstation creates for the month meanwhile is kept, not counted and
        // not logged here: opening a new month on two workstations at once stores one row a holder.
        // A row keeps its holder's number as stored, blanks included.
        const QStringList columns{QStringLiteral("HolderNo"), QStringLiteral("YearNo"), QStringLiteral("MonthNo")};
        // Prepared once and run for each holder. Only the three key columns are given, so the day
        // columns start with the table's own defaults.
        QSqlQuery insert(m_db);
        if (!insert.prepare(SqlDialect::of(m_db).insertOrIgnore(QStringLiteral("ArrangeData"), columns, columns))) {
            m_error = insert.lastError().text();
            return false;
        }
        while (missing.next()) {
            const QString holder = missing.value(0).toString();
            insert.addBindValue(holder);
            insert.addBindValue(year);
            insert.addBindValue(month);
            if (!insert.exec()) {
                m_error = insert.lastError().text();
                return false;
            }
            // No row affected means the insert was ignored because the row exists by now.
            if (insert.numRowsAffected() == 0)
                continue;
            log(key(holder));
            ++result.rows;
        }
        return insertMissingWeekRules(&result.rows);
    });
    result.error = m_error;
    return result;
}

// The holidays of one year as flags by month and day. A year without any gives empty flags; no
// value means the read failed.
std::optional<HolidayFlags> ArrangeStore::holidays(int year)
{
    QSqlQuery query(m_db);
    if (!records::runQuery(query,
                           {QStringLiteral("SELECT MonthNo, DayNo FROM HolidayData WHERE YearNo = ? ORDER BY MonthNo"), {year}},
                           &m_error))
        return std::nullopt;
    HolidayFlags flags;
    while (query.next())
        flags.set(query.value(0).toInt(), query.value(1).toInt());
    // next() returns false at the end of the rows and on an error alike. Without this check a read
    // broken off halfway would pass for a year with fewer holidays.
    if (query.lastError().isValid()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    return flags;
}

namespace {

// Reads a rule from nine neighbouring columns starting at first: the shifts at first to first + 6,
// VacationArrange at first + 7, KeepArrange at first + 8. weekRule passes 0; arrangeAll passes 1
// because HolderNo stands before them. A NULL switch reads as 0.
WeekRule ruleOf(const QSqlQuery& query, int first)
{
    WeekRule rule;
    for (int i = 0; i < 7; ++i)
        rule.shifts[size_t(i)] = query.value(first + i).toString().trimmed();
    rule.vacationArrange = query.value(first + 7).toInt();
    rule.keepArrange = query.value(first + 8).toInt();
    return rule;
}

// The order is tied to ruleOf, which reads these columns by position; a change here needs the same
// change there.
const QString kRuleColumns = QStringLiteral(
    "Arrange1, Arrange2, Arrange3, Arrange4, Arrange5, Arrange6, Arrange7, VacationArrange, KeepArrange");

} // namespace

// The holder's rule as stored, with the shifts trimmed. No value comes back both when there is no
// rule and when the read fails; only a failure sets m_error.
std::optional<WeekRule> ArrangeStore::weekRule(const QString& holderNo)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM AttendRule WHERE %2").arg(kRuleColumns, holderIs(m_db)));
    for (const QVariant& value : attendance::holderKeyValues(holderNo))
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return ruleOf(query, 0);
}

// The month's rows by folded holder number, for one holder or, when holderNo is null, for all of
// them. The test is for null and not for empty: an empty number still narrows the read. A month
// without rows gives an empty hash, and no value means a failed read.
std::optional<QHash<QString, ArrangeStore::MonthRow>> ArrangeStore::monthRows(int year, int month,
                                                                            const QString& holderNo)
{
    QStringList columns;
    for (int day = 1; day <= kMonthDays; ++day)
        columns << dayColumn(day);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT HolderNo, DataNo, %1 FROM ArrangeData WHERE YearNo = ? AND MonthNo = ?%2")
                      .arg(columns.join(QStringLiteral(", ")),
                           holderNo.isNull() ? QString() : QStringLiteral(" AND ") + holderIs(m_db)));
    query.addBindValue(year);
    query.addBindValue(month);
    if (!holderNo.isNull())
        for (const QVariant& value : attendance::holderKeyValues(holderNo))
            query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    QHash<QString, MonthRow> rows;
    while (query.next()) {
        MonthRow row;
        // DataNo identifies the row for the later UPDATE, which then need not match the holder
        // number again.
        row.dataNo = query.value(1).toLongLong();
        // The days start at column 2, after HolderNo and DataNo, so day 1 is column 2 and array
        // index 0.
        for (int day = 0; day < kMonthDays; ++day)
            row.days[size_t(day)] = query.value(2 + day).toString().trimmed();
        // If two rows fold to the same key, the one read last takes the place of the other.
        rows.insert(lookupKey(query.value(0).toString()), row);
    }
    return rows;
}

// The cells of one holder's month. No value means either no row or a failed read, as in weekRule.
std::optional<MonthDays> ArrangeStore::monthDays(const QString& holderNo, int year, int month)
{
    const auto rows = monthRows(year, month, holderNo);
    if (!rows)
        return std::nullopt;
    const auto row = rows->constFind(lookupKey(holderNo));
    if (row == rows->constEnd())
        return std::nullopt;
    return row->days;
}

// Deletes the leaves behind the marked cells among days. cells must hold the row as it was before
// the change, since the mark in the old cell is what tells that a leave belongs to it. A leave on
// a day without the mark is kept. It runs inside the caller's transaction, so leave and cell
// change together.
bool ArrangeStore::removeMarkedLeaves(const QString& holderNo, int year, int month, const MonthDays& cells,
                                      const QList<int>& days)
{
    for (int day : days)
        if (dayExists(year, month, day) && isLeaveMark(cells[size_t(day - 1)])
            && !exec(QStringLiteral("DELETE FROM LeaveData WHERE %1 AND LeaveDate = ? AND AttendNo = ?").arg(holderIs(m_db)),
                     attendance::holderKeyValues(holderNo) + QVariantList{QDate(year, month, day), kLeaveType}))
            return false;
    return true;
}

// Arranges the month for one holder from the week rule. A rule whose KeepArrange is 0 is turned
// down with NotKept before anything is written; this test is made here and not in arrangeAll.
Outcome ArrangeStore::arrangeHolder(const QString& holderNo, int year, int month, const HolidayFlags& holidays)
{
    const std::optional<WeekRule> rule = weekRule(holderNo);
    if (!rule)
        return Outcome::NoRow;
    if (rule->keepArrange == 0)
        return Outcome::NotKept;
    const StoreResult result = arrangeAll({holderNo}, year, month, holidays);
    // The refusal is tested first because arrangeAll still ends with ok for a refused holder and
    // counts no row, which would otherwise read as NoRow.
    if (!result.notYours.isEmpty())
        return Outcome::NotYours;
    if (!result.ok)
        return Outcome::Failed;
    return result.rows == 1 ? Outcome::Done : Outcome::NoRow;
}

// Fills the month from the week rules for all given holders in one transaction. Refused holders
// are listed in notYours and do not stop the others; a failed statement or a cancel gives up the
// whole run. rows counts the month rows written, not the holders given.
StoreResult ArrangeStore::arrangeAll(const QStringList& holderNos, int year, int month, const HolidayFlags& holidays,
                                     const Progress& progress)
{
    StoreResult result;
    result.ok = transaction([&] {
        // The rules and the month's rows of every holder in two reads.
        QHash<QString, WeekRule> rules;
        QSqlQuery read(m_db);
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT HolderNo, %1 FROM AttendRule").arg(kRuleColumns))) {
            m_error = read.lastError().text();
            return false;
        }
        while (read.next())
            rules.insert(lookupKey(read.value(0).toString()), ruleOf(read, 1));
        // Releases the result set before the next statements run on the same connection.
        read.finish();
        // The month's rows by holder; each is then written by its row number.
        std::optional<QHash<QString, MonthRow>> rows = monthRows(year, month);
        if (!rows)
            return false;
        // One holder is looked up by its number. The rows of many are matched with the holders of
        // the user's departments, read once; only the holders given without a row among them are
        // looked up after.
        const bool many = holderNos.size() > 1;
        // True until the rights say otherwise, so a single holder, for whom forYourHolders is not
        // called, goes through the look-up below.
        bool restricted = true;
        if (many) {
            // One buffer for all the calls, so that folding a number need not allocate a new
            // string each time.
            QString folded;
            const std::optional<bool> rights = pickers::forYourHolders(
                m_db,
                [&](const QString& holderNo) {
                    foldKey(holderNo, folded);
                    const auto row = rows->find(folded);
                    if (row != rows->end())
                        row->yours = true;
                },
                &m_error);
            if (!rights)
                return false;
            // False means the user is not limited to certain departments; then no holder counts as
            // unconfirmed and no further look-up is made.
            restricted = *rights;
        }

        // Each holder's rule and row (null without one).
        struct Target {
            const WeekRule* rule;
            const MonthRow* row;
        };
        // The targets point into rules and rows, so neither hash may be changed from here on; the
        // yours flags are set before this for that reason. The list has one entry for each given
        // number, in the same order, and the write loop relies on the shared index.
        QList<Target> targets;
        targets.reserve(holderNos.size());
        QStringList unconfirmed;
        for (const QString& holderNo : holderNos) {
            const QString holder = lookupKey(holderNo);
            const auto rule = rules.constFind(holder);
            const auto row = rows->constFind(holder);
            const Target target{rule == rules.constEnd() ? nullptr : &*rule, row == rows->constEnd() ? nullptr : &*row};
            targets << target;
            // A holder without a month row is also unconfirmed, because the flag that would
            // confirm it is kept in the row.
            if (restricted && !(target.row && target.row->yours))
                unconfirmed << holderNo;
        }
        if (!unconfirmed.isEmpty()) {
            const std::optional<QStringList> refused =
                many ? pickers::unconfirmedHoldersNotYours(m_db, unconfirmed, &m_error)
                     : pickers::holdersNotYours(m_db, unconfirmed, &m_error);
            if (!refused)
                return false;
            result.notYours = *refused;
        }
        const KeySet refusedKeys(result.notYours);

        QSqlQuery update(m_db);
        // The placeholders are the month's days in order and then DataNo, which is why the row
        // number is bound last.
        update.prepare(QStringLiteral("UPDATE ArrangeData SET %1 WHERE DataNo = ?").arg(dayAssignments(year, month)));
        int done = 0;
        for (qsizetype i = 0; i < holderNos.size(); ++i) {
            const QString& holderNo = holderNos.at(i);
            const Target& target = targets.at(i);
            // A refused holder is passed over before done is raised, so progress does not count
            // it.
            if (!result.notYours.isEmpty() && refusedKeys.contains(holderNo))
                continue;
            // Without a rule or a month row there is nothing to write, but the holder still counts
            // as done. Of five holders with one refused and one without a rule, done ends at 4 and
            // rows at 3.
            if (target.rule && target.row) {
                // The leaves go by the old cells; the new ones come from the rule and no longer
                // show which days were marked.
                if (!removeMarkedLeaves(holderNo, year, month, target.row->days, kAllDays))
                    return false;
                MonthDays days;
                applyWeekRule(*target.rule, year, month, holidays, days);
                // addBindValue starts again at the first placeholder after each exec, so the
                // values of one holder do not run into the next.
                for (int day = 1; day <= kMonthDays; ++day)
                    if (dayExists(year, month, day))
                        update.addBindValue(cellText(days[size_t(day - 1)]));
                update.addBindValue(target.row->dataNo);
                if (!update.exec()) {
                    m_error = update.lastError().text();
                    return false;
                }
                log(key(holderNo));
                ++result.rows;
            }
            ++done;
            // The callback is asked after each holder that was not refused; false from it ends the
            // run without a commit.
            if (progress && !progress(done)) {
                result.cancelled = true;
                return false;
            }
        }
        return true;
    });
    // The rows counted so far were not committed, so a cancelled run reports none, and no error
    // text either, since nothing failed.
    if (result.cancelled)
        result.rows = 0;
    result.error = result.cancelled ? QString() : m_error;
    return result;
}

// Writes one cell and removes the leave behind it if the old cell was marked. It stores the text
// but creates no leave, which is the work of markLeave. logDetail is logged only once the change
// is committed.
Outcome ArrangeStore::setCell(const QString& holderNo, int year, int month, int day, const QString& text,
                              const QString& logDetail)
{
    // A day the month does not have is turned down before a transaction is opened.
    if (!dayExists(year, month, day))
        return Outcome::NoDay;
    Outcome outcome = Outcome::Done;
    const bool ok = transaction([&] {
        if (!holderYours(holderNo, outcome))
            return false;
        const std::optional<QHash<QString, MonthRow>> rows = monthRows(year, month, holderNo);
        if (!rows)
            return false;
        const auto row = rows->constFind(lookupKey(holderNo));
        if (row == rows->constEnd()) {
            outcome = Outcome::NoRow;
            return false;
        }
        return removeMarkedLeaves(holderNo, year, month, row->days, {day})
            && exec(QStringLiteral("UPDATE ArrangeData SET %1 = ? WHERE DataNo = ?").arg(dayColumn(day)),
                    {cellText(text), row->dataNo});
    });
    // An outcome still at Done means that no rule turned the change down, so a statement or the
    // commit must have failed.
    if (!ok)
        return outcome == Outcome::Done ? Outcome::Failed : outcome;
    log(logDetail);
    return Outcome::Done;
}

// Makes sure the holder has a confirmed leave of type kLeaveType on the date. A confirmed one is
// kept with its own values, an unconfirmed one is reset and confirmed, and a missing one is
// inserted. If there are several, the one with the lowest DataNo decides.
bool ArrangeStore::writeLeaveMark(const QString& holderNo, const QDate& date)
{
    QSqlQuery found(m_db);
    found.prepare(QStringLiteral("SELECT DataNo, Confirm FROM LeaveData WHERE %1 AND LeaveDate = ? AND AttendNo = ? "
                                 "ORDER BY DataNo")
                      .arg(holderIs(m_db)));
    for (const QVariant& value : attendance::holderKeyValues(holderNo) + QVariantList{date, kLeaveType})
        found.addBindValue(value);
    if (!found.exec()) {
        m_error = found.lastError().text();
        return false;
    }
    if (found.next()) {
        if (found.value(1).toInt() != 0)
            return true;
        return exec(QStringLiteral("UPDATE LeaveData SET Unit = 30, CountRatio = 1.0, FromTime = '00:00', "
                                   "ToTime = '00:00', TotalTime = 0, Reason = '', Confirm = 1 WHERE DataNo = ?"),
                    {found.value(0)});
    }
    // The read is closed before the insert. The new row takes the number as the holder's record
    // stores it, not as the caller typed it.
    found.finish();
    const std::optional<QString> stored = attendance::storedHolderNo(m_db, holderNo, &m_error);
    return stored
        && exec(QStringLiteral("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, Unit, CountRatio, FromTime, "
                               "ToTime, TotalTime, Reason, Confirm) VALUES (?, ?, ?, 30, 1.0, '00:00', '00:00', 0, '', 1)"),
                {*stored, date, kLeaveType});
}

// Puts the leave mark in the cell and stores the matching leave in one transaction, so neither is
// left without the other. Unlike setCell it logs nothing itself.
Outcome ArrangeStore::markLeave(const QString& holderNo, int year, int month, int day)
{
    if (!dayExists(year, month, day))
        return Outcome::NoDay;
    Outcome outcome = Outcome::Done;
    const bool ok = transaction([&] {
        if (!holderYours(holderNo, outcome))
            return false;
        int affected = 0;
        if (!exec(QStringLiteral("UPDATE ArrangeData SET %1 = ? WHERE %2 AND YearNo = ? AND MonthNo = ?")
                      .arg(dayColumn(day), holderIs(m_db)),
                  QVariantList{kLeaveMark} + attendance::holderKeyValues(holderNo) + QVariantList{year, month}, &affected))
            return false;
        // Some engines report zero affected rows when the cell already held the mark. Only when
        // the row itself cannot be found either is the outcome NoRow; otherwise the leave is still
        // written.
        if (affected == 0 && !monthDays(holderNo, year, month)) {
            outcome = Outcome::NoRow;
            return false;
        }
        return writeLeaveMark(holderNo, QDate(year, month, day));
    });
    if (!ok)
        return outcome == Outcome::Done ? Outcome::Failed : outcome;
    return Outcome::Done;
}

// A null text is stored as the empty text by cellText, and setCell removes the leave of a marked
// cell on the way.
Outcome ArrangeStore::clearCell(const QString& holderNo, int year, int month, int day)
{
    return setCell(holderNo, year, month, day, QString(), key(holderNo));
}

namespace {

// Empties the whole row, including columns of days the month does not have, in contrast to
// dayAssignments. The text holds no placeholders, so DataNo is the only value its UPDATE binds.
QString emptyMonthAssignments()
{
    QStringList parts;
    for (int day = 1; day <= kMonthDays; ++day)
        parts << ArrangeStore::dayColumn(day) + QStringLiteral(" = ''");
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Clears one holder's month through the batch method. As in arrangeHolder, the refusal is tested
// before ok, because a refused holder leaves ok true with no rows.
Outcome ArrangeStore::clearMonth(const QString& holderNo, int year, int month)
{
    const StoreResult result = clearMonthForAll({holderNo}, year, month);
    if (!result.notYours.isEmpty())
        return Outcome::NotYours;
    if (!result.ok)
        return Outcome::Failed;
    return result.rows == 1 ? Outcome::Done : Outcome::NoRow;
}

// Clears one day for many holders, or for none if a statement fails. A refused holder is listed in
// notYours and the rest are still cleared.
StoreResult ArrangeStore::clearDayForAll(const QStringList& holderNos, int year, int month, int day)
{
    StoreResult result;
    // Only the range of the columns is checked, not whether the month has the day: day 31 in April
    // passes and empties Day31. Out of range, the result is not ok and has no error text.
    if (day < 1 || day > kMonthDays) {
        result.ok = false;
        return result;
    }
    result.ok = transaction([&] {
        const std::optional<QStringList> yours = holdersYours(holderNos, &result.notYours);
        if (!yours)
            return false;
        const std::optional<QHash<QString, MonthRow>> rows = monthRows(year, month);
        if (!rows)
            return false;
        // Each holder's row is written by its row number, whatever blanks its HolderNo has.
        QSqlQuery update(m_db);
        update.prepare(QStringLiteral("UPDATE ArrangeData SET %1 = '' WHERE DataNo = ?").arg(dayColumn(day)));
        for (const QString& holderNo : *yours) {
            const auto row = rows->constFind(lookupKey(holderNo));
            // A holder without a row has nothing to clear, yet is logged and counted below, so
            // rows here is the number of holders allowed; clearMonthForAll counts only rows
            // written.
            if (row != rows->constEnd()) {
                if (!removeMarkedLeaves(holderNo, year, month, row->days, {day}))
                    return false;
                update.addBindValue(row->dataNo);
                if (!update.exec()) {
                    m_error = update.lastError().text();
                    return false;
                }
            }
            log(key(holderNo));
            ++result.rows;
        }
        return true;
    });
    result.error = m_error;
    return result;
}

// Empties the month of each allowed holder and removes the leaves of its marked cells. All holders
// share one transaction, so a failure at the last one gives up the changes to the first as well.
StoreResult ArrangeStore::clearMonthForAll(const QStringList& holderNos, int year, int month)
{
    StoreResult result;
    result.ok = transaction([&] {
        const std::optional<QStringList> yours = holdersYours(holderNos, &result.notYours);
        if (!yours)
            return false;
        const std::optional<QHash<QString, MonthRow>> rows = monthRows(year, month);
        if (!rows)
            return false;
        // Each holder's row is written by its row number, whatever blanks its HolderNo has; a holder
        // without a row for the month is passed over.
        QSqlQuery update(m_db);
        update.prepare(QStringLiteral("UPDATE ArrangeData SET %1 WHERE DataNo = ?").arg(emptyMonthAssignments()));
        for (const QString& holderNo : *yours) {
            const auto row = rows->constFind(lookupKey(holderNo));
            if (row == rows->constEnd())
                continue;
            if (!removeMarkedLeaves(holderNo, year, month, row->days, kAllDays))
                return false;
            update.addBindValue(row->dataNo);
            if (!update.exec()) {
                m_error = update.lastError().text();
                return false;
            }
            log(key(holderNo));
            ++result.rows;
        }
        return true;
    });
    result.error = m_error;
    return result;
}

// Copies a month's cells onto the holder's row, except where the source has the leave mark, since
// that mark stands for another row's leave. With marks on days 3 and 4 of the source, the holder
// keeps its own Day3 and Day4 and any leave there. It neither opens a transaction nor checks
// rights, which the caller has to do.
bool ArrangeStore::copyMonthDays(const QString& holderNo, int year, int month, const MonthDays& source)
{
    QStringList assignments;
    QVariantList values;
    QList<int> overwritten;
    for (int day = 1; day <= kMonthDays; ++day) {
        const QString& cell = source[size_t(day - 1)];
        if (isLeaveMark(cell))
            continue;
        assignments << dayColumn(day) + QStringLiteral(" = ?");
        values << cellText(cell);
        // Remembers which days are replaced, so that only their leaves are removed and those of
        // the skipped days stay.
        overwritten << day;
    }
    // With nothing but marks in the source the SET list would be empty, which is not valid SQL.
    if (assignments.isEmpty())
        return true;
    const std::optional<QHash<QString, MonthRow>> rows = monthRows(year, month, holderNo);
    if (!rows)
        return false;
    const auto row = rows->constFind(lookupKey(holderNo));
    // No row for the month is not a failure: the copy leaves this holder unchanged and the caller
    // can go on to the next.
    if (row == rows->constEnd())
        return true;
    // DataNo belongs to the WHERE at the end of the statement, so it is added after all the cells.
    values << row->dataNo;
    return removeMarkedLeaves(holderNo, year, month, row->days, overwritten)
        && exec(QStringLiteral("UPDATE ArrangeData SET %1 WHERE DataNo = ?").arg(assignments.join(QStringLiteral(", "))),
                values);
}

// Overwrites the holder's whole rule, switches included. The values are the shifts in order, then
// VacationArrange and KeepArrange, then the key values for the WHERE. Like copyMonthDays it relies
// on the caller for rights and transaction.
bool ArrangeStore::copyWeekRule(const QString& holderNo, const WeekRule& source)
{
    QVariantList values;
    for (const QString& shift : source.shifts)
        values << cellText(shift);
    values << source.vacationArrange << source.keepArrange;
    return exec(QStringLiteral("UPDATE AttendRule SET Arrange1 = ?, Arrange2 = ?, Arrange3 = ?, Arrange4 = ?, "
                               "Arrange5 = ?, Arrange6 = ?, Arrange7 = ?, VacationArrange = ?, KeepArrange = ? WHERE ")
                    + holderIs(m_db),
                values + attendance::holderKeyValues(holderNo));
}

// Writes one column of the rule. The caller picks the kind of value: a number for a switch, a text
// for a day column.
bool ArrangeStore::writeWeekCell(const QString& holderNo, WeekColumn column, const QVariant& value)
{
    return exec(QStringLiteral("UPDATE AttendRule SET %1 = ? WHERE %2").arg(weekColumnName(column), holderIs(m_db)),
                QVariantList{value} + attendance::holderKeyValues(holderNo));
}

// Sets one cell of the week rule after the rights check, and logs the holder once it is committed.
Outcome ArrangeStore::setWeekCell(const QString& holderNo, WeekColumn column, const QString& value)
{
    // The columns after Sunday are the switches. Their text is turned into a number, so " 1 " is
    // stored as 1 and a text that is no number as 0.
    const bool isSwitch = int(column) > int(WeekColumn::Sunday);
    Outcome outcome = Outcome::Done;
    if (!transaction([&] {
            return holderYours(holderNo, outcome)
                && writeWeekCell(holderNo, column, isSwitch ? QVariant(value.trimmed().toInt()) : cellText(value));
        }))
        return outcome == Outcome::Done ? Outcome::Failed : outcome;
    log(key(holderNo));
    return Outcome::Done;
}

// Flips a switch from the value now stored: 0 becomes 1, and any other number becomes 0. column
// must be one of the two switches, because everything except VacationArrange is judged by the
// value of KeepArrange. The rights are checked in setWeekCell.
Outcome ArrangeStore::toggleSwitch(const QString& holderNo, WeekColumn column)
{
    const std::optional<WeekRule> rule = weekRule(holderNo);
    if (!rule)
        return Outcome::NoRow;
    const int value = column == WeekColumn::VacationArrange ? rule->vacationArrange : rule->keepArrange;
    return setWeekCell(holderNo, column, value == 0 ? QStringLiteral("1") : QStringLiteral("0"));
}

// Empties one column of the week rule for many holders: a switch goes to 0, a day column to the
// empty text. rows counts the allowed holders the UPDATE was run for.
StoreResult ArrangeStore::clearWeekColumnForAll(const QStringList& holderNos, WeekColumn column)
{
    StoreResult result;
    const bool isSwitch = int(column) > int(WeekColumn::Sunday);
    result.ok = transaction([&] {
        const std::optional<QStringList> yours = holdersYours(holderNos, &result.notYours);
        if (!yours)
            return false;
        for (const QString& holderNo : *yours) {
            if (!writeWeekCell(holderNo, column, isSwitch ? QVariant(0) : cellText(QString())))
                return false;
            log(key(holderNo));
            ++result.rows;
        }
        return true;
    });
    result.error = m_error;
    return result;
}

// Empties the seven shifts of one holder and leaves both switches as they are, whereas
// clearWeekRulesForAll resets the switches too.
Outcome ArrangeStore::clearWeekRule(const QString& holderNo)
{
    Outcome outcome = Outcome::Done;
    if (!transaction([&] {
            return holderYours(holderNo, outcome)
                && exec(QStringLiteral("UPDATE AttendRule SET Arrange1 = '', Arrange2 = '', Arrange3 = '', "
                                       "Arrange4 = '', Arrange5 = '', Arrange6 = '', Arrange7 = '' WHERE ")
                                + holderIs(m_db),
                        attendance::holderKeyValues(holderNo));
        }))
        return outcome == Outcome::Done ? Outcome::Failed : outcome;
    log(key(holderNo));
    return Outcome::Done;
}

// Resets the whole rule of every allowed holder, the switches to 0 included. With KeepArrange at
// 0, arrangeHolder then answers NotKept for these holders until the switch is set again.
StoreResult ArrangeStore::clearWeekRulesForAll(const QStringList& holderNos)
{
    StoreResult result;
    result.ok = transaction([&] {
        const std::optional<QStringList> yours = holdersYours(holderNos, &result.notYours);
        if (!yours)
            return false;
        for (const QString& holderNo : *yours) {
            if (!exec(QStringLiteral("UPDATE AttendRule SET Arrange1 = '', Arrange2 = '', Arrange3 = '', "
                                     "Arrange4 = '', Arrange5 = '', Arrange6 = '', Arrange7 = '', "
                                     "VacationArrange = 0, KeepArrange = 0 WHERE ")
                          + holderIs(m_db),
                      attendance::holderKeyValues(holderNo)))
                return false;
            log(key(holderNo));
            ++result.rows;
        }
        return true;
    });
    result.error = m_error;
    return result;
}

} // namespace qz::shifts
