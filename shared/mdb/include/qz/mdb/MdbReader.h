#pragma once
// Reads tables of an Access (Jet 3 or Jet 4) .mdb file with libmdb and copies them into a SQLite
// database, so that the importers run their ordinary SQL over the copy. The file is only read.
// libmdb may crash or run away on a damaged file, so only the reader program (mdbreader/) calls
// this; the rest of the suite runs that program (qz/mdb/ReaderProcess.h).
//
// Column types of the copy: yes/no, byte, integer and long integer columns become INTEGER
// (yes/no as 1 or 0), currency, single, double and decimal columns REAL, date/time columns TEXT
// in ISO form ("YYYY-MM-DD" when the time is midnight, else "YYYY-MM-DD HH:MM:SS"), text, memo
// and replication-ID columns TEXT; OLE and binary columns are created but left NULL. An empty
// value of a non-text column is NULL.
//
// libmdb does not check a database password: a Jet 3 or Jet 4 file protected by one is read
// without it, since that password is only a check made by the Jet engine, not an encryption.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace qz::mdb {

// The names of the user tables of the file, in catalogue order. False with a message when the
// file cannot be read as an Access database.
bool tableNames(const QString& path, QStringList* names, QString* error);

// Creates each named table (names compared case-insensitively; the copy keeps the file's
// spelling) in target, an open SQLite database, and copies its rows, all in one transaction.
// False with a message, and target unchanged, when the file cannot be read, a table is missing
// or a row cannot be written. A table is read whole or not at all: when a data page of its page
// map lies beyond the end of the file, or fewer rows could be read than its definition counts
// (a file cut short, a page lost), the copy fails and damaged, when given, is set.
bool copyTables(const QString& path, const QStringList& tables, QSqlDatabase& target, QString* error,
                bool* damaged = nullptr);

} // namespace qz::mdb
