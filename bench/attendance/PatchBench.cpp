// Times the punch patch of one hand-entered punch over a year for many holders, one holder at
// a time as the patch window runs it, against its floor. The site: a copy of the template
// with the holders, a year of arrangements (weekends left empty) and two device punches on
// about a tenth of the days, some of them at the patched time. The floor gives the same result
// with the least work: the arrangement and punch rows read once for all holders, the same punch
// and queue rows inserted with plain prepared INSERTs in one committed transaction (plain BEGIN
// IMMEDIATE and COMMIT), on a fresh copy of the site. The patch commits once per holder, as each
// patch is a user's action of its own, so the ratio includes those commits. Printed: rows
// written, the patch time, the floor time and their ratio (medians of the runs).
//
//   punch_patch_bench [--holders N] [--year YYYY] [--runs N]
#include "ManualPunch.h"

#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

using namespace qz::attendance;

namespace {

const QString kTime = QStringLiteral("08:00:00");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString holderNo(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }

bool fillSite(const QString& file, int holders, int year)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QRandomGenerator random(20261212);
    {
        qz::WriteTransaction transaction(db);
        QSqlQuery holder(db), arrange(db), punch(db);
        holder.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, 'D1', 1)");
        QString cells;
        QString marks;
        for (int day = 1; day <= 31; ++day) {
            cells += QStringLiteral(", Day%1").arg(day);
            marks += QStringLiteral(", ?");
        }
        arrange.prepare("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo" + cells + ") VALUES (?, ?, ?" + marks + ")");
        punch.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) "
                      "VALUES (?, ?, ?, 1, 1, 11, 0)");
        for (int i = 0; i < holders; ++i) {
            holder.addBindValue(holderNo(i));
            holder.addBindValue(QStringLiteral("Holder %1").arg(i));
            if (!holder.exec())
                return false;
            for (int month = 1; month <= 12; ++month) {
                const QDate first(year, month, 1);
                arrange.addBindValue(holderNo(i));
                arrange.addBindValue(year);
                arrange.addBindValue(month);
                for (int day = 1; day <= 31; ++day) {
                    const QDate date(year, month, day);
                    arrange.addBindValue(day <= first.daysInMonth() && date.dayOfWeek() <= 5 ? QStringLiteral("A")
                                                                                              : QString(""));
                }
                if (!arrange.exec())
                    return false;
            }
            for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
                if (random.bounded(10) != 0)
                    continue;
                for (const QString& time : {random.bounded(2) ? kTime : QStringLiteral("07:58:00"),
                                            QStringLiteral("17:01:00")}) {
                    punch.addBindValue(holderNo(i));
                    punch.addBindValue(day);
                    punch.addBindValue(time);
                    if (!punch.exec())
                        return false;
                }
            }
        }
        if (!transaction.commit())
            return false;
    }
    db.close();
    return true;
}

