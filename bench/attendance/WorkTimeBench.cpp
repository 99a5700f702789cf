// Times the working-time computation of a year against its floor on a synthetic site in a copy
// of the template database: departments of 50 holders, a two-section shift arranged on every
// weekday of the year, and four punches (arrival, lunch out and in, leaving, their minutes and
// seconds varying) on each of those days at an attendance door, about 1,040 punches per holder.
// The floor reads the same punches and arrangement rows once and writes the same WorkTimeData
// rows once, in one transaction. Printed: the holders and punches, the time, the floor and
// their ratio (medians of the runs). With --mariadb the site is copied into the MariaDB test
// database (MariaDbSite.h) and the computation and its floor run there.
//
// With --db the bench times the working time of the period --from..--to of all holders on a copy
// of a site of make_attendance_site instead (FILE itself is not changed), for example the month of
// a site of 1,000 holders:
//
//   make_attendance_site --out site.db --holders 1000 --seed 13
//   worktime_bench --db site.db --from 2024-03-01 --to 2024-03-31 --runs 1
//
// The computation is kept out of line as timedWorkTime, so that an instruction count can single
// it out (valgrind --tool=callgrind --toggle-collect='*timedWorkTime*').
//
//   worktime_bench [--holders N] [--runs N] [--mariadb]
//   worktime_bench --db FILE --from YYYY-MM-DD --to YYYY-MM-DD [--runs N]
#include "BenchSupport.h"
#include "MariaDbSite.h"
#include "WorkTimeComputation.h"

#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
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

using namespace qz::worktime;

using benchsupport::readAll;
using benchsupport::timed;

