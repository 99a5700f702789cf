/*
 * Reads and changes what is stored about one holder on one day, builds the SQL of that day's
 * lists, and composes a mail about it. Functions that take a database run their statements at
 * once, while the statement builders only return SQL text with its values in placeholder order for
 * the caller to run. Changes to the result and arrangement cells run in write transactions that
 * check the user's right to the holder first. The mail functions work on text alone: the link is
 * assembled from the subject and the body.
 */
#include "DayView.h"

#include "engine/DayPunches.h"

#include "qz/StoredDate.h"
#include "qz/WriteTransaction.h"
#include "qz/attendance/ReAnalysisQueue.h"
#include "qz/pickers/HolderRights.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace qz::attendance {

namespace {

// Must be called before the query is used again, as it reads the error of the last statement. It
// returns false so that a caller can report and leave in one expression.
bool fail(QString* error, const QSqlQuery& query)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

// Refuses a blank holder or an invalid date before any SQL is built, because the day number
// becomes part of a column name.
bool validDay(const QString& holderNo, const QDate& day, QString* error)
{
    if (holderNo.trimmed().isEmpty() || !day.isValid()) {
        if (error)
            *error = QStringLiteral("no holder-day");
        return false;
    }
    return true;
}

// The condition that a date column lies on the days first..last: from the start of the first up
// to (not including) the start of the day after the last, so that a column holding a date with a
// time of day is found as well as one holding the date alone; the latest date there is has no
// next day and no upper bound.
DayStatement onDays(const QString& column, const QDate& first, const QDate& last)
{
    // For 4 to 6 March the values are 4 March and 7 March, so 6 March at 23:59 is still inside.
    // The column name goes into the text and the dates are bound, in the order of the two
    // placeholders.
    if (const std::optional<QDate> after = storedDayAfter(last))
        return {column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ?"), {first, *after}};
    return {column + QStringLiteral(" >= ?"), {first}};
}

} // namespace

// A blank number returns without a query. A failed statement and a missing row both give nullopt,
// so a caller cannot tell them apart.
std::optional<ShiftSections> loadShiftSections(QSqlDatabase& db, const QString& shiftNo)
{
    if (shiftNo.trimmed().isEmpty())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM ShiftType WHERE ShiftNo = ?"));
    query.addBindValue(shiftNo.trimmed());
    if (!query.exec() || !query.next())
        return std::nullopt;
    ShiftSections shift;
    shift.shiftNo = query.value(QStringLiteral("ShiftNo")).toString().trimmed();
    shift.shiftName = query.value(QStringLiteral("ShiftName")).toString().trimmed();
    // Index k is zero-based while the columns count from 1: k = 0 reads StartTime1, EndTime1,
    // StartCheck1 and EndCheck1. A NULL check converts to 0 and so counts as not set.
    for (int k = 0; k < 6; ++k) {
        shift.startTimes[k] = query.value(QStringLiteral("StartTime%1").arg(k + 1)).toString();
        shift.endTimes[k] = query.value(QStringLiteral("EndTime%1").arg(k + 1)).toString();
        shift.startChecks[k] = query.value(QStringLiteral("StartCheck%1").arg(k + 1)).toInt() != 0;
        shift.endChecks[k] = query.value(QStringLiteral("EndCheck%1").arg(k + 1)).toInt() != 0;
    }
    return shift;
}

// Fills the fields of day in steps, so after a failure some of them may already be set; use them
// only when the result is true.
bool loadDayHandover(QSqlDatabase& db, DayHandover& day, QString* error, bool* notYours)
{
    if (!validDay(day.holderNo, day.day, error) || !pickers::mayActOn(db, day.holderNo, notYours, error))
        return false;
    // A column name cannot be bound as a value, so it is put into the text; it comes from a valid
    // date and lies between Day1 and Day31.
    const QString dayColumn = QStringLiteral("Day%1").arg(day.day.day());
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The day's cell of the holder's month row in table ("" without a row); false when the
    // statement fails.
    const auto readDayCell = [&](QLatin1StringView table, QString* cell) {
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")
                          .arg(dayColumn, table));
        query.addBindValue(day.holderNo);
        query.addBindValue(day.day.year());
        query.addBindValue(day.day.month());
        // The error stays in the shared query, where the caller's fail() picks it up.
        if (!query.exec())
            return false;
        *cell = query.next() ? query.value(0).toString() : QString();
        return true;
    };
    QString arrangement;
    if (!readDayCell(QLatin1StringView("ArrangeData"), &arrangement))
        return fail(error, query);
    day.arrangement = arrangement.trimmed();
    // A cell that names no stored shift, such as an empty one, leaves empty sections and is no
    // failure.
    day.shift = loadShiftSections(db, day.arrangement).value_or(ShiftSections{});

