#pragma once
// Small text, number and clock helpers that the attendance windows share: parts of an item
// "code : name", numbers typed by hand, and whether a clock time lies in a section of a shift.
#include <QString>

namespace qz::attendance {

// The part of text before the first separator; the whole text when it does not occur.
QString textBefore(const QString& text, const QString& separator);
// The at most 255 characters after the first character of the first separator (for a
// separator of several characters its remaining characters are part of the result); the
// whole text when it does not occur.
QString textAfter(const QString& text, const QString& separator);

// 0 for an empty or blank text and for a text that is no number; else its value.
double textToFloatOrZero(const QString& text);
// The value written with digits decimals (rounded half away from zero) and read back.
double roundToDecimals(float value, int digits);

// Whether hour:minute lies in the window from start to end, bounds included. A window whose
// end lies before its start runs past midnight: then the time must lie after the start, or
// after 00:00 and before the end (both bounds excluded there).
bool isTimeInPeriod(int startHour, int startMinute, int endHour, int endMinute, int hour, int minute);
// Whether hour:minute lies outside the window, whose end counts 86.4 seconds early: a time
// after the start up to that end is inside. A window whose shortened end lies before its start
// (one past midnight, or a section not in use stored as 00:00 to 00:00) answers true for a time
// after the start or between 00:00 and the end, exclusive: every time but 00:00 is "outside" an
// unused section, which the quick overtime entry relies on.
bool isTimeOutsidePeriod(int startHour, int startMinute, int endHour, int endMinute, int hour, int minute);

} // namespace qz::attendance
