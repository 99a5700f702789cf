// The utility library (QZUtility, QZUtilityCHT, QZUtilityCHS): grid layouts, the search dialog,
// progress boxes, the open-form test and the report calls. Every export is a thin guarded entry
// into the services of this folder; texts arrive as zero-terminated UTF-8 (null counts as empty).
#include "DataSearch.h"
#include "GridView.h"
#include "HolderPicker.h"
#include "OpenForms.h"
#include "ProcessForm.h"
#include "ReportEngine.h"
#include "ReportRequest.h"
#include "UtilityRuntime.h"
#include "WindowFit.h"

#include "qz/Binders.h"
#include "qz/ExportText.h"
#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <QDate>
#include <QHeaderView>
#include <QSqlDatabase>

#include <type_traits>

using namespace qz::utility;

namespace {

QString textArgument(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A report request of the callers: template name and SELECT or data file name, with the
// parameters set for it, which it takes, so that they never reach a later report.
ReportJob reportJob(const char* templateFile, ReportJob::Source source, const char* text)
{
    ReportJob job;
    job.templateName = textArgument(templateFile).trimmed();
    job.source = source;
    job.text = source == ReportJob::Source::DataFile ? textArgument(text).trimmed() : textArgument(text);
    job.parameters = ReportRequest::instance().takeParameters();
    return job;
}

} // namespace

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* utility, int /*reserved*/)
{
    return qz::guarded(0, [&] {
        qz::StoreHandlesAndBind(common, language, userRight, com, utility);
        return 1;
    });
}

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    setMainConnection(connection);
    return 1;
}

QZ_EXPORT void ShowSearchDataForm(QSqlQueryModel* dataSet, const char* selectText)
{
    qz::guarded([&] { DataSearch::instance().show(dataSet, textArgument(selectText)); });
}
QZ_CHECK_EXPORT(ShowSearchDataForm);

QZ_EXPORT void SetFilterField(const char* fieldNames)
{
    qz::guarded([&] { DataSearch::instance().setExcludedFields(textArgument(fieldNames)); });
}
QZ_CHECK_EXPORT(SetFilterField);

QZ_EXPORT void SetDBGridView(QWidget* grid, const char* layoutKey)
{
    qz::guarded([&] {
        QSqlDatabase* db = mainConnection();
        QHeaderView* header = horizontalHeaderOf(grid);
        const QString key = normalisedLayoutKey(textArgument(layoutKey));
        if (db && header && !key.isEmpty() && header->count() > 0)
            storeLayout(*db, key, captureLayout(*header));
    });
}
QZ_CHECK_EXPORT(SetDBGridView);

QZ_EXPORT void GetDBGridView(QWidget* grid, const char* layoutKey)
{
    qz::guarded([&] {
        QSqlDatabase* db = mainConnection();
        QHeaderView* header = horizontalHeaderOf(grid);
        const QString key = normalisedLayoutKey(textArgument(layoutKey));
        if (!db || !header || key.isEmpty())
            return;
        if (const std::optional<ColumnLayout> layout = loadLayout(*db, key))
            applyLayout(*header, *layout);
    });
}
QZ_CHECK_EXPORT(GetDBGridView);

QZ_EXPORT void SelectReportLanguage(const char* section)
{
    qz::guarded([&] { ReportRequest::instance().setLanguageSection(textArgument(section)); });
}
QZ_CHECK_EXPORT(SelectReportLanguage);

QZ_EXPORT void AddReportVariable(const char* name, const char* value)
{
    qz::guarded([&] { ReportRequest::instance().setVariable(textArgument(name), textArgument(value)); });
}
QZ_CHECK_EXPORT(AddReportVariable);

QZ_EXPORT void ShowReport(const char* templateFile, const char* selectText)
{
    qz::guarded([&] { showReport(reportJob(templateFile, ReportJob::Source::Select, selectText)); });
}
QZ_CHECK_EXPORT(ShowReport);

// The range holds the first and the last day; they are bound to :date1 and :date2.
QZ_EXPORT void ShowDateReport(const char* templateFile, const char* selectText, const QDate* range)
{
    qz::guarded([&] {
        ReportJob job = reportJob(templateFile, ReportJob::Source::Select, selectText);
        job.parameters[QStringLiteral("date1")] = range ? range[0] : QDate();
        job.parameters[QStringLiteral("date2")] = range ? range[1] : QDate();
        showReport(job);
    });
}
QZ_CHECK_EXPORT(ShowDateReport);

QZ_EXPORT void ShowCustomReport(const char* templateFile, const char* dataFile)
{
    qz::guarded([&] { showReport(reportJob(templateFile, ReportJob::Source::DataFile, dataFile)); });
}
QZ_CHECK_EXPORT(ShowCustomReport);

