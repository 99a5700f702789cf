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
// With --day the source is imported one day at a time instead: the opening of the source and the
// import of one of its days into a fresh copy of the main database are timed, --repeat times
// (default 3; the medians printed), side by side without any check of the source (neither the
// whole file's check at its opening nor the proofs of its reads), with them on the first read of
// a changed state of the file (touched, then left to settle) and with them again on the state
// unchanged; beside them the time spent in the proofs of the reads and in the whole file's check
// on the first read, and SQLite's own checks of the whole file (integrity_check, quick_check).
// Then the same on copies of the source with an index over an expression and with an index of
// part of the table. With --every the import of all the source's punches is timed the same way
// (with --day, before the copies). Under callgrind (valgrind --tool=callgrind
// --instr-atstart=no) each opening and import is dumped apart, under "unchecked", "checked-first"
// and "checked-again" (the proofs within as the inclusive cost of the __wrap_ functions), and each
// PRAGMA under its text. For the figures of a large source:
//   punch_import_bench --main 100000 --source 1500000 --day --every

// With --locks every punch of the source, in rollback-journal mode, is imported while a connection
// of its own (SQLite tells its connections' locks apart as it tells another program's) commits a
// row into the source every 20 ms with a busy wait that outlasts any lock, as a program that
// writes the file does: printed are the longest of its commits (the longest time the import kept
// the source locked, and the commit's own time), beside the time the sqlite3 program takes to
// read the same rows of the file (its output thrown away; the median of three), and the peak
// resident memory of the import. For the figures of a large source:
//   punch_import_bench --main 100000 --source 1500000 --locks
//
// With --mariadb the main database is the MariaDB database named by QZTEST_MYSQL_PORT, _USER,
// _PASS and _DB (its DeviceUnit, DoorUnit, IOData, HolderData and AttendRule are made afresh and
// the template's other tables made where missing: give it a database of its own); the source
// stays a SQLite file. The floor then inserts the appended punches again on the same main
// database after deleting them. Run both forms back to back to compare the import on the two
// databases.
//
//   punch_import_bench [--main N] [--source N] [--folder DIR] [--mariadb | --locks | [--day] [--every] [--repeat N]]
#include "../WorkFolder.h"
#include "../attendance/MariaDbSite.h"
#include "PunchSite.h"
#include "qz/RowBatch.h"
#include "qz/SqliteFile.h"
#include "qz/TemplateSchema.h"
#include "qz/WriteTransaction.h"
#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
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

// The import with the checks of its source and without them, side by side: the link routes the
// calls of qz::checkTableRead and qz::isWholeSqliteDatabase through here (ld --wrap), which passes
// them on and times them unless the checks are off.
bool checkSource = true;
double proofSeconds = 0;     // in the proofs of the reads
double fileCheckSeconds = 0; // in the whole file's checks

} // namespace

extern "C" qz::SqliteFault __real__ZN2qz14checkTableReadERK12QSqlDatabaseRKNS_9TableReadEP7QString(
    const QSqlDatabase& db, const qz::TableRead& read, QString* reason);
extern "C" qz::SqliteFault __wrap__ZN2qz14checkTableReadERK12QSqlDatabaseRKNS_9TableReadEP7QString(
    const QSqlDatabase& db, const qz::TableRead& read, QString* reason)
{
    if (!checkSource)
        return qz::SqliteFault::None;
    QElapsedTimer timer;
    timer.start();
    const qz::SqliteFault fault = __real__ZN2qz14checkTableReadERK12QSqlDatabaseRKNS_9TableReadEP7QString(db, read, reason);
    proofSeconds += timer.nsecsElapsed() / 1e9;
    return fault;
}

extern "C" qz::SqliteFault __real__ZN2qz21isWholeSqliteDatabaseERK12QSqlDatabaseRK7QStringRK5QListIS3_EPS3_(
    const QSqlDatabase& db, const QString& path, const QStringList& tables, QString* reason);
extern "C" qz::SqliteFault __wrap__ZN2qz21isWholeSqliteDatabaseERK12QSqlDatabaseRK7QStringRK5QListIS3_EPS3_(
    const QSqlDatabase& db, const QString& path, const QStringList& tables, QString* reason)
{
    if (!checkSource)
        return qz::SqliteFault::None;
    QElapsedTimer timer;
    timer.start();
    const qz::SqliteFault fault =
        __real__ZN2qz21isWholeSqliteDatabaseERK12QSqlDatabaseRK7QStringRK5QListIS3_EPS3_(db, path, tables, reason);
    fileCheckSeconds += timer.nsecsElapsed() / 1e9;
    return fault;
}

