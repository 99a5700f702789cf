// Times the punch import of one source database into a large main database against its floor.
// The main database: a copy of the template with one device (ID 1) of two doors, 3,000 holders
// with their attendance rules, and --main punches (default 3,000,000) of those holders over
// earlier years; the import looks each holder's number up as the holder table has it. The
// source: another main database of the suite with the same device and doors and --source
// punches (default 200,000), a tenth of them punches the main database already has. The import opens the
// source and merges it (every punch tested for a duplicate on the index, the new ones
// appended); the floor inserts the same new punches once with one prepared INSERT in one
// transaction on a second copy of the main database. Printed: rows, the import time, the floor
// time and their ratio, and the peak resident memory of the import (which should not grow
// with --source).
//
// With --day the source is imported one day at a time instead: the opening of the source with
// its checks and the import of one of its days into a fresh copy of the main database are timed
// apart, --repeat times (default 3; the medians printed), beside SQLite's own integrity check
// of the whole source for comparison. For the figures of a large source:
//   punch_import_bench --main 100000 --source 1500000 --day
//
// With --mariadb the main database is the MariaDB database named by QZTEST_MYSQL_PORT, _USER,
// _PASS and _DB (its DeviceUnit, DoorUnit, IOData, HolderData and AttendRule are made afresh and
// the template's other tables made where missing: give it a database of its own); the source
// stays a SQLite file. The floor then inserts the appended punches again on the same main
// database after deleting them. Run both forms back to back to compare the import on the two
// databases.
//
//   punch_import_bench [--main N] [--source N] [--folder DIR] [--mariadb | --day [--repeat N]]
#include "../WorkFolder.h"
#include "../attendance/MariaDbSite.h"
#include "PunchSite.h"
#include "qz/RowBatch.h"
#include "qz/TemplateSchema.h"
#include "qz/WriteTransaction.h"
#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kHolders = 3000;

QString holderNo(int i) { return QStringLiteral("P%1").arg(i % kHolders, 5, 10, QLatin1Char('0')); }

// The n-th punch of a series starting at a date: each holder punches twice a day, at doors 1
// and 2, with the seconds varying by the day.
struct Punch {
    QString holder;
    QDate date;
    QString time;
    int door;
};

Punch punchAt(qint64 n, const QDate& start)
{
    const qint64 pair = n / 2;
    const int holder = static_cast<int>(pair % kHolders);
    const qint64 day = pair / kHolders;
    const bool out = n % 2 == 1;
    const int seconds = static_cast<int>(day % 60);
    return {holderNo(holder), start.addDays(day),
            QStringLiteral("%1:%2:%3").arg(out ? 17 : 8, 2, 10, QLatin1Char('0')).arg(holder % 60, 2, 10, QLatin1Char('0'))
                .arg(seconds, 2, 10, QLatin1Char('0')),
            out ? 2 : 1};
}

QSqlDatabase openFile(const QString& file, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open())
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
    return db;
}

// Writes the device, its doors, the holders with their rules and count punches starting at start
// into db; every tenth one of them (when duplicatesFrom is valid) is instead a punch of the series
// starting at duplicatesFrom.
bool fillDatabase(QSqlDatabase& db, qint64 count, const QDate& start, const QDate& duplicatesFrom)
{
    qz::WriteTransaction transaction(db);
    bool ok = transaction.isOpen() && punchsite::addSite(db, kHolders, holderNo);
    qz::RowBatch insert(db, QStringLiteral("IOData"),
                        {QStringLiteral("HolderNo"), QStringLiteral("CardNo"), QStringLiteral("IODate"),
                         QStringLiteral("IOTime"), QStringLiteral("DoorNo"), QStringLiteral("IOStatus")},
                        {{QStringLiteral("DeviceNo"), QStringLiteral("1")}, {QStringLiteral("ManualCard"), QStringLiteral("0")}});
    for (qint64 n = 0; ok && n < count; ++n) {
        const bool duplicate = duplicatesFrom.isValid() && n % 10 == 0;
        const Punch p = duplicate ? punchAt(n * 7, duplicatesFrom) : punchAt(n, start);
        ok = insert.add({p.holder, 100000.0 + double(n % kHolders), p.date, p.time, p.door, p.door == 1 ? 11 : 12});
    }
    ok = ok && insert.flush();
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
    return ok && transaction.commit();
}

