#pragma once
// Constants of the basic plug-in: its language section and its program codes, each also the
// key of its rights check.
namespace qz::basic {

inline constexpr const char* kBasicSection = "QZBasic";
inline constexpr const char* kHolidayProgram = "BasicCommonHolidayI";
inline constexpr const char* kStringProgram = "BasicCommonStringI";

} // namespace qz::basic