namespace {

// The opening of the source and the import of the punches selected into a fresh copy of the main
// database, in seconds, and the time spent in the checks of the source within them; under
// callgrind the instructions of both are dumped under the name given.
struct ImportTimes {
    double open = 0;
    double import = 0;
    double proof = 0;
    double fileCheck = 0;
};

bool importOnce(const QString& mainCopy, const QString& main, const QString& source,
                const qz::punchimport::PunchSelection& selection, const char* name, ImportTimes* times,
                qz::punchimport::ImportCounts* counts)
{
    QFile::remove(main);
    if (!QFile::copy(mainCopy, main)) {
        std::fprintf(stderr, "cannot copy the main database\n");
        return false;
    }
    bool ok = false;
    proofSeconds = 0;
    fileCheckSeconds = 0;
    {
        QSqlDatabase db = openFile(main, QStringLiteral("once"));
        CALLGRIND_ZERO_STATS;
        qz::punchimport::SourceDatabase sourceDb(QString{}); // the source is SQLite: no reader program
        QString error;
        QElapsedTimer timer;
        timer.start();
        if (sourceDb.open(source, QString(), &error) != qz::punchimport::SourceOpenError::None) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        } else {
            times->open = timer.nsecsElapsed() / 1e9;
            timer.restart();
            *counts = {};
            ok = qz::punchimport::importSource(db, sourceDb.db(), selection, counts, &error)
                 == qz::punchimport::ImportError::None;
            times->import = timer.nsecsElapsed() / 1e9;
            if (!ok)
                std::fprintf(stderr, "import failed: %s\n", qPrintable(error));
        }
        sourceDb.close();
        CALLGRIND_DUMP_STATS_AT(name);
        db.close();
    }
    times->proof = proofSeconds;
    times->fileCheck = fileCheckSeconds;
    QSqlDatabase::removeDatabase(QStringLiteral("once"));
    QFile::remove(main);
    return ok;
}

// The figures of one source and selection: repeat times, the source touched first (a new state
// of the file) and left to settle, its opening and the import without any check of the source,
// with the checks (the first read of that state) and with them again (the state unchanged).
// Returns the median time of the proofs on the first read, or a negative number on failure.
double timeImports(const QString& mainCopy, const QString& source, const qz::punchimport::PunchSelection& selection,
                   int repeat, const QString& dir, const char* shape)
{
    std::vector<double> plain, first, second, plainImports, firstImports, secondImports, proofs, fileChecks, checksAgain;
    qz::punchimport::ImportCounts counts;
    const QString main = dir + QStringLiteral("/once.db");
    for (int run = 0; run < repeat; ++run) {
        QFile touched(source);
        if (!touched.open(QIODevice::ReadWrite)
            || !touched.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime)) {
            std::fprintf(stderr, "cannot touch the source\n");
            return -1;
        }
        touched.close();
        QThread::msleep((qz::kSourceSettleSeconds + 1) * 1000);
        ImportTimes times;
        checkSource = false;
        if (!importOnce(mainCopy, main, source, selection, "unchecked", &times, &counts))
            return -1;
        plain.push_back(times.open + times.import);
        plainImports.push_back(times.import);
        checkSource = true;
        if (!importOnce(mainCopy, main, source, selection, "checked-first", &times, &counts))
            return -1;
        first.push_back(times.open + times.import);
        firstImports.push_back(times.import);
        proofs.push_back(times.proof);
        fileChecks.push_back(times.fileCheck);
        if (!importOnce(mainCopy, main, source, selection, "checked-again", &times, &counts))
            return -1;
        second.push_back(times.open + times.import);
        secondImports.push_back(times.import);
        checksAgain.push_back(times.proof + times.fileCheck);
    }
    std::printf("source            %s, %.0f MB\n", shape, QFileInfo(source).size() / 1e6);
    std::printf("imported          %s: %d punches selected, %d appended\n",
                selection.all ? "every punch" : qPrintable(selection.from.toString(Qt::ISODate)), counts.punchesSelected,
                counts.appended);
    std::printf("open + import, medians of %d:\n", repeat);
    std::printf("  without any check of the source   %.3f s (import alone %.3f s)\n", median(plain), median(plainImports));
    std::printf("  with them, first read of a state  %.3f s (import alone %.3f s), %.3f x\n", median(first),
                median(firstImports), median(first) / median(plain));
    std::printf("    of which the proofs of the reads %.3f s, the whole file's check %.3f s\n", median(proofs),
                median(fileChecks));
    std::printf("  with them, the state unchanged    %.3f s (import alone %.3f s), %.3f x\n", median(second),
                median(secondImports), median(second) / median(plain));
    std::printf("    of which the checks              %.3f s\n", median(checksAgain));
    std::fflush(stdout);
    return median(proofs);
}

