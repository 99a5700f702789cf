/*
 * Runs the SQL of record windows and reports its failures. Statements go through runStatement,
 * which binds the values, repeats a failed run where that does no harm and hands back the
 * database's message. Saving an edited row takes two steps: changedColumns compares the row as it
 * was read with the new values, then updateReadRow writes the differences only if the row still
 * holds what was read. The show functions turn a failure into a message box, and put up with
 * library functions that are not bound.
 */
#include "qz/records/RecordQueries.h"

#include "qz/Binders.h"
#include "qz/DatabaseFailure.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <algorithm>

namespace qz::records {

namespace {

// The connection a query runs on (the copies of a connection share its driver).
QSqlDatabase connectionOf(const QSqlQuery& query)
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        // The false keeps database() from opening a closed connection while it is only being
        // looked up.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driver() == query.driver())
            return db;
    }
    return {};
}

// Prepares the statement on query, binds its values and runs it. A statement that failed runs
// once more when that is safe: after a conflict (the server undid it), after a lost connection
// found before it ran (the prepare failed) or, for a read, after any lost connection; never
// inside a write transaction (qz::mayRepeat). On failure error holds the database's message.
bool runStatement(QSqlQuery& query, const Statement& statement, bool read, QString* error)
{
    bool executed = false;
    const auto attempt = [&] {
        // Reset for each attempt: executed tells a failed prepare, where the statement never ran,
        // from a failed exec, where the server may already have acted.
        executed = false;
        if (!query.prepare(statement.sql))
            return false;
        for (const QVariant& value : statement.values)
            query.addBindValue(value);
        executed = true;
        return query.exec();
    };
    forgetFailure(query.driver());
    if (attempt())
        return true;
    QSqlDatabase db = connectionOf(query);
    const DatabaseFailure failure = noteFailure(db, query.lastError());
    // A write whose connection broke during exec is not repeated, since it may have taken effect;
    // the same loss during prepare, or on a read, may be.
    const bool repeatable = failure == DatabaseFailure::Conflict || !executed || read;
    if (repeatable && mayRepeat(db)) {
        if (attempt())
            return true;
        noteFailure(db, query.lastError());
    }
    if (error)
        *error = query.lastError().isValid() ? query.lastError().text() : lastFailure(db).text();
    return false;
}

} // namespace

// Builds the marks for an IN list or a VALUES list: 3 gives "?, ?, ?", and 0 or less gives an
// empty text.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// Returns the list's own spelling, not the caller's text, because a table or column name cannot be
// bound with "?" and has to stand in the SQL itself. With "HolderNo" allowed, " holderno " gives
// "HolderNo"; a name not listed gives nothing.
std::optional<QString> checkedName(const QString& name, const QStringList& allowed)
{
    const QString wanted = name.trimmed();
    for (const QString& candidate : allowed)
        if (candidate.compare(wanted, Qt::CaseInsensitive) == 0)
            return candidate;
    return std::nullopt;
}

QString trimmedValue(const QSqlRecord& record, const QString& column)
{
    const int index = record.indexOf(column);
    return index < 0 ? QString() : record.value(index).toString().trimmed();
}

// With '-' as separator, "A01 - Main" gives "A01"; a text without the separator comes back whole,
// trimmed.
QString textBeforeTrimmed(const QString& text, QChar separator)
{
    const int at = text.indexOf(separator);
    return (at < 0 ? text : text.left(at)).trimmed();
}

// Passes read as false even for a SELECT, so a connection lost during exec is not retried; hasRow
// and openModel call runStatement with true instead. Forward-only has to be set before the
// statement runs.
bool runQuery(QSqlQuery& query, const Statement& statement, QString* error)
{
    query.setForwardOnly(true);
    return runStatement(query, statement, false, error);
}

bool execStatement(QSqlDatabase& db, const Statement& statement, QString* error)
{
    QSqlQuery query(db);
    return runQuery(query, statement, error);
}

// Three outcomes: nothing when the statement failed, false when it gave no row, true when it gave
// one. Test the optional before its value, or a failure reads as a missing row.
std::optional<bool> hasRow(QSqlDatabase& db, const Statement& statement, QString* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!runStatement(query, statement, true, error))
        return std::nullopt;
    return query.next();
}

