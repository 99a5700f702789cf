/*
 * Keeps the shift types with their advanced rules and the departments' selection of shifts, counts
 * where a shift is still named, and tests whether a section's thresholds lie in order. The
 * statements run on the one connection m_db, and a failed one leaves its text in m_error. Where
 * several statements belong together they run in inWriteTransaction, whose body returns false to
 * give up. Editing the rules is a round trip: rules() reads the row, the caller changes a copy,
 * and storeRules() needs both to find the changed columns.
 */
#include "ShiftStore.h"

#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/WriteTransaction.h"
#include "qz/pickers/HolderRights.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace qz::shifts {

namespace {

// The order must match the fields in thresholdField(), since both are addressed by the same index.
// The section number is appended to the name, so index 1 of the second section is LaterLate2.
const char* const kThresholdColumns[] = {"EffectiveStartTime", "LaterLate", "LaterAbsent",
                                         "AdvanceEarly", "AdvanceAbsent", "EffectiveEndTime"};

// Points into t, so the caller can read or write the field while t lives. i must be 0 to 5; it is
// not checked.
QString* thresholdField(SectionThresholds& t, int i)
{
    QString* fields[] = {&t.effectiveStart, &t.laterLate, &t.laterAbsent, &t.advanceEarly, &t.advanceAbsent,
                         &t.effectiveEnd};
    return fields[i];
}

} // namespace

// Gives the zero-based index of the first section whose times are out of order, or nullopt when
// none is. Times are compared as positions on the bar, measured from an origin taken from the
// first section's start, not as clock texts.
std::optional<int> thresholdOrderFault(const ShiftSections& sections,
                                       const std::array<SectionThresholds, kSections>& thresholds)
{
    const int origin = barOrigin(sections[0].start);
    const auto x = [origin](const QString& time) -> std::optional<int> {
        if (isEmptyTime(time))
            return std::nullopt;
        return timeToBarX(time, origin);
    };
    // A chain of positions that must not decrease; empty ones are skipped.
    const auto ordered = [](std::initializer_list<std::optional<int>> chain) {
        // The last position that was not empty, so a gap does not hide a fault: 10, empty, 5 fails
        // because 5 is compared with 10. Equal positions pass.
        std::optional<int> last;
        for (const std::optional<int>& value : chain) {
            if (!value)
                continue;
            if (last && *value < *last)
                return false;
            last = value;
        }
        return true;
    };
    for (int k = 0; k < kSections; ++k) {
        const SectionTimes& s = sections[size_t(k)];
        // The first section without a start ends the check; sections after it are not looked at.
        if (isEmptyTime(s.start))
            break;
        const SectionThresholds& t = thresholds[size_t(k)];
        // One chain runs around the start, one towards the end, and the third keeps the two from
        // crossing. For the default morning they are 07:30, 08:00, 08:15, 08:30, then 08:00,
        // 11:15, 11:30, 12:00, 12:30, then 08:30, 11:15. When no end punch is required, the third
        // chain is bounded by the section's end instead of advanceAbsent.
        const bool fits = ordered({x(t.effectiveStart), x(s.start), x(t.laterLate),
                                   x(t.laterAbsent)})
            && ordered({x(s.start), x(t.advanceAbsent), x(t.advanceEarly), x(s.end), x(t.effectiveEnd)})
            && ordered({x(t.laterAbsent), s.endRequired ? x(t.advanceAbsent) : x(s.end)});
        if (!fits)
            return k;
    }
    return std::nullopt;
}

ShiftStore::ShiftStore(QSqlDatabase db, RunLog log) : m_db(std::move(db)), m_log(std::move(log)) {}

// Binds the values to the placeholders by position, so their order must be that of the question
// marks. affected is written only on success; a false result is what makes a surrounding
// transaction body give up.
bool ShiftStore::exec(const QString& sql, const QVariantList& values, int* affected)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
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

