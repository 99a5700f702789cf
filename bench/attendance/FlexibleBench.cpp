// Times the flexible working time on a synthetic site in a copy of the template database:
// departments of 50 holders, four punches at an attendance door on every weekday of a year and
// a confirmed leave per holder and month. Measured: pairing a month into three stages and
// writing its daily rows, and the period sums of the year; each against its floor, the same
// ordered SELECT of the punches read once and the same rows written once in one transaction.
// Printed: the holders, each time, its floor and their ratio (medians of the runs), and the
// resident memory of each computation: its peak over the runs and how far that lies above the
// size the process had before them. With --mariadb the site is copied into the MariaDB test
// database (MariaDbSite.h) and every run works there.
//
//   flexible_worktime_bench [--holders N] [--runs N] [--mariadb]
#include "BenchSupport.h"
#include "FlexibleTables.h"
#include "MariaDbSite.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qz::attendance;

using benchsupport::median;

namespace {

constexpr int kYear = 2025;
const QStringList kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

double timed(int runs, const std::function<bool()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!work()) {
            std::fprintf(stderr, "run failed\n");
            return -1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

bool fillSite(QSqlDatabase& db, int holders)
{
    QSqlQuery q(db);
    db.transaction();
    bool ok = q.exec("INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1)")
              && q.prepare("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)");
    for (int d = 0; ok && d < (holders + 49) / 50; ++d) {
        q.addBindValue(QStringLiteral("D%1").arg(d, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Department %1").arg(d));
        ok = q.exec();
    }
    QSqlQuery holder(db), punch(db), leave(db);
    ok = ok && holder.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)")
         && punch.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES (?, ?, ?, 1)")
         && leave.prepare("INSERT INTO LeaveData (HolderNo, LeaveDate, FromTime, ToTime, Confirm) VALUES (?, ?, '13:00', '17:30', 1)");
    const QStringList times = {"07:58:12", "12:01:40", "12:02:05", "13:00:30", "17:31:00"};
    for (int h = 0; ok && h < holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        holder.addBindValue(no);
        holder.addBindValue(QStringLiteral("Holder %1").arg(h));
        holder.addBindValue(QStringLiteral("D%1").arg(h / 50, 4, 10, QLatin1Char('0')));
        ok = holder.exec();
        for (QDate day(kYear, 1, 1); ok && day.year() == kYear; day = day.addDays(1)) {
            if (day.dayOfWeek() > 5)
                continue;
            for (const QString& time : times) {
                punch.addBindValue(no);
                punch.addBindValue(day);
                punch.addBindValue(time);
                ok = ok && punch.exec();
            }
            if (day.day() == 10) {
                leave.addBindValue(no);
                leave.addBindValue(day);
                ok = ok && leave.exec();
            }
        }
    }
    return benchsupport::endSiteFill(db, ok);
}

// The floor: the punch SELECT read once, then the rows written once, in one transaction.
bool floorRun(QSqlDatabase& db, const FlexibleRequest& request, const QString& insertSql,
              const std::vector<QVariantList>& rows)
{
    const qz::records::Statement punches = flexiblePunchStatement(request);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(punches.sql);
    for (const QVariant& value : punches.values)
        query.addBindValue(value);
    if (!query.exec())
        return false;
    while (query.next())
        for (int c = 0; c < 3; ++c)
            (void)query.value(c);
    query.finish();
    db.transaction();
    QSqlQuery insert(db);
    bool ok = insert.prepare(insertSql);
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row.at(i));
        ok = ok && insert.exec();
    }
    return ok && db.commit();
}

// The rows of a table's columns as the computation wrote them, for the floor's inserts.
std::vector<QVariantList> tableRows(QSqlDatabase& db, const QString& sql)
{
    std::vector<QVariantList> rows;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(sql);
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < query.record().count(); ++c)
            row << query.value(c);
        rows.push_back(row);
    }
    return rows;
}

// The peak resident memory of a computation's runs and its rise over the size before them.
struct Memory {
    double before = 0;
    double peak = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const benchsupport::SiteOptions options = benchsupport::siteOptions(app, 3, true);
    const int holders = options.holders;
    const int runs = options.runs;

    QTemporaryDir dir;
    QSqlDatabase db;
    if (!benchsupport::openTemplateCopy(dir, db) || !fillSite(db, holders))
        return 1;
    if (options.mariadb)
        db = benchsupport::copyToMariaDb(db);

    const QString key = newFlexibleSessionKey(db);
    const FlexibleRequest month{{}, QDate(kYear, 3, 1), QDate(kYear, 3, 31), FlexibleStages::Three, 30};
    const FlexibleRequest year{{}, QDate(kYear, 1, 1), QDate(kYear, 12, 31), FlexibleStages::Six, 30};
    // The window's progress box, never cancelled.
    const FlexibleProgress goOn = [](int, int) { return true; };

    Memory pairingMemory;
    pairingMemory.before = benchsupport::startPeakMemory();
    const double pairing = timed(runs, [&] {
        QString error;
        if (computeFlexibleDays(db, key, month, kWeekdays, goOn, &error) == FlexibleOutcome::Done)
            return true;
        std::fprintf(stderr, "pairing: %s\n", qPrintable(error));
        return false;
    });
    pairingMemory.peak = benchsupport::peakMiB();

    Memory sumsMemory;
    sumsMemory.before = benchsupport::startPeakMemory();
    const double sums = timed(runs, [&] {
        QString error;
        if (computeFlexibleSums(db, key, year, goOn, &error) == FlexibleOutcome::Done)
            return true;
        std::fprintf(stderr, "sums: %s\n", qPrintable(error));
        return false;
    });
    sumsMemory.peak = benchsupport::peakMiB();

    const std::vector<QVariantList> dayRows = tableRows(db, "SELECT * FROM FlexibleWT");
    const double pairingFloor = timed(runs, [&] {
        QSqlQuery clear(db);
        return clear.exec("DELETE FROM FlexibleWT")
               && floorRun(db, month,
                           "INSERT INTO FlexibleWT (HolderNo, FDate, AMS, AME, PMS, PME, OTS, OTE, SumAM, SumPM, SumOT, SumTotal,"
                           " DayOfAWeek, SessionKey) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           dayRows);
    });
    const std::vector<QVariantList> sumRows =
        tableRows(db, "SELECT HolderNo, StartDate, EndDate, SumTotal, SumHr, SumMin, SessionKey FROM FlexibleWTSum");
    const double sumsFloor = timed(runs, [&] {
        QSqlQuery clear(db);
        return clear.exec("DELETE FROM FlexibleWTSum")
               && floorRun(db, year,
                           "INSERT INTO FlexibleWTSum (HolderNo, StartDate, EndDate, SumTotal, SumHr, SumMin, SessionKey)"
                           " VALUES (?,?,?,?,?,?,?)",
                           sumRows);
    });

    std::printf("holders %d, daily rows %zu, holder rows %zu%s\n", holders, dayRows.size(), sumRows.size(),
                options.mariadb ? ", on MariaDB" : "");
    std::printf("pairing a month: %.1f ms, floor %.1f ms, ratio %.2f; memory peak %.1f MB, +%.1f MB\n", pairing,
                pairingFloor, pairing / pairingFloor, pairingMemory.peak, pairingMemory.peak - pairingMemory.before);
    std::printf("sums of a year:  %.1f ms, floor %.1f ms, ratio %.2f; memory peak %.1f MB, +%.1f MB\n", sums, sumsFloor,
                sums / sumsFloor, sumsMemory.peak, sumsMemory.peak - sumsMemory.before);
    return 0;
}
