// Times the month's arrangement of a large site: the creation of the month rows (with the missing
// week rules) and Arrange All, each as the arrangement window runs it, one run-log row per
// changed row included (written as the user-right library writes them). Its floor writes the
// same rows once (the arranged month rows with their days, the new week rules and the run-log
// rows) with plain prepared INSERTs in one committed transaction. Each run and each floor works
// on a fresh copy of the site.
//
//   arrange_bench [--holders N] [--year Y --month M] [--runs R] [--no-log] [--rights D]
//
// The site is made in a copy of the template database: N holders on service (and a tenth as
// many not on service) in 20 departments, 10 shift types, week rules with a mix of shifts, free
// days, VacationArrange and KeepArrange, and a holiday in the month. With --rights the user the
// run acts as (nobody logged in: the user id "") has UserRightDept rows for the first D
// departments, so that each write checks the holders against them; with D = 20 the run writes
// the same rows as without rows. Printed: each run's times and the medians.
#include "ArrangeStore.h"
#include "RunLogWriter.h"

#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qz::shifts;

namespace {

bool run(QSqlQuery& query, const QString& sql)
{
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

bool makeSite(QSqlDatabase& db, int holders, int year, int month, int rightDepartments)
{
    QRandomGenerator random(20270301);
    qz::WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(transaction.error()));
        return false;
    }
    QSqlQuery query(db);
    for (int d = 1; d <= 20; ++d)
        if (!run(query, QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D%1', 'Department %1')")
                            .arg(d, 2, 10, QLatin1Char('0'))))
            return false;
    for (int d = 1; d <= rightDepartments; ++d)
        if (!run(query, QStringLiteral("INSERT INTO UserRightDept (UserID, DepartmentNo) VALUES ('', 'D%1')")
                            .arg(d, 2, 10, QLatin1Char('0'))))
            return false;
    for (int s = 1; s <= 10; ++s)
        if (!run(query, QStringLiteral("INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1) VALUES "
                                       "('S%1', 'Shift %1', '08:00', '17:00')")
                            .arg(s, 2, 10, QLatin1Char('0'))))
            return false;
    QSqlQuery holder(db);
    holder.prepare(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, ?)"));
    QSqlQuery rule(db);
    rule.prepare(QStringLiteral("INSERT INTO AttendRule (HolderNo, Arrange1, Arrange2, Arrange3, Arrange4, Arrange5, "
                                "Arrange6, Arrange7, VacationArrange, KeepArrange) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const int all = holders + holders / 10;
    for (int h = 0; h < all; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        const bool onService = h < holders;
        holder.addBindValue(no);
        holder.addBindValue(QStringLiteral("Holder %1").arg(h));
        holder.addBindValue(QStringLiteral("D%1").arg(h % 20 + 1, 2, 10, QLatin1Char('0')));
        holder.addBindValue(onService ? 1 : 0);
        if (!holder.exec()) {
            std::fprintf(stderr, "holder: %s\n", qPrintable(holder.lastError().text()));
            return false;
        }
        // Every twentieth holder on service gets its week rule from the month's row creation.
        if (onService && h % 20 == 19)
            continue;
        rule.addBindValue(no);
        const QString shift = QStringLiteral("S%1").arg(int(random.bounded(10)) + 1, 2, 10, QLatin1Char('0'));
        for (int w = 0; w < 7; ++w)
            rule.addBindValue(w < 5 ? shift : QString());
        rule.addBindValue(int(random.bounded(4)) == 0 ? 1 : 0);
        rule.addBindValue(int(random.bounded(10)) == 0 ? 0 : 1);
        if (!rule.exec()) {
            std::fprintf(stderr, "rule: %s\n", qPrintable(rule.lastError().text()));
            return false;
        }
    }
    holder.finish();
    rule.finish();
    if (!run(query, QStringLiteral("INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (%1, %2, 10, 'Holiday')")
                        .arg(year)
                        .arg(month)))
        return false;
    query.finish();
    if (!transaction.commit()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(transaction.error()));
        return false;
    }
    return true;
}

QStringList holdersOnService(QSqlDatabase& db)
{
    QStringList holders;
    QSqlQuery query(db);
    run(query, QStringLiteral("SELECT HolderNo FROM HolderData WHERE PunchCard = 1 ORDER BY HolderNo"));
    while (query.next())
        holders << query.value(0).toString();
    return holders;
}

QSqlDatabase openSite(const QString& file, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (db.open()) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return db;
}

using Rows = std::vector<QVariantList>;

Rows readRows(QSqlDatabase& db, const QString& sql)
{
    Rows rows;
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!run(read, sql))
        return rows;
    const int columns = read.record().count();
    while (read.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << read.value(i);
        rows.push_back(row);
    }
    return rows;
}

QString arrangeColumns()
{
    QStringList columns = {QStringLiteral("HolderNo"), QStringLiteral("YearNo"), QStringLiteral("MonthNo")};
    for (int day = 1; day <= kMonthDays; ++day)
        columns << ArrangeStore::dayColumn(day);
    return columns.join(QStringLiteral(", "));
}

// The rows a run leaves behind: what the floor writes.
struct Output {
    Rows arranged, rules, log;
};

