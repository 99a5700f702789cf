#pragma once
// What the windows of the leave and overtime plug-in share: the language section, the program
// codes (each also the key of its rights check and of the run log), message boxes and texts by
// key, sounds and the run log's record key.
#include <QDate>
#include <QString>

namespace qz::plugin {
class PluginSurface;
}

namespace qz::leave {

inline constexpr const char* kLanguageSection = "QZTimeAttendance";

inline constexpr const char* kOverTimeProgram = "TimeAttendanceOvertimeI";
inline constexpr const char* kOverTimeConfirmProgram = "TimeAttendanceOverTimeConfirmB";
inline constexpr const char* kOverTimeBrowseProgram = "TimeAttendanceOvertimeR";
inline constexpr const char* kOverTimeSummaryProgram = "TimeAttendanceOvertimeStatisticalR";
inline constexpr const char* kLeaveProgram = "TimeAttendanceLeaveI";
inline constexpr const char* kLeaveConfirmProgram = "TimeAttendanceLeaveConfirmB";
inline constexpr const char* kLeaveBrowseProgram = "TimeAttendanceLeaveR";
inline constexpr const char* kLeaveSummaryProgram = "TimeAttendanceLeaveStatisticalR";
inline constexpr const char* kRecordCollectionProgram = "TimeAttendanceRecordCollectionI";

// Rights bits of the windows' commands.
inline constexpr int kAddRight = 0x01;
inline constexpr int kEditRight = 0x04;
inline constexpr int kDeleteRight = 0x08;
inline constexpr int kOkRight = 0x10;
inline constexpr int kCancelRight = 0x20;

// A message box with the text of the key and the caption "SystemMessage"; the pressed button.
int showMessage(const char* key, int flags);
QString messageText(const char* key);
QString functionText(const char* key);
// Plays a sound cue of the common library when it is bound.
void playSound(void (*cue)());
// Records an edit in the run log under the program code.
void logEdit(const char* programCode, const QString& key);
// The run log's key of a record: its date in the short date format, "_", the holder number.
QString recordKey(const QDate& date, const QString& holderNo);

// The plug-in's surface, which counts the windows opened from inside its programs as open.
plugin::PluginSurface& leaveSurface();

} // namespace qz::leave
