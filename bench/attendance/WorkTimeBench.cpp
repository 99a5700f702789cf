// Times the working-time computation of a year against its floor on a synthetic site in a copy
// of the template database: departments of 50 holders, a two-section shift arranged on every
// weekday of the year, and four punches (arrival, lunch out and in, leaving, their minutes and
// seconds varying) on each of those days at an attendance door, about 1,040 punches per holder.
// The floor reads the same punches and arrangement rows once and writes the same WorkTimeData
// rows once, in one transaction. Printed: the holders and punches, the time, the floor and
// their ratio (medians of the runs). With --mariadb the site is copied into the MariaDB test
// database (MariaDbSite.h) and the computation and its floor run there.
//
//   worktime_bench [--holders N] [--runs N] [--mariadb]
#include "BenchSupport.h"
#include "MariaDbSite.h"
#include "WorkTimeComputation.h"

#include "qz/WriteTransaction.h"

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const benchsupport::SiteOptions options = benchsupport::siteOptions(app, 3, true);
    const int holders = options.holders;
    const int runs = options.runs;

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
