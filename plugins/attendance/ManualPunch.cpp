/*
 * Lists, stores, changes, deletes and exports punches entered by hand, the IOData rows with
 * ManualCard = 1. A list is built by punchListQuery(), may be reordered by sortPunchList(), and is
 * then run by openPunchList(), which binds the values kept beside the SQL. Single saves, deletions
 * and patches over a range of days each run in one write transaction that checks the user's right
 * to the holder and queues the affected holder-days for re-analysis. Inside a transaction the
 * reason for a refusal is collected in a local text and reaches the caller's error afterwards.
 */
#include "ManualPunch.h"

#include "qz/PunchPresence.h"
#include "qz/WriteTransaction.h"
#include "qz/attendance/AttendRules.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/leave/LeaveRecords.h"
#include "qz/pickers/HolderRights.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>

namespace qz::attendance {

namespace {

// Returns false so that a caller can report and leave in one statement. error may be null when the
// caller wants no text.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// A blank value becomes a null of the column's type, so the database receives NULL rather than an
// empty text. Other values pass through unchanged.
QVariant orNull(const QVariant& value, QMetaType type)
{
    return value.isNull() || value.toString().trimmed().isEmpty() ? QVariant(type) : value;
}

// Empty texts are stored as '', never NULL.
QString storedText(const QString& text) { return text.trimmed().isNull() ? QStringLiteral("") : text.trimmed(); }

// The arrangement cell column of a day of the month (Day1 .. Day31): a fixed set of names.
QString dayColumn(int day) { return QStringLiteral("Day%1").arg(day); }

} // namespace

// Reads a status from text such as "1=In", which gives 1. The result is optional because 0 could
// not tell a status of 0 from a text that holds no number.
std::optional<int> parsePunchStatus(const QString& text)
{
    const QString number = records::textBeforeTrimmed(text.trimmed(), QLatin1Char('='));
    bool ok = false;
    const int value = number.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> normalisePunchTime(const QString& text)
{
    QString compact = text;
    // Blanks and underscores are removed wherever they stand, so "08:3_" goes on as "08:3".
    // Whether the rest is a time is left to punchTimeText(), whose empty answer means no.
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('_'));
    const QString time = punchTimeText(compact);
    if (time.isEmpty())
        return std::nullopt;
    return time;
}

// The trimmed filters are kept in the result beside the SQL, because openPunchList() decides by
// them which placeholders to bind. The inner joins leave out punches whose holder or department is
// missing, while the left joins keep punches whose device or door is unknown, such as the 0 stored
// for a blank one.
PunchListQuery punchListQuery(const QString& departmentNo, const QString& holderNo,
                              const QStringList& allowedDepartments)
{
    PunchListQuery list{QStringLiteral(
        "SELECT IOData.HolderNo, HolderData.HolderName, IOData.IODate, IOData.IOTime, IOData.Reason, "
        "IOData.CardNo, IOData.DeviceNo, IOData.DoorNo, IOData.IOStatus, IOData.DataNo, DeviceUnit.DeviceName, "
        "DoorUnit.DoorName, DepartmentData.DepartmentName, DepartmentData.DepartmentNo "
        "FROM (((IOData INNER JOIN HolderData ON IOData.HolderNo = HolderData.HolderNo) "
        "INNER JOIN DepartmentData ON HolderData.DepartmentNo = DepartmentData.DepartmentNo) "
        "LEFT JOIN DeviceUnit ON DeviceUnit.DeviceNo = IOData.DeviceNo) "
        "LEFT JOIN DoorUnit ON DoorUnit.DoorNo = IOData.DoorNo "
        "WHERE IOData.ManualCard = 1 AND IOData.IODate >= :date1 AND IOData.IODate <= :date2 "),
                        departmentNo.trimmed(), holderNo.trimmed(), allowedDepartments};
    // An empty list adds no condition on departments. Two departments give "IN (:ud0, :ud1)", and
    // openPunchList() numbers its bindings the same way.
    if (!allowedDepartments.isEmpty()) {
        QStringList names;
        for (int i = 0; i < allowedDepartments.size(); ++i)
            names.append(QStringLiteral(":ud%1").arg(i));
        list.sql += QStringLiteral("AND HolderData.DepartmentNo IN (%1) ").arg(names.join(QStringLiteral(", ")));
    }
    if (!list.departmentNo.isEmpty())
        list.sql += QStringLiteral("AND HolderData.DepartmentNo = :dept ");
    if (!list.holderNo.isEmpty())
        list.sql += QStringLiteral("AND IOData.HolderNo = :holder ");
    // The order must stay the last clause, as sortPunchList() replaces everything from the last
    // "ORDER BY " on.
    list.sql += QStringLiteral("ORDER BY HolderData.DepartmentNo, IOData.HolderNo, IOData.IODate, IOData.IOTime");
    return list;
}

bool sortPunchList(PunchListQuery& list, const QString& sort)
{
    // The list's columns with the tables they come from; the field is qualified so that the
    // order names one column on every database (HolderNo is in IOData and HolderData).
    static const QHash<QString, QString> tables{
        {QStringLiteral("HolderNo"), QStringLiteral("IOData")},   {QStringLiteral("HolderName"), QStringLiteral("HolderData")},
        {QStringLiteral("IODate"), QStringLiteral("IOData")},     {QStringLiteral("IOTime"), QStringLiteral("IOData")},
        {QStringLiteral("Reason"), QStringLiteral("IOData")},     {QStringLiteral("CardNo"), QStringLiteral("IOData")},
        {QStringLiteral("DeviceNo"), QStringLiteral("IOData")},   {QStringLiteral("DoorNo"), QStringLiteral("IOData")},
        {QStringLiteral("IOStatus"), QStringLiteral("IOData")},   {QStringLiteral("DataNo"), QStringLiteral("IOData")},
        {QStringLiteral("DeviceName"), QStringLiteral("DeviceUnit")}, {QStringLiteral("DoorName"), QStringLiteral("DoorUnit")},
        {QStringLiteral("DepartmentName"), QStringLiteral("DepartmentData")},
        {QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentData")}};
    // Accepts a known column alone or followed by DESC, spelled exactly so; "IODate ASC" and
    // "iodate" are refused. The column goes into the SQL text and cannot be bound, so nothing
    // outside the table may pass. A refusal leaves the list unchanged.
    const QStringList words = sort.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 2 || !tables.contains(words.first())
        || (words.size() == 2 && words.last() != QLatin1String("DESC")))
        return false;
    const qsizetype order = list.sql.lastIndexOf(QStringLiteral("ORDER BY "));
    if (order < 0)
        return false;
    // "HolderNo DESC" gives "ORDER BY IOData.HolderNo DESC". The former order is dropped as a
    // whole, so rows with equal values have no second sort column.
    list.sql = list.sql.left(order) + QStringLiteral("ORDER BY ") + tables.value(words.first()) + QLatin1Char('.')
               + words.first() + (words.size() == 2 ? QStringLiteral(" DESC") : QString());
    return true;
}

// Both dates belong to the range. The conditions on the bindings repeat those of punchListQuery():
// a new filter has to be added in both places, or a placeholder stays without a value.
bool openPunchList(QSqlQuery& query, const PunchListQuery& list, const QDate& from, const QDate& to,
                   QString* error)
{
    if (!query.prepare(list.sql))
        return fail(error, query.lastError().text());
    query.bindValue(QStringLiteral(":date1"), from);
    query.bindValue(QStringLiteral(":date2"), to);
    if (!list.departmentNo.isEmpty())
        query.bindValue(QStringLiteral(":dept"), list.departmentNo);
    if (!list.holderNo.isEmpty())
        query.bindValue(QStringLiteral(":holder"), list.holderNo);
    for (int i = 0; i < list.allowedDepartments.size(); ++i)
        query.bindValue(QStringLiteral(":ud%1").arg(i), list.allowedDepartments.at(i));
    if (!query.exec())
        return fail(error, query.lastError().text());
    return true;
}

namespace {

// The columns a save writes and their values (the holder is written by an insert alone: the
// holder of a punch never changes by an edit).
std::vector<std::pair<QString, QVariant>> punchValues(const ManualPunch& punch, const QString& time)
{
    // A blank card is stored as NULL, a blank device or door as 0. The column names must match the
    // fields of a record read from the list, as updateManualPunch() compares the two and
    // storedPunchRecord() overwrites by name.
    return {{QStringLiteral("CardNo"), orNull(punch.cardNo, QMetaType(QMetaType::Double))},
            {QStringLiteral("IODate"), punch.date},
            {QStringLiteral("IOTime"), time},
            {QStringLiteral("DeviceNo"), punch.deviceNo.toString().trimmed().isEmpty() ? 0 : punch.deviceNo.toInt()},
            {QStringLiteral("DoorNo"), punch.doorNo.toString().trimmed().isEmpty() ? 0 : punch.doorNo.toInt()},
            {QStringLiteral("IOStatus"), punch.status},
            {QStringLiteral("Reason"), storedText(punch.reason)}};
}

// The checks of every save; the normalised time, or nothing with the reason in error.
std::optional<QString> checkedPunch(const ManualPunch& punch, QString* error)
{
    if (punch.holderNo.trimmed().isEmpty()) {
        fail(error, QStringLiteral("No holder number"));
        return std::nullopt;
    }
    if (!punch.date.isValid()) {
        fail(error, QStringLiteral("No valid date"));
        return std::nullopt;
    }
    // Callers store this normalised time and not the text in punch, which stays as typed until the
    // save has succeeded.
    const std::optional<QString> time = normalisePunchTime(punch.time);
    if (!time)
        fail(error, QStringLiteral("No valid time: %1").arg(punch.time));
    return time;
}

// The holder's number as HolderData stores it, for a number given (the window's text): a server
// whose collation takes "é1" for "É1" finds holder É1, and the punch goes under É1, the number
// the analysis reads the holder's punches by. False, with the reason in problem, when no holder
// has the number or HolderData cannot be read.
bool findStoredHolder(QSqlDatabase& db, const QString& given, QString& stored, QString* problem)
{
    QString error;
    const std::optional<qz::leave::HolderLookup> holder = qz::leave::lookupHolder(db, given, {}, &error);
    // No value means that the lookup itself failed, while a value without found means that the
    // holder does not exist; each gets its own message.
    if (!holder)
        return fail(problem, error);
    if (!holder->found)
        return fail(problem, QStringLiteral("No holder has the number %1").arg(given.trimmed()));
    // From here on callers use the stored spelling for the rights check, the duplicate search, the
    // row and the queue alike.
    stored = holder->holderNo;
    return true;
}

// Whether the holder has a punch other than exceptDataNo on the day at the time (by hand or from
// a device), set in present: a save never stores a punch twice. False, with the reason in
// problem, when that cannot be read; true with present set and the refusal in problem when
// there is one.
bool findPresentPunch(QSqlDatabase& db, const QString& holder, const QDate& day, const QString& time,
                      qint64 exceptDataNo, bool* present, QString* problem)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The placeholders come in the order holder, day, time values, DataNo. The condition on the
    // time and its values come from a pair of helpers and must be used together, so that their
    // number agrees. A new punch passes 0 as exceptDataNo, having no row of its own to leave out.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM IOData WHERE HolderNo = ? AND IODate = ? AND ")
                  + sameTimeCondition(QStringLiteral("IOTime")) + QStringLiteral(" AND DataNo <> ?"));
    for (const QVariant& value : QVariantList{holder, day} + sameTimeValues(time) + QVariantList{exceptDataNo})
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return fail(problem, query.lastError().text());
    *present = query.value(0).toInt() > 0;
    // Finding a punch is not a failed read, so the result stays true; callers have to test present
    // as well.
    if (*present)
        *problem = QStringLiteral("The holder has a punch at %1 on %2 already").arg(time, day.toString(Qt::ISODate));
    return true;
}

} // namespace

