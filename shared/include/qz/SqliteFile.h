#pragma once
// The kind of a file named as the main database, told before any driver opens it: SQLite opens
// any file and refuses one of another kind only at the first statement, as "file is not a
// database", which reads like a fault of the database.
#include <QSqlDatabase>
#include <QString>

namespace qz {

// Whether an existing file can hold the suite's main database: an empty file (a database not yet
// written) or an SQLite database. False, with the reason for the user ("... is not a KELMAR-KTR
// database"), for a file of any other kind. A file that cannot be read is left to the opening.
bool isSqliteDatabaseFile(const QString& path, QString* reason);

// The reason given for a database file that cannot be read whole: "PATH is damaged and cannot be
// read whole: WHY".
QString damagedFileReason(const QString& path, const QString& why);

// Whether the SQLite database open on db (the file at path) can be read whole. A file cut short
// or with damaged pages may read as a shorter table, or a value cut, without any error; here it
// is told by the file ending inside a page, or by PRAGMA quick_check finding its pages and
// records out of order. False, with the reason for the user ("... is damaged ..."), for such a
// file. Reads every page of the file.
bool isWholeSqliteDatabase(const QSqlDatabase& db, const QString& path, QString* reason);

} // namespace qz