namespace {

// "column = ?" with its value, or "column IS NULL" for a null value (which "=" never matches).
void addCondition(QStringList& conditions, QVariantList& values, const QString& column, const QVariant& value)
{
    // A null adds no value, so the values stay in step with the "?" marks; callers must join the
    // conditions in the order they were added.
    if (value.isNull()) {
        conditions << column + QStringLiteral(" IS NULL");
    } else {
        conditions << column + QStringLiteral(" = ?");
        values << value;
    }
}

} // namespace

QVariant storedValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QString(QLatin1String(""));
    return value;
}

// NULL, an empty text and blanks all count as the same empty value, while 0 does not. Only the
// stored text is trimmed, so a padded "A01  " holds "A01", but a new value " A01" counts as a
// change.
bool holdsValue(const QVariant& stored, const QVariant& value)
{
    const auto empty = [](const QVariant& v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
    };
    if (empty(stored) || empty(value))
        return empty(stored) && empty(value);
    // The new value's type picks the comparison, since a driver may return a column as another
    // type: a stored text "5" holds the number 5.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return stored.toDate() == value.toDate();
    case QMetaType::QByteArray:
        return stored.toByteArray() == value.toByteArray();
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        bool number = false;
        const double storedNumber = stored.toDouble(&number);
        // Text that is no number converts to 0, so without the number flag "abc" would pass as
        // holding 0.
        return number && storedNumber == value.toDouble();
    }
    default:
        return stored.toString().trimmed() == value.toString();
    }
}

std::vector<ChangedColumn> changedColumns(const QSqlRecord& read, const std::vector<std::pair<QString, QVariant>>& values)
{
    std::vector<ChangedColumn> changes;
    for (const auto& [column, value] : values) {
        const int index = read.indexOf(column);
        // A column that was not read has no old value to compare, so it is always written, and the
        // false exempts it from the check in updateReadRow.
        if (index < 0)
            changes.push_back({column, QVariant(), storedValue(value), false});
        else if (!holdsValue(read.value(index), value))
            changes.push_back({column, read.value(index), storedValue(value)});
    }
    return changes;
}

// Columns of a group are saved together: once one has changed, the others present in values are
// added even if unchanged. Their read values then join the conditions of the UPDATE, so another
// user's change to any guarded column of the group stops the save instead of leaving a mixed
// group.
std::vector<ChangedColumn> changedColumns(const QSqlRecord& read, const std::vector<std::pair<QString, QVariant>>& values,
                                          const std::vector<QStringList>& groups)
{
    std::vector<ChangedColumn> changes = changedColumns(read, values);
    const auto changed = [&changes](const QString& column) {
        return std::any_of(changes.begin(), changes.end(), [&](const ChangedColumn& c) { return c.column == column; });
    };
    for (const QStringList& group : groups) {
        if (std::none_of(group.begin(), group.end(), changed))
            continue;
        for (const auto& [column, value] : values) {
            // changed looks at the growing list, so a column in two groups is added once, and a
            // column added for one group can bring in a later group that shares it.
            if (!group.contains(column) || changed(column))
                continue;
            const int index = read.indexOf(column);
            if (index < 0)
                changes.push_back({column, QVariant(), storedValue(value), false});
            else
                changes.push_back({column, read.value(index), storedValue(value)});
        }
    }
    return changes;
}

// Saves only if nobody else has changed the guarded columns since they were read. For key HolderNo
// = A01 and Grade going from 3 to 4 it runs "SET Grade = ? WHERE HolderNo = ? AND (Grade = ? OR
// Grade = ?)" with 4, A01, 3, 4. If no row matches, existing() tells a row changed meanwhile from
// one that is gone. The key must pick out a single row, as nothing else limits the UPDATE.
RowUpdate updateReadRow(QSqlDatabase& db, const QString& table, const std::vector<std::pair<QString, QVariant>>& key,
                        const std::vector<ChangedColumn>& changes, QString* error)
{
    QStringList keyConditions;
    QVariantList keyValues;
    for (const auto& [column, value] : key)
        addCondition(keyConditions, keyValues, column, value);
    const Statement exists{QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, keyConditions.join(QStringLiteral(" AND "))),
                           keyValues};
    const auto existing = [&]() {
        const std::optional<bool> found = hasRow(db, exists, error);
        return !found ? RowUpdate::Failed : *found ? RowUpdate::Changed : RowUpdate::Gone;
    };
    if (changes.empty()) {
        const RowUpdate found = existing();
        // existing() answers Changed for any row it finds; with nothing to write, a row that is
        // still there counts as saved.
        return found == RowUpdate::Changed ? RowUpdate::Saved : found;
    }
    QStringList assignments;
    QVariantList written;
    QStringList conditions = keyConditions;
    QVariantList conditionValues = keyValues;
    for (const ChangedColumn& change : changes) {
        assignments << change.column + QStringLiteral(" = ?");
        written << change.written;
        if (!change.guarded)
            continue;
        QStringList either;
        addCondition(either, conditionValues, change.column, change.read);
        // The written value is accepted beside the read one, so a row that already holds the new
        // value is no conflict.
        addCondition(either, conditionValues, change.column, change.written);
        conditions << QStringLiteral("(%1)").arg(either.join(QStringLiteral(" OR ")));
    }
    const QString where = conditions.join(QStringLiteral(" AND "));
    QSqlQuery update(db);
    if (!runQuery(update,
                  {QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments.join(QStringLiteral(", ")), where),
                   written + conditionValues},
                  error))
        return RowUpdate::Failed;
    if (update.numRowsAffected() > 0)
        return RowUpdate::Saved;
    // MariaDB counts the rows an UPDATE changed, not those it matched: a row that already held
    // every value written is matched all the same.
    const std::optional<bool> matched =
        hasRow(db, {QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where), conditionValues}, error);
    if (!matched)
        return RowUpdate::Failed;
    return *matched ? RowUpdate::Saved : existing();
}

