/*
 * Summarises the leave or overtime records of a chosen period and shows them as a custom report. A
 * SummaryDefinition holds the names that differ between the two kinds, so one window class serves
 * both. btnViewClick checks the period, reads the selection, summarises, saves the result to the
 * data file, sets the report variables and finally opens the report on that file. The window owns
 * a single ReportDataFile, which each new view replaces and closeEvent removes.
 */
#include "TfrmSumReport.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/reportdata/ReportDataFile.h"

#include <QCloseEvent>
#include <QGuiApplication>

namespace qz::leave {

namespace {

struct SummaryDefinition {
    const char* objectName;
    const char* title;
    const char* dataName; // the data file's name starts with it
    const char* reportTemplate;
};

const SummaryDefinition kLeaveSummary{"frmSumAbsentR", "Leave Summary", "SumAbsent", "SumAbsent.frf"};
const SummaryDefinition kOverTimeSummary{"frmSumOverTimeR", "Overtime Summary", "SumOverTime",
                                         "SumOverTime.frf"};

const SummaryDefinition& definitionOf(RecordKind kind)
{
    return kind == RecordKind::Leave ? kLeaveSummary : kOverTimeSummary;
}

// Shows nothing when DisplayMessageBox is not bound. The UTF-8 temporaries live until the call
// returns, so the pointers must not be kept beyond it.
void showText(const QString& text, int flags)
{
    const QString caption = messageText("SystemMessage");
    if (qz::DisplayMessageBox)
        qz::DisplayMessageBox(text.toUtf8().constData(), caption.toUtf8().constData(), flags);
}

void addVariable(const QString& name, const QString& value)
{
    if (qz::AddReportVariable)
        qz::AddReportVariable(name.toUtf8().constData(), value.toUtf8().constData());
}

} // namespace

// The base class is initialised before m_kind, so the definition has to come from the kind
// parameter.
SummaryWindow::SummaryWindow(RecordKind kind, QSqlDatabase db, int rights, QWidget* parent)
    : ReportSelectionWindow(std::move(db), rights, definitionOf(kind).objectName,
                            QString::fromLatin1(definitionOf(kind).title), "btnClose", parent)
    , m_kind(kind)
    , m_file(new reportdata::ReportDataFile(reportdata::ReportDataFile::programReportFolder(),
                                            QLatin1String(definitionOf(kind).dataName), this))
{
}

void SummaryWindow::btnViewClick()
{
    if (!checkPeriod())
        return;
    // The previous view's file is removed before the steps that may return early, so that a run
    // ending without data is not left with older figures.
    m_file->remove();
    const std::optional<SummaryRequest> request = selection(m_kind);
    if (!request)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const std::optional<SummaryResult> summary = summariseRecords(m_db, *request, &error);
    // Restored ahead of the error check, so that no return below leaves the wait cursor on.
    QGuiApplication::restoreOverrideCursor();
    if (!summary) {
        playSound(qz::PlaySoundError);
        showText(messageText("ReportReadError").arg(error), 16);
        return;
    }
    if (summary->types.empty())
        return;
    if (summary->lines.empty()) {
        playSound(qz::PlaySoundError);
        showMessage("NoData", 16);
        return;
    }
    // Types beyond the report's columns are not dropped without a word: a box says so and the
    // report names them below its table.
    QStringList leftOut;
    // Index 29 is the first type without a column. With 31 types those at 29 and 30 are listed;
    // with 29 or fewer the list stays empty and no box appears.
    for (size_t i = kSummaryTypeColumns; i < summary->types.size(); ++i)
        leftOut << summary->types[i].code + QLatin1Char(' ') + summary->types[i].name;
    if (!leftOut.isEmpty())
        showMessage("SummaryTypesLeftOut", 48);
    if (!m_file->save(summaryRecordSet(*summary, m_kind, kSummaryTypeColumns, messageText("hr"), messageText("time")),
                      &error)) {
        playSound(qz::PlaySoundError);
        showText(messageText("ReportFileError").arg(error), 16);
        return;
    }
    // All the labels are set on every run, the unused ones to an empty text, so none depends on an
    // earlier report. lab1 takes types[0]: with 3 types lab1 to lab3 get names and lab4 to lab29
    // are blank.
    for (int k = 1; k <= kSummaryTypeColumns; ++k)
        addVariable(QStringLiteral("lab%1").arg(k),
                    size_t(k) <= summary->types.size() ? summary->types[size_t(k - 1)].name : QString());
    addVariable(QStringLiteral("labLeftOut"),
                leftOut.isEmpty() ? QString()
                                  : messageText("SummaryTypesLeftOutList") + QLatin1Char(' ')
                                        + leftOut.join(QStringLiteral(", ")));
    addVariable(QStringLiteral("YYMMDD"), periodText());
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kLanguageSection);
    // Comes last because the report needs the saved file, the variables and the language in place.
    if (qz::ShowCustomReport)
        qz::ShowCustomReport(definitionOf(m_kind).reportTemplate, m_file->fileName().toUtf8().constData());
}

void SummaryWindow::closeEvent(QCloseEvent* event)
{
    m_file->remove();
    ReportSelectionWindow::closeEvent(event);
}

TfrmSumAbsentR::TfrmSumAbsentR(QSqlDatabase db, int rights, QWidget* parent)
    : SummaryWindow(RecordKind::Leave, std::move(db), rights, parent)
{
}

TfrmSumOverTimeR::TfrmSumOverTimeR(QSqlDatabase db, int rights, QWidget* parent)
    : SummaryWindow(RecordKind::OverTime, std::move(db), rights, parent)
{
}

} // namespace qz::leave