namespace {

constexpr int kYear = 2025;

bool fillSite(QSqlDatabase& db, int holders, int* punches)
{
    QSqlQuery q(db);
    db.transaction();
    bool ok = q.exec("INSERT INTO ShiftType (ShiftNo, TotalTime, FlexibleShift, StartTime1, EndTime1, StartTime2, "
                     "EndTime2) VALUES ('D1', 510, 0, '08:00', '12:00', '13:00', '17:30')")
              && q.exec("INSERT INTO DoorUnit (DoorNo, AttendanceSelect) VALUES (1, 1)")
              && q.prepare("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)");
    for (int d = 0; ok && d < (holders + 49) / 50; ++d) {
        q.addBindValue(QStringLiteral("D%1").arg(d, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Department %1").arg(d));
        ok = q.exec();
    }
    QString days;
    for (int day = 1; day <= 31; ++day)
        days += QStringLiteral(", Day%1").arg(day);
    QSqlQuery holder(db), arrange(db), punch(db);
    ok = ok && holder.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)")
         && arrange.prepare("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo" + days + ") VALUES (?, ?, ?"
                            + QStringLiteral(", ?").repeated(31) + ")")
         && punch.prepare("INSERT INTO IOData (HolderNo, IODate, IOTime, DoorNo) VALUES (?, ?, ?, 1)");
    const int starts[] = {7 * 60 + 35, 12 * 60, 12 * 60 + 35, 17 * 60 + 30}; // minutes of the day
    *punches = 0;
    for (int h = 0; ok && h < holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        holder.addBindValue(no);
        holder.addBindValue(QStringLiteral("Holder %1").arg(h));
        holder.addBindValue(QStringLiteral("D%1").arg(h / 50, 4, 10, QLatin1Char('0')));
        ok = holder.exec();
        for (int month = 1; ok && month <= 12; ++month) {
            arrange.addBindValue(no);
            arrange.addBindValue(kYear);
            arrange.addBindValue(month);
            for (int day = 1; day <= 31; ++day) {
                const QDate date(kYear, month, day);
                const bool workday = date.isValid() && date.dayOfWeek() <= 5;
                arrange.addBindValue(workday ? QStringLiteral("D1") : QString());
                for (int i = 0; ok && workday && i < 4; ++i) {
                    // Minutes and seconds vary from holder to holder and day to day.
                    const int spread = (h * 7 + day * 3 + i) % 20;
                    punch.addBindValue(no);
                    punch.addBindValue(date);
                    punch.addBindValue(QStringLiteral("%1:%2:%3")
                                           .arg(starts[i] / 60, 2, 10, QLatin1Char('0'))
                                           .arg(starts[i] % 60 + spread, 2, 10, QLatin1Char('0'))
                                           .arg((h + day * 11 + i * 17) % 60, 2, 10, QLatin1Char('0')));
                    ok = punch.exec();
                    ++*punches;
                }
            }
            ok = ok && arrange.exec();
        }
    }
    return benchsupport::endSiteFill(db, ok);
}

// The timed computation, out of line for the instruction count.
[[gnu::noinline]] WorkTimeOutcome timedWorkTime(WorkTimeComputation& computation, const WorkTimePeriod& period)
{
    return computation.run(period, {});
}

// The working time of a period on a fresh copy of a generated site for each run: the median of
// the runs' times, the copy not timed.
int measureSite(const QString& site, const WorkTimePeriod& period, int runs)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("site.db"));
    bool ok = true;
    int holders = 0;
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        {
            QSqlDatabase db = benchsupport::openCopy(site, copy, QStringLiteral("worktime_site"));
            WorkTimeComputation computation(db);
            QElapsedTimer timer;
            timer.start();
            const WorkTimeOutcome outcome = timedWorkTime(computation, period);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            ok = outcome.ok && ok;
            holders = outcome.holders;
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("worktime_site"));
        benchsupport::removeCopy(copy);
    }
    std::sort(times.begin(), times.end());
    std::printf("%d holders, %s to %s%s\n", holders, qPrintable(period.from.toString(Qt::ISODate)),
                qPrintable(period.to.toString(Qt::ISODate)), ok ? "" : " (a run failed)");
    std::printf("working time of the period: %.1f ms\n", times[times.size() / 2]);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"holders", "Holders on the site (default 2000).", "n", "2000"});
    parser.addOption({"runs", "Runs of each measurement (default 3).", "n", "3"});
    parser.addOption({"mariadb", "Copy the site into the MariaDB test database (QZTEST_MYSQL_*) and run there."});
    parser.addOption({"db", "A site of make_attendance_site whose period is computed.", "file"});
    parser.addOption({"from", "The period's first day.", "yyyy-mm-dd"});
    parser.addOption({"to", "The period's last day.", "yyyy-mm-dd"});
    parser.process(app);
    const int runs = std::max(1, parser.value("runs").toInt());
    if (parser.isSet("db")) {
        const WorkTimePeriod period{QDate::fromString(parser.value("from"), Qt::ISODate),
                                    QDate::fromString(parser.value("to"), Qt::ISODate)};
        if (!period.from.isValid() || !period.to.isValid() || !QFile::exists(parser.value("db")))
            parser.showHelp(1);
        return measureSite(parser.value("db"), period, runs);
    }
    const benchsupport::SiteOptions options{parser.value("holders").toInt(), runs, parser.isSet("mariadb")};
    const int holders = options.holders;

    QTemporaryDir dir;
    QSqlDatabase db;
    int punches = 0;
    if (!benchsupport::openTemplateCopy(dir, db) || !fillSite(db, holders, &punches))
        return 1;
    if (options.mariadb)
        db = benchsupport::copyToMariaDb(db);
    else
        QSqlQuery(db).exec("PRAGMA journal_mode=WAL");

    WorkTimeComputation computation(db);
    bool ok = true;
    const double compute = timed(runs, [&] { ok = computation.run(WorkTimePeriod::wholeYear(kYear), {}).ok && ok; });

    QString days;
    for (int day = 1; day <= 31; ++day)
        days += QStringLiteral(", Day%1").arg(day);
    QString update = QStringLiteral("UPDATE WorkTimeData SET ");
    for (int m = 1; m <= 12; ++m)
        update += QStringLiteral("ArrangeTime%1 = ?, ActualTime%1 = ?, ").arg(m);
    update += QStringLiteral("SumArrangeTime = ?, SumActualTime = ? WHERE HolderNo = ? AND YearNo = ?");
    const double floor = timed(runs, [&] {
        readAll(db, "SELECT HolderNo, YearNo, MonthNo" + days + " FROM ArrangeData WHERE YearNo >= ? AND YearNo <= ?",
                {kYear - 1, kYear});
        readAll(db, "SELECT IOData.HolderNo, IOData.IODate, IOData.IOTime FROM IOData INNER JOIN DoorUnit ON "
                    "DoorUnit.DoorNo = IOData.DoorNo WHERE DoorUnit.AttendanceSelect = 1 AND IOData.IODate >= ? "
                    "AND IOData.IODate <= ?",
                {QDate(kYear - 1, 12, 31), QDate(kYear + 1, 1, 1)});
        qz::WriteTransaction transaction(db);
        QSqlQuery write(db);
        write.prepare(update);
        for (int h = 0; h < holders; ++h) {
            for (int i = 0; i < 26; ++i)
                write.addBindValue(i);
            write.addBindValue(QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0')));
            write.addBindValue(kYear);
            write.exec();
        }
        transaction.commit();
    });

    std::printf("holders %d, punches %d%s%s\n", holders, punches, options.mariadb ? ", on MariaDB" : "",
                ok ? "" : " (a run failed)");
    std::printf("working time of a year: %.1f ms, floor %.1f ms, ratio %.2f\n", compute, floor, compute / floor);
    return ok ? 0 : 1;
}