// The time of one PRAGMA on the file, in seconds, and its first line; under callgrind its
// instructions dumped under its text.
std::pair<double, QString> timePragma(const QString& file, const char* pragma)
{
    const QString name = QStringLiteral("pragma");
    std::pair<double, QString> result;
    {
        QSqlDatabase db = openFile(file, name);
        CALLGRIND_ZERO_STATS;
        QElapsedTimer timer;
        timer.start();
        QSqlQuery q(db);
        result.second = q.exec(QLatin1String(pragma)) && q.next() ? q.value(0).toString() : q.lastError().text();
        result.first = timer.nsecsElapsed() / 1e9;
        CALLGRIND_DUMP_STATS_AT(pragma);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The --day and --every figures of the source as built, beside SQLite's own checks of the file;
// then with --day a day's figures of copies of it with an index over an expression and with an
// index of part of the table.
int timeChecks(const QString& mainCopy, const QString& source, const QDate& day, bool oneDay, bool every, int repeat,
               const QString& dir)
{
    CALLGRIND_START_INSTRUMENTATION;
    const double dayProof = oneDay ? timeImports(mainCopy, source, {false, day, day}, repeat, dir, "as built") : 0;
    const double everyProof = every && dayProof >= 0 ? timeImports(mainCopy, source, {}, repeat, dir, "as built") : 0;
    if (dayProof < 0 || everyProof < 0)
        return 1;
    const auto [integritySeconds, integrity] = timePragma(source, "PRAGMA integrity_check");
    const auto [quickSeconds, quick] = timePragma(source, "PRAGMA quick_check");
    std::printf("integrity_check   %.3f s (%s)\n", integritySeconds, qPrintable(integrity));
    if (oneDay)
        std::printf("  the proofs of the reads of a day's first read  %.3f x of it\n", dayProof / integritySeconds);
    if (every)
        std::printf("  the proofs of the reads of every punch's first read  %.3f x of it\n", everyProof / integritySeconds);
    std::printf("quick_check       %.3f s (%s)\n", quickSeconds, qPrintable(quick));
    if (!oneDay) {
        CALLGRIND_STOP_INSTRUMENTATION;
        return 0;
    }
    const std::pair<const char*, const char*> shapes[] = {
        {"with an index over an expression", "CREATE INDEX IOData_Month ON IOData (substr(IODate, 1, 7))"},
        {"with an index of part of the table", "CREATE INDEX IOData_Out ON IOData (HolderNo) WHERE IOStatus = 12"},
    };
    for (const auto& [shape, index] : shapes) {
        const QString copy = dir + QStringLiteral("/indexed.db");
        QFile::remove(copy);
        if (!QFile::copy(source, copy)) {
            std::fprintf(stderr, "cannot copy the source\n");
            return 1;
        }
        {
            QSqlDatabase db = openFile(copy, QStringLiteral("index"));
            QSqlQuery q(db);
            if (!q.exec(QLatin1String(index))) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                return 1;
            }
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("index"));
        if (timeImports(mainCopy, copy, {false, day, day}, repeat, dir, shape) < 0)
            return 1;
        QFile::remove(copy);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}

// A program writing the source while it is imported: a connection of its own commits a row every
// 20 ms, with a busy wait of ten minutes, and keeps the longest of its commits.
class LockProbe {
public:
    explicit LockProbe(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 600000);
        m_ready = sqlite3_exec(m_db, "PRAGMA synchronous = OFF; CREATE TABLE IF NOT EXISTS LockProbe (n INTEGER)", nullptr,
                               nullptr, nullptr)
                  == SQLITE_OK;
        m_thread = std::thread([this] {
            while (!m_stop) {
                const auto began = std::chrono::steady_clock::now();
                if (sqlite3_exec(m_db, "BEGIN IMMEDIATE; INSERT INTO LockProbe VALUES (1); COMMIT", nullptr, nullptr, nullptr)
                    != SQLITE_OK) {
                    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                    ++m_failed;
                }
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                m_longest = std::max(m_longest.load(), took);
                ++m_commits;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~LockProbe()
    {
        stop();
        sqlite3_close(m_db);
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool ready() const { return m_ready; }
    double longestSeconds() const { return m_longest; }
    int commits() const { return m_commits; }
    int failed() const { return m_failed; }

private:
    sqlite3* m_db = nullptr;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_longest{0};
    std::atomic<int> m_commits{0};
    std::atomic<int> m_failed{0};
    std::thread m_thread;
};

// The time the sqlite3 program takes to read every punch of the file as the import selects them,
// its output thrown away; negative where it cannot run.
double sqlite3ReadSeconds(const QString& file)
{
    QProcess sqlite3;
    sqlite3.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sqlite3.start(QStringLiteral("sqlite3"),
                  {file, QStringLiteral("SELECT DataNo, HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, No1, No2, No3, "
                                        "No4, IOStatus, ManualCard FROM IOData ORDER BY DataNo")});
    if (!sqlite3.waitForStarted() || !sqlite3.waitForFinished(-1) || sqlite3.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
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

// Imports every punch of the SQLite source into db, timed from the opening of the source (seconds)
// with the peak resident memory meanwhile (peakMiB); false, the cause printed, when that fails.
bool importWhole(QSqlDatabase& db, const QString& source, qz::punchimport::ImportCounts& counts, double& seconds,
                 double& peakMiB)
{
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    qz::punchimport::SourceDatabase sourceDb(QString{}); // the source is SQLite: no reader program
    QString error;
    if (sourceDb.open(source, QString(), &error) != qz::punchimport::SourceOpenError::None
        || qz::punchimport::importSource(db, sourceDb.db(), {}, &counts, &error) != qz::punchimport::ImportError::None) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(error));
        return false;
    }
    seconds = timer.nsecsElapsed() / 1e9;
    peakMiB = peakMemoryMiB();
    return true;
}

// The --locks figures: every punch of the source, put in rollback-journal mode, imported into
// main while LockProbe writes the source.
int timeLocks(const QString& main, const QString& source)
{
    {
        QSqlDatabase db = openFile(source, QStringLiteral("journal"));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = DELETE"))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    std::vector<double> reads;
    for (int run = 0; run < 3; ++run)
        reads.push_back(sqlite3ReadSeconds(source));
    const double read = median(reads);
    qz::punchimport::ImportCounts counts;
    double importSeconds = 0;
    double peakMiB = 0;
    double longest = 0;
    int commits = 0;
    int failed = 0;
    {
        QSqlDatabase db = openFile(main, QStringLiteral("main"));
        LockProbe probe(source);
        if (!probe.ready()) {
            std::fprintf(stderr, "cannot write the source\n");
            return 1;
        }
        if (!importWhole(db, source, counts, importSeconds, peakMiB))
            return 1;
        probe.stop();
        longest = probe.longestSeconds();
        commits = probe.commits();
        failed = probe.failed();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("main"));
    std::printf("source            %lld punches, %.0f MB, rollback journal\n", static_cast<long long>(counts.punchesSelected),
                QFileInfo(source).size() / 1e6);
    std::printf("import            %.2f s (open + import of every punch: %d appended, %d skipped)\n", importSeconds,
                counts.appended, counts.skipped);
    std::printf("longest commit    %.3f s of the writer's %d commits meanwhile (%d failed): the longest time the source "
                "was locked, and the commit's own\n",
                longest, commits, failed);
    std::printf("sqlite3 read      %.3f s (the same rows, median of 3)%s\n", read,
                read < 0 ? " -- the sqlite3 program did not run" : "");
    if (read > 0)
        std::printf("ratio             %.2f (goal: at most 1.5)\n", longest / read);
    std::printf("import peak RSS   %.0f MiB (the whole program while importing)\n", peakMiB);
    return 0;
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
    parser.addOption({QStringLiteral("every"),
                      QStringLiteral("Time the opening of the source and the import of all its punches, with and without checks.")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Runs of --day and --every."), QStringLiteral("N"),
                      QStringLiteral("3")});
    parser.addOption({QStringLiteral("locks"),
                      QStringLiteral("Time how long the import of every punch keeps the source locked for a program writing it.")});
    parser.process(app);
    const bool mariadb = parser.isSet(QStringLiteral("mariadb"));
    const bool oneDay = parser.isSet(QStringLiteral("day"));
    const bool every = parser.isSet(QStringLiteral("every"));
    const bool locks = parser.isSet(QStringLiteral("locks"));
    if (mariadb && (oneDay || every || locks)) {
        std::fprintf(stderr, "--day, --every and --locks run on a SQLite main database\n");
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

    if (oneDay || every) // a day in the middle of the source's
        return timeChecks(floorMain, source, punchAt(sourceCount / 2, sourceStart).date, oneDay, every,
                          std::max(1, parser.value(QStringLiteral("repeat")).toInt()), dir);
    if (locks)
        return timeLocks(main, source);

    // The import.
    double importSeconds = 0;
    double importPeakMiB = 0;
    qz::punchimport::ImportCounts counts;
    {
        QSqlDatabase db = mariadb ? serverMain : openFile(main, QStringLiteral("main"));
        if (!importWhole(db, source, counts, importSeconds, importPeakMiB))
            return 1;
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
