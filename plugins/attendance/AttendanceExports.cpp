// QZTimeAttendanceAbsence: the attendance plug-in. Each program of the table opens its window
// after the right check: the analysis, the month result view and the windows they open, the
// manual punch entry, the day, month, statistics, special-patch, absence and punch reports, and
// the working-time, supervisor and flexible working-time windows.
#include "AttendancePlugin.h"
#include "TfrmAttendanceDay.h"
#include "TfrmAttendanceStatistical.h"
#include "TfrmAttendanceIODataView.h"
#include "TfrmAttendanceMonth.h"
#include "TfrmSpeciaPatch.h"
#include "TfrmTimeAttendanceSupervisor.h"
#include "TfrmTimeAttendanceWorkingTime.h"
#include "TfrmTimeAttendanceFlexibleWorkingTime.h"
#include "QuickEntryFrame.h"
#include "TfrmTimeAttendanceAbsenceView.h"
#include "TfrmTimeAttendanceAnalyze.h"
#include "TfrmTimeAttendanceIO.h"
#include "TfrmTimeAttendanceView.h"

#include "qz/Binders.h"
#include "qz/IniFile.h"
#include "qz/plugin/PluginSurface.h"
#include "qz/plugin/SectionTexts.h"

#include <QLabel>
#include <QPointer>

#include <utility>

using namespace qz::attendance;
using qz::plugin::createWindow;

namespace {

// Each row ties a program code to the function that creates its window. The exports at the end
// hand the same codes to g_surface.run, so a new program needs a row here as well as its export.
const qz::plugin::Program kPrograms[] = {
    {kAnalyzeProgram, &createWindow<TfrmTimeAttendanceAnalyze>, true},
    {kViewProgram, &createWindow<TfrmTimeAttendanceView>},
    {kAbsenceViewProgram, &createWindow<TfrmTimeAttendanceAbsenceView>},
    {kWorkingTimeProgram, &createWindow<TfrmTimeAttendanceWorkingTime>},
    {kDayReportProgram, &createWindow<TfrmAttendanceDay>},
    {kMonthReportProgram, &createWindow<TfrmAttendanceMonth>},
    {kStatisticsProgram, &createWindow<TfrmAttendanceStatistical>},
    {kSpecialPatchProgram, &createWindow<TfrmSpeciaPatch>},
    {kSupervisorProgram, &createWindow<TfrmTimeAttendanceSupervisor>},
    {kManualPunchProgram, &createWindow<TfrmTimeAttendanceIO>},
    {kFlexibleWorkingTimeProgram, &createWindow<TfrmTimeAttendanceFlexibleWorkingTime>},
    {kPunchDataViewProgram, &createWindow<TfrmAttendanceIODataView>},
};

// Namespace-scope objects of one file are initialised from top to bottom: the table must stand
// above the surface that receives it.
qz::plugin::PluginSurface g_surface(kAttendanceSection, kPrograms);
// The quick windows of the day view and the pickers they open count as open windows here.
const bool g_quickWindowsTracked = (setQuickWindowTracker([](QWidget* window) { g_surface.track(window); }), true);
// The two dates are one-shot notes from one window to the next: a setter overwrites whatever was
// not yet taken, and the take function empties the slot.
QDate g_viewStartDate;
QDate g_proposedMonth;
// QPointer becomes null by itself when the window is destroyed, so nobody has to reset it then.
QPointer<QWidget> g_reanalysisWindow;

} // namespace

