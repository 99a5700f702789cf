/*
 * Prepares the lookup lists of the holder data, builds the SELECTs that list and search holders,
 * and deletes a holder together with or apart from the cards. prepareHolderLookups also writes: it
 * adds default rows and fills blank holder fields, while readHolderLookups leaves the database
 * alone. The SELECTs come from holderSelect and bind by position, so conditions and values must
 * grow in the same order. An empty list of visible departments means no limit throughout.
 */
#include "HolderRules.h"

#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/pickers/HolderRights.h"

#include <QSqlError>
#include <QSqlQuery>

namespace qz::personnel {

using records::Statement;

namespace {

// These names go into the SQL text as they are, so they must be constants of the code and never
// input.
struct LookupTable {
    const char* table;
    const char* keyColumn;
    const char* nameColumn;
};

// Appends to the list without clearing it; numbers and names stay parallel, one index for both. A
// second call is right only while the list is still empty, as in prepareLookup.
bool loadLookup(QSqlDatabase& db, const LookupTable& t, CodeList& list)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(t.keyColumn, t.nameColumn, t.table)))
        return false;
    while (query.next()) {
        list.numbers << query.value(0).toString().trimmed();
        list.names << query.value(1).toString().trimmed();
    }
    return true;
}

// Reads one lookup table, adds its default row when it is empty and gives holders without a
// value its first number.
CodeList prepareLookup(QSqlDatabase& db, const LookupTable& t, const QString& defaultName)
{
    CodeList list;
    records::inTransaction(db, [&] {
        if (!loadLookup(db, t, list))
            return false;
        // An empty table gets number 1 with a name such as "Department #1" for the default name
        // "Department". The table is then read again, so the list shows what is stored, whoever
        // added the row.
        if (list.numbers.isEmpty()) {
            // Another workstation that adds the default row at the same moment leaves one row.
            const Statement insert{SqlDialect::of(db).insertOrIgnore(
                                       QLatin1String(t.table),
                                       {QLatin1String(t.keyColumn), QLatin1String(t.nameColumn),
                                        QStringLiteral("Description")},
                                       {QLatin1String(t.keyColumn)}),
                                   {QStringLiteral("1"), defaultName + QStringLiteral(" #1"), QString(QLatin1String(""))}};
            if (!records::execStatement(db, insert) || !loadLookup(db, t, list) || list.numbers.isEmpty())
                return false;
        }
        // NULL and empty text both count as no value. The first number is the lowest in the
        // database's sort order of the key column; holders that already have a value keep it, even
        // if it names no row.
        return records::execStatement(
            db, {QStringLiteral("UPDATE HolderData SET %1 = ? WHERE %1 = '' OR %1 IS NULL").arg(t.keyColumn),
                 {list.numbers.first()}});
    });
    return list;
}

} // namespace

// Each lookup table has a transaction of its own, and the two date updates share a fourth, so a
// failure in one does not stop the next from being tried. Dates already set are left as they are.
HolderLookups prepareHolderLookups(QSqlDatabase& db, const DefaultNames& names, const QDate& today)
{
    HolderLookups lookups;
    lookups.departments = prepareLookup(db, {"DepartmentData", "DepartmentNo", "DepartmentName"}, names.department);
    lookups.titles = prepareLookup(db, {"OccupationTitle", "TitleNo", "TitleName"}, names.title);
    lookups.types = prepareLookup(db, {"OccupationType", "TypeNo", "TypeName"}, names.type);
    records::inTransaction(db, [&] {
        return records::execStatement(db, {QStringLiteral("UPDATE HolderData SET Birthday = ? WHERE Birthday IS NULL"),
                                           {today}})
            && records::execStatement(
                   db, {QStringLiteral("UPDATE HolderData SET StartDate = ? WHERE StartDate IS NULL"), {today}});
    });
    return lookups;
}

