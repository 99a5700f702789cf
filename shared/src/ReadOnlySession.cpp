/*
 * Opens a second connection to the main connection's database and sets it up by database kind:
 * SQLite and MySQL are told to read only, SQL Server gets a transaction that is rolled back at the
 * end. The constructor leaves either an open session or an error text, and the destructor drops
 * the connection. Statements go through prepare(), which checks their words before the driver sees
 * them and, for SQLite, asks the prepared statement itself whether it writes. Running the query is
 * left to the caller.
 */
#include "qz/ReadOnlySession.h"

#include "qz/SqlDialect.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <utility>

namespace qz {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    // Qt keeps connections in one table by name, so sessions alive together need different names;
    // the atomic counter gives them that across threads too.
    return QStringLiteral("qz_read_only_%1").arg(counter.fetchAndAddRelaxed(1));
}

// The words of a statement outside its quoted names and texts and its line comments,
// upper-cased. The words of block comments count, since MariaDB runs the text of a "/*!"
// comment; MariaDB also reads a backslash in a quoted text as an escape, and "#" begins a line
// comment there.
QStringList statementWords(const QString& sql, SqlDialect::Kind kind)
{
    const bool mysql = kind == SqlDialect::MySQL;
    QStringList words;
    QString word;
    QChar quote; // the closing character of the quoted name or text we are in
    bool lineComment = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        const bool wordChar = quote.isNull() && !lineComment && (c.isLetterOrNumber() || c == u'_' || c == u'$');
        if (wordChar) {
            word += c.toUpper();
            continue;
        }
        if (!word.isEmpty())
            words << std::exchange(word, QString());
        if (lineComment) {
            lineComment = c != u'\n';
        } else if (!quote.isNull()) {
            // In 'it\'s' the escaped quote is skipped, so the s stays inside the text. A doubled
            // quote needs no case: it closes and reopens the text with no word between.
            if (mysql && c == u'\\' && quote != u'`')
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'[' && !mysql) {
            quote = u']';
        } else if ((c == u'-' && next == u'-') || (c == u'#' && mysql)) {
            lineComment = true;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// Whether SQLite's prepared statement writes to a database file.
bool sqliteStatementWrites(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    // A missing or different handle counts as writing, so what cannot be checked is refused; the
    // cast below relies on this type check.
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return true;
    sqlite3_stmt* const statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    return !statement || !sqlite3_stmt_readonly(statement);
}

} // namespace

ReadOnlySession::ReadOnlySession(const QSqlDatabase& main)
    : m_name(nextConnectionName())
{
    const SqlDialect::Kind kind = SqlDialect::of(main).kind();
    QSqlDatabase db;
    if (kind == SqlDialect::SQLite) {
        const QString file = main.databaseName();
        // A second connection to an in-memory or unnamed database would get an empty database of
        // its own.
        if (file.isEmpty() || file == QLatin1String(":memory:") || file.startsWith(QLatin1String("file:"))) {
            m_error = QStringLiteral("the database is not a file that can be opened for reading");
            return;
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::cloneDatabase(main, m_name);
    }
    if (!db.open()) {
        m_error = db.lastError().text();
        return;
    }
    QSqlQuery start(db);
    switch (kind) {
    case SqlDialect::SQLite:
        m_open = start.exec(QStringLiteral("PRAGMA query_only = 1"));
        break;
    case SqlDialect::MySQL:
        // The session default as well: a DDL statement ends the transaction it runs in, and
        // the next one is read-only again.
        m_open = start.exec(QStringLiteral("SET SESSION TRANSACTION READ ONLY"))
            && start.exec(QStringLiteral("START TRANSACTION READ ONLY"));
        break;
    case SqlDialect::SQLServer:
        m_open = db.transaction();
        break;
    }
    // db.transaction() does not go through start, so for SQL Server start has no error text and
    // the connection's is taken.
    if (!m_open)
        m_error = start.lastError().text().isEmpty() ? db.lastError().text() : start.lastError().text();
}

ReadOnlySession::~ReadOnlySession()
{
    {
        // The enclosing block ends this handle's life before removeDatabase(), which expects no
        // handle to the connection to be left.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen() && SqlDialect::of(db).kind() != SqlDialect::SQLite)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ReadOnlySession::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool ReadOnlySession::prepare(QSqlQuery& query, const QString& statement, QString* error) const
{
    auto refuse = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const SqlDialect::Kind kind = SqlDialect::of(database()).kind();
    const QStringList words = statementWords(statement, kind);
    const bool select = !words.isEmpty() && (words.front() == QLatin1String("SELECT") || words.front() == QLatin1String("WITH"));
    const QString notReadOnly = QStringLiteral("only a SELECT statement that writes nothing can run here");
    if (!select || words.contains(QLatin1String("INTO")))
        return refuse(notReadOnly);
    if (!query.prepare(statement))
        return refuse(query.lastError().text());
    // In SQLite, WITH can also lead an INSERT or DELETE, which passes the word check and is caught
    // here.
    if (kind == SqlDialect::SQLite && sqliteStatementWrites(query)) {
        query.finish();
        return refuse(notReadOnly);
    }
    return true;
}

} // namespace qz
