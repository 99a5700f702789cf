// Times a Record Collection run in which every punch of a branch database is already present in
// the main database, for a branch whose punches mostly carry cards no holder has, against the
// same run for a branch whose punches all have a holder, and against its floor. A branch: a
// database of the suite with one device (ID 1) of two doors and --punches punches (default
// 25,000) over the 31 days of a month. In the first branch (March) --without-holder P percent
// (default 80) of them carry no holder (NULL and empty holder numbers in turn) and the card of
// one of 400 unknown cards, the rest one of 100 holders; the second branch (May) has only the
// holders' punches. A branch stored its punches by controller downloads, each of many days, so
// consecutive punches lie on different days, and those without a holder come in runs: of every
// 500 punches, the first 5 P have none. The main database knows the device, its doors and the
// holders; a first run of each branch stores its punches, and the runs after it, the ones
// timed, the two branches in turn, find each of them present. The floor, on a fresh copy of
// the main database filled by plain inserts, reads the first branch's punches once and the
// main database's punches of its days once. Each figure is the fastest of --repeat timings
// (default 3), so that a busy machine disturbs it less. Printed: the runs, their ratio (goal:
// at most 1.5) and their ratios to the floor.
//
// With --mariadb the main database is the MariaDB database named by QZTEST_MYSQL_PORT, _USER,
// _PASS and _DB (its DeviceUnit, DoorUnit, IOData, HolderData and AttendRule are made afresh and
// the template's other tables made where missing: give it a database of its own); the branches
// stay SQLite files. The work files go into a new folder inside --folder, which is made when it
// does not exist yet.
//
//   record_collection_bench [--punches N] [--without-holder P] [--repeat N] [--folder DIR] [--mariadb]
#include "../WorkFolder.h"
#include "../attendance/MariaDbSite.h"
#include "PunchSite.h"
#include "qz/RowBatch.h"
#include "qz/WriteTransaction.h"
#include "qz/punchimport/PunchImport.h"
#include "qz/punchimport/SourceDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr int kHolders = 100;
constexpr int kUnknownCards = 400;
constexpr int kDays = 31;
constexpr int kRun = 500; // punches of a stretch, those without a holder first
constexpr int kMostPunches = 40000; // so that the last time stays within the day

QString holderNo(int i) { return QStringLiteral("H%1").arg(i % kHolders, 3, 10, QLatin1Char('0')); }

// A branch database: its file, the share of its punches without a holder and its first day.
struct Branch {
    QString file;
    int withoutHolderPercent;
    QDate firstDay;

    QDate lastDay(int punches) const { return firstDay.addDays(std::min(punches, kDays) - 1); }
};

struct Punch {
    QVariant holder;
    double card;
    QDate date;
    QString time;
    int door;
};

// The n-th punch of a branch (from 0): n mod 31 days after the branch's first day, at 07:00
// and 45 seconds more for every 31 punches before it, at doors 1 and 2 in turn; a punch without
// a holder has a NULL or an empty holder number in turn.
Punch punchAt(int n, const Branch& branch)
{
    const int seconds = 7 * 3600 + n / kDays * 45;
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const bool withoutHolder = n % kRun < branch.withoutHolderPercent * kRun / 100;
    const QVariant holder = !withoutHolder ? QVariant(holderNo(n))
                            : n % 2 == 0   ? QVariant(QMetaType(QMetaType::QString))
                                           : QVariant(QStringLiteral(""));
    return {holder, withoutHolder ? 900000.0 + n % kUnknownCards : 100000.0 + n % kHolders,
            branch.firstDay.addDays(n % kDays), time, 1 + n % 2};
}

// The device, its doors and the holders with their rules.
bool addSite(QSqlDatabase& db)
{
    qz::WriteTransaction transaction(db);
    return transaction.isOpen() && punchsite::addSite(db, kHolders, holderNo) && transaction.commit();
}

// The branch's punches.
bool addPunches(QSqlDatabase& db, int punches, const Branch& branch)
{
    qz::WriteTransaction transaction(db);
    qz::RowBatch insert(db, QStringLiteral("IOData"),
                        {QStringLiteral("HolderNo"), QStringLiteral("CardNo"), QStringLiteral("IODate"),
                         QStringLiteral("IOTime"), QStringLiteral("DoorNo"), QStringLiteral("IOStatus")},
                        {{QStringLiteral("DeviceNo"), QStringLiteral("1")}, {QStringLiteral("ManualCard"), QStringLiteral("0")}});
    bool ok = transaction.isOpen();
    for (int n = 0; ok && n < punches; ++n) {
        const Punch p = punchAt(n, branch);
        ok = insert.add({p.holder, p.card, p.date, p.time, p.door, p.door == 1 ? 11 : 12});
    }
    ok = ok && insert.flush();
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
    return ok && transaction.commit();
}

