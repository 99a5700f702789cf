/*
 * Turns one description of tables, columns and inserts into the SQL of MySQL, SQL Server or
 * SQLite. The kind is chosen once from the connection, and each method then branches on it, with
 * SQLite as the fall-through. The methods only build text: the caller runs the statements and
 * binds the values. Some quote the names they are given and others insert them as written, so a
 * caller must know which it is using.
 */
#include "qz/SqlDialect.h"

#include "qz/TemplateSchema.h"

#include <QRegularExpression>
#include <QSqlDriver>

namespace qz {

// The server the driver reports decides first, so MySQL reached through ODBC is still MySQL. An
// ODBC connection to any other server counts as SQL Server, and everything else, even a connection
// without a driver, as SQLite.
SqlDialect SqlDialect::of(const QSqlDatabase& db)
{
    switch (db.driver() ? db.driver()->dbmsType() : QSqlDriver::UnknownDbms) {
    case QSqlDriver::MySqlServer:
        return SqlDialect(MySQL);
    case QSqlDriver::MSSqlServer:
        return SqlDialect(SQLServer);
    default:
        return SqlDialect(db.driverName() == QLatin1String("QODBC") ? SQLServer : SQLite);
    }
}

QString SqlDialect::quote(const QString& identifier) const
{
    // A closing quote inside the name is doubled, so the name cannot end the quoting early.
    auto quoted = [&](QChar open, QChar close) {
        // Works on a copy, as replace() changes the string in place. On SQL Server a]b becomes
        // [a]]b].
        return open + QString(identifier).replace(close, QString(2, close)) + close;
    };
    switch (m_kind) {
    case MySQL:
        return quoted(u'`', u'`');
    case SQLServer:
        return quoted(u'[', u']');
    case SQLite:
        break;
    }
    return quoted(u'"', u'"');
}

// Gives the type with its default and NOT NULL clauses. Declared types are matched exactly, in
// capitals and without spaces: VARCHAR(50) is translated, varchar(50) is passed as written.
QString SqlDialect::columnType(const ColumnDef& column) const
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    const QString type = column.declaredType;
    QString result;
    // Returns at once with the primary key included, so the declared type, default and notNull of
    // such a column are ignored and the table must not declare a second primary key.
    if (column.autoIncrement) {
        switch (m_kind) {
        case SQLite: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case MySQL: return QStringLiteral("INT NOT NULL AUTO_INCREMENT PRIMARY KEY");
        case SQLServer: return QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY");
        }
    }
    const auto match = varchar.match(type);
    if (match.hasMatch()) {
        result = (m_kind == SQLServer ? QStringLiteral("NVARCHAR(") : QStringLiteral("VARCHAR("))
            + match.captured(1) + u')';
        // Only a VARCHAR column on SQLite gets the collation here; on the other servers the flag
        // adds nothing, and the column takes the collation in force there.
        if (column.caseInsensitive && m_kind == SQLite)
            result += QLatin1String(" COLLATE NOCASE");
    } else if (type == QLatin1String("TEXT")) {
        // MySQL's own TEXT ends at 65,535 bytes, hence LONGTEXT.
        result = m_kind == SQLServer ? QStringLiteral("NVARCHAR(MAX)")
               : m_kind == MySQL   ? QStringLiteral("LONGTEXT")
                                   : QStringLiteral("TEXT");
    } else if (type == QLatin1String("BLOB")) {
        result = m_kind == SQLServer ? QStringLiteral("VARBINARY(MAX)")
               : m_kind == MySQL   ? QStringLiteral("LONGBLOB")
                                   : QStringLiteral("BLOB");
    } else if (type == QLatin1String("INTEGER") || type == QLatin1String("INT")) {
        result = m_kind == SQLite ? QStringLiteral("INTEGER") : QStringLiteral("INT");
    } else if (type == QLatin1String("SMALLINT")) {
        result = QStringLiteral("SMALLINT");
    } else if (type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT") || type == QLatin1String("REAL")) {
        result = m_kind == SQLServer ? QStringLiteral("FLOAT") : QStringLiteral("DOUBLE");
    } else if (type == QLatin1String("DATE")) {
        result = QStringLiteral("DATE");
    } else if (type == QLatin1String("DATETIME")) {
        // SQL Server's older DATETIME starts at the year 1753 and rounds to 1/300 of a second;
        // DATETIME2 does neither.
        result = m_kind == SQLServer ? QStringLiteral("DATETIME2") : QStringLiteral("DATETIME");
    } else {
        result = type; // outside the template vocabulary: passed as written
    }
    // Long texts and binary columns take no default on MySQL.
    const bool lob = type == QLatin1String("TEXT") || type == QLatin1String("BLOB");
    // The default is inserted as SQL, so a text default must bring its own quotes.
    if (!column.defaultValue.isEmpty() && !(lob && m_kind == MySQL))
        result += QLatin1String(" DEFAULT ") + column.defaultValue;
    if (column.notNull)
        result += QLatin1String(" NOT NULL");
    return result;
}