namespace qz::attendance {

qz::plugin::PluginSurface& attendanceSurface() { return g_surface; }

QString messageText(const char* key)
{
    return plugin::sectionMessage(kAttendanceSection, key);
}

int messageBox(const char* key, int flags)
{
    // The key is looked up in whichever section is current, so another section left selected would
    // give the wrong text.
    if (qz::SelectLanguage)
        qz::SelectLanguage(kAttendanceSection);
    // Without a bound message box the answer is 0, which a caller's test for 6 treats as not
    // confirmed.
    return qz::ShowMessageBox ? qz::ShowMessageBox(key, "SystemMessage", flags) : 0;
}

void showError(const char* key, const QString& detail)
{
    plugin::playCue(qz::PlaySoundError);
    // The text is already looked up here, since the detail has to go into its %1 before the box
    // opens.
    plugin::showSectionText(kAttendanceSection, messageText(key).arg(detail), 16);
}

void refuseEndBeforeStart(const QLabel* startLabel, const QLabel* endLabel)
{
    plugin::playCue(qz::PlaySoundError);
    // Both captions go through one arg call: with two chained calls, a first caption holding a
    // marker such as %2 would itself be filled in.
    plugin::showSectionText(kAttendanceSection,
                            messageText("EndDateBeforeStartDate")
                                .arg(plugin::shownCaption(startLabel), plugin::shownCaption(endLabel)),
                            16);
}

QString programIni()
{
    // The name is joined on without a separator, so GetProgramPath must end with one. When it is
    // not bound the path is empty.
    return qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) + QStringLiteral("QZMain.ini") : QString();
}

QString attendanceSetting(const char* key, const QString& defaultValue)
{
    return qz::IniFile::read(programIni(), QString::fromLatin1(kAttendanceSection), QString::fromLatin1(key),
                             defaultValue);
}

void writeAttendanceSetting(const char* key, const QString& value)
{
    qz::IniFile::write(programIni(), QString::fromLatin1(kAttendanceSection), QString::fromLatin1(key), value);
}

void setViewStartDate(const QDate& date) { g_viewStartDate = date; }

// exchange returns the stored date and leaves a null QDate, so a second call without a new setter
// gets a null date and the caller has to supply today itself.
QDate takeViewStartDate() { return std::exchange(g_viewStartDate, QDate()); }

void setProposedMonth(const QDate& date) { g_proposedMonth = date; }

QDate takeProposedMonth() { return std::exchange(g_proposedMonth, QDate()); }

QWidget* reanalysisWindow() { return g_reanalysisWindow.data(); }

void setReanalysisWindow(QWidget* window) { g_reanalysisWindow = window; }

} // namespace qz::attendance

QZ_PLUGIN_PROTOCOL_EXPORTS(g_surface);

// Export names do not follow the codes letter by letter: ShowTimeAttendanceAnalyze runs
// TimeAttendanceAnalyzeB and ShowTimeAttendanceIO runs TimeAttendanceIOI. Take the constant, not a
// code guessed from the export's name.
QZ_EXPORT int ShowTimeAttendanceAnalyze() { return g_surface.run(kAnalyzeProgram); }
QZ_EXPORT int ShowTimeAttendanceViewR() { return g_surface.run(kViewProgram); }
QZ_EXPORT int ShowTimeAttendanceAbsenceViewR() { return g_surface.run(kAbsenceViewProgram); }
QZ_EXPORT int ShowTimeAttendanceWorkingTimeR() { return g_surface.run(kWorkingTimeProgram); }
QZ_EXPORT int ShowTimeAttendanceDayR() { return g_surface.run(kDayReportProgram); }
QZ_EXPORT int ShowTimeAttendanceMonthR() { return g_surface.run(kMonthReportProgram); }
QZ_EXPORT int ShowTimeAttendanceAttendStatisticalR() { return g_surface.run(kStatisticsProgram); }
QZ_EXPORT int ShowTimeAttendanceSpeciaPatchR() { return g_surface.run(kSpecialPatchProgram); }
QZ_EXPORT int ShowTimeAttendanceSupervisorR() { return g_surface.run(kSupervisorProgram); }
QZ_EXPORT int ShowTimeAttendanceIO() { return g_surface.run(kManualPunchProgram); }
QZ_EXPORT int ShowTimeAttendanceFlexibleWorkingTimeR() { return g_surface.run(kFlexibleWorkingTimeProgram); }
QZ_EXPORT int ShowTimeAttendanceIODataViewR() { return g_surface.run(kPunchDataViewProgram); }
