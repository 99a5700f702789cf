/*
 * Copies departments, holders and cards into the main database and then fills gaps in the holder
 * rows. importData runs the chosen steps in one write transaction: departments, then holders, then
 * cards, since holders look up department keys and cards look up holder keys as the tables stand
 * at that moment. Rows that pass a step's checks go through put(), which inserts, rewrites or
 * keeps them. A bad row is only counted, while a database failure returns false and ends the
 * chain. The repair runs last, whichever steps are chosen. readDataRows fills the row lists
 * beforehand from the source.
 */
#include "qz/accessimport/DataImport.h"

#include "qz/KeyText.h"
#include "qz/SqlDialect.h"
#include "qz/WholeCharacters.h"
#include "qz/WriteTransaction.h"
#include "qz/accessimport/EventImport.h"
#include "qz/punchimport/PunchFields.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace qz::accessimport {

namespace {

// The width of the key columns DepartmentData.DepartmentNo and HolderData.HolderNo.
constexpr int kKeyWidth = 20;

// A text column the copy fills with a source name or description, and its length.
struct TextColumn {
    const char* name;
    int width;
};
constexpr TextColumn kDepartmentName = {"DepartmentName", 20};
constexpr TextColumn kDepartmentDescription = {"Description", 40};
constexpr TextColumn kHolderName = {"HolderName", 40};
constexpr TextColumn kShowText = {"ShowText", 20};

// The value cut to the column's length; a cut column is added to cut. A value the source leaves
// out (NULL) is the empty text, as an empty one would be: the name columns take no NULL, and
// every database then stores the same row.
QString fitted(const TextColumn& column, const QString& value, QStringList* cut)
{
    if (value.isNull())
        return QStringLiteral("");
    // A text of exactly the column's width passes uncut. A name of 25 characters for
    // DepartmentName (20) keeps its first 20 and adds "DepartmentName cut to 20 characters" to
    // cut.
    if (characterCount(value) <= column.width)
        return value;
    *cut << QStringLiteral("%1 cut to %2 characters").arg(QLatin1String(column.name)).arg(column.width);
    return leftCharacters(value, column.width);
}

// Counts the row as failed and names the first few.
void failRow(StepCounts* counts, const QString& what)
{
    // The count goes on after the list of names is full, so failed can be larger than
    // failedRows.size().
    ++counts->failed;
    if (counts->failedRows.size() < kNamedFailures)
        counts->failedRows << what;
}

// False, with the row counted and named, when the key is longer than its column.
bool keyFits(const char* column, const QString& key, StepCounts* counts)
{
    // A long key is refused, not cut as names are: two keys that share their first 20 characters
    // would otherwise become one row.
    if (characterCount(key) <= kKeyWidth)
        return true;
    failRow(counts, QStringLiteral("%1 \"%2\" is longer than %3 characters").arg(QLatin1String(column), key).arg(kKeyWidth));
    return false;
}

// Writes the rows within a transaction that the caller has opened. It keeps references to the
// database and the progress function and a pointer to the error text, so all three must outlive
// it.
class DataRun {
public:
    DataRun(QSqlDatabase& main, QString* error, const DataProgress& progress)
        : m_main(main), m_dialect(SqlDialect::of(main)), m_error(error), m_progress(progress)
    {
    }

    // The steps return false only for a failure that must end the import, with the error text set.
    // Rows that are skipped, refused or kept still give true, and counts tells them apart.
    bool departments(const QVector<SourceDepartment>& rows, bool over, StepCounts* counts);
    bool holders(const QVector<SourceHolder>& rows, bool over, StepCounts* counts);
    bool cards(const QVector<SourceCard>& rows, bool over, StepCounts* counts);
    bool repair(const RepairNames& names, const QDate& today);

private:
    bool fail(const QSqlQuery& q)
    {
        *m_error = q.lastError().text();
        return false;
    }
    // The values are bound by position, so their order must be that of the question marks in sql.
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
    {
        if (!q.prepare(sql))
            return fail(q);
        for (int v = 0; v < values.size(); ++v)
            q.bindValue(v, values[v]);
        // fail() returns false, so the expression is false with the error text set when exec()
        // fails.
        return q.exec() || fail(q);
    }
    // Appends the row when its key is new, else rewrites it with over; counts either, and names
    // a written row whose values were cut (the columns in cut).
    bool put(const QString& table, const QStringList& columns, const QVariantList& values, const QString& update,
             const QVariantList& updateValues, bool over, const QStringList& cut, StepCounts* counts);
    // The keys of a table's key column, folded as keys compare.
    bool keys(const QString& sql, QSet<QString>* keys);
    bool repairColumn(const char* table, const char* key, const char* name, const QString& text);
    void taken(DataStep step, int done, qsizetype total)
    {
        if (m_progress)
            m_progress(step, done, int(total));
    }