// Stores a new punch, or passes one that already has a DataNo on to updateManualPunch(). On
// success punch holds the DataNo, the holder's stored number and the normalised time.
bool saveManualPunch(QSqlDatabase& db, ManualPunch& punch, QString* error, bool* present, bool* notYours)
{
    // The flags are cleared before any check, so an early refusal leaves no value from an earlier
    // call.
    if (present)
        *present = false;
    if (notYours)
        *notYours = false;
    // This caller has no earlier reading of the row, so an empty record is handed over in its
    // place.
    if (punch.dataNo > 0)
        return updateManualPunch(db, QSqlRecord(), punch, error, present, notYours) == records::RowUpdate::Saved;
    const std::optional<QString> time = checkedPunch(punch, error);
    if (!time)
        return false;
    QString holder;
    QString problem;
    bool found = false;
    const bool saved = qz::inWriteTransaction(db, [&] {
        // The order matters: the rights check and the duplicate search need the stored number that
        // the lookup supplies. A punch found at the same time ends the transaction with false
        // although no statement failed.
        if (!findStoredHolder(db, punch.holderNo, holder, &problem) || !qz::pickers::mayActOn(db, holder, notYours, &problem)
            || !findPresentPunch(db, holder, punch.date, *time, 0, &found, &problem) || found)
            return false;
        QStringList columns;
        QVariantList values;
        for (const auto& [column, value] : punchValues(punch, *time)) {
            columns << column;
            values << value;
        }
        QSqlQuery query(db);
        // The placeholders for the listed columns come first and the holder's follows, so the
        // holder is bound last. ManualCard is a fixed 1, which is what lets the edit and delete
        // functions find the row later.
        query.prepare(QStringLiteral("INSERT INTO IOData (%1, HolderNo, ManualCard) VALUES (%2, ?, 1)")
                          .arg(columns.join(QStringLiteral(", ")), records::placeholders(int(columns.size()))));
        for (const QVariant& value : values)
            query.addBindValue(value);
        query.addBindValue(holder);
        if (!query.exec())
            return fail(&problem, query.lastError().text());
        punch.dataNo = query.lastInsertId().toLongLong();
        // Queued in the transaction of the insert, so a punch is not reported as saved when its
        // day could not be queued.
        return queueHolderDay(db, holder, punch.date, &problem);
    });
    if (present)
        *present = found;
    // problem is empty when no step inside gave a reason, for example when the commit fails; the
    // caller then gets a general text.
    if (!saved)
        return fail(error, problem.isEmpty() ? QStringLiteral("The write transaction failed") : problem);
    punch.holderNo = holder;
    punch.time = *time;
    return true;
}

