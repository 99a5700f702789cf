// Times the data of the month attendance report and of the special patch report against their
// floors on a synthetic site in a copy of the template database: departments of 50 holders, one
// month of day-code strings per holder, and a year of two patch-overtime and one patch-leave
// record per holder and month. The month report's floor runs the same SELECT and reads every
// row and column once; the patch report's floor runs the same grouped SELECTs and the holder
// SELECT, reading every row once, and writes the same records to the data file once. Printed:
// the holders, each time, its floor and their ratio (medians of the runs).
//
//   attendance_report_bench [--holders N] [--runs N]
#include "BenchSupport.h"
#include "AttendanceReportQueries.h"

#include "qz/reportdata/DataPacket.h"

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
constexpr int kMonth = 3;

bool fillSite(QSqlDatabase& db, int holders)
{
    QSqlQuery q(db);
    db.transaction();
    bool ok = q.prepare("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)");
    for (int d = 0; ok && d < (holders + 49) / 50; ++d) {
        q.addBindValue(QStringLiteral("D%1").arg(d, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("Department %1").arg(d));
        ok = q.exec();
    }
    QString days;
    for (int day = 1; day <= 31; ++day)
        days += QStringLiteral(", Day%1").arg(day);
    QSqlQuery holder(db), result(db), rule(db), overtime(db), leave(db);
    ok = ok && holder.prepare("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, 1)")
         && result.prepare("INSERT INTO AttendResult (HolderNo, YearNo, MonthNo" + days + ") VALUES (?, ?, ?"
                           + QStringLiteral(", ?").repeated(31) + ")")
         && rule.prepare("INSERT INTO AttendRule (HolderNo, SpecialHoliday, BatchHoliday) VALUES (?, 4800, 600)")
         && overtime.prepare("INSERT INTO OverTimeData (HolderNo, OverTimeDate, BecomePatch, PatchTime, Confirm) VALUES (?, ?, 1, 90, 1)")
         && leave.prepare("INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, TotalTime, Confirm) VALUES (?, ?, 'BX', 60, 1)");
    for (int h = 0; ok && h < holders; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        holder.addBindValue(no);
        holder.addBindValue(QStringLiteral("Holder %1").arg(h));
        holder.addBindValue(QStringLiteral("D%1").arg(h / 50, 4, 10, QLatin1Char('0')));
        result.addBindValue(no);
        result.addBindValue(kYear);
        result.addBindValue(kMonth);
        for (int day = 1; day <= 31; ++day)
            result.addBindValue(day % 7 == 0 ? QStringLiteral("LALAVVVVVV") : QStringLiteral("VVVVVVVVVV"));
        rule.addBindValue(no);
        ok = holder.exec() && result.exec() && rule.exec();
        for (int month = 1; ok && month <= 12; ++month) {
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
    const benchsupport::SiteOptions options = benchsupport::siteOptions(app, 5);
    const int holders = options.holders;
    const int runs = options.runs;

    QTemporaryDir dir;
    QSqlDatabase db;
    if (!benchsupport::openTemplateCopy(dir, db) || !fillSite(db, holders))
        return 1;

    const ReportSelection all;
    QString days;
    for (int day = 1; day <= 31; ++day)
        days += QStringLiteral(", AttendResult.Day%1").arg(day);
    const QString monthSql = "SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo, AttendResult.HolderNo, "
                             "HolderData.HolderName" + days + " FROM DepartmentData, HolderData, AttendResult "
                             "WHERE AttendResult.HolderNo = HolderData.HolderNo AND HolderData.DepartmentNo = "
                             "DepartmentData.DepartmentNo AND HolderData.PunchCard = 1 AND AttendResult.YearNo = ? "
                             "AND AttendResult.MonthNo = ? ORDER BY DepartmentData.DepartmentNo, AttendResult.HolderNo";
    int monthRows = 0;
    const double month = timed(runs, [&] { monthRows = readMonthReport(db, kYear, kMonth, all)->rowCount(); });
    const double monthFloor = timed(runs, [&] { readAll(db, monthSql, {kYear, kMonth}); });

    const QString dataFile = dir.filePath("AttendanceSpeciaPatch.xml");
    int patchRows = 0;
    const double patch = timed(runs, [&] {
        const auto year = readPatchYear(db, kYear, 1, 12);
        const auto records = readPatchReport(db, kYear, *year, all);
        patchRows = records->rowCount();
        qz::reportdata::writeDataPacket(*records, dataFile);
    });
    const auto sample = readPatchReport(db, kYear, *readPatchYear(db, kYear, 1, 12), all);
    const QVariantList range{QDate(kYear, 1, 1), QDate(kYear, 12, 31)};
    const double patchFloor = timed(runs, [&] {
        readAll(db, "SELECT HolderNo FROM AttendRule", {});
        readAll(db, "SELECT HolderNo, OverTimeDate, SUM(PatchTime) FROM OverTimeData WHERE Confirm = 1 AND BecomePatch = 1 "
                    "AND OverTimeDate >= ? AND OverTimeDate <= ? GROUP BY HolderNo, OverTimeDate", range);
        readAll(db, "SELECT HolderNo, LeaveDate, SUM(TotalTime) FROM LeaveData WHERE Confirm = 1 AND (AttendNo = 'BX' OR "
                    "AttendNo = 'SH') AND LeaveDate >= ? AND LeaveDate <= ? GROUP BY HolderNo, LeaveDate", range);
        readAll(db, "SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo, AttendRule.HolderNo, "
                    "HolderData.HolderName, AttendRule.SpecialHoliday, AttendRule.BatchHoliday FROM DepartmentData, "
                    "HolderData, AttendRule WHERE AttendRule.HolderNo = HolderData.HolderNo AND HolderData.DepartmentNo = "
                    "DepartmentData.DepartmentNo AND HolderData.PunchCard = 1 ORDER BY DepartmentData.DepartmentNo, "
                    "AttendRule.HolderNo", {});
        qz::reportdata::writeDataPacket(*sample, dataFile);
    });

    std::printf("holders %d\n", holders);
    std::printf("month report: %d rows %.1f ms, floor %.1f ms, ratio %.2f\n", monthRows, month, monthFloor,
                month / monthFloor);
    std::printf("special patch: %d rows %.1f ms, floor %.1f ms, ratio %.2f\n", patchRows, patch, patchFloor,
                patch / patchFloor);
    return 0;
}
