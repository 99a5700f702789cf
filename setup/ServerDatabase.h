#pragma once
// Creation of the main database on a database server: the typed name is checked and quoted,
// never pasted into the statement as it stands.
#include <QSqlDatabase>
#include <QString>

namespace qz::setup {

// A database name the setup tool creates: a letter or underscore, then letters, digits or
// underscores, at most 64 characters (the shortest limit of the servers).
bool isValidDatabaseName(const QString& name);

// "CREATE DATABASE" with the name quoted for the server of db; empty for a name that is not valid.
QString createDatabaseStatement(const QSqlDatabase& db, const QString& name);

// Creates the database on the server db is connected to; false with the reason otherwise.
bool createServerDatabase(const QSqlDatabase& db, const QString& name, QString* error);

} // namespace qz::setup
