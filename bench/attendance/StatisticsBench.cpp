// Times the attendance statistics' scan of a year with every attend type switched on against its
// floor on a synthetic site in a copy of the template database: departments of 50 holders, and
// per holder and month four absence records (late, early leave, absent, normal day), two
// confirmed overtime records and one confirmed leave record. The floor runs one grouped SELECT
// per source table and the holder SELECT, reading every row once. Printed: the holders, the
// scan (with the grid's rows of all departments), its floor and their ratio (medians of the runs).
// With --mariadb the site is copied into the MariaDB test database (MariaDbSite.h) and the scan
// and its floor run there.
//
//   attendance_statistics_bench [--holders N] [--runs N] [--mariadb]
#include "BenchSupport.h"
#include "MariaDbSite.h"
#include "AttendanceStatistics.h"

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

using benchsupport::readAll;
using benchsupport::timed;

namespace {

constexpr int kYear = 2025;

bool fillSite(QSqlDatabase& db, int holders)
{
    QSqlQuery q(db);
    db.transaction();
    bool ok = q.exec("UPDATE AttendType SET Visible = 3")
              && q.prepare("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)");
    for (int d = 0; ok && d < (holders + 49) / 50; ++d) {
        q.addBindValue(QStringLiteral("D%1").arg(d, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Department %1").arg(d));
        ok = q.exec();
    }
    QSqlQuery holder(db), absence(db), overtime(db), leave(db);
    ok = ok && holder.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)")
         && absence.prepare("INSERT INTO AbsentData (HolderNo, ArrangeDate, AttendNo, TotalTime) VALUES (?, ?, ?, ?)")
         && overtime.prepare("INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, TotalTime, Confirm) VALUES (?, ?, 'AJ', 90, 1)")
         && leave.prepare("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES (?, ?, 'SH', 480, 1)");
    const struct { int day; const char* code; int minutes; } absences[] = {{4, "LA", 12}, {8, "EA", 20}, {12, "XX", 480}, {16, "VV", 0}};
    for (int h = 0; ok && h < holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        holder.addBindValue(no);
        holder.addBindValue(QStringLiteral("Holder %1").arg(h));
        holder.addBindValue(QStringLiteral("D%1").arg(h / 50, 4, 10, QLatin1Char('0')));
        ok = holder.exec();
        for (int month = 1; ok && month <= 12; ++month) {
            for (const auto& a : absences) {
                absence.addBindValue(no);
                absence.addBindValue(QDate(kYear, month, a.day));
                absence.addBindValue(QString::fromLatin1(a.code));
                absence.addBindValue(a.minutes);
                ok = ok && absence.exec();
            }
            for (int day : {3, 17}) {
                overtime.addBindValue(no);
                overtime.addBindValue(QDate(kYear, month, day));
                ok = ok && overtime.exec();
            }
            leave.addBindValue(no);
            leave.addBindValue(QDate(kYear, month, 10));
            ok = ok && leave.exec();
        }
    }
    return benchsupport::endSiteFill(db, ok);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const benchsupport::SiteOptions options = benchsupport::siteOptions(app, 5, true);
    const int holders = options.holders;
    const int runs = options.runs;

    QTemporaryDir dir;
    QSqlDatabase db;
    if (!benchsupport::openTemplateCopy(dir, db) || !fillSite(db, holders))
        return 1;
    if (options.mariadb)
        db = benchsupport::copyToMariaDb(db);

    const QDate from(kYear, 1, 1), to(kYear, 12, 31);
    size_t rows = 0;
    int columns = 0;
    const double scan = timed(runs, [&] {
        const auto result = scanStatistics(db, from, to, {}, StatisticsUnit::Hours);
        QStringList codes;
        for (const StatisticsType& type : result->types)
            codes << type.code;
        columns = int(codes.size());
        rows = statisticsDisplayRows(*result, codes, {}).size();
    });
    const QVariantList range{from, to};
    const double floor = timed(runs, [&] {
        readAll(db, "SELECT AttendNo, AttendName, AttendGroup, Visible FROM AttendType WHERE Visible > 0 AND Visible < 4 "
                    "ORDER BY AttendIndex, AttendNo", {});
        readAll(db, "SELECT HolderNo, AttendNo, COUNT(*), SUM(TotalTime) FROM AbsentData WHERE ArrangeDate >= ? "
                    "AND ArrangeDate <= ? GROUP BY HolderNo, AttendNo", range);
        readAll(db, "SELECT HolderNo, AttendNo, COUNT(*), SUM(TotalTime) FROM OverTimeData WHERE Confirm = 1 "
                    "AND OverTimeDate >= ? AND OverTimeDate <= ? GROUP BY HolderNo, AttendNo", range);
        readAll(db, "SELECT HolderNo, AttendNo, COUNT(*), SUM(TotalTime) FROM LeaveData WHERE Confirm = 1 "
                    "AND LeaveDate >= ? AND LeaveDate <= ? GROUP BY HolderNo, AttendNo", range);
        readAll(db, "SELECT HolderData.HolderNo, HolderData.HolderName, DepartmentData.DepartmentNo, "
                    "DepartmentData.DepartmentName FROM DepartmentData, HolderData WHERE HolderData.DepartmentNo = "
                    "DepartmentData.DepartmentNo AND HolderData.PunchCard = 1 ORDER BY HolderData.DepartmentNo, "
                    "HolderData.HolderNo", {});
    });

    std::printf("holders %d%s\n", holders, options.mariadb ? ", on MariaDB" : "");
    std::printf("statistics scan of a year: %zu rows x %d columns %.1f ms, floor %.1f ms, ratio %.2f\n", rows, columns,
                scan, floor, scan / floor);
    return 0;
}