    QString codes;
    if (!readDayCell(QLatin1StringView("AttendResult"), &codes))
        return fail(error, query);
    // The type names are read once into a table, so the 13 slots need no statement of their own.
    // Both sides are trimmed, as codes are compared by exact text.
    QHash<QString, QString> names;
    if (!query.exec(QStringLiteral("SELECT AttendNo, AttendName FROM AttendType")))
        return fail(error, query);
    while (query.next())
        names.insert(query.value(0).toString().trimmed(), query.value(1).toString().trimmed());
    for (int slot = 0; slot < 13; ++slot) {
        // Each slot takes two characters: slot 3, the start of section 2, reads positions 6 and 7.
        // Past the end of a short string mid() gives an empty text, so the remaining slots come
        // out blank.
        const QString code = codes.mid(slot * 2, 2).trimmed();
        day.slotCodes[slot] = code;
        day.slotNames[slot] = code.isEmpty() ? QString() : names.value(code);
    }
    return true;
}

// A failed statement gives an empty text too, just like a holder without an address.
QString holderEmail(QSqlDatabase& db, const QString& holderNo)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT Email FROM HolderData WHERE HolderNo = ?"));
    query.addBindValue(holderNo.trimmed());
    return query.exec() && query.next() ? query.value(0).toString().trimmed() : QString();
}

// Reads the month row first, as the new cell is built from the old one, then updates that row by
// its DataNo.
bool markDayChanged(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error, bool* notYours)
{
    if (!validDay(holderNo, day, error))
        return false;
    const QString column = QStringLiteral("Day%1").arg(day.day());
    return inWriteTransaction(db, [&] {
        // The right is checked inside the transaction, before anything is read or written for the
        // holder.
        if (!pickers::mayActOn(db, holderNo, notYours, error))
            return false;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT DataNo, %1 FROM AttendResult WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")
                          .arg(column));
        query.addBindValue(holderNo.trimmed());
        query.addBindValue(day.year());
        query.addBindValue(day.month());
        if (!query.exec())
            return fail(error, query);
        // A month without a result row counts as success, so true does not prove that a mark was
        // written.
        if (!query.next())
            return true;
        const qint64 dataNo = query.value(0).toLongLong();
        // Only the first two characters, the day code, are replaced: "AB0102" becomes "RM0102". An
        // empty cell becomes "RM" alone.
        const QString marked = QStringLiteral("RM") + query.value(1).toString().mid(2);
        // Ends the read before the update runs on the same connection.
        query.finish();
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE AttendResult SET %1 = ? WHERE DataNo = ?").arg(column));
        update.addBindValue(marked);
        update.addBindValue(dataNo);
        return update.exec() || fail(error, update);
    });
}

