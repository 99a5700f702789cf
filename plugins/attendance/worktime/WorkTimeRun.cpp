/*
 * Runs a working-time computation under an optional progress window, tells the user how it ended,
 * and fills a department's holder list. The first progress report opens the window; its handle is
 * a local shared by reference with the wait callback, so one Cancel button ends both the computing
 * and the waiting.
 */
#include "WorkTimeRun.h"

#include "AttendancePlugin.h"
#include "AttendanceWidgets.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"
#include "qz/records/RecordQueries.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>

namespace qz::attendance {

namespace {

// How long a computation waits for another workstation's write of the working time to end.
constexpr int kWorkTimeWaitSeconds = 120;

} // namespace

bool runWorkTime(QSqlDatabase& db, const worktime::WorkTimePeriod& period, const worktime::WorkTimeScope& scope)
{
    int progress = 0;
    worktime::WorkTimeComputation computation(db);
    // A handle of 0 means the window has not been asked for yet. Without ShowProcessForm it stays
    // 0 and the computation runs with no window and no Cancel; returning false asks the
    // computation to stop.
    computation.setProgress([&progress](int /*done*/, int total) {
        if (progress == 0 && qz::ShowProcessForm)
            progress = qz::ShowProcessForm(0, total, messageText("WorkTimeProcess").toUtf8().constData());
        if (progress > 0 && qz::CancelProcessForm && qz::CancelProcessForm(progress) == 1)
            return false;
        if (progress > 0 && qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(progress, 1);
        return true;
    });
    // While another workstation writes, the progress window says so and its Cancel ends the wait.
    bool cancelled = false;
    computation.setTurnWait(qz::respondingWait(kWorkTimeWaitSeconds, [&progress, &cancelled] {
        // Before the window is open there is no Cancel to ask, so the wait goes on.
        if (progress <= 0)
            return true;
        cancelled = qz::CancelProcessForm && qz::CancelProcessForm(progress) == 1;
        if (!cancelled && qz::SetProcessFormMessage)
            qz::SetProcessFormMessage(progress, messageText("WorkTimeWaits").toUtf8().constData());
        return !cancelled;
    }));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const worktime::WorkTimeOutcome outcome = computation.run(period, scope);
    QApplication::restoreOverrideCursor();
    if (progress > 0 && qz::CloseProcessForm)
        qz::CloseProcessForm(progress);
    // Being busy after a Cancel during the wait is the user's own stop and gets no message; being
    // busy without one goes on to the checks below.
    if (outcome.cancelled || (outcome.busy && cancelled))
        return false;
    if (!outcome.ok) {
        qWarning("qz.attendance: the working time failed: %s", qPrintable(outcome.error));
        playSound(qz::PlaySoundError);
        if (!records::showDatabaseFailure(kAttendanceSection, db))
            plugin::showSectionText(kAttendanceSection, messageText("WorkTimeFailed").arg(outcome.error), 16);
        return false;
    }
    // Skipped punches do not make the run a failure: the notice is shown and true is still
    // returned.
    if (outcome.skippedTimes > 0)
        plugin::showSectionText(kAttendanceSection, messageText("WorkTimeSkippedTimes").arg(outcome.skippedTimes), 64);
    return true;
}

void fillHolderBox(QComboBox* box, QStringList& holderNos, QSqlDatabase& db, const QString& departmentNo,
                   QChar separator)
{
    // Both lists are emptied before the query, so a failed read leaves them empty together instead
    // of out of step.
    box->clear();
    holderNos.clear();
    QSqlQuery query(db);
    if (!records::runQuery(query, {QStringLiteral("SELECT HolderNo, HolderName FROM HolderData WHERE "
                                                  "UPPER(TRIM(DepartmentNo)) = UPPER(?) AND PunchCard = 1 "
                                                  "ORDER BY HolderNo"),
                                   {departmentNo.trimmed()}}))
        return;
    while (query.next()) {
        const QString holderNo = query.value(0).toString().trimmed();
        holderNos << holderNo;
        box->addItem(holderNo + separator + query.value(1).toString().trimmed());
    }
    // A combo box selects the first item added to it when empty, so the selection is taken back
    // here.
    box->setCurrentIndex(-1);
}

} // namespace qz::attendance
