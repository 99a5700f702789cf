#pragma once
// What the attendance benchmarks share: the median of timed runs, a statement read once in full
// (the floor's reads), the site database, a copy of the template in a temporary folder, a copy
// of a site file for one run, the end of filling a site, the command line that sizes it, and the
// process's resident memory.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace benchsupport {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The median of runs of work, in milliseconds.
inline double timed(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// Every row and column of a statement, read once.
inline int readAll(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    query.exec();
    int rows = 0;
    const int columns = query.record().count();
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            (void)query.value(c);
        ++rows;
    }
    return rows;
}

// Opens db on "site.db", a copy of the template database in dir (owner-only); false with a
// message on stderr when the template cannot be copied or the copy not opened.
inline bool openTemplateCopy(const QTemporaryDir& dir, QSqlDatabase& db)
{
    const QString file = dir.filePath("site.db");
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), file)) {
        std::fprintf(stderr, "cannot copy the template %s\n", QZ_BENCH_TEMPLATE);
        return false;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(file);
    return db.open();
}

// Reads the file once so that the timed runs start with it in the page cache.
inline void warmUp(const QString& file)
{
    QFile warm(file);
    if (warm.open(QIODevice::ReadOnly))
        while (!warm.read(1 << 20).isEmpty()) {
        }
}

// A copy of the site file for one run, opened under the connection name as the main program
// opens its database; the program ends with a message when the copy cannot be made or opened.
inline QSqlDatabase openCopy(const QString& site, const QString& copy, const QString& connection)
{
    QFile::remove(copy);
    if (!QFile::copy(site, copy)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(site), qPrintable(copy));
        std::exit(1);
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    warmUp(copy);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(copy);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(copy));
        std::exit(1);
    }
    QSqlQuery(db).exec("PRAGMA journal_mode=WAL");
    return db;
}

// Removes a copy of the site with its journal files.
inline void removeCopy(const QString& copy)
{
    for (const QString& suffix : {QString(), QString("-wal"), QString("-shm")})
        QFile::remove(copy + suffix);
}

// The end of filling a site: the rows committed when every statement went well, else the
// database's reason on stderr and nothing kept.
inline bool endSiteFill(QSqlDatabase& db, bool ok)
{
    if (!ok) {
        std::fprintf(stderr, "site: %s\n", qPrintable(db.lastError().text()));
        db.rollback();
        return false;
    }
    return db.commit();
}

// The holders of the site, the runs of each measurement and, where the benchmark offers it,
// whether it runs on a copy of the site in MariaDB (MariaDbSite.h), from the command line.
struct SiteOptions {
    int holders = 0;
    int runs = 1;
    bool mariadb = false;
};

inline SiteOptions siteOptions(const QCoreApplication& app, int runsByDefault, bool offersMariaDb = false)
{
    const QString runs = QString::number(runsByDefault);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"holders", "Holders on the site (default 2000).", "n", "2000"});
    parser.addOption({"runs", QStringLiteral("Runs of each measurement (default %1).").arg(runs), "n", runs});
    if (offersMariaDb)
        parser.addOption({"mariadb", "Copy the site into the MariaDB test database (QZTEST_MYSQL_*) and run there."});
    parser.process(app);
    return {parser.value("holders").toInt(), std::max(1, parser.value("runs").toInt()),
            offersMariaDb && parser.isSet("mariadb")};
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM"), or -1 when the system does not tell it.
inline double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The resident memory now, in MiB.
inline double residentMiB()
{
    return statusMiB("VmRSS");
}

// The peak of the resident memory since the last startPeakMemory, in MiB.
inline double peakMiB()
{
    return statusMiB("VmHWM");
}

// Hands freed heap back to the system and starts the peak again from the present size (Linux
// keeps the peak as VmHWM; writing "5" to clear_refs resets it). Returns the present size.
inline double startPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return residentMiB();
}

} // namespace benchsupport
