/*
 * Creates a database on a connected server from a typed name. SQL takes no bound parameter for a
 * database name, so the name must pass a strict pattern and is then quoted in the server's
 * dialect. An empty statement is how a refused name is passed from one function to the next.
 */
#include "ServerDatabase.h"

#include "qz/SqlDialect.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace qz::setup {

bool isValidDatabaseName(const QString& name)
{
    // One first character and up to 63 more make the limit of 64. "KELMAR_2" passes; "2KELMAR",
    // "my-db" and an empty name do not.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return valid.match(name).hasMatch();
}

QString createDatabaseStatement(const QSqlDatabase& db, const QString& name)
{
    if (!isValidDatabaseName(name))
        return {};
    return QStringLiteral("CREATE DATABASE ") + SqlDialect::of(db).quote(name);
}

bool createServerDatabase(const QSqlDatabase& db, const QString& name, QString* error)
{
    const QString statement = createDatabaseStatement(db, name);
    if (statement.isEmpty()) {
        *error = QStringLiteral("The database name \"%1\" is not valid: use letters, digits and underscores.").arg(name);
        return false;
    }
    QSqlQuery query(db);
    // A name that exists already or a user without the right to create fails here, with the
    // driver's text as the reason.
    if (!query.exec(statement)) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace qz::setup