    // References and a pointer into the caller's variables; nothing here is owned except the
    // dialect.
    QSqlDatabase& m_main;
    SqlDialect m_dialect;
    QString* m_error;
    const DataProgress& m_progress;
};

// The first column must be the key column and the first value its key, because the lookup and the
// messages use them. updateValues follows the order of the UPDATE, where the key comes last.
bool DataRun::put(const QString& table, const QStringList& columns, const QVariantList& values, const QString& update,
                  const QVariantList& updateValues, bool over, const QStringList& cut, StepCounts* counts)
{
    const QString key = values.first().toString();
    // Called only after a successful write, so a row that is kept or refused does not count as cut
    // even if its values were shortened.
    const auto written = [&](int* count) {
        ++*count;
        if (cut.isEmpty())
            return;
        ++counts->cut;
        if (counts->cutRows.size() < kNamedFailures)
            counts->cutRows << QStringLiteral("%1 \"%2\": %3").arg(columns.first(), key, cut.join(QStringLiteral(", ")));
    };
    QSqlQuery q(m_main);
    if (!run(q, m_dialect.insertOrIgnore(table, columns, {columns.first()}), values))
        return false;
    // A row inserted here needs no update. With no affected row, the code below must find out why
    // the insert was ignored.
    if (q.numRowsAffected() > 0) {
        written(&counts->appended);
        return true;
    }
    // The insert was ignored: that must be because the database holds a row it takes for this
    // key. Anything else the database ignored would be a row lost while reported kept.
    if (!run(q, QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ?").arg(table, columns.first()), {values.first()}))
        return false;
    if (!q.next()) {
        *m_error = QStringLiteral("%1 %2 \"%3\" could not be written.").arg(table, columns.first(), key);
        return false;
    }
    const QString stored = q.value(0).toString();
    // The stored key is copied out before this, since finish() drops the result so that the same
    // query can run the update.
    q.finish();
    // A text key that the database's collation takes for a different stored key is not that
    // row: neither kept nor written over it.
    if (values.first().typeId() == QMetaType::QString) {
        // Only text keys need this test. CardNo is passed as a double, so cards go straight on to
        // the choice between keeping and rewriting.
        if (const std::optional<QString> taken = keyTakenByAnother(columns.first(), key, stored)) {
            failRow(counts, *taken);
            return true;
        }
    }
    // Without over the stored row stays as it is, and the row still counts as handled.
    if (!over) {
        ++counts->kept;
        return true;
    }
    if (!run(q, update, updateValues))
        return false;
    // The UPDATE does not set the key column, so a rewritten row keeps the key as it was stored.
    written(&counts->rewritten);
    return true;
}

bool DataRun::keys(const QString& sql, QSet<QString>* keys)
{
    // Adds to the set without clearing it. Lookups must fold their key in the same way, or a key
    // that differs only in what foldedKey evens out would be missed.
    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        return fail(q);
    while (q.next())
        keys->insert(foldedKey(q.value(0).toString()));
    return true;
}

bool DataRun::departments(const QVector<SourceDepartment>& rows, bool over, StepCounts* counts)
{
    int done = 0;
    for (const SourceDepartment& row : rows) {
        // Reported before the row is checked, so skipped and refused rows move the progress on too
        // and it ends at the total.
        taken(DataStep::Departments, ++done, rows.size());
        // A row without a key could not be found again by a later import, so it is skipped and not
        // counted as failed.
        if (row.key.isEmpty()) {
            ++counts->skipped;
            continue;
        }
        if (!keyFits("DepartmentNo", row.key, counts))
            continue;
        QStringList cut;
        const QString name = fitted(kDepartmentName, row.name, &cut);
        const QString description = fitted(kDepartmentDescription, row.description, &cut);
        if (!put(QStringLiteral("DepartmentData"),
                 {QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName"), QStringLiteral("Description")},
                 {row.key, name, description},
                 QStringLiteral("UPDATE DepartmentData SET DepartmentName = ?, Description = ? WHERE DepartmentNo = ?"),
                 {name, description, row.key}, over, cut, counts))
            return false;
    }
    return true;
}

bool DataRun::holders(const QVector<SourceHolder>& rows, bool over, StepCounts* counts)
{
    // Read here and not earlier, so that departments appended by the step before, in the same
    // transaction, are found.
    QSet<QString> departments;
    if (!keys(QStringLiteral("SELECT DepartmentNo FROM DepartmentData"), &departments))
        return false;
    int done = 0;
    for (const SourceHolder& row : rows) {
        taken(DataStep::Holders, ++done, rows.size());
        if (row.key.isEmpty()) {
            ++counts->skipped;
            continue;
        }
        if (!keyFits("HolderNo", row.key, counts))
            continue;
        // A department that the table does not hold becomes a null string, which is stored as
        // NULL. repair() then gives that holder the first department.
        const QString department = departments.contains(foldedKey(row.departmentNo)) ? row.departmentNo : QString();
        QStringList cut;
        const QString name = fitted(kHolderName, row.name, &cut);
        // One source name fills two columns of different width. A name of 30 characters fits
        // HolderName (40) but is cut to 20 for ShowText, and a name of 45 is cut in both and adds
        // two entries to cut.
        const QString showText = fitted(kShowText, row.name, &cut);
        if (!put(QStringLiteral("HolderData"),
                 {QStringLiteral("HolderNo"), QStringLiteral("HolderName"), QStringLiteral("ShowText"),
                  QStringLiteral("DepartmentNo"), QStringLiteral("PunchCard")},
                 {row.key, name, showText, department, 1},
                 QStringLiteral("UPDATE HolderData SET HolderName = ?, ShowText = ?, DepartmentNo = ?, PunchCard = ? "
                                "WHERE HolderNo = ?"),
                 {name, showText, department, 1, row.key}, over, cut, counts))
            return false;
    }
    return true;
}

bool DataRun::cards(const QVector<SourceCard>& rows, bool over, StepCounts* counts)
{
    // Read after the holders step, so a card can belong to a holder that this same import has just
    // appended.
    QSet<QString> holders;
    if (!keys(QStringLiteral("SELECT HolderNo FROM HolderData"), &holders))
        return false;
    int done = 0;
    for (const SourceCard& row : rows) {
        taken(DataStep::Cards, ++done, rows.size());
        double cardNo = 0.0;
        // The number is tested before the holder, so a card with a bad number and no known holder
        // counts as failed, not as skipped.
        if (!punchimport::cardNumber(row.cardNo, &cardNo)) {
            failRow(counts, QStringLiteral("CardNo \"%1\" is not a whole number from 0 to %2")
                                .arg(row.cardNo)
                                .arg(static_cast<qlonglong>(punchimport::kLargestCardNumber)));
            continue;
        }
        // A card is written only for a holder in HolderData; without one it is skipped, even when
        // its number is good.
        if (row.holderNo.isEmpty() || !holders.contains(foldedKey(row.holderNo))) {
            ++counts->skipped;
            continue;
        }
        const QString identity = cardIdentity(row.cardCode);
        // No text is shortened here, so the list of cuts is empty and a card never adds to the cut
        // count.
        if (!put(QStringLiteral("CardData"),
                 {QStringLiteral("CardNo"), QStringLiteral("CardID"), QStringLiteral("HolderNo"), QStringLiteral("CardFlag")},
                 {cardNo, identity, row.holderNo, 1},
                 QStringLiteral("UPDATE CardData SET CardID = ?, HolderNo = ?, CardFlag = ? WHERE CardNo = ?"),
                 {identity, row.holderNo, 1, cardNo}, over, {}, counts))
            return false;
    }
    return true;
}

// Gives holders without a value in one lookup column the first key of the lookup table. The key
// column must have the same name in both tables, since key is used for both.
bool DataRun::repairColumn(const char* table, const char* key, const char* name, const QString& text)
{
    // Table and column names are constants of this file.
    QSqlQuery q(m_main);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(QLatin1String(key), QLatin1String(table)), {}))
        return false;
    const bool any = q.next();
    // The order of the SELECT makes this the smallest key as the database sorts it. An empty table
    // gets the key "1" and a row named text + "#1", so the key given to the holders exists.
    QString first = any ? q.value(0).toString().trimmed() : QStringLiteral("1");
    q.finish();
    if (!any
        && !run(q,
                QStringLiteral("INSERT INTO %1 (%2, %3, Description) VALUES (?, ?, ?)")
                    .arg(QLatin1String(table), QLatin1String(key), QLatin1String(name)),
                {first, text + QStringLiteral("#1"), QString()}))
        return false;
    // Both the empty text and NULL count as missing; any other value is left alone, even if the
    // lookup table lacks it.
    return run(q,
               QStringLiteral("UPDATE HolderData SET %1 = ? WHERE %1 = '' OR %1 IS NULL").arg(QLatin1String(key)),
               {first});
}

bool DataRun::repair(const RepairNames& names, const QDate& today)
{
    // Covers all rows of HolderData, not just the imported ones. It must follow the departments
    // step: run before it, an empty department table would get the made-up row "1" ahead of the
    // real ones.
    QSqlQuery q(m_main);
    return repairColumn("DepartmentData", "DepartmentNo", "DepartmentName", names.department)
        && repairColumn("OccupationTitle", "TitleNo", "TitleName", names.title)
        && repairColumn("OccupationType", "TypeNo", "TypeName", names.type)
        && run(q, QStringLiteral("UPDATE HolderData SET Birthday = ? WHERE Birthday IS NULL"), {today})
        && run(q, QStringLiteral("UPDATE HolderData SET StartDate = ? WHERE StartDate IS NULL"), {today});
}

} // namespace

bool importData(QSqlDatabase& main, const DataRows& rows, const DataSteps& steps, const RepairNames& names,
                const QDate& today, DataCounts* counts, QString* error, const DataProgress& progress)
{
    DataCounts these;
    QString message;
    DataRun run(main, &message, progress);
    // A step that is switched off counts as done. The first false skips the steps after it and is
    // handed to inWriteTransaction as the result.
    const bool written = inWriteTransaction(main, [&] {
        return (!steps.departments || run.departments(rows.departments, steps.overDepartments, &these.departments))
            && (!steps.holders || run.holders(rows.holders, steps.overHolders, &these.holders))
            && (!steps.cards || run.cards(rows.cards, steps.overCards, &these.cards)) && run.repair(names, today);
    });
    if (!written) {
        // The message is empty when the failure did not come from a statement of the run, such as
        // at the start or end of the transaction; the connection's own error is used then.
        if (error)
            *error = message.isEmpty() ? main.lastError().text() : message;
        return false;
    }
    // Copied only after success, so a failed import leaves the caller's counts untouched.
    if (counts)
        *counts = these;
    return true;
}

bool readDataRows(Build build, QSqlDatabase& source, const DataSteps& steps, HolderKey key, DataRows* rows,
                  QString* error)
{
    // Takes the same step switches as importData. The list of a step that is off is left as it
    // was, and the first failed read stops the rest.
    return (!steps.departments || readDepartments(build, source, &rows->departments, error))
        && (!steps.holders || readHolders(build, source, key, &rows->holders, error))
        && (!steps.cards || readCards(build, source, &rows->cards, error));
}

} // namespace qz::accessimport
