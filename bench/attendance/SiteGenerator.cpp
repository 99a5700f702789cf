// Writes a synthetic site (SyntheticSite.h) into a copy of the template database.
//
//   make_attendance_site --out FILE --holders N [--month YYYY-MM] [--seed S] [--template FILE]
//                        [--leave-year YYYY] [--same-second-punches] [--padded-holders N]
//                        [--unarranged-workers N]
//
// --unarranged-workers adds N holders without an arrangement who work nights and evenings in a
// row (numbered after the --holders ones), and stray taps after meetings of two shifts; without
// it the site is written row for row as before the option existed. For example, the site of the
// analysis' runs in every order (analysis_orders) and of the judge (judge_attendance_site):
//
//   make_attendance_site --out site.db --holders 600 --seed 129 --unarranged-workers 60
#include "SyntheticSite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"out", "Database file to write.", "file"});
    parser.addOption({"holders", "Number of holders.", "n", "300"});
    parser.addOption({"month", "Month of the arrangements and punches.", "yyyy-mm", "2024-03"});
    parser.addOption({"seed", "Random seed.", "n", "1"});
    parser.addOption({"template", "Template database.", "file", QZ_BENCH_TEMPLATE});
    parser.addOption({"leave-year", "Add a year of leave and overtime records of every type.", "yyyy"});
    parser.addOption({"same-second-punches", "Let two punches of a holder fall on the same second."});
    parser.addOption({"padded-holders", "Give the punches of N holders their key with a blank after it.", "n", "0"});
    parser.addOption({"unarranged-workers",
                      "Add N holders without an arrangement who work nights and evenings in a row, and stray taps"
                      " after meetings of two shifts.",
                      "n", "0"});
    parser.process(app);
    const QString out = parser.value("out");
    benchsupport::SiteSpec spec;
    spec.holders = parser.value("holders").toInt();
    spec.month = QDate::fromString(parser.value("month") + "-01", Qt::ISODate);
    spec.seed = parser.value("seed").toUInt();
    spec.sameSecondPunches = parser.isSet("same-second-punches");
    spec.paddedHolders = parser.value("padded-holders").toInt();
    spec.unarrangedWorkers = parser.value("unarranged-workers").toInt();
    if (out.isEmpty() || spec.holders <= 0 || !spec.month.isValid() || spec.unarrangedWorkers < 0) {
        parser.showHelp(1);
    }
    if (parser.isSet("leave-year")) {
        spec.leaveYear = parser.value("leave-year").toInt();
        if (spec.leaveYear < 1900 || spec.leaveYear > 9999) {
            std::fprintf(stderr, "--leave-year needs a year\n");
            return 1;
        }
    }
    QFile::remove(out);
    if (!QFile::copy(parser.value("template"), out)) {
        std::fprintf(stderr, "cannot copy the template %s\n", qPrintable(parser.value("template")));
        return 1;
    }
    QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
    db.setDatabaseName(out);
    if (!db.open())
        return 1;
    QElapsedTimer timer;
    timer.start();
    benchsupport::SiteCounts counts;
    QString error;
    if (!benchsupport::writeSyntheticSite(db, spec, &counts, &error)) {
        std::fprintf(stderr, "the site was not written: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("site: %d holders and %d without an arrangement, %d departments, 56 shift types, %ld working"
                " holder-days, %ld punches, %ld leave, %ld overtime rows; written in %.1f s\n",
                spec.holders, spec.unarrangedWorkers, counts.departments, counts.workingDays, counts.punches,
                counts.leaves, counts.overtimes, timer.elapsed() / 1000.0);
    return 0;
}