std::optional<HolderLookups> readHolderLookups(QSqlDatabase& db, const QStringList& visibleDepartments)
{
    // All three tables must be readable, otherwise there is no result at all, so a caller never
    // works with a partly filled set.
    HolderLookups lookups;
    if (!loadLookup(db, {"DepartmentData", "DepartmentNo", "DepartmentName"}, lookups.departments)
        || !loadLookup(db, {"OccupationTitle", "TitleNo", "TitleName"}, lookups.titles)
        || !loadLookup(db, {"OccupationType", "TypeNo", "TypeName"}, lookups.types))
        return std::nullopt;
    lookups.departments = visibleDepartmentsOf(lookups.departments, visibleDepartments);
    return lookups;
}

CodeList visibleDepartmentsOf(const CodeList& departments, const QStringList& visibleDepartments)
{
    if (visibleDepartments.isEmpty())
        return departments;
    CodeList visible;
    // Number and name are copied together to keep the two lists parallel, in the order of
    // departments and not of visibleDepartments.
    for (qsizetype i = 0; i < departments.numbers.size(); ++i)
        if (containsKey(visibleDepartments, departments.numbers[i])) {
            visible.numbers << departments.numbers[i];
            visible.names << departments.names[i];
        }
    return visible;
}

QString holderGridColumns()
{
    // Photo is left out, so listing many holders does not fetch their pictures.
    return QStringLiteral("HolderNo, HolderName, Birthday, DepartmentNo, TitleNo, TypeNo, ShowText, Definable1, "
                          "Definable2, Email, StartDate, ExpiredDate, Description, PIN, PunchCard, CheckMark, Enabled");
}

namespace {

// Adds "DepartmentNo IN (...)" for a user limited to some departments.
void limitToDepartments(QStringList& conditions, QVariantList& values, const QStringList& visible)
{
    if (visible.isEmpty())
        return;
    // One mark and one value per department, added in the same call, keep the positional binding
    // in step.
    conditions << QStringLiteral("DepartmentNo IN (%1)").arg(records::placeholders(visible.size()));
    for (const QString& department : visible)
        values << department;
}

Statement holderSelect(const QStringList& conditions, const QVariantList& values, const QString& order)
{
    QString sql = QStringLiteral("SELECT %1 FROM HolderData").arg(holderGridColumns());
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return {sql + QStringLiteral(" ORDER BY ") + order, values};
}

} // namespace

Statement holderFilterStatement(const QString& departmentNo, bool onService, const QStringList& visibleDepartments)
{
    // Blank and "ALL" in any letter case both become an empty number, which adds no condition.
    const QString number = departmentNo.trimmed().compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0
        ? QString()
        : departmentNo.trimmed();
    QStringList conditions;
    QVariantList values;
    if (onService)
        conditions << QStringLiteral("PunchCard = 1");
    if (!number.isEmpty()) {
        conditions << QStringLiteral("DepartmentNo = ?");
        values << number;
    }
    // For " 12 " on service with 12 and 15 visible, the conditions are PunchCard, DepartmentNo and
    // the IN list, and the values 12, 12, 15 in that order.
    limitToDepartments(conditions, values, visibleDepartments);
    return holderSelect(conditions, values,
                        onService && number.isEmpty() ? QStringLiteral("HolderNo, DepartmentNo")
                                                      : QStringLiteral("HolderNo"));
}

QStringList fieldSearchColumns()
{
    return {QStringLiteral("Definable1"), QStringLiteral("Definable2"), QStringLiteral("DepartmentNo"),
            QStringLiteral("Description"), QStringLiteral("Email"), QStringLiteral("HolderName"),
            QStringLiteral("HolderNo"), QStringLiteral("ShowText"), QStringLiteral("TitleNo"),
            QStringLiteral("TypeNo")};
}