QString SqlDialect::columnDefinition(const ColumnDef& column) const
{
    return quote(column.name) + u' ' + columnType(column);
}

// Every form takes one bound value per column, in the order of columns. MySQL and SQLite find
// duplicates by the table's own unique keys and ignore keyColumns. SQL Server compares just
// keyColumns, which must therefore not be empty and must be among columns.
QString SqlDialect::insertOrIgnore(const QString& table, const QStringList& columns,
                                   const QStringList& keyColumns) const
{
    QStringList names, marks;
    for (const QString& column : columns) {
        names << quote(column);
        marks << QStringLiteral("?");
    }
    switch (m_kind) {
    case MySQL:
        return QStringLiteral("INSERT IGNORE INTO %1 (%2) VALUES (%3)")
            .arg(quote(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    case SQLServer: {
        // HOLDLOCK keeps the key range locked from the match to the insert.
        QStringList bound, matched, inserted;
        for (const QString& name : names) {
            // The values come in as a one-row source S, so each is bound once though S is used in
            // both the match and the insert.
            bound << QStringLiteral("? AS ") + name;
            inserted << QStringLiteral("S.") + name;
        }
        // Both %1 take the same name: the key Id gives T.[Id] = S.[Id]. A NULL key equals nothing,
        // so such a row goes on to the insert.
        for (const QString& key : keyColumns)
            matched << QStringLiteral("T.%1 = S.%1").arg(quote(key));
        // SQL Server demands the semicolon that ends a MERGE.
        return QStringLiteral("MERGE %1 WITH (HOLDLOCK) AS T USING (SELECT %2) AS S ON %3 "
                              "WHEN NOT MATCHED THEN INSERT (%4) VALUES (%5);")
            .arg(quote(table), bound.join(QLatin1String(", ")), matched.join(QLatin1String(" AND ")),
                 names.join(QLatin1String(", ")), inserted.join(QLatin1String(", ")));
    }
    case SQLite:
        break;
    }
    return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
        .arg(quote(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
}

// Later statements must name the table by this result, since SQL Server knows a session's
// temporary table by its leading #. The name comes back unquoted.
QString SqlDialect::temporaryTable(const QString& name) const
{
    return m_kind == SQLServer ? u'#' + name : name;
}

// The statements must run in the order given. Names and definitions are inserted unquoted, and a
// table that already exists is kept with its rows, so a caller that reuses one must empty it
// itself.
QStringList SqlDialect::createTemporaryTable(const QString& name, const QStringList& columnDefinitions,
                                             const QStringList& indexColumns) const
{
    const QString table = temporaryTable(name);
    const QString columns = columnDefinitions.join(QLatin1String(", "));
    const QString index = indexColumns.join(QLatin1String(", "));
    switch (m_kind) {
    case MySQL:
        return {QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (%2, INDEX (%3))").arg(table, columns, index)};
    case SQLServer:
        // Temporary tables live in tempdb, so the test looks there. The index is named from the
        // plain name: Ids gives the table #Ids and the index Ids_Index.
        return {QStringLiteral("IF OBJECT_ID('tempdb..%1') IS NULL CREATE TABLE %1 (%2, INDEX %3_Index (%4))")
                    .arg(table, columns, name, index)};
    case SQLite:
        break;
    }
    // SQLite has no INDEX clause inside CREATE TABLE, hence a second statement; the temp. prefix
    // puts the index in the same schema as its table.
    return {QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(table, columns),
            QStringLiteral("CREATE INDEX IF NOT EXISTS temp.%1_Index ON %1 (%2)").arg(table, index)};
}

} // namespace qz
