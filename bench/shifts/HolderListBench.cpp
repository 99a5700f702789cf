// Times the lists of holders that the rules window and the arrangement window read from a large
// site: the rules window's list of rules, the arrangement's month list and its week-rule list,
// each read whole into a model through the statement and the model reading the windows use,
// the rules window's synchronisation of the rules with the holders and the arrangement window's
// purge of the rows of holders gone at their opening, and the arrangement's count of the holders
// without a row at each month it opens. Each is a function of its own (loadRuleList,
// loadMonthList, loadWeekRuleList, synchroniseRuleRows, purgeArrangeRows, countMissingMonthRows),
// for callgrind's --toggle-collect.
//
//   holder_list_bench [--holders N] [--runs R] [--department D] [--padded K] [--site FILE] [--plans]
//                     [--only FUNCTION]
//
// The site is made in a copy of the template database: N holders on service (and a tenth as many
// not on service) in 20 departments D01..D20, a rule for every holder and a month row for every
// holder on service in March and in April 2027; with --padded K every K-th holder on service is
// stored with a blank after the number and its rule and month rows without it, as older data
// has them. --site keeps the site in FILE, or reads the site FILE holds. --department lists one
// department as its node in the windows' trees does. --plans prints each statement's plan.
// --only runs the one function named.
// Printed: each list's rows (a count, 1 for a write done) and the median of its times.
#include "../attendance/BenchSupport.h"
#include "AttendRuleStore.h"
#include "ArrangeStore.h"

#include "qz/WriteTransaction.h"
#include "qz/records/RecordQueries.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace qz;

namespace {

constexpr int kYear = 2027;
constexpr int kMonth = 4;

bool run(QSqlQuery& query)
{
    if (query.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
    return false;
}

bool makeSite(QSqlDatabase& db, int holders, int padded)
{
    WriteTransaction transaction(db);
    if (!transaction.isOpen()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(transaction.error()));
        return false;
    }
    QSqlQuery department(db);
    department.prepare(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES (?, ?)"));
    for (int d = 1; d <= 20; ++d) {
        department.addBindValue(QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')));
        department.addBindValue(QStringLiteral("Department %1").arg(d));
        if (!run(department))
            return false;
    }
    QSqlQuery holder(db);
    holder.prepare(QStringLiteral("INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES (?, ?, ?, ?)"));
    QSqlQuery rule(db);
    rule.prepare(QStringLiteral("INSERT INTO AttendRule (HolderNo, StandardWorkTime, Arrange1, Arrange2, Arrange3, Arrange4, "
                                "Arrange5, KeepArrange) VALUES (?, 10560, 'S01', 'S01', 'S01', 'S01', 'S01', 1)"));
    QSqlQuery row(db);
    row.prepare(QStringLiteral("INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1, Day2, Day5, Day6, Day7) "
                               "VALUES (?, ?, ?, 'S01', 'S01', 'S01', 'S01', 'S01')"));
    for (int h = 0; h < holders + holders / 10; ++h) {
        const QString no = QStringLiteral("H%1").arg(h, 6, 10, QLatin1Char('0'));
        const bool onService = h < holders;
        holder.addBindValue(padded > 0 && onService && h % padded == 0 ? no + QLatin1Char(' ') : no);
        holder.addBindValue(QStringLiteral("Holder %1").arg(h));
        holder.addBindValue(QStringLiteral("D%1").arg(h % 20 + 1, 2, 10, QLatin1Char('0')));
        holder.addBindValue(onService ? 1 : 0);
        rule.addBindValue(no);
        if (!run(holder) || !run(rule))
            return false;
        for (int month = kMonth - 1; onService && month <= kMonth; ++month) {
            row.addBindValue(no);
            row.addBindValue(kYear);
            row.addBindValue(month);
            if (!run(row))
                return false;
        }
    }
    department.finish();
    holder.finish();
    rule.finish();
    row.finish();
    if (!transaction.commit()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(transaction.error()));
        return false;
    }
    return true;
}

// The reads the windows make, one function each.
__attribute__((noinline)) int loadRuleList(QSqlDatabase& db, const QString& department)
{
    QSqlQueryModel model;
    records::openModel(model, db, parameters::ruleListStatement(db, department, {}));
    return model.rowCount();
}

records::Statement departmentScope(const QString& department)
{
    if (department.isEmpty())
        return {};
    return {QStringLiteral(" AND DepartmentData.DepartmentNo = ?"), {department}};
}

__attribute__((noinline)) int loadMonthList(QSqlDatabase& db, const QString& department)
{
    QSqlQueryModel model;
    records::openModel(model, db, shifts::monthListStatement(db, kYear, kMonth, departmentScope(department)));
    return model.rowCount();
}

__attribute__((noinline)) int loadWeekRuleList(QSqlDatabase& db, const QString& department)
{
    QSqlQueryModel model;
    records::openModel(model, db, shifts::weekRuleListStatement(db, departmentScope(department)));
    return model.rowCount();
}

__attribute__((noinline)) int synchroniseRuleRows(QSqlDatabase& db, const QString&)
{
    return parameters::synchroniseRules(db) ? 1 : 0;
}

// The arrangement window's opening removes the rows of holders gone; each month it opens counts
// the holders still without a row.
__attribute__((noinline)) int purgeArrangeRows(QSqlDatabase& db, const QString&)
{
    return shifts::ArrangeStore(db, {}).purgeOrphans() ? 1 : 0;
}

__attribute__((noinline)) int countMissingMonthRows(QSqlDatabase& db, const QString&)
{
    return shifts::ArrangeStore(db, {}).missingMonthRows(kYear, kMonth).value_or(-1);
}

void printPlan(QSqlDatabase& db, const records::Statement& statement)
{
    QSqlQuery plan(db);
    plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql);
    for (const QVariant& value : statement.values)
        plan.addBindValue(value);
    if (!run(plan))
        return;
    while (plan.next())
        std::printf("    %d %d %s\n", plan.value(0).toInt(), plan.value(1).toInt(), qPrintable(plan.value(3).toString()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"holders", "holders on service", "N", "40000"});
    parser.addOption({"runs", "runs", "R", "5"});
    parser.addOption({"department", "list one department", "D"});
    parser.addOption({"padded", "every K-th holder stored with a blank after the number", "K", "0"});
    parser.addOption({"site", "the site's file, made when it does not exist", "FILE"});
    parser.addOption({"plans", "print the plans of the statements"});
    parser.addOption({"only", "run only the function named", "FUNCTION"});
    parser.process(app);
    const int holders = parser.value("holders").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());
    const QString department = parser.value("department");