bool openModel(QSqlQueryModel& model, QSqlDatabase& db, const Statement& statement, QString* error)
{
    QSqlQuery query(db);
    // The query is not made forward-only here, because QSqlQueryModel needs to move freely through
    // its result.
    if (!runStatement(query, statement, true, error)) {
        model.clear();
        return false;
    }
    model.setQuery(std::move(query));
    // The model loads large results in portions; fetching to the end makes its row count complete.
    while (model.canFetchMore())
        model.fetchMore();
    if (model.lastError().isValid()) {
        if (error)
            *error = model.lastError().text();
        return false;
    }
    return true;
}

// True only when a message was shown. Any failure other than a lost connection or a conflict gives
// false, leaving the caller to report it, as showWriteFailure does.
bool showDatabaseFailure(const char* section, const QSqlDatabase& db)
{
    const QSqlError failure = lastFailure(db);
    const DatabaseFailure kind = classifyFailure(failure);
    const char* key = kind == DatabaseFailure::ConnectionLost ? "DatabaseUnreachable"
        : kind == DatabaseFailure::Conflict                   ? "DatabaseConflict"
                                                              : nullptr;
    if (!key || !qz::DisplayMessageBox)
        return false;
    showFailure(section, key, failure.databaseText().isEmpty() ? failure.text() : failure.databaseText(), 16);
    return true;
}

// The section is selected first because the texts are looked up by key afterwards. A blank detail
// shows the keyed message alone. The result is the box's answer, or 0 when no box function is
// bound.
int showFailure(const char* section, const char* key, const QString& detail, int flags)
{
    if (qz::SelectLanguage)
        qz::SelectLanguage(section);
    if (detail.trimmed().isEmpty() || !qz::DisplayMessageBox)
        return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
    const auto message = [](const char* k) {
        // Without the lookup function the key itself is shown.
        return qz::GetMessageString ? QString::fromUtf8(qz::GetMessageString(k)) : QString::fromLatin1(k);
    };
    const QString text = message(key) + QStringLiteral("\n\n") + detail.trimmed();
    return qz::DisplayMessageBox(text.toUtf8().constData(), message("SystemMessage").toUtf8().constData(), flags);
}

// A lost connection or a conflict takes precedence; key and detail are used only when
// showDatabaseFailure showed nothing.
void showWriteFailure(const char* section, const char* key, const QSqlDatabase& db, const QString& detail)
{
    if (!showDatabaseFailure(section, db))
        showFailure(section, key, detail, 16);
}

// Nothing means the query failed; an empty list means the user has no departments. Callers must
// keep the two apart.
std::optional<QStringList> userDepartments(QSqlDatabase& db, const QString& userId)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const Statement statement{QStringLiteral("SELECT DepartmentNo FROM UserRightDept WHERE UserID = ? ORDER BY DepartmentNo"),
                              {userId.isNull() ? QStringLiteral("") : userId}}; // a null text would bind as NULL
    if (!runStatement(query, statement, true, nullptr))
        return std::nullopt;
    QStringList departments;
    while (query.next())
        departments << query.value(0).toString().trimmed();
    return departments;
}

} // namespace qz::records