// Writes only into an empty table: a single existing shift, whatever its number, makes it return
// true with nothing changed.
bool ShiftStore::ensureDefaultShift(const QString& name)
{
    QSqlQuery count(m_db);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM ShiftType")) || !count.next()) {
        m_error = count.lastError().text();
        return false;
    }
    if (count.value(0).toInt() > 0)
        return true;
    ShiftSections sections;
    sections[0] = {QStringLiteral("08:00"), QStringLiteral("12:00"), true, true};
    sections[1] = {QStringLiteral("13:00"), QStringLiteral("17:30"), true, true};
    // The remaining sections are emptied because sumSectionMinutes() below is given the whole
    // array, though only the first two reach the INSERT.
    for (int k = 2; k < kSections; ++k)
        sections[size_t(k)] = {kEmptyTime, kEmptyTime, false, false};
    // Fixed thresholds of its own: half an hour either side of the shift, and the lunch break
    // split at 12:30 between the morning's end and the afternoon's start.
    const SectionThresholds thresholds[] = {
        {QStringLiteral("07:30"), QStringLiteral("08:15"), QStringLiteral("08:30"), QStringLiteral("11:30"),
         QStringLiteral("11:15"), QStringLiteral("12:30")},
        {QStringLiteral("12:30"), QStringLiteral("13:15"), QStringLiteral("13:30"), QStringLiteral("17:15"),
         QStringLiteral("17:00"), QStringLiteral("18:00")}};
    QStringList columns{QStringLiteral("ShiftNo"), QStringLiteral("ShiftName")};
    QVariantList values{QStringLiteral("01"), name};
    // Names and values are appended in step, and a column added to one list needs its value at the
    // same place in the other. The two literal 1 values are StartCheck and EndCheck.
    for (int k = 0; k < 2; ++k) {
        const QString n = QString::number(k + 1);
        const SectionThresholds& t = thresholds[k];
        columns << QStringLiteral("StartTime") + n << QStringLiteral("EndTime") + n << QStringLiteral("StartCheck") + n
                << QStringLiteral("EndCheck") + n << QStringLiteral("EffectiveStartTime") + n
                << QStringLiteral("EffectiveEndTime") + n << QStringLiteral("LaterLate") + n
                << QStringLiteral("LaterAbsent") + n << QStringLiteral("AdvanceEarly") + n
                << QStringLiteral("AdvanceAbsent") + n;
        values << sections[size_t(k)].start << sections[size_t(k)].end << 1 << 1 << t.effectiveStart << t.effectiveEnd
               << t.laterLate << t.laterAbsent << t.advanceEarly << t.advanceAbsent;
    }
    // The sections span 240 and 270 minutes, 510 together. The flexible time starts out equal to
    // the total.
    const int total = sumSectionMinutes(sections);
    columns << QStringLiteral("TotalTime") << QStringLiteral("FlexibleTime");
    values << total << total;
    // Two workstations that open an empty table at once store one default shift.
    int added = 0;
    if (!exec(SqlDialect::of(m_db).insertOrIgnore(QStringLiteral("ShiftType"), columns, {QStringLiteral("ShiftNo")}),
              values, &added))
        return false;
    // When the insert was ignored, added stays 0: the call still succeeds, but this workstation
    // logs nothing.
    if (added > 0 && m_log)
        m_log(QStringLiteral("01"));
    return true;
}

// Both deletes succeed or neither stays. Arrangement cells, week rules and change proposals that
// name the shift are not touched here; references() counts those. A number that matches no row is
// not an error.
bool ShiftStore::deleteShift(const QString& shiftNo)
{
    return inWriteTransaction(m_db, [&] {
        return exec(QStringLiteral("DELETE FROM DepartmentShift WHERE ShiftNo = ?"), {shiftNo.trimmed()})
            && exec(QStringLiteral("DELETE FROM ShiftType WHERE ShiftNo = ?"), {shiftNo.trimmed()});
    });
}

