#pragma once
// A benchmark site copied into MariaDB: the connection to the MariaDB database named by
// QZTEST_MYSQL_PORT, _USER, _PASS and _DB, the template's tables made there, and the copy of
// every table of a SQLite site into it (its tables of the same names replaced), so that a
// benchmark runs the same work on the server. The server's buffer pool should hold the site
// (tools/bench-mariadb.sh starts such a server).
#include "qz/MainDatabase.h"
#include "qz/SqlDialect.h"
#include "qz/TemplateSchema.h"
#include "qz/WriteTransaction.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace benchsupport {

// The MariaDB test database under the connection name (not opened yet).
inline QSqlDatabase openMariaDb(const QString& connectionName = QStringLiteral("bench_mariadb"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", connectionName);
    db.setHostName("127.0.0.1");
    db.setPort(qEnvironmentVariableIntValue("QZTEST_MYSQL_PORT"));
    db.setUserName(qEnvironmentVariable("QZTEST_MYSQL_USER"));
    db.setPassword(qEnvironmentVariable("QZTEST_MYSQL_PASS"));
    db.setDatabaseName(qEnvironmentVariable("QZTEST_MYSQL_DB"));
    return db;
}

// Replaces the named tables on target by empty ones and makes every other table of the template
// database at templatePath that target lacks, with their keys, indexes and seed rows, as the
// start-up brings a main database up to the template; false with the message printed on a
// failure.
inline bool makeTemplateTables(QSqlDatabase& target, const QString& templatePath, const QStringList& tables)
{
    bool ok = false;
    {
        QSqlDatabase templ = QSqlDatabase::addDatabase("QSQLITE", "bench_template");
        templ.setDatabaseName(templatePath);
        templ.setConnectOptions("QSQLITE_OPEN_READONLY");
        ok = templ.open();
        if (!ok)
            std::fprintf(stderr, "cannot open the template %s\n", qPrintable(templatePath));
        const qz::SqlDialect dialect = qz::SqlDialect::of(target);
        for (const qz::TableDef& table : ok ? qz::readSqliteSchema(templ) : std::vector<qz::TableDef>()) {
            if (!tables.contains(table.name))
                continue;
            const QString statement = QStringLiteral("DROP TABLE IF EXISTS %1").arg(dialect.quote(table.name));
            QSqlQuery query(target);
            if (!query.exec(statement)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(query.lastError().text()));
                ok = false;
                break;
            }
        }
        qz::SyncReport report;
        if (ok && qz::SyncDatabase(templ, target, &report) && report.errors > 0) {
            std::fprintf(stderr, "the template's tables were not all made: %d statements failed\n", report.errors);
            ok = false;
        }
        templ.close();
    }
    QSqlDatabase::removeDatabase("bench_template");
    return ok;
}

// Replaces the site's tables on target by those of source, rows included; false with the
// message printed on a failure.
inline bool copySite(const QSqlDatabase& source, QSqlDatabase& target)
{
    const qz::SqlDialect dialect = qz::SqlDialect::of(target);
    for (const qz::TableDef& table : qz::readSqliteSchema(source)) {
        QSqlQuery ddl(target);
        ddl.exec("DROP TABLE IF EXISTS " + dialect.quote(table.name));
        for (const QString& statement : qz::createTableStatements(table, target))
            if (!ddl.exec(statement)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(ddl.lastError().text()));
                return false;
            }
        QStringList columns;
        for (const qz::ColumnDef& column : table.columns)
            columns << column.name;
        QStringList quoted;
        for (const QString& column : columns)
            quoted << dialect.quote(column);
        const QString row = "(" + QStringList(columns.size(), "?").join(',') + ")";
        const int perStatement = qMax(1, 8000 / int(columns.size()));
        QSqlQuery read(source);
        read.setForwardOnly(true);
        read.exec("SELECT " + quoted.join(',').replace('`', '"') + " FROM \"" + table.name + "\"");
        qz::WriteTransaction transaction(target);
        QVariantList batch;
        auto flush = [&] {
            if (batch.isEmpty())
                return true;
            const int rows = int(batch.size() / columns.size());
            QSqlQuery insert(target);
            insert.prepare("INSERT INTO " + dialect.quote(table.name) + " (" + quoted.join(',') + ") VALUES "
                           + QStringList(rows, row).join(','));
            for (int i = 0; i < batch.size(); ++i)
                insert.bindValue(i, batch[i]);
            batch.clear();
            if (insert.exec())
                return true;
            std::fprintf(stderr, "copy of %s: %s\n", qPrintable(table.name), qPrintable(insert.lastError().text()));
            return false;
        };
        while (read.next()) {
            for (int i = 0; i < columns.size(); ++i)
                batch << read.value(i);
            if (batch.size() >= perStatement * columns.size() && !flush())
                return false;
        }
        if (!flush() || !transaction.commit())
            return false;
    }
    return true;
}

// The site of source copied into the MariaDB test database and the open connection to it; the
// program ends with a message when the server cannot be reached or the copy fails.
inline QSqlDatabase copyToMariaDb(const QSqlDatabase& source)
{
    QSqlDatabase server = QSqlDatabase::contains("bench_mariadb") ? QSqlDatabase::database("bench_mariadb") : openMariaDb();
    if (!server.open()) {
        std::fprintf(stderr, "cannot reach the MariaDB test database: %s\n", qPrintable(server.lastError().text()));
        std::exit(1);
    }
    QElapsedTimer copy;
    copy.start();
    if (!copySite(source, server)) {
        std::fprintf(stderr, "cannot copy the site to MariaDB\n");
        std::exit(1);
    }
    std::printf("site copied to MariaDB in %.1f s\n", copy.elapsed() / 1000.0);
    return server;
}

// The site of the SQLite file copied into the MariaDB test database, as above.
inline QSqlDatabase copyToMariaDb(const QString& site)
{
    QSqlDatabase server;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase("QSQLITE", "bench_source");
        source.setDatabaseName(site);
        source.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!source.open()) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(site));
            std::exit(1);
        }
        server = copyToMariaDb(source);
    }
    QSqlDatabase::removeDatabase("bench_source");
    return server;
}

} // namespace benchsupport
