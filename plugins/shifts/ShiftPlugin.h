#pragma once
// Constants of the shift plug-in: its language section and its program codes, each also the key
// of its rights check and of its run-log rows.
namespace qz::shifts {

inline constexpr const char* kShiftSection = "QZTimeAttendance";
inline constexpr const char* kShiftSetupProgram = "TimeAttendanceShiftSetupI";
inline constexpr const char* kArrangeProgram = "TimeAttendanceShiftArrangeI";
inline constexpr const char* kArrangeReportProgram = "TimeAttendanceShiftArrangeR";

} // namespace qz::shifts
