/*
 * Hands the shared LaunchPad its buttons and texts, and keeps m_open in step with showing and
 * closing. A show made by the program applies the language, then reads the stored setting; when
 * that keeps the box away, a close is queued behind the show.
 */
#include "TfrmKTRQuickFlow.h"

#include "ShellCalls.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace qzmain {

namespace {

constexpr LaunchButton kButtons[] = {
    {"btnAccessImportGAVRELParameterI", "Access Import Parameter", 25, 60, "AccessImportGAVRELParameterI"},
    {"btnAccessImportGAVRELDevice", "Import Device (GAVREL)", 291, 60, "AccessImportGAVRELDeviceI"},
    {"btnAccessImportGAVRELData", "Import Basic Data (GAVREL)", 25, 116, "AccessImportGAVRELDataI"},
    {"btnAccessImportGAVREL", "Access Import (GAVREL)", 292, 116, "AccessImportGAVRELReadB"},
    {"btnHolder", "&Holder Data", 25, 170, "BasicDataHolderI"},
    {"btnTimeAttendanceRules", "TimeAttendance Rules", 292, 170, "TimeAttendanceRulesI"},
    {"btnShiftTypeSetting", "Shift Type Setting", 25, 225, "TimeAttendanceShiftSetupI"},
    {"btnShiftArrange", "Shift Arrange", 291, 225, "TimeAttendanceShiftArrangeI"},
    {"btnOverTimeInput", "OverTime Input", 24, 279, "TimeAttendanceOvertimeI"},
    {"btnLeaveInput", "Leave Input", 290, 279, "TimeAttendanceLeaveI"},
    {"btnOverTimeConfirm", "OverTime Confirm", 25, 334, "TimeAttendanceOverTimeConfirmB"},
    {"btnLeaveConfirm", "Leave Confirm", 290, 334, "TimeAttendanceLeaveConfirmB"},
    {"btnAnalyze", "Attendance Analyze", 25, 389, "TimeAttendanceAnalyzeB"},
    {"btnTimeAttendanceView", "TimeAttendance View", 290, 389, "TimeAttendanceViewR"},
    {"btnTimeAttendanceIODataView", "TimeAttendance I\\O View", 24, 444, "TimeAttendanceIODataViewR"},
    {"btnWorkingTime", "Attendance Working Time", 288, 444, "TimeAttendanceWorkingTimeR"},
    {"btnTimeAttendanceFlexibleWorkingTime", "Flexible Working Time", 24, 505, "TimeAttendanceFlexibleWorkingTimeR"},
    {"btnTimeAttendanceSpeciaPatch", "Special Patch", 286, 505, "TimeAttendanceSpeciaPatchR"},
};

// Static like kButtons, so both outlive every box built from them.
const LaunchPadLayout kLayout{"frmKTRQuickFlow", "TimeAttendance Quick Flow Box", "QZKTR Quick Flow",
                              "No activate next time", "QuickStartBox", QSize(562, 593), QSize(245, 37),
                              kButtons};

} // namespace

TfrmKTRQuickFlow::TfrmKTRQuickFlow(ShellContext& shell, QWidget* parent)
    : LaunchPad(shell, kLayout, parent)
{
}

void TfrmKTRQuickFlow::showEvent(QShowEvent* event)
{
    LaunchPad::showEvent(event);
    // The window system sends shows too, for example on a restore; reading the setting again there
    // could close a box in use once the setting has become "0".
    if (event->spontaneous())
        return;
    setupShellLanguage(this);
    // Set before the queued close runs, so a box about to vanish does not report itself open.
    m_open = readShowSetting();
    // Closing inside the show would leave the window half shown; the close runs right after.
    if (!m_open)
        QMetaObject::invokeMethod(this, &TfrmKTRQuickFlow::closeWindow, Qt::QueuedConnection);
}

void TfrmKTRQuickFlow::closeEvent(QCloseEvent* event)
{
    // Cleared first, so code run by the base handler already gets false from isOpen().
    m_open = false;
    LaunchPad::closeEvent(event);
}

} // namespace qzmain