// Changes a stored punch and tells apart a saved row, one that is gone, one that another user
// changed, and a failure. read is the row as the caller last saw it, from which the changed
// columns are worked out.
records::RowUpdate updateManualPunch(QSqlDatabase& db, const QSqlRecord& read, ManualPunch& punch, QString* error,
                                     bool* present, bool* notYours)
{
    if (present)
        *present = false;
    if (notYours)
        *notYours = false;
    const std::optional<QString> time = checkedPunch(punch, error);
    if (!time)
        return records::RowUpdate::Failed;
    QString problem;
    bool found = false;
    QString holder; // the punch's own: an edit never changes it
    // Starts as Failed, so that leaving the transaction early on an error or a refusal needs no
    // assignment of its own.
    records::RowUpdate outcome = records::RowUpdate::Failed;
    const bool saved = qz::inWriteTransaction(db, [&] {
        QSqlQuery query(db);
        // The condition on ManualCard keeps punches from a device out of reach: for such a DataNo
        // the answer is Gone.
        query.prepare(QStringLiteral("SELECT HolderNo, IODate, IOTime FROM IOData WHERE DataNo = ? AND ManualCard = 1"));
        query.addBindValue(punch.dataNo);
        if (!query.exec())
            return fail(&problem, query.lastError().text());
        if (!query.next()) {
            outcome = records::RowUpdate::Gone;
            return fail(&problem, QStringLiteral("The punch is gone or is no hand-entered punch"));
        }
        // The rights check, the duplicate search and the queue use the holder of the stored row,
        // not the one in punch, which may differ.
        holder = query.value(0).toString();
        const QDate leftDay = query.value(1).toDate();
        // The stored time goes through punchTimeText() first, so the same time written in another
        // form does not count as a move. A punch that was not moved skips the duplicate search, so
        // its reason can be corrected even when another punch shares its time.
        const bool moved = leftDay != punch.date || punchTimeText(query.value(2).toString()) != *time;
        query.finish();
        if (!qz::pickers::mayActOn(db, holder, notYours, &problem))
            return false;
        // A punch moved to a day and time where the holder has one already is not stored.
        if (moved && (!findPresentPunch(db, holder, punch.date, *time, punch.dataNo, &found, &problem) || found))
            return false;
        outcome = records::updateReadRow(db, QStringLiteral("IOData"),
                                         {{QStringLiteral("DataNo"), punch.dataNo}, {QStringLiteral("ManualCard"), 1}},
                                         records::changedColumns(read, punchValues(punch, *time)), &problem);
        // This outcome gets its text here, for the user to read the row again before saving.
        if (outcome == records::RowUpdate::Changed)
            problem = QStringLiteral("Another user changed the punch since it was read");
        if (outcome != records::RowUpdate::Saved)
            return false;
        // A move from 4 to 5 March changes the result of both days, so the 4th is queued here and
        // the 5th below. A row without a valid old date has no day to queue.
        if (leftDay.isValid() && leftDay != punch.date && !queueHolderDay(db, holder, leftDay, &problem))
            return false;
        return queueHolderDay(db, holder, punch.date, &problem);
    });
    if (present)
        *present = found;
    if (!saved) {
        fail(error, problem.isEmpty() ? QStringLiteral("The write transaction failed") : problem);
        // The row may have been written before queueing or the commit failed. Saved would then be
        // untrue and becomes Failed, while Gone and Changed reach the caller as they are.
        return outcome == records::RowUpdate::Saved ? records::RowUpdate::Failed : outcome;
    }
    punch.holderNo = holder.trimmed();
    punch.time = *time;
    return records::RowUpdate::Saved;
}