// The same into a SQLite file.
bool fill(const QString& file, qint64 count, const QDate& start, const QDate& duplicatesFrom)
{
    QSqlDatabase db = openFile(file, QStringLiteral("fill"));
    const bool ok = db.isOpen() && fillDatabase(db, count, start, duplicatesFrom);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// The MariaDB database of QZTEST_MYSQL_*, with the tables the bench fills made afresh from the
// template; an invalid connection (the reason printed) when that fails.
QSqlDatabase openMariaDbMain()
{
    QSqlDatabase db = benchsupport::openMariaDb(QStringLiteral("main"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot reach the MariaDB database: %s\n", qPrintable(db.lastError().text()));
        return {};
    }
    const QStringList tables{QStringLiteral("DeviceUnit"), QStringLiteral("DoorUnit"), QStringLiteral("IOData"),
                             QStringLiteral("HolderData"), QStringLiteral("AttendRule")};
    return benchsupport::makeTemplateTables(db, QStringLiteral(QZ_BENCH_TEMPLATE), tables) ? db : QSqlDatabase();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The time of one PRAGMA on the file, in seconds, and its first line.
std::pair<double, QString> timePragma(const QString& file, const char* pragma)
{
    const QString name = QStringLiteral("pragma");
    std::pair<double, QString> result;
    {
        QSqlDatabase db = openFile(file, name);
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(db);
        result.second = q.exec(QLatin1String(pragma)) && q.next() ? q.value(0).toString() : q.lastError().text();
        result.first = timer.nsecsElapsed() / 1e9;
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The --day figures: the source opened with its checks and one day of it imported into a fresh
// copy of the main database, repeat times.
int timeOneDay(const QString& mainCopy, const QString& source, const QDate& day, int repeat, const QString& dir)
{
    std::vector<double> opens;
    std::vector<double> imports;
    qz::punchimport::ImportCounts counts;
    for (int run = 0; run < repeat; ++run) {
        const QString main = dir + QStringLiteral("/day%1.db").arg(run);
        if (!QFile::copy(mainCopy, main)) {
            std::fprintf(stderr, "cannot copy the main database\n");
            return 1;
        }
        {
            QSqlDatabase db = openFile(main, QStringLiteral("day"));
            qz::punchimport::SourceDatabase sourceDb(QString{}); // the source is SQLite: no reader program
            QString error;
            QElapsedTimer timer;
            timer.start();
            if (sourceDb.open(source, QString(), &error) != qz::punchimport::SourceOpenError::None) {
                std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
                return 1;
            }
            opens.push_back(timer.nsecsElapsed() / 1e9);
            timer.restart();
            counts = {};
            if (qz::punchimport::importSource(db, sourceDb.db(), {false, day, day}, &counts, &error)
                != qz::punchimport::ImportError::None) {
                std::fprintf(stderr, "import failed: %s\n", qPrintable(error));
                return 1;
            }
            imports.push_back(timer.nsecsElapsed() / 1e9);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("day"));
        QFile::remove(main);
    }
    const auto [quickSeconds, quick] = timePragma(source, "PRAGMA quick_check");
    const auto [integritySeconds, integrity] = timePragma(source, "PRAGMA integrity_check");
    std::printf("source            %.0f MB\n", QFileInfo(source).size() / 1e6);
    std::printf("day imported      %s: %d punches selected, %d appended\n", qPrintable(day.toString(Qt::ISODate)),
                counts.punchesSelected, counts.appended);
    std::printf("open with checks  %.3f s (median of %d)\n", median(opens), repeat);
    std::printf("import of the day %.3f s (median of %d)\n", median(imports), repeat);
    std::printf("both              %.3f s\n", median(opens) + median(imports));
    std::printf("quick_check       %.3f s (%s)\n", quickSeconds, qPrintable(quick));
    std::printf("integrity_check   %.3f s (%s), for comparison\n", integritySeconds, qPrintable(integrity));
    return 0;
}

} // namespace

// Linux keeps the peak resident set of a process (VmHWM); writing "5" to clear_refs starts it
// again from the present size.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The peak resident set in MiB, or -1 when the system does not tell it.
double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("main"), QStringLiteral("Punches of the main database."), QStringLiteral("N"),
                      QStringLiteral("3000000")});
    parser.addOption({QStringLiteral("source"), QStringLiteral("Punches of the source."), QStringLiteral("N"),
                      QStringLiteral("200000")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder of the work files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("mariadb"),
                      QStringLiteral("The main database on the MariaDB server of QZTEST_MYSQL_* (its tables replaced).")});
    parser.addOption({QStringLiteral("day"), QStringLiteral("Time the opening of the source and the import of one of its days.")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs of --day."), QStringLiteral("N"), QStringLiteral("3")});
    parser.process(app);
    const bool mariadb = parser.isSet(QStringLiteral("mariadb"));
    const bool oneDay = parser.isSet(QStringLiteral("day"));
    if (mariadb && oneDay) {
        std::fprintf(stderr, "--day runs on a SQLite main database\n");
        return 1;
    }
    const qint64 mainCount = parser.value(QStringLiteral("main")).toLongLong();
    const qint64 sourceCount = parser.value(QStringLiteral("source")).toLongLong();
    const std::unique_ptr<QTemporaryDir> work = benchsupport::makeWorkFolder(parser.value(QStringLiteral("folder")));
    if (!work)
        return 1;
    const QString dir = work->path();
    const QString main = dir + QStringLiteral("/main.db");
    const QString floorMain = dir + QStringLiteral("/floor.db");
    const QString source = dir + QStringLiteral("/source.db");
    const QDate mainStart(2019, 1, 1);
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), main) || !QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), source)) {
        std::fprintf(stderr, "cannot copy the template\n");
        return 1;
    }
    QFile::setPermissions(main, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    std::printf("building a main database of %lld punches and a source of %lld ...\n", mainCount, sourceCount);
    std::fflush(stdout);
    // The source's new punches start after the main database's last day.
    const QDate sourceStart = punchAt(mainCount, mainStart).date.addDays(1);
    QSqlDatabase serverMain = mariadb ? openMariaDbMain() : QSqlDatabase();
    if ((mariadb ? !serverMain.isOpen() || !fillDatabase(serverMain, mainCount, mainStart, {})
                 : !fill(main, mainCount, mainStart, {}) || !QFile::copy(main, floorMain))
        || !fill(source, sourceCount, sourceStart, mainStart)) {
        std::fprintf(stderr, "cannot build the databases\n");
        return 1;
    }

    if (oneDay) // a day in the middle of the source's
        return timeOneDay(floorMain, source, punchAt(sourceCount / 2, sourceStart).date,
                          std::max(1, parser.value(QStringLiteral("repeat")).toInt()), dir);

    // The import.
    double importSeconds = 0;
    double importPeakMiB = 0;
    qz::punchimport::ImportCounts counts;
    {
        QSqlDatabase db = mariadb ? serverMain : openFile(main, QStringLiteral("main"));
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        qz::punchimport::SourceDatabase sourceDb(QString{}); // the source is SQLite: no reader program
        QString error;
        if (sourceDb.open(source, QString(), &error) != qz::punchimport::SourceOpenError::None
            || qz::punchimport::importSource(db, sourceDb.db(), {}, &counts, &error) != qz::punchimport::ImportError::None) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(error));
            return 1;
        }
        importSeconds = timer.nsecsElapsed() / 1e9;
        importPeakMiB = peakMemoryMiB();
        if (!mariadb)
            db.close();
    }
    if (!mariadb)
        QSqlDatabase::removeDatabase(QStringLiteral("main"));

    // The floor: the same new punches inserted once in one transaction (on MariaDB into the main
    // database again, once the import's new punches, all dated after its last day, are deleted).
    double floorSeconds = 0;
    {
        QSqlDatabase db = mariadb ? serverMain : openFile(floorMain, QStringLiteral("floor"));
        if (mariadb) {
            QSqlQuery remove(db);
            remove.prepare(QStringLiteral("DELETE FROM IOData WHERE IODate >= ?"));
            remove.addBindValue(sourceStart);
            if (!remove.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(remove.lastError().text()));
                return 1;
            }
        }
        QElapsedTimer timer;
        timer.start();
        qz::WriteTransaction transaction(db);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO IOData (HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, No1, No2, No3, "
                                      "No4, IOStatus, ManualCard) VALUES (?, ?, ?, ?, 1, ?, 0, 0, 0, 0, ?, 0)"));
        for (qint64 n = 0; n < sourceCount; ++n) {
            if (n % 10 == 0)
                continue; // the punches the main database already has
            const Punch p = punchAt(n, sourceStart);
            insert.bindValue(0, p.holder);
            insert.bindValue(1, 100000.0 + (n % kHolders));
            insert.bindValue(2, p.date);
            insert.bindValue(3, p.time);
            insert.bindValue(4, p.door);
            insert.bindValue(5, p.door == 1 ? 11 : 12);
            if (!insert.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
                return 1;
            }
        }
        if (!transaction.commit())
            return 1;
        floorSeconds = timer.nsecsElapsed() / 1e9;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));

    std::printf("main database     %s\n", mariadb ? "MariaDB" : "SQLite");
    std::printf("main punches      %lld\n", mainCount);
    std::printf("source punches    %lld (appended %d, skipped %d, failed %d)\n", sourceCount, counts.appended,
                counts.skipped, counts.failed);
    std::printf("import            %.2f s\n", importSeconds);
    std::printf("floor             %.2f s (the appended punches inserted once in one transaction)\n", floorSeconds);
    std::printf("ratio             %.2f (goal: at most 3)\n", floorSeconds > 0 ? importSeconds / floorSeconds : 0.0);
    std::printf("import peak RSS   %.0f MiB (the whole program while importing)\n", importPeakMiB);
    return 0;
}
