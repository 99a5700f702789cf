// Times the punch data view's report of a month on a synthetic site (300 holders by default,
// about 39,000 punches), with and without the status column, against the floor of the plain SQL
// that fetches the same rows. The report goes the way the view sends it: the punches read and
// turned into the data file "InOut", the file read back, the template filled with the language
// library's captions, and painted; painting is timed twice, for the preview's first page and for
// every page into a PDF (as printing and Save PDF paint them). The floor runs the view's
// statement and reads every row and column once. Each report run is followed by a floor run, so
// that both meet the same state of the machine, and the two templates take turns.
// Printed: the rows and pages; per template the times of the data, the fill, the first page and
// the PDF, their sum and its ratio to the floor (medians of the runs); the ratio of the report
// with status to the one without.
//
//   punch_report_bench [--holders N] [--runs N]
#include "BenchSupport.h"
#include "PunchDataView.h"
#include "SyntheticSite.h"

#include "ReportEngine.h"
#include "ReportFiller.h"
#include "ReportPainter.h"
#include "ReportRequest.h"
#include "ReportTemplate.h"

#include "qz/Binders.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdio>
#include <iterator>
#include <optional>

using namespace qz::attendance;
using namespace qz::utility;

namespace {

const QDate kMonth(2024, 3, 1);

// A program folder of its own: the built program folder's language files and report templates,
// so that the data file lands in its Report folder and the captions come from the shipped texts.
bool makeProgramFolder(const QString& folder)
{
    const QDir app(QStringLiteral(QZ_APP_DIR));
    const auto copyFolder = [&](const QString& name) {
        QDir(folder).mkpath(name);
        bool ok = true;
        for (const QFileInfo& entry : QDir(app.filePath(name)).entryInfoList(QDir::Files))
            ok = ok && QFile::copy(entry.filePath(), QDir(folder).filePath(name + u'/' + entry.fileName()));
        for (const QFileInfo& sub : QDir(app.filePath(name)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir(folder).mkpath(name + u'/' + sub.fileName());
            for (const QFileInfo& entry : QDir(sub.filePath()).entryInfoList(QDir::Files))
                ok = ok && QFile::copy(entry.filePath(),
                                       QDir(folder).filePath(name + u'/' + sub.fileName() + u'/' + entry.fileName()));
        }
        return ok;
    };
    return QFile::copy(app.filePath("QZLanguage.ini"), QDir(folder).filePath("QZLanguage.ini"))
        && copyFolder(QStringLiteral("Language")) && copyFolder(QStringLiteral("Report"));
}

// Loads the common and language libraries of the built program folder and binds them, with the
// program folder set to folder.
bool bindLibraries(const QString& folder)
{
    const QByteArray app = QByteArrayLiteral(QZ_APP_DIR "/");
    void* common = dlopen((app + "QZCommon.so").constData(), RTLD_NOW | RTLD_LOCAL);
    void* language = dlopen((app + "QZLanguage.so").constData(), RTLD_NOW | RTLD_LOCAL);
    if (!common || !language) {
        std::fprintf(stderr, "cannot load the libraries: %s\n", dlerror());
        return false;
    }
    qz::StoreHandlesAndBind(common, language, nullptr, nullptr, nullptr);
    if (!qz::SetProgramPath || !qz::SelectLanguage || !qz::GetMessageString) {
        std::fprintf(stderr, "the common or language library did not bind\n");
        return false;
    }
    qz::SetProgramPath(QDir::toNativeSeparators(folder + u'/').toUtf8().constData());
    return true;
}

QString statusText(int code)
{
    const char* key = punchStatusKey(code);
    if (!key)
        return QString::number(code);
    qz::SelectLanguage("QZTimeAttendance");
    return QString::fromUtf8(qz::GetMessageString(key));
}

struct Timings {
    double data = 0, fill = 0, firstPage = 0, pdf = 0;
    int pages = 0;
    double total() const { return data + fill + firstPage + pdf; }
};

// One run of the report of the template: false with a message on stderr on a failure.
bool runReport(QSqlDatabase& db, const char* templateName, const QString& pdfPath, Timings& out)
{
    QElapsedTimer timer;
    timer.start();
    PunchViewRequest request;
    request.from = kMonth;
    request.to = kMonth.addMonths(1).addDays(-1);
    QString error;
    const std::optional<std::vector<PunchViewRow>> punches = readPunchView(db, request, &error);
    if (!punches) {
        std::fprintf(stderr, "read: %s\n", qPrintable(error));
        return false;
    }
    const qz::reportdata::RecordSet records = punchReportRecords(
        reducePunches(*punches, PunchReduction::Every), [](const QDate& date) { return date.toString(Qt::ISODate); },
        statusText);
    qz::reportdata::ReportDataFile file(qz::reportdata::ReportDataFile::programReportFolder(), QStringLiteral("InOut"));
    if (!file.save(records, &error)) {
        std::fprintf(stderr, "data file: %s\n", qPrintable(error));
        return false;
    }
    ReportJob job;
    job.templateName = QString::fromLatin1(templateName);
    job.source = ReportJob::Source::DataFile;
    job.text = file.fileName();
    const std::optional<ReportData> data = loadReportData(job, &error);
    QFile templateFile(reportFolder() + job.templateName);
    const std::optional<ReportTemplate> report =
        templateFile.open(QIODevice::ReadOnly) ? parseReportTemplate(templateFile.readAll(), &error) : std::nullopt;
    if (!data || !report) {
        std::fprintf(stderr, "%s: %s\n", templateName, qPrintable(error));
        return false;
    }
    out.data = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    const FilledReport filled = fillReport(*report, *data, currentFillContext());
    out.fill = double(timer.nsecsElapsed()) / 1e6;
    out.pages = int(filled.pages.size());

    timer.restart();
    (void)renderReportPage(filled, 0, 96.0 / 25.4);
    out.firstPage = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    if (!writeReportPdf(filled, pdfPath, &error)) {
        std::fprintf(stderr, "pdf: %s\n", qPrintable(error));
        return false;
    }
    out.pdf = double(timer.nsecsElapsed()) / 1e6;
    return true;
}

Timings medianOf(const std::vector<Timings>& runs)
{
    const auto of = [&](double Timings::*field) {
        std::vector<double> values;
        for (const Timings& run : runs)
            values.push_back(run.*field);
        return benchsupport::median(values);
    };
    Timings result;
    result.data = of(&Timings::data);
    result.fill = of(&Timings::fill);
    result.firstPage = of(&Timings::firstPage);
    result.pdf = of(&Timings::pdf);
    result.pages = runs.empty() ? 0 : runs.front().pages;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"holders", "Holders on the site (default 300).", "n", "300"});
    parser.addOption({"runs", "Runs of each measurement (default 5).", "n", "5"});
    parser.process(app);
    const int holders = std::max(1, parser.value("holders").toInt());
    const int runCount = std::max(1, parser.value("runs").toInt());

