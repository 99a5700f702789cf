#pragma once
// The setup tool's work on embedded database files: a new database made from the template and
// the compaction of a file. Neither ever leaves a database damaged or replaced: a new file is
// never written over an existing one, and a compaction replaces the file only with a checked copy.
#include <QString>

namespace qz::setup {

// Copies the template database to target, created owner-only. Refused when target exists, so
// an existing database is never overwritten; a failed copy leaves no partial file behind.
bool createFromTemplate(const QString& templateFile, const QString& target, QString* error);

// True when file is an SQLite database that opens and can be read.
bool isReadableDatabase(const QString& file, QString* error);

// True when file can be the main database of the suite: a readable SQLite database that holds the
// suite's tables (its key table QZKey) or no table yet (the main program fills a new database at
// its start). False, with the reason for the user, for a missing file, the template itself, a
// file of another kind and another program's database.
bool isSuiteDatabase(const QString& file, const QString& templateFile, QString* error);

// Compacts the SQLite database file: writes a compacted copy beside it (VACUUM INTO), checks
// the copy (integrity_check) and renames it over the file. On any error the file stays as it
// was and the copy is removed. A file that another program holds open (its write-ahead log
// stays after this connection closes) is refused.
bool compactDatabaseFile(const QString& file, QString* error);

} // namespace qz::setup
