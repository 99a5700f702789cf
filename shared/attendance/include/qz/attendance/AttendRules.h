#pragma once
// The attendance rules of the holders (AttendRule, one row per holder) as the windows that open
// on holders keep them: the rules, leave, overtime, punch and arrangement windows all create the
// missing rows here, with one set of defaults, and remove the rows of holders gone. Holder
// numbers are compared as keys compare (qz/KeyText.h), trimmed and without regard to ASCII case,
// so a number stored with a blank around it still finds its holder.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace qz::attendance {

// The SQL condition that two holder-number expressions name the same holder.
QString sameHolderNo(const QString& left, const QString& right);

// The SQL condition of db's statement that the key column (a holder-number column of a table)
// holds the holder key whose values holderKeyValues gives: the key as the column compares it
// (without regard to ASCII case), or the key stored with blanks after it from older data. A
// server's collation pads texts and finds such a key by "="; SQLite compares every character, so
// the padded spellings are found on the column's index just after the key and before the key
// followed by " !". SQLite is told that range is narrow: without statistics it would rather read
// another index, such as a month's rows, than the key's few.
QString holderKeyIs(const QSqlDatabase& db, const QString& column);
// The bound values of holderKeyIs for a key (trimmed here), in the order of its marks.
QVariantList holderKeyValues(const QString& key);

// holderKeyIs for a join: the SQL condition of db's statement that two holder-number columns, each
// of its own table, name the same holder, either stored with blanks after the key. A server's
// collation pads texts and "=" finds the other row on either column's index. On SQLite the
// condition holds holderKeyIs of each column for the other's key, so that either column's index
// finds the other's rows and the statement reads its tables in whichever order is fastest.
QString holderKeysMatch(const QSqlDatabase& db, const QString& left, const QString& right);

// The join condition of db's statement that lists rows of a table with their holders' columns:
// HolderData (named so in the statement) is the holder of the row whose holder number is the SQL
// column rowHolderNo, either number stored with blanks after the key. A statement whose
// conditions narrow the holders through an index of their own, such as their department's,
// reads them first (holdersFirst) and finds their rows through holderKeysMatch. Otherwise SQLite
// reads the rows first and looks each row's holder up once, by the number as the row stores it;
// only a row whose holder stores the number otherwise is looked up by its key with blanks after
// it, and where two holders have that key (SQLite tells "H1" and "H1 " apart), the first of them
// is the row's. A server's collation pads texts and joins by "=".
QString holderOfRow(const QSqlDatabase& db, const QString& rowHolderNo, bool holdersFirst);

// The holder's number as HolderData stores it, blanks after it kept, for a row written for the
// holder: SQLite then finds the row by "=" too. The number trimmed when no holder on file has it;
// nullopt on a read error.
std::optional<QString> storedHolderNo(QSqlDatabase& db, const QString& holderNo, QString* error = nullptr);

// The SQL condition of db's statement that table (a fixed name) has no row whose HolderNo names the
// same holder as the SQL column holderNo. The first test looks the number up on the table's key as
// it is stored and settles nearly every row; only a number without such a twin is looked up by
// its key with blanks after either number, and only one without that either is compared trimmed
// and in upper case, row by row.
QString noRowOfHolder(const QSqlDatabase& db, const QString& table, const QString& holderNo);

// The SQL condition of db's statement that the SQL column holderNo names no holder on file.
QString holderGone(const QSqlDatabase& db, const QString& holderNo);

// Deletes the AttendRule rows of holders no longer on file. Runs on db as it is: inside the
// caller's write transaction.
bool removeRulesOfGoneHolders(QSqlDatabase& db, QString* error = nullptr);

// Gives every holder on service (PunchCard 1) without a rule an AttendRule row: the HolderNo as
// HolderData stores it, KeepArrange 1 (the holder is arranged by the week rule, which is empty until the
// user fills it in) and the table's defaults for the rest. Runs on db as it is: inside the
// caller's write transaction. The numbers given a rule (trimmed), in holder order; nullopt on
// failure.
std::optional<QStringList> addMissingRules(QSqlDatabase& db, QString* error = nullptr);

} // namespace qz::attendance
