/*
 * Supplies the button table and texts that the LaunchPad base class works from, and adds the
 * language set-up, the sounds and the Escape key around it.
 */
#include "TfrmStartBox.h"

#include "ShellCalls.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace qzmain {

namespace {

// Three columns start at 161, 26 and 296. With buttons 250 wide, a pair spans 26 to 546, whose
// middle, 286, is also that of a single button at 161.
constexpr LaunchButton kButtons[] = {
    {"btnHolder", "&Holder Data", 161, 95, "BasicDataHolderI"},
    {"btnImportGAVREL", "Import GAVREL", 26, 186, "AccessImportGAVRELReadB"},
    {"btnImportTORMIX", "Import TORMIX", 296, 186, "AccessImportTORMIXReadB"},
    {"btnManualData", "Manual Data", 161, 275, "TimeAttendanceIOI"},
    {"btnShiftArrange", "Shift Arrange", 161, 351, "TimeAttendanceShiftArrangeI"},
    {"btnAnalyze", "Attendance Analyze", 161, 426, "TimeAttendanceAnalyzeB"},
    {"btnAbsence", "Attendance Absence View", 26, 516, "TimeAttendanceAbsenceViewR"},
    {"btnWorkingTime", "Attendance Working Time", 296, 516, "TimeAttendanceWorkingTimeR"},
};

const LaunchPadLayout kLayout{"frmStartBox",    "Start Box", "QZKTR Quick work flow", "Next not run",
                              "StartBox",       QSize(581, 631), QSize(250, 46), kButtons};

} // namespace

TfrmStartBox::TfrmStartBox(ShellContext& shell, QWidget* parent)
    : LaunchPad(shell, kLayout, parent)
{
}

void TfrmStartBox::showEvent(QShowEvent* event)
{
    LaunchPad::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window, and must not repeat the set-up or the sound.
    if (event->spontaneous())
        return;
    setupShellLanguage(this);
    // The box stays open either way; the main window decides from the same key whether to
    // open it at start.
    readShowSetting();
    playSound(qz::PlaySoundOpen);
}

void TfrmStartBox::keyPressEvent(QKeyEvent* event)
{
    // Escape with a modifier goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeWindow();
        return;
    }
    LaunchPad::keyPressEvent(event);
}

} // namespace qzmain
