// Times the month's arrangement of a large site: the creation of the month rows (with the missing
// week rules) and Arrange All, each as the arrangement window runs it, one run-log row per
// changed row included. Its floor is writing the same ArrangeData rows once, in one transaction.
//
//   arrange_bench [--holders N] [--year Y --month M] [--runs R] [--no-log]
//
// The site is made in a temporary copy of the template database: N holders on service (and a
// tenth as many not on service) in 20 departments, 10 shift types, week rules with a mix of
// shifts, free days, VacationArrange and KeepArrange, and a holiday in the month.
#include "ArrangeStore.h"

#include "qz/WriteTransaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace qz::shifts;

namespace {

bool run(QSqlQuery& query, const QString& sql)
{
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

bool makeSite(QSqlDatabase& db, int holders, int year, int month)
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

// The run log as the user-right library writes it: one ProgramRun row per changed row.
RunLog programRunLog(QSqlDatabase& db, QSqlQuery& insert)
{
    insert = QSqlQuery(db);
    insert.prepare(QStringLiteral("INSERT INTO ProgramRun (UserID, ProgramCode, RunTime, Detail) VALUES (?, ?, ?, ?)"));
    return [&insert](const QString& detail) {
        insert.addBindValue(QStringLiteral("admin"));
        insert.addBindValue(QStringLiteral("TimeAttendanceShiftArrangeI"));
        insert.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        insert.addBindValue(detail);
        insert.exec();
    };
}

struct Figures {
    double create = 0, arrange = 0, floor = 0;
    int rows = 0;
};

bool runOnce(QSqlDatabase& db, int year, int month, bool withLog, Figures* figures)
{
    QSqlQuery clear(db);
    run(clear, QStringLiteral("DELETE FROM ArrangeData"));
    run(clear, QStringLiteral("DELETE FROM ProgramRun"));
    run(clear, QStringLiteral("DELETE FROM AttendRule WHERE Arrange7 = 'new'"));
    QSqlQuery logInsert;
    ArrangeStore store(db, withLog ? programRunLog(db, logInsert) : RunLog());

    QElapsedTimer timer;
    timer.start();
    const StoreResult created = store.createMonthRows(year, month);
    figures->create = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const std::optional<HolidayFlags> holidays = store.holidays(year);
    const StoreResult arranged = holidays ? store.arrangeAll(holdersOnService(db), year, month, *holidays) : StoreResult{false, false, 0, store.lastError()};
    figures->arrange = timer.nsecsElapsed() / 1e9;
    if (!created.ok || !arranged.ok) {
        std::fprintf(stderr, "run failed: %s%s\n", qPrintable(created.error), qPrintable(arranged.error));
        return false;
    }
    figures->rows = arranged.rows;

    // The floor: the same ArrangeData rows written once, in one transaction.
    QStringList columns = {QStringLiteral("HolderNo"), QStringLiteral("YearNo"), QStringLiteral("MonthNo")};
    for (int day = 1; day <= kMonthDays; ++day)
        columns << ArrangeStore::dayColumn(day);
    std::vector<QVariantList> rows;
    QSqlQuery read(db);
    run(read, QStringLiteral("SELECT %1 FROM ArrangeData ORDER BY HolderNo").arg(columns.join(QStringLiteral(", "))));
    while (read.next()) {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << read.value(i);
        rows.push_back(row);
    }
    read.finish();
    run(clear, QStringLiteral("DELETE FROM ArrangeData"));
    timer.restart();
    {
        qz::WriteTransaction transaction(db);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO ArrangeData (%1) VALUES (%2)")
                           .arg(columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(',')));
        for (const QVariantList& row : rows) {
            for (const QVariant& value : row)
                insert.addBindValue(value);
            insert.exec();
        }
        transaction.commit();
    }
    figures->floor = timer.nsecsElapsed() / 1e9;
    return true;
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
    parser.process(app);
    const int holders = parser.value("holders").toInt();
    const int year = parser.value("year").toInt();
    const int month = parser.value("month").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("KELMAR.db"));
    if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), file)) {
        std::fprintf(stderr, "cannot copy the template database\n");
        return 1;
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(file);
    if (!db.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 1;
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.finish();
    if (!makeSite(db, holders, year, month))
        return 1;

    std::printf("arrange_bench: %d holders on service, %04d-%02d, SQLite\n", holders, year, month);
    std::printf("run  month rows (s)  arrange all (s)  work (s)  floor (s)  ratio\n");
    for (int r = 1; r <= runs; ++r) {
        Figures f;
        if (!runOnce(db, year, month, !parser.isSet("no-log"), &f))
            return 1;
        const double work = f.create + f.arrange;
        std::printf("%3d  %14.3f  %15.3f  %8.3f  %9.3f  %5.2f   (%d rows arranged)\n", r, f.create, f.arrange, work,
                    f.floor, f.floor > 0 ? work / f.floor : 0.0, f.rows);
    }
    return 0;
}