    QTemporaryDir dir;
    QSqlDatabase db;
    if (!dir.isValid() || !benchsupport::openTemplateCopy(dir, db))
        return 1;
    const QString folder = dir.filePath(QStringLiteral("program"));
    if (!QDir().mkpath(folder) || !makeProgramFolder(folder) || !bindLibraries(folder))
        return 1;
    ReportRequest::instance().setLanguageSection(QStringLiteral("QZTimeAttendance"));

    benchsupport::SiteSpec spec;
    spec.holders = holders;
    spec.month = kMonth;
    benchsupport::SiteCounts counts;
    QString error;
    if (!benchsupport::writeSyntheticSite(db, spec, &counts, &error)) {
        std::fprintf(stderr, "site: %s\n", qPrintable(error));
        return 1;
    }

    PunchViewRequest request;
    request.from = kMonth;
    request.to = kMonth.addMonths(1).addDays(-1);
    const qz::records::Statement statement = punchViewStatement(request);
    std::vector<double> floorTimes;
    int rows = 0;
    const std::pair<const char*, const char*> templates[] = {{"without status", "AttendanceIODataNoStatus.frf"},
                                                             {"with status", "AttendanceIOData.frf"}};
    // The templates take turns, each followed by a floor run.
    std::vector<std::vector<Timings>> runs(std::size(templates));
    for (int run = 0; run < runCount; ++run) {
        for (size_t i = 0; i < std::size(templates); ++i) {
            Timings timings;
            if (!runReport(db, templates[i].second, dir.filePath(QStringLiteral("report.pdf")), timings))
                return 1;
            runs[i].push_back(timings);
            floorTimes.push_back(
                benchsupport::timed(1, [&] { rows = benchsupport::readAll(db, statement.sql, statement.values); }));
        }
    }
    std::vector<Timings> results;
    for (const std::vector<Timings>& templateRuns : runs)
        results.push_back(medianOf(templateRuns));
    const double floor = benchsupport::median(floorTimes);

    std::printf("punch report: %d holders, %d punches in the month, %d rows listed\n", holders, int(counts.punches), rows);
    std::printf("floor (the view's SELECT, every row and column read once): %.1f ms\n", floor);
    for (size_t i = 0; i < results.size(); ++i) {
        const Timings& t = results[i];
        std::printf("%-15s %5d pages: data %.1f ms, fill %.1f ms, first page %.1f ms, PDF %.1f ms; "
                    "total %.1f ms = %.1f x floor\n",
                    templates[i].first, t.pages, t.data, t.fill, t.firstPage, t.pdf, t.total(), t.total() / floor);
    }
    const auto previewWait = [](const Timings& t) { return t.data + t.fill + t.firstPage; };
    std::printf("with status / without: %.2f (data, fill and first page, what the preview waits for: %.2f)\n",
                results[1].total() / results[0].total(), previewWait(results[1]) / previewWait(results[0]));
    return 0;
}