QSqlDatabase openFile(const QString& file, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open())
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
    return db;
}

// A main database with the site and no punches: a copy of the template at file, or the MariaDB
// test database with the tables the bench fills made afresh and the template's others made where
// missing. Invalid when that fails.
QSqlDatabase freshMain(bool mariadb, const QString& file, const QString& name)
{
    QSqlDatabase db;
    if (mariadb) {
        db = benchsupport::openMariaDb(name);
        const QStringList tables{QStringLiteral("DeviceUnit"), QStringLiteral("DoorUnit"), QStringLiteral("IOData"),
                                 QStringLiteral("HolderData"), QStringLiteral("AttendRule")};
        if (!db.open() || !benchsupport::makeTemplateTables(db, QStringLiteral(QZ_BENCH_TEMPLATE), tables)) {
            std::fprintf(stderr, "cannot prepare the MariaDB database: %s\n", qPrintable(db.lastError().text()));
            return {};
        }
    } else {
        if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), file)) {
            std::fprintf(stderr, "cannot copy the template\n");
            return {};
        }
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        db = openFile(file, name);
    }
    return db.isOpen() && addSite(db) ? db : QSqlDatabase();
}

void closeConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// One collection of the branch at file into main; the seconds it took, or -1 (the reason
// printed) when it failed or did not find what it should.
double collect(QSqlDatabase& main, const QString& branch, int expectAppended, int expectSkipped)
{
    QElapsedTimer timer;
    timer.start();
    qz::punchimport::SourceDatabase source(QString{}); // the branch is SQLite: no reader program
    qz::punchimport::ImportCounts counts;
    QString error;
    if (source.open(branch, QString(), &error) != qz::punchimport::SourceOpenError::None
        || qz::punchimport::importSource(main, source.db(), {}, &counts, &error) != qz::punchimport::ImportError::None) {
        std::fprintf(stderr, "collection failed: %s\n", qPrintable(error));
        return -1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (counts.appended != expectAppended || counts.skipped != expectSkipped || counts.failed != 0) {
        std::fprintf(stderr, "collection appended %d, skipped %d, failed %d; expected %d appended, %d skipped\n",
                     counts.appended, counts.skipped, counts.failed, expectAppended, expectSkipped);
        return -1;
    }
    return seconds;
}

// The branch's file with its punches; false when it cannot be written.
bool writeBranch(const Branch& branch, int punches)
{
    bool written = false;
    {
        QSqlDatabase db = freshMain(false, branch.file, QStringLiteral("branch"));
        written = db.isOpen() && addPunches(db, punches, branch);
    }
    closeConnection(QStringLiteral("branch"));
    return written;
}

// Each branch collected once into a fresh main database, and then each collected again repeat
// times, in turn; the seconds of the fastest of those runs of each, or -1.
std::pair<double, double> presentRuns(bool mariadb, const QString& dir, int punches, const Branch& first,
                                      const Branch& second, int repeat)
{
    std::pair<double, double> seconds(-1, -1);
    {
        QSqlDatabase main = freshMain(mariadb, dir + QStringLiteral("/main.db"), QStringLiteral("main"));
        if (main.isOpen() && collect(main, first.file, punches, 0) >= 0 && collect(main, second.file, punches, 0) >= 0) {
            for (int run = 0; run < repeat; ++run) {
                const double one = collect(main, first.file, 0, punches);
                const double two = one < 0 ? -1 : collect(main, second.file, 0, punches);
                if (two < 0) {
                    seconds = {-1, -1};
                    break;
                }
                seconds = run == 0 ? std::make_pair(one, two)
                                   : std::make_pair(std::min(seconds.first, one), std::min(seconds.second, two));
            }
        }
    }
    closeConnection(QStringLiteral("main"));
    return seconds;
}

// The floor: on a fresh main database holding both branches' punches, the branch's punches read
// once and the main database's punches of its days read once; the seconds of the fastest of
// repeat such reads, or -1.
double floorRun(bool mariadb, const QString& dir, int punches, const Branch& branch, const Branch& other, int repeat)
{
    double seconds = -1;
    {
        QSqlDatabase main = freshMain(mariadb, dir + QStringLiteral("/floor.db"), QStringLiteral("floor"));
        QSqlDatabase branchDb = openFile(branch.file, QStringLiteral("branch"));
        for (int run = 0; run < repeat && main.isOpen() && branchDb.isOpen()
                          && (run > 0 || (addPunches(main, punches, branch) && addPunches(main, punches, other)));
             ++run) {
            QElapsedTimer timer;
            timer.start();
            QSqlQuery source(branchDb);
            source.setForwardOnly(true);
            QSqlQuery stored(main);
            stored.setForwardOnly(true);
            stored.prepare(QStringLiteral("SELECT HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo FROM IOData "
                                          "WHERE IODate >= ? AND IODate <= ?"));
            stored.addBindValue(branch.firstDay);
            stored.addBindValue(branch.lastDay(punches));
            int read = 0;
            if (source.exec(QStringLiteral("SELECT DataNo, HolderNo, CardNo, IODate, IOTime, DeviceNo, DoorNo, No1, "
                                           "No2, No3, No4, IOStatus, ManualCard FROM IOData ORDER BY DataNo"))
                && stored.exec()) {
                while (source.next())
                    ++read;
                while (stored.next())
                    ++read;
            }
            if (read != 2 * punches) {
                std::fprintf(stderr, "the floor read %d rows, not %d\n", read, 2 * punches);
                seconds = -1;
                break;
            }
            const double taken = timer.nsecsElapsed() / 1e9;
            seconds = run == 0 ? taken : std::min(seconds, taken);
        }
    }
    closeConnection(QStringLiteral("branch"));
    closeConnection(QStringLiteral("floor"));
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("punches"), QStringLiteral("Punches of the branch."), QStringLiteral("N"),
                      QStringLiteral("25000")});
    parser.addOption({QStringLiteral("without-holder"), QStringLiteral("Percent of them without a holder."),
                      QStringLiteral("P"), QStringLiteral("80")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Timings of each figure, the fastest printed."),
                      QStringLiteral("N"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder of the work files."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("mariadb"),
                      QStringLiteral("The main database on the MariaDB server of QZTEST_MYSQL_* (its tables replaced).")});
    parser.process(app);
    const bool mariadb = parser.isSet(QStringLiteral("mariadb"));
    const int punches = parser.value(QStringLiteral("punches")).toInt();
    const int withoutHolder = parser.value(QStringLiteral("without-holder")).toInt();
    const int repeat = parser.value(QStringLiteral("repeat")).toInt();
    if (punches <= 0 || punches > kMostPunches || withoutHolder <= 0 || withoutHolder > 100 || repeat <= 0) {
        std::fprintf(stderr, "give 1 to %d punches, a share of 1 to 100 percent and a positive number of timings\n",
                     kMostPunches);
        return 1;
    }
    const std::unique_ptr<QTemporaryDir> work = benchsupport::makeWorkFolder(parser.value(QStringLiteral("folder")));
    if (!work)
        return 1;
    const QString dir = work->path();

    std::printf("branches of %d punches, %d %% and none without a holder, main database %s ...\n", punches,
                withoutHolder, mariadb ? "MariaDB" : "SQLite");
    std::fflush(stdout);
    const Branch mixed{dir + QStringLiteral("/branch-mixed.db"), withoutHolder, QDate(2026, 3, 1)};
    const Branch holders{dir + QStringLiteral("/branch-holders.db"), 0, QDate(2026, 5, 1)};
    if (!writeBranch(mixed, punches) || !writeBranch(holders, punches)) {
        std::fprintf(stderr, "cannot write the branches\n");
        return 1;
    }
    const auto [withoutHolders, allHolders] = presentRuns(mariadb, dir, punches, mixed, holders, repeat);
    const double floor = allHolders < 0 ? -1 : floorRun(mariadb, dir, punches, mixed, holders, repeat);
    if (floor < 0)
        return 1;
    std::printf("main database           %s\n", mariadb ? "MariaDB" : "SQLite");
    std::printf("branch punches          %d, all already present (fastest of %d runs)\n", punches, repeat);
    std::printf("%3d %% without a holder  %.2f s\n", withoutHolder, withoutHolders);
    std::printf("  all with a holder     %.2f s\n", allHolders);
    std::printf("ratio                   %.2f (goal: at most 1.5)\n", withoutHolders / allHolders);
    std::printf("floor                   %.3f s (the branch's punches and the stored ones of its days read once)\n",
                floor);
    std::printf("to the floor            %.1f and %.1f\n", withoutHolders / floor, allHolders / floor);
    return 0;
}