QZ_EXPORT void DesignReport(const char* templateFile, const char* selectText)
{
    qz::guarded([&] { designReport(reportJob(templateFile, ReportJob::Source::Select, selectText)); });
}
QZ_CHECK_EXPORT(DesignReport);

QZ_EXPORT void DesignCustomReport(const char* templateFile, const char* dataFile)
{
    qz::guarded([&] { designReport(reportJob(templateFile, ReportJob::Source::DataFile, dataFile)); });
}
QZ_CHECK_EXPORT(DesignCustomReport);

// An export of this library beyond the bound list, looked up by name: the value of a named
// parameter (":name" in the SELECT, name given without the colon) of the next report, so that
// values from users are bound, never written into the SELECT text. kind: 0 text, 1 date as
// YYYY-MM-DD, 2 whole number, 3 number. Returns 1, or 0 for an invalid name or value (the
// report then fails for want of the parameter). The next ShowReport, ShowDateReport,
// ShowCustomReport, DesignReport or DesignCustomReport takes every parameter set before it.
QZ_EXPORT int AddReportParameter(const char* name, const char* value, int kind)
{
    return qz::guarded(0, [&] {
        if (kind < 0 || kind > 3)
            return 0;
        return ReportRequest::instance().setParameter(textArgument(name), textArgument(value),
                                                      static_cast<ParameterKind>(kind))
            ? 1
            : 0;
    });
}

// The first argument of the progress boxes has no meaning here: the export chosen decides
// whether the box can be cancelled.
QZ_EXPORT int ShowProcessForm(int /*kind*/, int steps, const char* text)
{
    return qz::guarded(0, [&] {
        return guiAvailable() ? ProcessForms::instance().open(steps, textArgument(text), true) : 0;
    });
}
QZ_CHECK_EXPORT(ShowProcessForm);

QZ_EXPORT int ShowProcessFormNoCancel(int /*kind*/, int steps, const char* text)
{
    return qz::guarded(0, [&] {
        return guiAvailable() ? ProcessForms::instance().open(steps, textArgument(text), false) : 0;
    });
}
QZ_CHECK_EXPORT(ShowProcessFormNoCancel);

QZ_EXPORT void SetProcessFormMessage(int handle, const char* text)
{
    qz::guarded([&] {
        if (guiAvailable())
            ProcessForms::instance().setMessage(handle, textArgument(text));
    });
}
QZ_CHECK_EXPORT(SetProcessFormMessage);

QZ_EXPORT void CloseProcessForm(int handle)
{
    qz::guarded([&] {
        if (guiAvailable())
            ProcessForms::instance().close(handle);
    });
}
QZ_CHECK_EXPORT(CloseProcessForm);

QZ_EXPORT void IncProcessFormPosition(int handle, int step)
{
    qz::guarded([&] {
        if (guiAvailable())
            ProcessForms::instance().advance(handle, step);
    });
}
QZ_CHECK_EXPORT(IncProcessFormPosition);

QZ_EXPORT void SetProcessFormPosition(int handle, int position)
{
    qz::guarded([&] {
        if (guiAvailable())
            ProcessForms::instance().setPosition(handle, position);
    });
}
QZ_CHECK_EXPORT(SetProcessFormPosition);

QZ_EXPORT int CancelProcessForm(int handle)
{
    return qz::guarded(0, [&] { return ProcessForms::instance().cancelled(handle) ? 1 : 0; });
}
QZ_CHECK_EXPORT(CancelProcessForm);

QZ_EXPORT void ComponentResize(QWidget* form)
{
    qz::guarded([&] {
        if (guiAvailable())
            fitWindow(form);
    });
}
QZ_CHECK_EXPORT(ComponentResize);

// The holder pickers: every holder of the user's departments, or by default only those on
// service; the chosen number, or the empty text.
QZ_EXPORT const char* SelectHolder()
{
    static thread_local QByteArray chosen;
    return qz::platform::keptText(chosen, [] {
        return guiAvailable() ? pickHolder(QStringLiteral("SelectHolder"), false) : QString();
    });
}
QZ_CHECK_EXPORT(SelectHolder);

QZ_EXPORT const char* SelectHolderPro()
{
    static thread_local QByteArray chosen;
    return qz::platform::keptText(chosen, [] {
        return guiAvailable() ? pickHolder(QStringLiteral("SelectHolderPro"), true) : QString();
    });
}
QZ_CHECK_EXPORT(SelectHolderPro);

QZ_EXPORT int CheckFormStatus()
{
    return qz::guarded(0, [] { return guiAvailable() && anyFormOpen() ? 1 : 0; });
}
QZ_CHECK_EXPORT(CheckFormStatus);
