/*
 * Runs the analysis of the queued holder-days in a small window and then hands over to the result
 * view. A press on Update locks the button panel, lets AttendanceAnalyzer work through the queue
 * while callbacks move the bar and set the waiting text, and then evaluates the returned summary:
 * log entries first, then failure or success. m_running ties the parts together, since it blocks a
 * second start and holds the window open until the run has returned. After a success the window
 * closes itself; after a failure it stays with the new queue count.
 */
#include "TfrmTimeAttendanceAnalyzeUpdate.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"
#include "TfrmTimeAttendanceAnalyze.h"
#include "TfrmTimeAttendanceView.h"

#include "engine/AttendanceAnalyzer.h"

#include "qz/Binders.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/RecordQueries.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace qz::attendance {

TfrmTimeAttendanceAnalyzeUpdate::TfrmTimeAttendanceAnalyzeUpdate(QSqlDatabase db, int rights, const QDate& returnDate,
                                                                 QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_rights(rights), m_returnDate(returnDate)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTimeAttendanceAnalyzeUpdate"));
    setWindowTitle(tr("Time Attendance Analyze Update"));
    auto* layout = new QVBoxLayout(this);
    m_queue = new QLabel(this);
    m_queue->setObjectName(QStringLiteral("labQueue"));
    layout->addWidget(m_queue);
    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("pnlTopBase"));
    auto* buttons = new QHBoxLayout(m_top);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_analysis = new QPushButton(tr("Update"), m_top);
    m_analysis->setObjectName(QStringLiteral("btnAnalysis"));
    auto* close = new QPushButton(tr("Close"), m_top);
    close->setObjectName(QStringLiteral("btnCloseNew"));
    buttons->addWidget(m_analysis);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addWidget(m_top);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prbProcess"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    connect(m_analysis, &QPushButton::clicked, this, &TfrmTimeAttendanceAnalyzeUpdate::btnAnalysisClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    showQueueSize();
    resize(437, 120);
}

// Counts afresh from the table, so it serves both the opening of the window and the end of a run,
// where it also overwrites the waiting text in the same label. A query that fails shows as 0.
void TfrmTimeAttendanceAnalyzeUpdate::showQueueSize()
{
    QSqlQuery query(m_db);
    const int queued = query.exec(QStringLiteral("SELECT COUNT(*) FROM ReAnalyseData")) && query.next()
                           ? query.value(0).toInt() : 0;
    m_queue->setText(messageText("ReAnalyseQueued").arg(queued));
}

void TfrmTimeAttendanceAnalyzeUpdate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Update follows the Print bit of the analysis program's rights alone.
    firstShow(this, m_shown, [this] { m_analysis->setEnabled((m_rights & kAnalyzeRight) != 0); });
}

void TfrmTimeAttendanceAnalyzeUpdate::btnAnalysisClick()
{
    // Events are handled while the run is under way, so a second call could arrive before the
    // first has returned.
    if (m_running)
        return;
    m_running = true;
    m_top->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    AttendanceAnalyzer analyzer(m_db);
    // While another workstation analyses, the window keeps responding and says so.
    analyzer.setTurnWait(qz::respondingWait(kAnalysisWaitSeconds, [this] {
        m_queue->setText(messageText("AnalyzeWaits"));
        return true;
    }));
    const QueueSummary summary = analyzer.runQueue(automaticRecordTexts(), [this](int done, int total) {
        // Whole percent, rounded down: 3 of 8 days give 37. A total of 0 counts as finished, which
        // also avoids a division by zero.
        m_progress->setValue(total > 0 ? done * 100 / total : 100);
        // Lets the bar repaint while clicks and keys stay out until the run is over.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    m_progress->setValue(0);
    // Cleared before close() can be reached below, because closeEvent refuses to close while the
    // flag is set.
    m_running = false;
    m_top->setEnabled(true);
    showQueueSize();
    // A queue row without a valid date left the queue: the run log keeps what it named.
    for (const QueuedDay& row : summary.removed) {
        // The parts are logged as the separate numbers the row held, since they need not form a
        // date: year 2023, month 2, day 30 and holder 1007 give 2023-02-30_1007.
        if (qz::AddProgramRunEdit)
            qz::AddProgramRunEdit(kAnalyzeProgram, QStringLiteral("%1-%2-%3_%4")
                                                       .arg(row.year, 4, 10, QLatin1Char('0'))
                                                       .arg(row.month, 2, 10, QLatin1Char('0'))
                                                       .arg(row.day, 2, 10, QLatin1Char('0'))
                                                       .arg(row.holderNo.trimmed())
                                                       .toUtf8()
                                                       .constData());
    }
    if (!summary.ok) {
        // The day that failed and the days after it stay queued; the window stays open.
        qWarning("qz.attendance: the re-analysis stopped: %s", qPrintable(summary.error));
        if (qz::PlaySoundError)
            qz::PlaySoundError();
        // A failure that showDatabaseFailure has reported itself needs no second box; otherwise
        // the text tells a busy turn from an error.
        if (!records::showDatabaseFailure(kAttendanceSection, m_db))
            messageBox(summary.busy ? "AnalyzeBusy" : "ReAnalyseError", 16);
        return;
    }
    if (!summary.removed.empty())
        messageBox("ReAnalyseRemoved", 48);
    else if (qz::PlaySoundOk)
        qz::PlaySoundOk();
    if (!summary.daysWithoutShift.empty())
        plugin::showSectionText(kAttendanceSection, daysWithoutShiftText(m_db, summary.daysWithoutShift), 48);

    // The result view comes back: an open one shows the new results, else one opens at the date.
    plugin::PluginSurface& surface = attendanceSurface();
    // An open view is just refreshed. For a new one the start date has to be set before open(), so
    // that it is in place when the view is created.
    if (auto* view = qobject_cast<TfrmTimeAttendanceView*>(surface.window(kViewProgram))) {
        view->btnRefreshClick();
    } else {
        setViewStartDate(m_returnDate);
        surface.open(kViewProgram);
    }
    close();
}

void TfrmTimeAttendanceAnalyzeUpdate::closeEvent(QCloseEvent* event)
{
    if (m_running) { // the run ends first
        event->ignore();
        return;
    }
    if (qz::PlaySoundClose)
        qz::PlaySoundClose();
    QWidget::closeEvent(event);
}

} // namespace qz::attendance