// The same result as the patches of every holder, the least a plain program does for it: the
// arrangement rows and the punches at the patched time read once for all holders, the same punch
// and queue rows inserted with plain prepared INSERTs, one committed transaction. The number of
// punches written; -1 when a statement failed.
int floorForAll(QSqlDatabase& db, int holders, const QDate& from, const QDate& to)
{
    QSqlQuery transaction(db);
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return -1;
    // holder -> the days of the range whose arrangement cell is empty, and the days that already
    // hold a punch at the patched time.
    std::map<QString, std::set<QDate>> empty, taken;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString cells;
    for (int day = 1; day <= 31; ++day)
        cells += QStringLiteral(", Day%1").arg(day);
    query.prepare("SELECT HolderNo, YearNo, MonthNo" + cells + " FROM ArrangeData WHERE YearNo >= ? AND YearNo <= ?");
    query.addBindValue(from.year());
    query.addBindValue(to.year());
    if (!query.exec())
        return -1;
    while (query.next()) {
        std::set<QDate>& days = empty[query.value(0).toString()];
        for (int day = 1; day <= 31; ++day) {
            const QDate date(query.value(1).toInt(), query.value(2).toInt(), day);
            if (date.isValid() && query.value(2 + day).toString().isEmpty())
                days.insert(date);
        }
    }
    query.prepare("SELECT HolderNo, IODate FROM IOData WHERE IOTime = ? AND IODate >= ? AND IODate <= ?");
    query.addBindValue(kTime);
    query.addBindValue(from);
    query.addBindValue(to);
    if (!query.exec())
        return -1;
    while (query.next())
        taken[query.value(0).toString()].insert(query.value(1).toDate());

    QSqlQuery punch(db), queue(db);
    punch.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, IOStatus, Reason, CardNo, DeviceNo, DoorNo, "
                  "ManualCard) VALUES (?, ?, ?, 11, '', NULL, 1, 1, 1)");
    queue.prepare("INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES (?, ?, ?, ?)");
    int written = 0;
    for (int i = 0; i < holders; ++i) {
        const QString holder = holderNo(i);
        const std::set<QDate>& emptyDays = empty[holder];
        const std::set<QDate>& takenDays = taken[holder];
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            if (emptyDays.count(day) || takenDays.count(day))
                continue;
            punch.addBindValue(holder);
            punch.addBindValue(day);
            punch.addBindValue(kTime);
            queue.addBindValue(holder);
            queue.addBindValue(day.year());
            queue.addBindValue(day.month());
            queue.addBindValue(day.day());
            if (!punch.exec() || !queue.exec())
                return -1;
            ++written;
        }
    }
    return transaction.exec(QStringLiteral("COMMIT")) ? written : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"holders", "Holders patched.", "n", "1000"});
    parser.addOption({"year", "Year patched.", "yyyy", "2025"});
    parser.addOption({"runs", "Timed runs.", "n", "3"});
    parser.process(app);
    const int holders = parser.value("holders").toInt();
    const int year = parser.value("year").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());
    const QDate from(year, 1, 1);
    const QDate to(year, 12, 31);

    QTemporaryDir dir;
    const QString site = dir.filePath("site.db");
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), site) || !fillSite(site, holders, year)) {
        std::fprintf(stderr, "cannot build the site\n");
        return 1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("site"));

    std::vector<double> patchTimes, floorTimes;
    int patched = 0;
    int floorRows = 0;
    for (int run = 0; run < runs; ++run) {
        for (const bool floor : {false, true}) {
            const QString copy = dir.filePath(QStringLiteral("run%1%2.db").arg(run).arg(floor));
            QFile::copy(site, copy);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("run"));
                db.setDatabaseName(copy);
                db.open();
                QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                int written = 0;
                QElapsedTimer timer;
                timer.start();
                if (floor) {
                    written = floorForAll(db, holders, from, to);
                    if (written < 0) {
                        std::fprintf(stderr, "floor failed: %s\n", qPrintable(db.lastError().text()));
                        return 1;
                    }
                }
                for (int i = 0; !floor && i < holders; ++i) {
                    PunchPatch patch;
                    patch.holderNo = holderNo(i);
                    patch.time = kTime;
                    patch.deviceNo = 1;
                    patch.doorNo = 1;
                    patch.from = from;
                    patch.to = to;
                    QString error;
                    const std::optional<int> rows = patchPunches(db, patch, &error);
                    if (!rows) {
                        std::fprintf(stderr, "patch failed: %s\n", qPrintable(error));
                        return 1;
                    }
                    written += *rows;
                }
                (floor ? floorTimes : patchTimes).push_back(timer.nsecsElapsed() / 1e9);
                (floor ? floorRows : patched) = written;
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("run"));
            QFile::remove(copy);
        }
    }
    const double patch = median(patchTimes);
    const double floor = median(floorTimes);
    std::printf("holders %d, year %d: %d punches written (floor %d), %d runs\n", holders, year, patched, floorRows, runs);
    std::printf("patch %.3f s, floor %.3f s, ratio %.2f\n", patch, floor, floor > 0 ? patch / floor : 0.0);
    return 0;
}