// Builds the record of a punch after a save without reading the row again. It expects the punch as
// a successful save left it, since the time is taken over without being normalised here. Columns
// of read that are not among these values keep what was read.
QSqlRecord storedPunchRecord(const QSqlRecord& read, const ManualPunch& punch)
{
    QSqlRecord stored = read;
    std::vector<std::pair<QString, QVariant>> values = punchValues(punch, punch.time);
    values.emplace_back(QStringLiteral("DataNo"), punch.dataNo);
    values.emplace_back(QStringLiteral("HolderNo"), punch.holderNo.trimmed());
    for (const auto& [column, value] : values) {
        // A record that lacks a column, such as an empty one for a new punch, gets it appended
        // with the type of the value; setValue() by name needs the field to exist.
        if (!stored.contains(column))
            stored.append(QSqlField(column, value.metaType()));
        stored.setValue(column, records::storedValue(value));
    }
    return stored;
}

// Returns true when a row was deleted, false when there was no such hand-entered punch, and
// nullopt on an error or a refusal.
std::optional<bool> deleteManualPunch(QSqlDatabase& db, qint64 dataNo, QString* error, bool* notYours)
{
    if (notYours)
        *notYours = false;
    bool deleted = false;
    QString problem;
    const bool done = qz::inWriteTransaction(db, [&] {
        QSqlQuery query(db);
        // Holder and day are read before the row goes, because the rights check and the queue need
        // them.
        query.prepare(QStringLiteral("SELECT HolderNo, IODate FROM IOData WHERE DataNo = ? AND ManualCard = 1"));
        query.addBindValue(dataNo);
        if (!query.exec())
            return fail(&problem, query.lastError().text());
        if (!query.next())
            return true; // removed meanwhile, or a device punch: nothing to do
        const QString holder = query.value(0).toString();
        const QDate day = query.value(1).toDate();
        query.finish();
        if (!qz::pickers::mayActOn(db, holder, notYours, &problem))
            return false;
        query.prepare(QStringLiteral("DELETE FROM IOData WHERE DataNo = ? AND ManualCard = 1"));
        query.addBindValue(dataNo);
        if (!query.exec())
            return fail(&problem, query.lastError().text());
        deleted = query.numRowsAffected() > 0;
        // A punch without a holder or date queues nothing: there is no holder-day to analyse.
        if (holder.trimmed().isEmpty() || !day.isValid())
            return true;
        return queueHolderDay(db, holder, day, &problem);
    });
    if (!done) {
        fail(error, problem.isEmpty() ? QStringLiteral("The write transaction failed") : problem);
        return std::nullopt;
    }
    return deleted;
}

