// Times one full analysis on a database and its floor: the same reads and the same writes in
// one transaction on the same database, without the computation. The floor is rolled back, so
// the database afterwards holds exactly one analysis.
//
//   analysis_bench --db FILE --from YYYY-MM-DD --to YYYY-MM-DD [--department NO] [--auto-change-shift]
//                  [--mariadb]
//
// With --mariadb the site of FILE is first copied into the MariaDB database named by
// QZTEST_MYSQL_PORT, _USER, _PASS and _DB (its tables of the same names are replaced), and the
// analysis runs there.
#include "engine/AttendanceAnalyzer.h"

#include "qz/SqlDialect.h"
#include "qz/TemplateSchema.h"
#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <cstdlib>

using namespace qz::attendance;

namespace {

QSqlDatabase openMariaDb()
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "bench_mariadb");
    db.setHostName("127.0.0.1");
    db.setPort(qEnvironmentVariableIntValue("QZTEST_MYSQL_PORT"));
    db.setUserName(qEnvironmentVariable("QZTEST_MYSQL_USER"));
    db.setPassword(qEnvironmentVariable("QZTEST_MYSQL_PASS"));
    db.setDatabaseName(qEnvironmentVariable("QZTEST_MYSQL_DB"));
    return db;
}

// Replaces the site's tables on target by those of source, rows included; false with the
// message printed on a failure.
bool copySite(const QSqlDatabase& source, QSqlDatabase& target)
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"db", "SQLite database file (a main database of the suite).", "file"});
    parser.addOption({"from", "First day.", "yyyy-mm-dd"});
    parser.addOption({"to", "Last day (same month).", "yyyy-mm-dd"});
    parser.addOption({"department", "Department number (default: all).", "no"});
    parser.addOption({"auto-change-shift", "Change the shift of days that fit another one."});
    parser.addOption({"mariadb", "Copy the site into the MariaDB test database (QZTEST_MYSQL_*) and run there."});
    parser.process(app);
    AnalysisRequest request;
    request.from = QDate::fromString(parser.value("from"), Qt::ISODate);
    request.to = QDate::fromString(parser.value("to"), Qt::ISODate);
    request.departmentNo = parser.value("department");
    request.shiftChange = parser.isSet("auto-change-shift") ? ShiftChangeMode::Automatic : ShiftChangeMode::None;
    if (parser.value("db").isEmpty() || !request.from.isValid() || !request.to.isValid())
        parser.showHelp(1);

    // Both timed runs start with the file in the page cache.
    QFile warm(parser.value("db"));
    if (warm.open(QIODevice::ReadOnly))
        while (!warm.read(1 << 20).isEmpty()) {
        }

    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(parser.value("db"));
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(parser.value("db")));
        return 1;
    }
    QSqlQuery(db).exec("PRAGMA journal_mode=WAL"); // as the main program opens its database
    if (parser.isSet("mariadb")) {
        QSqlDatabase server = openMariaDb();
        if (!server.open()) {
            std::fprintf(stderr, "cannot reach the MariaDB test database: %s\n", qPrintable(server.lastError().text()));
            return 1;
        }
        QElapsedTimer copy;
        copy.start();
        if (!copySite(db, server))
            return 1;
        std::printf("site copied to MariaDB in %.1f s\n", copy.elapsed() / 1000.0);
        db.close();
        db = server;
    }

    AttendanceAnalyzer analyzer(db);
    QElapsedTimer timer;
    timer.start();
    const AnalysisSummary run = analyzer.analyse(request);
    const qint64 runMs = timer.elapsed();
    if (!run.ok) {
        std::fprintf(stderr, "analysis failed: %s\n", qPrintable(run.error));
        return 1;
    }
    timer.restart();
    const AnalysisSummary floor = analyzer.replayLastOutput(request);
    const qint64 floorMs = timer.elapsed();
    if (!floor.ok) {
        std::fprintf(stderr, "floor run failed: %s\n", qPrintable(floor.error));
        return 1;
    }
    const int written = run.resultRows + run.arrangeCells + run.changeShiftRows + run.absentRows + run.overtimeRows
        + run.leaveRows;
    std::printf("holders %d, holder-days %d, punches %d\n", run.holders, run.holderDays, run.punches);
    std::printf("rows written %d (AttendResult %d, AbsentData %d, OverTimeData %d, LeaveData %d, ArrangeData %d)\n",
                written, run.resultRows, run.absentRows, run.overtimeRows, run.leaveRows, run.arrangeCells);
    std::printf("analysis: %.3f s wall, %d SQL statements (%d besides the row writes)\n", runMs / 1000.0,
                run.statements, run.statements - written);
    std::printf("floor (same reads and writes, one transaction): %.3f s, %d SQL statements\n", floorMs / 1000.0,
                floor.statements);
    std::printf("analysis / floor: %.2f\n", floorMs > 0 ? double(runMs) / double(floorMs) : 0.0);
    return 0;
}
