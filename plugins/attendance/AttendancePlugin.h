#pragma once
// Constants and shared services of the attendance plug-in: its language section, its program
// codes (each also the key of its rights check), the plug-in surface that knows its open
// windows, and the texts, boxes and settings its windows share.
#include <QDate>
#include <QString>

class QLabel;
class QWidget;

namespace qz::plugin {
class PluginSurface;
}

namespace qz::attendance {

inline constexpr const char* kAttendanceSection = "QZTimeAttendance";

inline constexpr const char* kAnalyzeProgram = "TimeAttendanceAnalyzeB";
inline constexpr const char* kViewProgram = "TimeAttendanceViewR";
inline constexpr const char* kAbsenceViewProgram = "TimeAttendanceAbsenceViewR";
inline constexpr const char* kWorkingTimeProgram = "TimeAttendanceWorkingTimeR";
inline constexpr const char* kSupervisorProgram = "TimeAttendanceSupervisorR";
inline constexpr const char* kDayReportProgram = "TimeAttendanceDayR";
inline constexpr const char* kMonthReportProgram = "TimeAttendanceMonthR";
inline constexpr const char* kStatisticsProgram = "TimeAttendanceAttendStatisticalR";
inline constexpr const char* kSpecialPatchProgram = "TimeAttendanceSpeciaPatchR";
inline constexpr const char* kManualPunchProgram = "TimeAttendanceIOI";
inline constexpr const char* kFlexibleWorkingTimeProgram = "TimeAttendanceFlexibleWorkingTimeR";
inline constexpr const char* kPunchDataViewProgram = "TimeAttendanceIODataViewR";

// The rights bit that enables the analysis, the re-analysis and the result view's Analyze and
// Update buttons (the Print bit, as sites have it set up).
inline constexpr int kAnalyzeRight = 0x40;

// The plug-in's surface: its programs and every window it has open.
qz::plugin::PluginSurface& attendanceSurface();

// The text of a message key of the plug-in's section.
QString messageText(const char* key);
// A box with the text of a message key under the "SystemMessage" caption; the pressed button.
int messageBox(const char* key, int flags);
// The error sound and a stop box with the text of a message key, its %1 filled with detail (such
// as the system's reason why a file could not be written).
void showError(const char* key, const QString& detail);
// The error sound and a stop box saying that the end of a period lies before its start, naming
// the two date boxes by the captions of their labels as the window shows them.
void refuseEndBeforeStart(const QLabel* startLabel, const QLabel* endLabel);

// The program ini (QZMain.ini of the program folder) and its [QZTimeAttendance] keys.
QString programIni();
QString attendanceSetting(const char* key, const QString& defaultValue);
void writeAttendanceSetting(const char* key, const QString& value);

// The date at which a result view opens: set by the analysis for the view it opens next; a
// view takes it once (today when none is set).
void setViewStartDate(const QDate& date);
QDate takeViewStartDate();

// The month that the next analysis or month report window proposes: set by the result view for
// the month it shows; the window takes it once (the current month when none is set).
void setProposedMonth(const QDate& date);
QDate takeProposedMonth();

// The open re-analysis window, or nullptr (its own pointer decides); the result view shows no
// reminder while it is open.
QWidget* reanalysisWindow();
void setReanalysisWindow(QWidget* window);

} // namespace qz::attendance