bool runProgram(const QString& file, int year, int month, bool withLog, double* seconds, int* arranged, Output* out)
{
    bool ok = false;
    {
        QSqlDatabase db = openSite(file, QStringLiteral("program"));
        qz::userright::RunLogWriter runLog;
        ArrangeStore store(db, withLog ? RunLog([&](const QString& detail) {
            runLog.add(db, QStringLiteral("admin"), QStringLiteral("TimeAttendanceShiftArrangeI"), detail);
        })
                                       : RunLog());
        QElapsedTimer timer;
        timer.start();
        const StoreResult created = store.createMonthRows(year, month);
        const std::optional<HolidayFlags> holidays = store.holidays(year);
        const StoreResult done = holidays ? store.arrangeAll(holdersOnService(db), year, month, *holidays)
                                          : StoreResult{false, false, 0, store.lastError(), {}};
        *seconds = timer.nsecsElapsed() / 1e9;
        ok = created.ok && done.ok;
        if (!ok)
            std::fprintf(stderr, "run failed: %s%s\n", qPrintable(created.error), qPrintable(done.error));
        *arranged = done.rows;
        out->arranged = readRows(db, QStringLiteral("SELECT %1 FROM ArrangeData ORDER BY HolderNo").arg(arrangeColumns()));
        out->rules = readRows(db, QStringLiteral("SELECT HolderNo, KeepArrange FROM AttendRule ORDER BY HolderNo"));
        out->log = readRows(db, QStringLiteral("SELECT UserID, ProgramCode, RunTime, Detail FROM ProgramRun ORDER BY DataNo"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("program"));
    return ok;
}

// The floor: the run's rows written once into a fresh copy of the site with plain statements.
bool runFloor(const QString& file, const QString& site, const Output& out, double* seconds)
{
    bool ok = false;
    {
        QSqlDatabase db = openSite(file, QStringLiteral("floor"));
        // The week rules the site already holds are not written again.
        QSet<QString> siteRules;
        {
            QSqlDatabase source = openSite(site, QStringLiteral("site"));
            for (const QVariantList& row : readRows(source, QStringLiteral("SELECT HolderNo FROM AttendRule")))
                siteRules.insert(row[0].toString());
            source.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("site"));
        Rows rules;
        for (const QVariantList& row : out.rules)
            if (!siteRules.contains(row[0].toString()))
                rules.push_back(row);

        QElapsedTimer timer;
        timer.start();
        QSqlQuery sql(db);
        ok = run(sql, QStringLiteral("BEGIN IMMEDIATE"));
        const auto insertAll = [&](const QString& statement, const Rows& rows) {
            QSqlQuery insert(db);
            if (!insert.prepare(statement))
                return false;
            for (const QVariantList& row : rows) {
                for (const QVariant& value : row)
                    insert.addBindValue(value);
                if (!insert.exec())
                    return false;
            }
            return true;
        };
        const QString marks = QStringList(3 + kMonthDays, QStringLiteral("?")).join(QStringLiteral(", "));
        ok = ok && insertAll(QStringLiteral("INSERT INTO ArrangeData (%1) VALUES (%2)").arg(arrangeColumns(), marks),
                             out.arranged)
            && insertAll(QStringLiteral("INSERT INTO AttendRule (HolderNo, KeepArrange) VALUES (?, ?)"), rules)
            && insertAll(QStringLiteral("INSERT INTO ProgramRun (UserID, ProgramCode, RunTime, Detail) VALUES (?, ?, ?, ?)"),
                         out.log)
            && run(sql, QStringLiteral("COMMIT"));
        *seconds = timer.nsecsElapsed() / 1e9;
        if (!ok)
            std::fprintf(stderr, "floor failed: %s\n", qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"holders", "holders on service", "N", "5000"});
    parser.addOption({"year", "year", "Y", "2027"});
    parser.addOption({"month", "month", "M", "3"});
    parser.addOption({"runs", "runs", "R", "3"});
    parser.addOption({"no-log", "leave the run-log rows out (to see their share)"});
    parser.addOption({"rights", "restrict the user to the first D of the 20 departments", "D", "0"});
    parser.process(app);
    const int holders = parser.value("holders").toInt();
    const int year = parser.value("year").toInt();
    const int month = parser.value("month").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());
    const int rightDepartments = std::clamp(parser.value("rights").toInt(), 0, 20);

    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site.db"));
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), site)) {
        std::fprintf(stderr, "cannot copy the template database\n");
        return 1;
    }
    QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = openSite(site, QStringLiteral("bench"));
        if (!db.isOpen() || !makeSite(db, holders, year, month, rightDepartments))
            return 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));

    const bool withLog = !parser.isSet("no-log");
    const QString rights = rightDepartments == 0
        ? QStringLiteral("no department rights")
        : QStringLiteral("a user restricted to %1 departments").arg(rightDepartments);
    std::printf("arrange_bench: %d holders on service, %04d-%02d, SQLite%s, %s\n", holders, year, month,
                withLog ? "" : ", no run log", qPrintable(rights));
    std::printf("run  month rows + arrange all (s)  floor (s)  ratio\n");
    std::vector<double> works, floors;
    for (int r = 1; r <= runs; ++r) {
        const QString programCopy = dir.filePath(QStringLiteral("program%1.db").arg(r));
        const QString floorCopy = dir.filePath(QStringLiteral("floor%1.db").arg(r));
        if (!QFile::copy(site, programCopy) || !QFile::copy(site, floorCopy))
            return 1;
        double work = 0, floor = 0;
        int arranged = 0;
        Output out;
        if (!runProgram(programCopy, year, month, withLog, &work, &arranged, &out)
            || !runFloor(floorCopy, site, out, &floor))
            return 1;
        QFile::remove(programCopy);
        QFile::remove(floorCopy);
        works.push_back(work);
        floors.push_back(floor);
        std::printf("%3d  %31.3f  %9.3f  %5.2f   (%d rows arranged, %zu run-log rows)\n", r, work, floor,
                    work / floor, arranged, out.log.size());
    }
    std::printf("median  %27.3f  %9.3f  %5.2f\n", median(works), median(floors), median(works) / median(floors));
    return 0;
}