// Success means that the statement ran. When the month has no row the update matches nothing and
// the result is still true.
bool writeDayArrangement(QSqlDatabase& db, const QString& holderNo, const QDate& day, const QString& shiftNo,
                         QString* error, bool* notYours)
{
    if (!validDay(holderNo, day, error))
        return false;
    return inWriteTransaction(db, [&] {
        if (!pickers::mayActOn(db, holderNo, notYours, error))
            return false;
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE ArrangeData SET Day%1 = ? WHERE HolderNo = ? AND YearNo = ? AND MonthNo = ?")
                           .arg(day.day()));
        // An empty cell is stored as an empty text, as the arrangement windows store it.
        const QString cell = shiftNo.trimmed();
        // Qt binds a null QString as NULL, and trimming a null text leaves it null; the literal is
        // empty but not null.
        update.addBindValue(cell.isEmpty() ? QStringLiteral("") : cell);
        update.addBindValue(holderNo.trimmed());
        update.addBindValue(day.year());
        update.addBindValue(day.month());
        return update.exec() || fail(error, update);
    });
}

bool queueDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    return inWriteTransaction(db, [&] { return queueHolderDay(db, holderNo, day, error); });
}

bool queueShiftChangedDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error)
{
    return inWriteTransaction(db, [&] { return queueShiftChange(db, holderNo, day, error); });
}

DayStatement dayPunchesStatement(const QString& holderNo, const QDate& day)
{
    // A punch of the day before may open the day's shift, one of the next day end its night.
    const DayStatement dates = onDays(QStringLiteral("IOData.IODate"), day.addDays(-1), day.addDays(1));
    // The holder's placeholder stands before those of the dates, so its value leads the list. For
    // 5 March the dates run from 4 March up to, but not including, 7 March. DataNo settles the
    // order of punches with equal date and time.
    return {QStringLiteral("SELECT IOData.IODate, IOData.IOTime, DoorUnit.DoorName, IOData.IOStatus, '' AS PunchDay, "
                           "IOData.DataNo FROM IOData INNER JOIN DoorUnit ON IOData.DoorNo = DoorUnit.DoorNo WHERE "
                           "IOData.HolderNo = ? AND %1 AND DoorUnit.AttendanceSelect = 1 "
                           "ORDER BY IOData.IODate, IOData.IOTime, IOData.DataNo")
                .arg(dates.sql),
            QVariantList{holderNo} + dates.values};
}

bool readPunchDays(QSqlDatabase& db, const QString& holderNo, const QDate& day, QHash<qint64, QDate>& days,
                   QString* error)
{
    // Turns the exception of the session layer into the false and error text used by the other
    // functions here. days is assigned only after the whole read succeeded, so a failure leaves
    // the caller's table as it was.
    try {
        SqlSession session(db);
        days = punchDaysAround(session, holderNo, day);
        return true;
    } catch (const SqlFailure& failure) {
        if (error)
            *error = QString::fromStdString(failure.what());
        return false;
    }
}

// For 5 March this accepts a punch of 6 March that belongs to the 5th and a punch of 5 March that
// belongs to the 4th. A punch of 6 March that belongs to the 6th is left out.
bool dayListsPunch(const QDate& day, const QDate& date, const QDate& owner)
{
    return owner == day || date == day;
}

namespace {

// The leave or overtime records of the holder-day (table LeaveData or OverTimeData, dated by
// dateColumn) with their type's name, their total in hours as totalAlias and their DataNo;
// extraColumns go between Confirm and DataNo.
DayStatement dayRecordsStatement(const QString& holderNo, const QDate& day, QLatin1StringView table,
                                 QLatin1StringView dateColumn, QLatin1StringView totalAlias,
                                 QLatin1StringView extraColumns)
{
    const DayStatement own = onDays(QStringLiteral("%1.%2").arg(table, dateColumn), day, day);
    // extraColumns must be empty or end with a comma, since DataNo follows it directly. Dividing
    // by 60.0 keeps the fraction: a total of 90 gives 1.5 hours. The inner join leaves out records
    // whose AttendNo has no attend type.
    QString sql = QStringLiteral("SELECT %1.AttendNo, AttendType.AttendName, %1.FromTime, %1.ToTime, "
                                 "ROUND(%1.TotalTime / 60.0, 2) AS %3, %1.Confirm, %4%1.DataNo FROM %1 "
                                 "INNER JOIN AttendType ON %1.AttendNo = AttendType.AttendNo WHERE %1.HolderNo = ? "
                                 "AND %5 ORDER BY %1.%2, %1.FromTime, %1.DataNo")
                      .arg(table, dateColumn, totalAlias, extraColumns, own.sql);
    return {std::move(sql), QVariantList{holderNo} + own.values};
}

} // namespace

