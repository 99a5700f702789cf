#include "qz/records/RecordQueries.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace qz::records {

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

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

QString textBeforeTrimmed(const QString& text, QChar separator)
{
    const int at = text.indexOf(separator);
    return (at < 0 ? text : text.left(at)).trimmed();
}

bool runQuery(QSqlQuery& query, const Statement& statement, QString* error)
{
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    return true;
}

bool execStatement(QSqlDatabase& db, const Statement& statement, QString* error)
{
    QSqlQuery query(db);
    return runQuery(query, statement, error);
}

std::optional<bool> hasRow(QSqlDatabase& db, const Statement& statement, QString* error)
{
    QSqlQuery query(db);
    if (!runQuery(query, statement, error))
        return std::nullopt;
    return query.next();
}

namespace {

// "column = ?" with its value, or "column IS NULL" for a null value (which "=" never matches).
void addCondition(QStringList& conditions, QVariantList& values, const QString& column, const QVariant& value)
{
    if (value.isNull()) {
        conditions << column + QStringLiteral(" IS NULL");
    } else {
        conditions << column + QStringLiteral(" = ?");
        values << value;
    }
}

} // namespace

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
    if (!query.prepare(statement.sql)) {
        if (error)
            *error = query.lastError().text();
        model.clear();
        return false;
    }
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        model.clear();
        return false;
    }
    model.setQuery(std::move(query));
    while (model.canFetchMore())
        model.fetchMore();
    if (model.lastError().isValid()) {
        if (error)
            *error = model.lastError().text();
        return false;
    }
    return true;
}

std::optional<QStringList> userDepartments(QSqlDatabase& db, const QString& userId)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT DepartmentNo FROM UserRightDept WHERE UserID = ? ORDER BY DepartmentNo"));
    query.addBindValue(userId.isNull() ? QStringLiteral("") : userId); // a null text would bind as NULL
    if (!query.exec())
        return std::nullopt;
    QStringList departments;
    while (query.next())
        departments << query.value(0).toString().trimmed();
    return departments;
}

} // namespace qz::records