// Three reads in turn: the arranged days, the week rules and the change proposals. The first read
// that fails ends the count with nullopt, so a partial count is not returned.
std::optional<ShiftReferences> ShiftStore::references(const QString& shiftNo)
{
    // The database picks the rows that may name the shift; the cells are compared here as keys
    // compare.
    const QString key = shiftNo.trimmed();
    // Builds one test per numbered column, joined by OR, and appends the key once for each. For
    // Day and 31 that makes 31 placeholders and 31 values, which must stay equal in number.
    const auto naming = [&key](const QString& column, int count, QVariantList& values) {
        QStringList tests;
        for (int i = 1; i <= count; ++i) {
            tests << QStringLiteral("UPPER(TRIM(%1%2)) = UPPER(?)").arg(column).arg(i);
            values << key;
        }
        return tests.join(QStringLiteral(" OR "));
    };
    ShiftReferences found;
    QStringList dayColumns;
    for (int d = 1; d <= 31; ++d)
        dayColumns << QStringLiteral("Day%1").arg(d);
    QVariantList arrangeValues;
    const QString arrangeWhere = naming(QStringLiteral("Day"), 31, arrangeValues);
    QSqlQuery arranged(m_db);
    if (!records::runQuery(arranged,
                           {QStringLiteral("SELECT HolderNo, YearNo, MonthNo, %1 FROM ArrangeData WHERE %2")
                                .arg(dayColumns.join(QStringLiteral(", ")), arrangeWhere),
                            arrangeValues},
                           &m_error))
        return std::nullopt;
    QSet<QString> holders;
    while (arranged.next()) {
        const int year = arranged.value(1).toInt();
        const int month = arranged.value(2).toInt();
        bool named = false;
        for (int d = 1; d <= 31; ++d) {
            // A cell beyond the month's end, such as Day31 in April, gives an invalid date and is
            // not counted even if it names the shift.
            const QDate day(year, month, d);
            // HolderNo, YearNo and MonthNo take positions 0 to 2, so Day1 is at 3, which is 2 + d.
            if (!day.isValid() || !sameKey(arranged.value(2 + d).toString(), key))
                continue;
            named = true;
            ++found.days;
            if (!found.firstDay.isValid() || day < found.firstDay)
                found.firstDay = day;
            if (!found.lastDay.isValid() || day > found.lastDay)
                found.lastDay = day;
        }
        // The set counts a holder once across months: five days in March and two in April for one
        // holder give days 7 and holders 1. The folded key makes different spellings of one number
        // meet.
        if (named)
            holders.insert(foldedKey(arranged.value(0).toString()));
    }
    found.holders = int(holders.size());

    QVariantList ruleValues;
    const QString ruleWhere = naming(QStringLiteral("Arrange"), 7, ruleValues);
    QSqlQuery rules(m_db);
    if (!records::runQuery(rules,
                           {QStringLiteral("SELECT Arrange1, Arrange2, Arrange3, Arrange4, Arrange5, Arrange6, Arrange7 "
                                           "FROM AttendRule WHERE %1")
                                .arg(ruleWhere),
                            ruleValues},
                           &m_error))
        return std::nullopt;
    while (rules.next())
        for (int i = 0; i < 7; ++i)
            if (sameKey(rules.value(i).toString(), key)) {
                // Counts rules, not weekdays: the break stops at the first match, so a rule naming
                // the shift on five weekdays adds 1.
                ++found.weekRules;
                break;
            }

    QSqlQuery proposals(m_db);
    if (!records::runQuery(proposals,
                           {QStringLiteral("SELECT oShiftNo, cShiftNo FROM ChangeShift WHERE UPPER(TRIM(oShiftNo)) = "
                                           "UPPER(?) OR UPPER(TRIM(cShiftNo)) = UPPER(?)"),
                            {key, key}},
                           &m_error))
        return std::nullopt;
    // A proposal that names the shift as both oShiftNo and cShiftNo still counts once.
    while (proposals.next())
        if (sameKey(proposals.value(0).toString(), key) || sameKey(proposals.value(1).toString(), key))
            ++found.proposals;
    return found;
}