    QTemporaryDir dir;
    const QString site = parser.isSet("site") ? parser.value("site") : dir.filePath(QStringLiteral("site.db"));
    const bool made = !QFile::exists(site);
    if (made) {
        if (!QFile::copy(QStringLiteral(QZ_BENCH_TEMPLATE), site)) {
            std::fprintf(stderr, "cannot copy the template database to %s\n", qPrintable(site));
            return 1;
        }
        QFile::setPermissions(site, QFile::ReadOwner | QFile::WriteOwner);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(site);
    if (!db.open() || (made && !makeSite(db, holders, parser.value("padded").toInt())))
        return 1;
    std::printf("holder_list_bench: %s, %s\n", made ? qPrintable(QStringLiteral("%1 holders on service").arg(holders)) : qPrintable(site),
                department.isEmpty() ? "all departments" : qPrintable(QStringLiteral("department ") + department));
    if (parser.isSet("plans")) {
        std::printf("  rules list\n");
        printPlan(db, parameters::ruleListStatement(db, department, {}));
        std::printf("  month list\n");
        printPlan(db, shifts::monthListStatement(db, kYear, kMonth, departmentScope(department)));
        std::printf("  week-rule list\n");
        printPlan(db, shifts::weekRuleListStatement(db, departmentScope(department)));
    }
    const struct {
        const char* name;
        const char* function;
        int (*load)(QSqlDatabase&, const QString&);
    } loads[] = {{"rules list", "loadRuleList", loadRuleList},
                 {"month list", "loadMonthList", loadMonthList},
                 {"week-rule list", "loadWeekRuleList", loadWeekRuleList},
                 {"rules synchronised", "synchroniseRuleRows", synchroniseRuleRows},
                 {"arrangement purged", "purgeArrangeRows", purgeArrangeRows},
                 {"month rows missing", "countMissingMonthRows", countMissingMonthRows}};
    std::printf("%-20s %7s %10s\n", "read", "rows", "median (s)");
    for (const auto& load : loads) {
        if (parser.isSet("only") && parser.value("only") != QLatin1String(load.function))
            continue;
        int rows = 0;
        const double milliseconds = benchsupport::timed(runs, [&] { rows = load.load(db, department); });
        std::printf("%-20s %7d %10.4f\n", load.name, rows, milliseconds / 1000);
    }
    return 0;
}
