/*
 * Runs patchZeroWriter over the holders chosen in a picker window. The base class builds the
 * window from the description given by the constructor; its action button leads to
 * btnClearAllClick, which checks the choice, asks for confirmation, runs the writer and reports
 * the outcome.
 */
#include "TfrmTimeAttendancePatchZero.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "ParameterRun.h"
#include "WindowSupport.h"

#include "qz/Binders.h"

#include <QPushButton>

namespace qz::parameters {

TfrmTimeAttendancePatchZero::TfrmTimeAttendancePatchZero(QSqlDatabase db, QWidget* parent)
    : PickerWindow(db,
                   {QStringLiteral("frmTimeAttendancePatchZero"), tr("TimeAttendance Patch Zero"), QSize(760, 500),
                    QString::fromLatin1(kLanguageSection), QString(), ruleHolderList(db),
                    QStringLiteral("QZTimeAttendanceParameterOfAttendRuleCopy"), {"btnClearAll", tr("Clear")},
                    {"btnCloseNew", tr("Close")}},
                   parent)
{
    connect(actionButton(), &QPushButton::clicked, this, &TfrmTimeAttendancePatchZero::btnClearAllClick);
}

void TfrmTimeAttendancePatchZero::btnClearAllClick()
{
    if (!somethingChosen(*picker()))
        return;
    playSound(qz::PlaySoundQuestion);
    // Only the answer 6 starts the run; any other leaves the data unchanged.
    if (showMessage("ZeroAllPatchHoliday", 36) != 6)
        return;
    reportRun(pickers::runOverTargets(m_db, parameterRun(m_db, *picker()), picker()->choice(), patchZeroWriter(m_db)));
}

void TfrmTimeAttendancePatchZero::closeEvent(QCloseEvent* event)
{
    PickerWindow::closeEvent(event);
    // Closing this window leads back to the rules, on the same database connection.
    ParameterForms::instance().showRules(m_db);
}

} // namespace qz::parameters