// First drops the rows whose shift or department is gone, then adds each missing pair of a shift
// and a listed department with ShiftSelect 1. Pairs already there are ignored by the insert, so a
// selection that was switched off stays off. rows counts the pairs added, not the rows removed.
StoreResult ShiftStore::completeDepartmentShifts(const QStringList& departmentNos)
{
    StoreResult result;
    result.ok = inWriteTransaction(m_db, [&] {
        if (!exec(QStringLiteral("DELETE FROM DepartmentShift WHERE NOT EXISTS (SELECT 1 FROM ShiftType S "
                                 "WHERE UPPER(TRIM(S.ShiftNo)) = UPPER(TRIM(DepartmentShift.ShiftNo)))"),
                  {})
            || !exec(QStringLiteral("DELETE FROM DepartmentShift WHERE NOT EXISTS (SELECT 1 FROM DepartmentData D "
                                    "WHERE UPPER(TRIM(D.DepartmentNo)) = UPPER(TRIM(DepartmentShift.DepartmentNo)))"),
                     {}))
            return false;
        QSqlQuery shifts(m_db);
        if (!shifts.exec(QStringLiteral("SELECT ShiftNo FROM ShiftType ORDER BY ShiftNo"))) {
            m_error = shifts.lastError().text();
            return false;
        }
        QSqlQuery insert(m_db);
        insert.prepare(SqlDialect::of(m_db).insertOrIgnore(
            QStringLiteral("DepartmentShift"),
            {QStringLiteral("ShiftNo"), QStringLiteral("DepartmentNo"), QStringLiteral("ShiftSelect")},
            {QStringLiteral("ShiftNo"), QStringLiteral("DepartmentNo")}));
        while (shifts.next()) {
            const QString shiftNo = shifts.value(0).toString().trimmed();
            bool added = false;
            for (const QString& department : departmentNos) {
                const QString departmentNo = department.trimmed();
                // The statement is prepared once and bound afresh for each pair, in the column
                // order given to insertOrIgnore.
                for (const QVariant& value : {QVariant(shiftNo), QVariant(departmentNo), QVariant(1)})
                    insert.addBindValue(value);
                if (!insert.exec()) {
                    m_error = insert.lastError().text();
                    return false;
                }
                // An ignored pair affects no row, so a shift is logged once if at least one
                // department was new to it, and not at all otherwise.
                if (insert.numRowsAffected() > 0) {
                    added = true;
                    ++result.rows;
                }
            }
            if (added && m_log)
                m_log(shiftNo);
        }
        return true;
    });
    result.error = m_error;
    return result;
}

// Sets the switch for one shift in many departments, passing over those outside the user's rights
// and naming them in notYours. A failed update ends the whole run through the transaction.
StoreResult ShiftStore::setShiftSelect(const QString& shiftNo, const QStringList& departmentNos, int value)
{
    StoreResult result;
    result.ok = inWriteTransaction(m_db, [&] {
        // The rights are read inside the transaction, before the first update; if they cannot be
        // read, nothing is written.
        const std::optional<QStringList> notYours = pickers::departmentsNotYours(m_db, departmentNos, &m_error);
        if (!notYours)
            return false;
        result.notYours = *notYours;
        for (const QString& department : departmentNos) {
            if (containsKey(result.notYours, department))
                continue;
            if (!exec(QStringLiteral("UPDATE DepartmentShift SET ShiftSelect = ? WHERE ShiftNo = ? AND DepartmentNo = ?"),
                      {value, shiftNo.trimmed(), department.trimmed()}))
                return false;
            // Counts the departments whose update ran without error, not the rows it matched.
            ++result.rows;
        }
        if (m_log)
            m_log(shiftNo.trimmed());
        return true;
    });
    result.error = m_error;
    return result;
}

namespace {

// The columns of the advanced rules and their values; stored: the times as a save writes them
// (an empty time in its stored form), else as given.
std::vector<std::pair<QString, QVariant>> ruleColumns(const ShiftRules& r, bool stored)
{
    // The order is the same on every call, whatever the values; storeRules() relies on this when
    // it compares lists by index.
    std::vector<std::pair<QString, QVariant>> columns = {
        {QStringLiteral("FlexibleShift"), r.flexibleShift}, {QStringLiteral("FlexibleTime"), r.flexibleTime},
        {QStringLiteral("OtEar"), r.otEar},                 {QStringLiteral("OtEarTime"), r.otEarTime},
        {QStringLiteral("OtEarType"), r.otEarType},         {QStringLiteral("OtLast"), r.otLast},
        {QStringLiteral("OtLastTime"), r.otLastTime},       {QStringLiteral("OtLastType"), r.otLastType},
        {QStringLiteral("AutoLeave"), r.autoLeave},         {QStringLiteral("AutoLeaveType"), r.autoLeaveType}};
    for (int k = 0; k < kSections; ++k) {
        // A copy, because thresholdField() takes a reference it may change and r is const.
        SectionThresholds t = r.thresholds[size_t(k)];
        for (int i = 0; i < 6; ++i) {
            const QString& text = *thresholdField(t, i);
            columns.emplace_back(QStringLiteral("%1%2").arg(QLatin1String(kThresholdColumns[i])).arg(k + 1),
                                 stored && isEmptyTime(text) ? kEmptyTime : text);
        }
    }
    return columns;
}

} // namespace