// Enters one punch at the same time on each suitable day of a range and returns how many were
// written. Days without an arrangement and days that already have a punch at that time are passed
// over and not counted. The whole range is one transaction, so an error on any day gives nullopt
// and no count.
std::optional<int> patchPunches(QSqlDatabase& db, const PunchPatch& patch, QString* error, bool* notYours)
{
    if (notYours)
        *notYours = false;
    if (patch.holderNo.trimmed().isEmpty()) {
        fail(error, QStringLiteral("No holder number"));
        return std::nullopt;
    }
    // Equal dates are allowed and cover a single day.
    if (!patch.from.isValid() || !patch.to.isValid() || patch.from > patch.to) {
        fail(error, QStringLiteral("The start date lies after the end date"));
        return std::nullopt;
    }
    const std::optional<QString> time = normalisePunchTime(patch.time);
    if (!time) {
        fail(error, QStringLiteral("No valid time: %1").arg(patch.time));
        return std::nullopt;
    }

    int written = 0;
    QString holder;
    QString problem;
    const bool done = qz::inWriteTransaction(db, [&] {
        if (!findStoredHolder(db, patch.holderNo, holder, &problem) || !qz::pickers::mayActOn(db, holder, notYours, &problem))
            return false;
        // The holder's arrangement of the months of the range: (year, month) -> the 31 cells.
        std::map<std::pair<int, int>, QStringList> arranged;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        QString cells;
        for (int day = 1; day <= 31; ++day)
            cells += QStringLiteral(", ") + dayColumn(day);
        // Year * 100 + month puts months in one rising order across a change of year: from
        // November 2023 to February 2024 the bounds are 202311 and 202402.
        query.prepare(QStringLiteral("SELECT YearNo, MonthNo") + cells +
                      QStringLiteral(" FROM ArrangeData WHERE HolderNo = ? AND YearNo * 100 + MonthNo >= ? "
                                     "AND YearNo * 100 + MonthNo <= ?"));
        query.addBindValue(holder);
        query.addBindValue(patch.from.year() * 100 + patch.from.month());
        query.addBindValue(patch.to.year() * 100 + patch.to.month());
        if (!query.exec())
            return fail(&problem, query.lastError().text());
        while (query.next()) {
            QStringList row;
            // YearNo and MonthNo are fields 0 and 1, so Day1 is field 2 and Day31 is field 32.
            for (int day = 1; day <= 31; ++day)
                row.append(query.value(1 + day).toString().trimmed());
            arranged.emplace(std::pair{query.value(0).toInt(), query.value(1).toInt()}, row);
        }
        // The days of the range that already hold a punch of the holder at this time.
        std::set<QDate> taken;
        // One statement collects the occupied days of the whole range, so the loop below needs no
        // query for each day. Punches from a device count as well as those entered by hand.
        query.prepare(QStringLiteral("SELECT IODate FROM IOData WHERE HolderNo = ? AND ")
                      + sameTimeCondition(QStringLiteral("IOTime")) + QStringLiteral(" AND IODate >= ? AND IODate <= ?"));
        for (const QVariant& value : QVariantList{holder} + sameTimeValues(*time) + QVariantList{patch.from, patch.to})
            query.addBindValue(value);
        if (!query.exec())
            return fail(&problem, query.lastError().text());
        while (query.next())
            taken.insert(query.value(0).toDate());

        QSqlQuery insert(db);
        // Prepared once for all days. Qt starts counting positions again after each exec(), so the
        // loop adds all eight values every time, in the order of these columns.
        if (!insert.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, IODate, IOTime, IOStatus, Reason, CardNo, "
                                           "DeviceNo, DoorNo, ManualCard) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)")))
            return fail(&problem, insert.lastError().text());
        const QVariant card = orNull(patch.cardNo, QMetaType(QMetaType::Double));
        const int device = patch.deviceNo.toString().trimmed().isEmpty() ? 0 : patch.deviceNo.toInt();
        const int door = patch.doorNo.toString().trimmed().isEmpty() ? 0 : patch.doorNo.toInt();
        // One writer serves all days of the range, within the transaction of the inserts.
        ReAnalysisQueueWriter queue(db);
        for (QDate day = patch.from; day <= patch.to; day = day.addDays(1)) {
            const auto month = arranged.find({day.year(), day.month()});
            // Cells are held from index 0, so 5 March is cell 4. An empty cell means that nothing
            // is arranged and the day is skipped. A month without any row is not skipped: its days
            // get punches.
            if (month != arranged.end() && month->second.at(day.day() - 1).isEmpty())
                continue;
            if (taken.count(day))
                continue;
            insert.addBindValue(holder);
            insert.addBindValue(day);
            insert.addBindValue(*time);
            insert.addBindValue(patch.status);
            insert.addBindValue(storedText(patch.reason));
            insert.addBindValue(card);
            insert.addBindValue(device);
            insert.addBindValue(door);
            if (!insert.exec())
                return fail(&problem, insert.lastError().text());
            // A day that cannot be queued ends the whole patch, so no day is counted whose result
            // would not be worked out anew.
            if (!queue.queue(holder, day, &problem))
                return false;
            ++written;
        }
        return true;
    });
    if (!done) {
        fail(error, problem.isEmpty() ? QStringLiteral("The write transaction failed") : problem);
        return std::nullopt;
    }
    return written;
}

