#pragma once
// Query helpers shared by the record windows. Every value is a bound parameter; a table or
// column name that is not a constant of the code is looked up in a fixed list first.
#include "qz/WriteTransaction.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;
class QSqlQueryModel;
class QSqlRecord;

namespace qz::records {

// A statement with its positional values ("?" placeholders).
struct Statement {
    QString sql;
    QVariantList values;
    bool operator==(const Statement&) const = default;
};

// "?, ?, ?" for an IN-list or a VALUES list of n values.
QString placeholders(int count);

// The canonical spelling of name when it is in allowed (compared without regard to case).
std::optional<QString> checkedName(const QString& name, const QStringList& allowed);

// The trimmed text of a column of a record (a database may pad texts to the column width).
QString trimmedValue(const QSqlRecord& record, const QString& column);

// The trimmed text before the first separator; the whole text trimmed when it does not occur.
QString textBeforeTrimmed(const QString& text, QChar separator);

// Prepares the statement on query (read forward only), binds its values and runs it; on failure
// error holds the database's message. A statement that a lost connection kept from running, or
// that a conflict with another workstation failed, runs once more outside a write transaction
// (a lost connection is opened again first); reads (hasRow, openModel, userDepartments) also
// after a connection lost while they ran.
bool runQuery(QSqlQuery& query, const Statement& statement, QString* error = nullptr);

// Runs a statement; on failure error holds the database's message.
bool execStatement(QSqlDatabase& db, const Statement& statement, QString* error = nullptr);

// Whether a statement returns a row; nullopt when it fails.
std::optional<bool> hasRow(QSqlDatabase& db, const Statement& statement, QString* error = nullptr);

// A column that a save of an edited row changes: the value read with the row and the value written.
struct ChangedColumn {
    QString column;
    QVariant read;
    QVariant written;
    bool guarded = true; // false: a column the window did not read with the row, written unchecked
};

// The value a save binds for a value typed or computed: an empty text is stored as an empty
// text (a null QString would bind as NULL).
QVariant storedValue(const QVariant& value);
// Whether a stored value already is the value a save would write: texts trimmed, an empty text
// and NULL alike, dates, numbers and bytes by value, whichever type the driver gave the stored one.
bool holdsValue(const QVariant& stored, const QVariant& value);
// The changes of a save of a row read earlier (read: the row as it was read): each column whose
// value differs from the one read, guarded by that value; a column the read row does not hold is
// written unguarded.
std::vector<ChangedColumn> changedColumns(const QSqlRecord& read, const std::vector<std::pair<QString, QVariant>>& values);
// The same with groups of columns that hold together (a total and the times it is computed
// from): when the save changes any column of a group, every column of the group is written, each
// guarded by its value read, so a value computed from the others never lands beside values that
// another user changed meanwhile (the save is refused as Changed instead).
std::vector<ChangedColumn> changedColumns(const QSqlRecord& read, const std::vector<std::pair<QString, QVariant>>& values,
                                          const std::vector<QStringList>& groups);

// What became of the save of a row that the window read earlier.
enum class RowUpdate {
    Saved,   // written, or the row already held the values written
    Gone,    // no row has the key any more: another user deleted it
    Changed, // another user changed a column of the save since the row was read
    Failed,  // the database refused; error holds its message
};

// Saves an edited row without holding a lock while it is edited: writes only the changed columns
// of the row whose key columns hold the key values, on the condition that each guarded one still
// holds the value read (or already the value written). Two users' edits of different columns both
// stay; a column another user changed in between is not overwritten. With no changed column only
// whether the row still exists is checked. Table and column names are constants of the code.
RowUpdate updateReadRow(QSqlDatabase& db, const QString& table, const std::vector<std::pair<QString, QVariant>>& key,
                        const std::vector<ChangedColumn>& changes, QString* error = nullptr);

// Opens the model on the statement and fetches every row (navigation to the last row and the
// sort need them all). False, with the model emptied, when it fails.
bool openModel(QSqlQueryModel& model, QSqlDatabase& db, const Statement& statement,
               QString* error = nullptr);

// After a failed action on db: when its last failure was a lost connection or a conflict with
// another workstation, shows "DatabaseUnreachable" or "DatabaseConflict" of the language section
// with the database's own text below it, and returns true; false for any other failure, which
// the caller reports with its own message.
bool showDatabaseFailure(const char* section, const QSqlDatabase& db);
// A message box of the language section with the text of key and below it detail, what the
// database said of a failure (nothing below the text when detail is empty); the pressed button,
// 0 when the language library is not bound.
int showFailure(const char* section, const char* key, const QString& detail, int flags);
// A refused write: the box of showDatabaseFailure() for a lost connection or a conflict, else
// the box of key with the database's reason, detail, below its text.
void showWriteFailure(const char* section, const char* key, const QSqlDatabase& db, const QString& detail);

// The departments a user may see (UserRightDept); an empty list means every department.
// nullopt when the rows cannot be read.
std::optional<QStringList> userDepartments(QSqlDatabase& db, const QString& userId);

// Runs body inside one write transaction; commits when it returns true, rolls back otherwise.
template <typename F>
bool inTransaction(QSqlDatabase& db, F&& body)
{
    return qz::inWriteTransaction(db, std::forward<F>(body));
}

} // namespace qz::records