DayStatement dayLeaveStatement(const QString& holderNo, const QDate& day)
{
    return dayRecordsStatement(holderNo, day, QLatin1StringView("LeaveData"), QLatin1StringView("LeaveDate"),
                               QLatin1StringView("TotalLeaveTime"), QLatin1StringView("LeaveData.CreatIOData, "));
}

DayStatement dayOverTimeStatement(const QString& holderNo, const QDate& day)
{
    return dayRecordsStatement(holderNo, day, QLatin1StringView("OverTimeData"), QLatin1StringView("OverTimeDate"),
                               QLatin1StringView("TotalOverTime"), QLatin1StringView());
}

QStringList mailListAddresses(const QString& mailList)
{
    QStringList addresses;
    for (const QString& entry : mailList.split(u';', Qt::SkipEmptyParts)) {
        // Takes what stands before the first "[", or the whole entry without one. An entry such as
        // "[name]" has nothing there and is dropped.
        const QString address = entry.section(u'[', 0, 0).trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

// Empty parts are joined as well, so a missing name shows as two blanks in a row.
QString mailNoticeSubject(const MailNotice& notice)
{
    return QStringList{notice.subjectWord, notice.holderNo, notice.holderName, notice.dateText, notice.resultName,
                       notice.mark}
        .join(u' ');
}

QString mailNoticeBody(const MailNotice& notice)
{
    QStringList lines{notice.mark, QString()};
    const QString holderLine = notice.holderNo + u' ' + notice.holderName + u' ' + notice.punchTitle;
    // With punches the body gives the shift, its sections, the holder line and the punch lines.
    // Without any, the holder line is followed by the nil text and the date with the result name,
    // and the shift is left out.
    if (!notice.punchLines.isEmpty()) {
        lines << notice.shiftTitle << notice.shiftLine << notice.sectionLines << QString() << holderLine
              << notice.punchLines;
    } else {
        lines << holderLine << notice.nilText << notice.dateText + u' ' + notice.resultName;
    }
    if (!notice.signature.isEmpty())
        lines << QString() << notice.signature;
    return lines.join(u'\n');
}

QUrl mailNoticeUrl(const MailNotice& notice)
{
    // Each part is percent-encoded on its own: the "@" of an address stays, everything that
    // would end a part of the link ("?", "&", "#", ",", "=", blanks) or is not ASCII is encoded.
    const auto encoded = [](const QString& text, const QByteArray& keep = {}) {
        return QUrl::toPercentEncoding(text, keep);
    };
    // Only here and in the copies is "@" kept; in the subject and the body it is encoded like
    // other reserved characters.
    QByteArray link = "mailto:" + encoded(notice.address, "@");
    QList<QByteArray> fields;
    // An empty cc field is not written. The commas that join the copies are added after encoding,
    // so they separate addresses while a comma within an address stays encoded.
    if (!notice.copies.isEmpty()) {
        QList<QByteArray> copies;
        for (const QString& copy : notice.copies)
            copies << encoded(copy, "@");
        fields << "cc=" + copies.join(',');
    }
    fields << "subject=" + encoded(mailNoticeSubject(notice));
    fields << "body=" + encoded(mailNoticeBody(notice));
    link += '?' + fields.join('&');
    // The text is already encoded, so a "%" typed by the user stands as "%25". Strict mode takes
    // the link as it is, without the corrections that tolerant parsing makes.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

} // namespace qz::attendance