std::optional<Statement> fieldSearchStatement(const QString& column, const QString& value, bool like,
                                              const QStringList& visibleDepartments)
{
    // A column name cannot be bound as a value, so it is checked against the fixed list before it
    // enters the SQL text. No accepted name, or a blank value, gives no statement.
    const std::optional<QString> name = records::checkedName(column, fieldSearchColumns());
    const QString target = value.trimmed();
    if (!name || target.isEmpty())
        return std::nullopt;
    QStringList conditions;
    QVariantList values;
    if (like) {
        // The escape mark itself is doubled first; done later, it would also double the marks just
        // put before % and _. The input 50%_a! becomes 50!%!_a!! and is bound as %50!%!_a!!%, so
        // the typed signs match literally.
        QString pattern = target;
        pattern.replace(QLatin1Char('!'), QLatin1String("!!"))
            .replace(QLatin1Char('%'), QLatin1String("!%"))
            .replace(QLatin1Char('_'), QLatin1String("!_"));
        conditions << *name + QStringLiteral(" LIKE ? ESCAPE '!'");
        values << QLatin1Char('%') + pattern + QLatin1Char('%');
    } else {
        conditions << *name + QStringLiteral(" = ?");
        values << target;
    }
    limitToDepartments(conditions, values, visibleDepartments);
    return holderSelect(conditions, values, QStringLiteral("HolderNo"));
}

// nullopt tells a failed query apart from a holder with 0 cards.
std::optional<int> cardCount(QSqlDatabase& db, const QString& holderNo)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM CardData WHERE HolderNo = ?"));
    query.addBindValue(holderNo);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

// Works in three steps: note the cards and enabled devices, change the database in one
// transaction, then call cardDelete for each pair of card and device. With removeCards false the
// cards stay and are merely detached, and no device is called. Card 3000000000 reaches cardDelete
// as -1294967296, the same 32 bits read as signed.
bool deleteHolder(QSqlDatabase& db, const QString& holderNo, bool removeCards, CardDeleteFunction cardDelete,
                  QString* error, bool* notYours)
{
    // Set at the start, so the caller finds a defined value even when a query fails before the
    // rights are checked.
    if (notYours)
        *notYours = false;
    // Filled before the transaction, because the card rows can no longer be read once they are
    // deleted.
    QList<qint64> cards;
    QList<int> devices;
    if (removeCards) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT CardNo FROM CardData WHERE HolderNo = ?"));
        query.addBindValue(holderNo);
        if (!query.exec()) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
        while (query.next())
            cards << query.value(0).toLongLong();
        // Without cards or without a cardDelete function the device list stays empty, and so the
        // loops at the end never call a null pointer.
        if (!cards.isEmpty() && cardDelete) {
            QSqlQuery enabled(db);
            if (!enabled.exec(QStringLiteral("SELECT DeviceNo FROM DeviceUnit WHERE DeviceEnabled = 1"))) {
                if (error)
                    *error = enabled.lastError().text();
                return false;
            }
            while (enabled.next())
                devices << enabled.value(0).toInt();
        }
    }
    const bool done = records::inTransaction(db, [&] {
        // The right to act on this holder is checked in the transaction that deletes, ahead of the
        // first change.
        if (!pickers::mayActOn(db, holderNo, notYours, error))
            return false;
        // The cards are dealt with before the holder row, so that no step leaves a card pointing
        // to a deleted holder. Kept cards lose their holder and have CardFlag set to 0.
        const Statement cardsStatement = removeCards
            ? Statement{QStringLiteral("DELETE FROM CardData WHERE HolderNo = ?"), {holderNo}}
            : Statement{QStringLiteral("UPDATE CardData SET HolderNo = NULL, CardFlag = 0 WHERE HolderNo = ?"),
                        {holderNo}};
        return records::execStatement(db, cardsStatement, error)
            && records::execStatement(db, {QStringLiteral("DELETE FROM HolderData WHERE HolderNo = ?"), {holderNo}},
                                      error);
    });
    if (!done)
        return false;
    // The controllers forget the cards only once the database let them go. A card number above
    // 2147483647 passes as the same 32 bits.
    for (qint64 card : cards)
        for (int device : devices)
            cardDelete(device, static_cast<int>(static_cast<quint32>(card)));
    // True stands for the database work; the calls to the controllers do not affect it.
    return true;
}

} // namespace qz::personnel
