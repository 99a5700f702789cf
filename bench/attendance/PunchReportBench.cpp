// Times the punch data view's report of a month on a synthetic site (300 holders by default,
// about 39,000 punches), with and without the status column, against the floor of the plain SQL
// that fetches the same rows. The site's names are a real site's by default: names, devices and
// departments too long for the narrower columns of the report with status, and every status
// text; --names short keeps the generator's short names, --names scripts names a third of the
// holders in other scripts. The report goes the way the view sends it: the punches read and
// turned into the data file "InOut", the file read back, the template filled with the language
// library's captions, and painted; painting is timed twice, for the preview's first page and for
// every page into a PDF (as printing and Save PDF paint them). The floor runs the view's
// statement and reads every row and column once. Each report run is followed by a floor run, so
// that both meet the same state of the machine, and the two templates take turns.
// Printed: the rows and pages; per template the times of the data, the fill, the first page and
// the PDF, their sum and its ratio to the floor (medians of the runs); the ratio of the report
// with status to the one without.
//
//   punch_report_bench [--holders N] [--runs N] [--names short|long|scripts]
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

// The names of a real site instead of the generator's short ones ("Holder 1", "Department 1",
// one device "Gate"): holder names of 15 to 20 characters, departments and devices named as
// sites name them, and, with other scripts, a third of the holders and a department named in
// Chinese, Cyrillic, Greek, Arabic, Thai or Devanagari (scripts the report's font lacks are set in
// a fallback font, or as boxes where the machine has none). Every tenth punch becomes a device
// event (codes 21 to 27, listed under the filter All) and every tenth another one an overtime
// punch (15, 16), so that every status text of the view appears. Names are cut to 20 characters,
// as the department column and the data file's name fields hold them.
enum class Names { Short, Long, Scripts };

bool giveRealisticNames(QSqlDatabase& db, Names names, QString* error)
{
    if (names == Names::Short)
        return true;
    const QStringList first = {"Margaret", "Christopher", "Alexandra", "Jonathan", "Elisabeth", "Maximilian",
                               "Catherine", "Sebastian", "Francesca", "Bartholomew", "Gwendolyn", "Frederick"};
    const QStringList last = {"Richardson", "Fitzgerald", "Blackwood", "Montgomery", "Henderson", "Villanueva",
                              "Kowalczyk", "Andersson", "Rasmussen", "Castellano", "Whitfield", "Abernathy"};
    const QStringList scripts = {QStringLiteral("欧阳明华"),         QStringLiteral("Александр Кузнецов"),
                                 QStringLiteral("Παναγιώτης Νικολάου"), QStringLiteral("محمد عبد الرحمن"),
                                 QStringLiteral("สมชาย ใจดีมาก"),      QStringLiteral("राजेश कुमार शर्मा"),
                                 QStringLiteral("渡辺 さくら"),        QStringLiteral("김민준 박서연")};
    const QStringList departments = {"Production Assembly", "Quality Assurance", "Logistics Warehouse",
                                     "Research Development", "Customer Service", "Facility Maintenance"};
    const QStringList devices = {"Main Entrance North Gate", "Warehouse Loading Dock", "Canteen Side Door"};
    const auto cut = [](const QString& text, int length) { return text.left(length); };

    const auto run = [&](QSqlQuery& query, const QVariantList& values) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
        *error = query.lastError().text();
        return false;
    };
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    bool ok = true;
    QStringList holderNos, departmentNos;
    QSqlQuery query(db);
    for (query.exec("SELECT HolderNo FROM HolderData ORDER BY HolderNo"); query.next();)
        holderNos << query.value(0).toString();
    for (query.exec("SELECT DepartmentNo FROM DepartmentData ORDER BY DepartmentNo"); query.next();)
        departmentNos << query.value(0).toString();
    query.prepare("UPDATE HolderData SET HolderName = ? WHERE HolderNo = ?");
    for (int i = 0; ok && i < holderNos.size(); ++i) {
        const QString name = names == Names::Scripts && i % 3 == 2
                                 ? scripts[(i / 3) % scripts.size()]
                                 : first[i % first.size()] + u' ' + last[(i / first.size()) % last.size()];
        ok = run(query, {cut(name, 20), holderNos[i]});
    }
    query.prepare("UPDATE DepartmentData SET DepartmentName = ? WHERE DepartmentNo = ?");
    for (int i = 0; ok && i < departmentNos.size(); ++i) {
        const QString name = names == Names::Scripts && i == departmentNos.size() - 1
                                 ? QStringLiteral("生产计划与质量管理部")
                                 : departments[i % departments.size()];
        ok = run(query, {cut(name, 20), departmentNos[i]});
    }
    // The devices punched at, one per door.
    query.prepare("UPDATE DeviceUnit SET DeviceName = ? WHERE DeviceNo = 1");
    ok = ok && run(query, {devices[0]});
    query.prepare("INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (?, ?)");
    for (int device = 2; ok && device <= int(devices.size()); ++device)
        ok = run(query, {device, devices[device - 1]});
    ok = ok && query.exec("UPDATE IOData SET DeviceNo = DoorNo WHERE DoorNo <= 3");
    struct Punch {
        QVariant holder, date, time;
    };
    std::vector<Punch> punches;
    for (query.exec("SELECT HolderNo, IODate, IOTime FROM IOData ORDER BY IODate, HolderNo, IOTime"); query.next();)
        punches.push_back({query.value(0), query.value(1), query.value(2)});
    query.prepare("UPDATE IOData SET IOStatus = ? WHERE HolderNo = ? AND IODate = ? AND IOTime = ?");
    for (size_t i = 0; ok && i < punches.size(); ++i) {
        const int status = i % 10 == 3 ? 21 + int(i / 10 % 7) : i % 10 == 7 ? 15 + int(i / 10 % 2) : 0;
        if (status)
            ok = run(query, {status, punches[i].holder, punches[i].date, punches[i].time});
    }
    if (!ok) {
        if (error->isEmpty())
            *error = query.lastError().text();
        db.rollback();
        return false;
    }
    return db.commit();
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
    parser.addOption({"names", "The site's names: short (the generator's), long (a real site's, the default) "
                               "or scripts (long, and a third in other scripts).", "kind", "long"});
    parser.process(app);
    const QString kind = parser.value("names");
    if (kind != "short" && kind != "long" && kind != "scripts") {
        std::fprintf(stderr, "--names takes short, long or scripts\n");
        return 1;
    }
    const Names names = kind == "short" ? Names::Short : kind == "long" ? Names::Long : Names::Scripts;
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
    if (!benchsupport::writeSyntheticSite(db, spec, &counts, &error) || !giveRealisticNames(db, names, &error)) {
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

    std::printf("punch report: %d holders (%s names), %d punches in the month, %d rows listed\n", holders,
                qPrintable(kind), int(counts.punches), rows);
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