// Writes just the columns in which rules differs from read, the row as the caller got it from
// rules(). With FlexibleTime changed from 510 to 480 and nothing else, changes holds one entry:
// FlexibleTime, 510, 480.
records::RowUpdate ShiftStore::storeRules(const QString& shiftNo, const ShiftRules& read, const ShiftRules& rules)
{
    const auto asRead = ruleColumns(read, false);
    const auto before = ruleColumns(read, true);
    const auto after = ruleColumns(rules, true);
    std::vector<records::ChangedColumn> changes;
    // Both sides are compared in stored form, so a time that was empty in another form and left
    // empty is no change. The entry itself carries the old value exactly as read, which is why
    // asRead is built separately.
    for (size_t i = 0; i < after.size(); ++i)
        if (before[i].second != after[i].second)
            changes.push_back({after[i].first, asRead[i].second, after[i].second});
    // Cleared first, so that an error text found afterwards belongs to this call.
    m_error.clear();
    const records::RowUpdate result =
        records::updateReadRow(m_db, QStringLiteral("ShiftType"), {{QStringLiteral("ShiftNo"), shiftNo.trimmed()}},
                               changes, &m_error);
    // Other results than Saved leave no run-log row.
    if (result == records::RowUpdate::Saved && m_log)
        m_log(shiftNo.trimmed());
    return result;
}

// nullopt stands both for a failed query and for a shift number without a row. A NULL column reads
// as 0 or as empty text.
std::optional<ShiftRules> ShiftStore::rules(const QString& shiftNo)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT * FROM ShiftType WHERE ShiftNo = ?"));
    query.addBindValue(shiftNo.trimmed());
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    const QSqlRecord row = query.record();
    ShiftRules r;
    r.flexibleShift = row.value("FlexibleShift").toInt();
    r.flexibleTime = row.value("FlexibleTime").toInt();
    r.otEar = row.value("OtEar").toInt();
    r.otEarTime = row.value("OtEarTime").toInt();
    r.otEarType = row.value("OtEarType").toString().trimmed();
    r.otLast = row.value("OtLast").toInt();
    r.otLastTime = row.value("OtLastTime").toInt();
    r.otLastType = row.value("OtLastType").toString().trimmed();
    r.autoLeave = row.value("AutoLeave").toInt();
    r.autoLeaveType = row.value("AutoLeaveType").toString().trimmed();
    // The thresholds keep their text untrimmed, unlike the type codes above, so storeRules() can
    // hand back the old value as it was read.
    for (int k = 0; k < kSections; ++k)
        for (int i = 0; i < 6; ++i)
            *thresholdField(r.thresholds[size_t(k)], i) =
                row.value(QStringLiteral("%1%2").arg(QLatin1String(kThresholdColumns[i])).arg(k + 1)).toString();
    return r;
}

// Looks the row up as rules() does, with nullopt for a missing shift too. All sections are
// returned, empty ones included, so the caller has to test the start times itself.
std::optional<ShiftSections> ShiftStore::sections(const QString& shiftNo)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT * FROM ShiftType WHERE ShiftNo = ?"));
    query.addBindValue(shiftNo.trimmed());
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    const QSqlRecord row = query.record();
    ShiftSections s;
    for (int k = 0; k < kSections; ++k) {
        s[size_t(k)].start = row.value(QStringLiteral("StartTime%1").arg(k + 1)).toString();
        s[size_t(k)].end = row.value(QStringLiteral("EndTime%1").arg(k + 1)).toString();
        // A punch is required for any value other than 0; NULL reads as 0 and so as not required.
        s[size_t(k)].startRequired = row.value(QStringLiteral("StartCheck%1").arg(k + 1)).toInt() != 0;
        s[size_t(k)].endRequired = row.value(QStringLiteral("EndCheck%1").arg(k + 1)).toInt() != 0;
    }
    return s;
}

} // namespace qz::shifts
