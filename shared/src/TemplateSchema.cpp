#include "qz/TemplateSchema.h"

#include "qz/SqlDialect.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace qz {

// The result points into columns, so it is valid only until that vector changes. Null means no
// column has the name, whatever its case.
const ColumnDef* TableDef::column(const QString& name) const
{
    for (const ColumnDef& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

// The column definitions of a CREATE TABLE text, split at the commas outside parentheses.
QStringList columnClauses(const QString& createSql)
{
    QStringList parts;
    const int open = createSql.indexOf(u'(');
    // Takes the last closing parenthesis, since a type such as VARCHAR(20) closes one earlier.
    const int close = createSql.lastIndexOf(u')');
    if (open < 0 || close <= open)
        return parts;
    int depth = 0;
    QString current;
    for (QChar ch : createSql.mid(open + 1, close - open - 1)) {
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        // Only a comma at depth 0 separates clauses: "a DECIMAL(10,2), b INT" gives "a
        // DECIMAL(10,2)" and "b INT".
        if (ch == u',' && depth == 0) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    parts << current.trimmed();
    return parts;
}

// Takes the first word and strips one quoting character from each end, so [Id] gives Id. A table
// constraint yields its keyword, such as FOREIGN, which the caller then compares with column names
// like any other.
QString clauseName(const QString& clause)
{
    QString name = clause.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (name.size() >= 2 && QStringLiteral("\"`[").contains(name.front()))
        name = name.mid(1, name.size() - 2);
    return name;
}

QString quotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

} // namespace

std::vector<TableDef> readSqliteSchema(const QSqlDatabase& db)
{
    std::vector<TableDef> tables;
    QSqlQuery list(db);
    list.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (list.next()) {
        TableDef table;
        table.name = list.value(0).toString();
        table.createSql = list.value(1).toString();
        const QStringList clauses = columnClauses(table.createSql);

        QSqlQuery info(db);
        info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quotedName(table.name)));
        std::vector<std::pair<int, QString>> pk;
        while (info.next()) {
            ColumnDef column;
            column.name = info.value(1).toString();
            // Normalises the spelling of a type: "decimal(10, 2)" becomes "DECIMAL(10,2)".
            // simplified() first turns tabs and line breaks into spaces, so that remove() catches
            // them too.
            column.declaredType = info.value(2).toString().toUpper().simplified().remove(u' ');
            column.notNull = info.value(3).toInt() != 0;
            column.defaultValue = info.value(4).toString();
            for (const QString& clause : clauses) {
                if (clauseName(clause).compare(column.name, Qt::CaseInsensitive) != 0)
                    continue;
                column.caseInsensitive = clause.contains(QLatin1String("COLLATE NOCASE"), Qt::CaseInsensitive);
                column.autoIncrement = clause.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
            }
            // table_info numbers key columns from 1 in key order and gives 0 for the rest. Columns
            // a, b with PRIMARY KEY (b, a) collect (2, a) and (1, b); sorting the pairs restores
            // b, a.
            if (info.value(5).toInt() > 0)
                pk.emplace_back(info.value(5).toInt(), column.name);
            table.columns.push_back(column);
        }
        std::sort(pk.begin(), pk.end());
        for (const auto& [order, name] : pk)
            table.primaryKey << name;

        QSqlQuery indexes(db);
        indexes.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quotedName(table.name)));
        while (indexes.next()) {
            // The index behind the primary key is left out because primaryKey already describes
            // it; keeping it would create a second index on the same columns.
            if (indexes.value(3).toString() == QLatin1String("pk"))
                continue;
            IndexDef index;
            index.name = indexes.value(1).toString();
            index.unique = indexes.value(2).toInt() != 0;
            QSqlQuery columns(db);
            columns.exec(QStringLiteral("PRAGMA index_info(%1)").arg(quotedName(index.name)));
            while (columns.next())
                index.columns << columns.value(2).toString();
            table.indexes.push_back(index);
        }
        std::reverse(table.indexes.begin(), table.indexes.end()); // creation order

        QSqlQuery sql(db);
        // Indexes that SQLite makes for UNIQUE constraints have no SQL of their own. Replaying the
        // CREATE TABLE text makes them again, so only explicit CREATE INDEX statements are
        // collected.
        sql.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                   "AND tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"));
        sql.addBindValue(table.name);
        sql.exec();
        while (sql.next())
            table.indexSql << sql.value(0).toString();
        tables.push_back(std::move(table));
    }
    return tables;
}

QStringList createTableStatements(const TableDef& table, const QSqlDatabase& db)
{
    const SqlDialect dialect = SqlDialect::of(db);
    if (dialect.kind() == SqlDialect::SQLite)
        return QStringList{table.createSql} + table.indexSql;

    QStringList definitions;
    bool autoKey = false;
    for (const ColumnDef& column : table.columns) {
        definitions << dialect.columnDefinition(column);
        autoKey = autoKey || column.autoIncrement;
    }
    // With an auto-increment column no separate PRIMARY KEY clause is added, so the key then rests
    // on what columnDefinition wrote.
    if (!table.primaryKey.isEmpty() && !autoKey) {
        QStringList keys;
        for (const QString& key : table.primaryKey)
            keys << dialect.quote(key);
        definitions << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(u','));
    }
    QString create = QStringLiteral("CREATE TABLE %1 (%2)").arg(dialect.quote(table.name), definitions.join(u','));
    if (dialect.kind() == SqlDialect::MySQL)
        create += QLatin1String(" DEFAULT CHARSET=utf8mb4");

    // The table comes first because the index statements after it refer to it.
    QStringList statements{create};
    int autoNamed = 0;
    for (const IndexDef& index : table.indexes) {
        QString name = index.name;
        // SQLite reserves names that start with sqlite_, so automatic indexes get new ones,
        // numbered per table: two on Orders become Orders_Unique1 and Orders_Unique2.
        if (name.startsWith(QLatin1String("sqlite_autoindex_")))
            name = QStringLiteral("%1_Unique%2").arg(table.name).arg(++autoNamed);
        QStringList columns;
        for (const QString& column : index.columns)
            columns << dialect.quote(column);
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), dialect.quote(name),
                               dialect.quote(table.name), columns.join(u','));
    }
    return statements;
}

} // namespace qz