// Writes a header line and then one line for each record, with the columns in the order of
// kPunchListColumns. Dates and numbers go in as such and not as text.
void writePunchWorkbook(reportdata::Workbook& book, const QList<QSqlRecord>& rows,
                        const std::function<QString(const QString&)>& caption,
                        const std::function<QString(int)>& statusName)
{
    book.writeHeader(kPunchListColumns, caption);
    int row = 0;
    for (const QSqlRecord& record : rows) {
        // Raised before use because row 0 holds the header; the first record goes to row 1.
        ++row;
        for (int column = 0; column < kPunchListColumns.size(); ++column) {
            const QString& name = kPunchListColumns.at(column);
            const QVariant value = record.value(name);
            // A NULL leaves the cell empty, where the conversions below would turn a missing
            // number into 0.
            if (value.isNull())
                continue;
            if (name == QLatin1String("IODate")) {
                book.setDate(row, column, value.toDate());
            } else if (name == QLatin1String("IOStatus")) {
                const int status = value.toInt();
                // statusName is asked only for the codes in kPunchStatusCodes. Another status, or
                // one whose name is empty, is written as its number, so the value is not lost.
                const QString text = std::find(std::begin(kPunchStatusCodes), std::end(kPunchStatusCodes), status) !=
                                             std::end(kPunchStatusCodes)
                                         ? statusName(status)
                                         : QString();
                if (text.isEmpty())
                    book.setNumber(row, column, status);
                else
                    book.setText(row, column, text);
            } else if (name == QLatin1String("CardNo") || name == QLatin1String("DeviceNo") ||
                       name == QLatin1String("DoorNo")) {
                book.setNumber(row, column, value.toDouble());
            } else {
                book.setText(row, column, value.toString().trimmed());
            }
        }
    }
}

// Brings the attendance rules and the hand-entered punches into line with the holders that exist,
// in one transaction: rules of gone holders are removed, missing rules are added, then punches
// without a holder are deleted. The first failing step stops the rest.
bool tidyPunchHolders(QSqlDatabase& db, QStringList* addedRules, QString* error)
{
    std::optional<QStringList> added;
    const bool ok = inWriteTransaction(db, [&] {
        if (!removeRulesOfGoneHolders(db, error))
            return false;
        added = addMissingRules(db, error);
        if (!added)
            return false;
        QSqlQuery query(db);
        // NULL is tested on its own, as a comparison with NULL is never true in SQL. Punches from
        // a device stay, even when their holder is gone.
        if (query.exec(QStringLiteral("DELETE FROM IOData WHERE ManualCard = 1 AND (HolderNo IS NULL OR ")
                       + holderGone(db, QStringLiteral("IOData.HolderNo")) + u')'))
            return true;
        if (error)
            *error = query.lastError().text();
        return false;
    });
    // Handed over only after the transaction succeeded, so the caller does not see rules that were
    // not kept. added holds a value whenever ok is true, as the body leaves earlier without one.
    if (ok && addedRules)
        *addedRules = *added;
    return ok;
}

} // namespace qz::attendance
