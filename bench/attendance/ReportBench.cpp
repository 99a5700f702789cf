// Times the data of the month attendance report and of the special patch report against their
// floors on a synthetic site in a copy of the template database: departments of 50 holders, one
// month of day-code strings per holder, and a year of two patch-overtime and one patch-leave
// record per holder and month. The month report's floor runs the same SELECT and reads every
// row and column once; the patch report's floor runs the grouped SELECTs and the holder SELECT,
// reading every row once, adds the sums up by month and writes the same data file once with
// plain string appends and one file write (and says whether its file equals the report's).
// Each program run is followed by a floor run, so that both meet the same state of the machine.
// Printed: the holders, each time, its floor and their ratio (medians of the runs).
//
//   attendance_report_bench [--holders N] [--runs N]
#include "BenchSupport.h"
#include "AttendanceReportQueries.h"

#include "qz/reportdata/DataPacket.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace qz::attendance;

using benchsupport::readAll;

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

// Runs the program and its floor by turns; the medians of both, in milliseconds.
std::pair<double, double> alternated(int runs, const std::function<void()>& program, const std::function<void()>& floor)
{
    std::vector<double> programTimes, floorTimes;
    for (int run = 0; run < runs; ++run) {
        programTimes.push_back(benchsupport::timed(1, program));
        floorTimes.push_back(benchsupport::timed(1, floor));
    }
    return {benchsupport::median(programTimes), benchsupport::median(floorTimes)};
}

// An attribute value as XML writes it: the markup characters and the whitespace that attribute
// normalisation would change as references.
void appendEscaped(QByteArray& out, const QString& text)
{
    static const QRegularExpression special(QStringLiteral("[<>&\"\\t\\n\\r]"));
    if (!text.contains(special)) {
        out += text.toUtf8();
        return;
    }
    QString escaped = text.toHtmlEscaped();
    escaped.replace(u'\t', QLatin1String("&#9;")).replace(u'\n', QLatin1String("&#10;")).replace(u'\r', QLatin1String("&#13;"));
    out += escaped.toUtf8();
}

// The special patch report's data file the plain way: the grouped sums by holder and month, the
// holder rows in report order, each row appended to one buffer, the buffer written once.
bool writePatchFloor(QSqlDatabase& db, const QString& path)
{
    const QVariantList range{QDate(kYear, 1, 1), QDate(kYear, 12, 31)};
    std::map<QString, std::array<qint64, 24>> sums; // holder -> MonInc1, MonDec1 .. MonInc12, MonDec12
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Holders with a rule row but nothing to sum get zeros.
    query.exec("SELECT HolderNo FROM AttendRule");
    while (query.next())
        sums[query.value(0).toString().trimmed()] = {};
    const QString sumSql[2] = {
        "SELECT HolderNo, OverTimeDate, PatchTime FROM OverTimeData WHERE Confirm = 1 AND BecomePatch = 1 "
        "AND OverTimeDate >= ? AND OverTimeDate <= ?",
        "SELECT HolderNo, LeaveDate, TotalTime FROM LeaveData WHERE Confirm = 1 AND (AttendNo = 'BX' OR "
        "AttendNo = 'SH') AND LeaveDate >= ? AND LeaveDate <= ?"};
    for (int debit = 0; debit < 2; ++debit) {
        query.prepare(sumSql[debit]);
        for (const QVariant& value : range)
            query.addBindValue(value);
        query.exec();
        while (query.next())
            sums[query.value(0).toString().trimmed()][size_t((query.value(1).toDate().month() - 1) * 2 + debit)] +=
                query.value(2).toLongLong();
    }

    QStringList fields{"DepartmentName", "DepartmentNo", "HolderNo", "HolderName", "SpecialHoliday", "BatchHoliday",
                       "YearNo"};
    for (int month = 1; month <= 12; ++month)
        fields << QStringLiteral("MonInc%1").arg(month) << QStringLiteral("MonDec%1").arg(month);
    fields << "TotalPatchTime";
    std::vector<QByteArray> attributes; // ' Name="' of every field
    for (const QString& field : fields)
        attributes.push_back(' ' + field.toUtf8() + "=\"");
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\">\n"
                     "    <METADATA>\n        <FIELDS>\n";
    for (const QString& field : fields)
        out += "            <FIELD attrname=\"" + field.toUtf8() + "\" fieldtype=\"string.uni\" WIDTH=\"20\"/>\n";
    out += "        </FIELDS>\n        <PARAMS/>\n    </METADATA>\n";
    query.exec("SELECT DepartmentData.DepartmentName, DepartmentData.DepartmentNo, AttendRule.HolderNo, "
               "HolderData.HolderName, AttendRule.SpecialHoliday, AttendRule.BatchHoliday FROM DepartmentData, "
               "HolderData, AttendRule WHERE AttendRule.HolderNo = HolderData.HolderNo AND HolderData.DepartmentNo = "
               "DepartmentData.DepartmentNo AND HolderData.PunchCard = 1 ORDER BY DepartmentData.DepartmentNo, "
               "AttendRule.HolderNo");
    const QByteArray year = QByteArray::number(kYear);
    int rows = 0;
    while (query.next()) {
        out += rows++ == 0 ? "    <ROWDATA>\n        <ROW" : "        <ROW";
        const QString balance = query.value(5).toString().trimmed();
        int field = 0;
        const auto attribute = [&](const QString& value) {
            out += attributes[size_t(field++)];
            appendEscaped(out, value);
            out += '"';
        };
        for (int column = 0; column < 5; ++column)
            attribute(query.value(column).toString().trimmed());
        attribute(balance);
        attribute(QString::fromLatin1(year));
        for (const qint64 minutes : sums[query.value(2).toString().trimmed()])
            attribute(QString::number(minutes));
        attribute(balance);
        out += "/>\n";
    }
    out += rows == 0 ? "    <ROWDATA/>\n</DATAPACKET>\n" : "    </ROWDATA>\n</DATAPACKET>\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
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
    const auto [month, monthFloor] = alternated(
        runs, [&] { monthRows = readMonthReport(db, kYear, kMonth, all)->rowCount(); },
        [&] { readAll(db, monthSql, {kYear, kMonth}); });

    const QString dataFile = dir.filePath("AttendanceSpeciaPatch.xml");
    const QString floorFile = dir.filePath("floor.xml");
    int patchRows = 0;
    const auto [patch, patchFloor] = alternated(
        runs,
        [&] {
            const auto year = readPatchYear(db, kYear, 1, 12);
            const auto records = readPatchReport(db, kYear, *year, all);
            patchRows = records->rowCount();
            qz::reportdata::writeDataPacket(*records, dataFile);
        },
        [&] { writePatchFloor(db, floorFile); });
    QFile written(dataFile), floorWritten(floorFile);
    const bool sameFile = written.open(QIODevice::ReadOnly) && floorWritten.open(QIODevice::ReadOnly)
                          && written.readAll() == floorWritten.readAll();

    std::printf("holders %d\n", holders);
    std::printf("month report: %d rows %.1f ms, floor %.1f ms, ratio %.2f\n", monthRows, month, monthFloor,
                month / monthFloor);
    std::printf("special patch: %d rows %.1f ms, floor %.1f ms, ratio %.2f (floor's file %s)\n", patchRows, patch,
                patchFloor, patch / patchFloor, sameFile ? "equal" : "DIFFERS");
    return 0;
}
