/*
 * Cuts item texts, reads typed numbers and compares clock times as seconds since midnight.
 */
#include "AttendanceText.h"

#include <QLocale>

namespace qz::attendance {

QString textBefore(const QString& text, const QString& separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

QString textAfter(const QString& text, const QString& separator)
{
    // An empty separator would be found at 0 and cost the first character. For "A1 : Day" and ":"
    // the result is " Day", its leading space included.
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    return at < 0 ? text : text.mid(at + 1, 255);
}

double textToFloatOrZero(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // The C locale takes a point as decimal mark whatever the system's language.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    return ok ? value : 0;
}

double roundToDecimals(float value, int digits)
{
    return QString::number(double(value), 'f', qBound(0, digits, 15)).toDouble();
}

namespace {

// Seconds since midnight.
double secondsOf(int hour, int minute) { return hour * 3600.0 + minute * 60.0; }
constexpr double kLastSecond = 23 * 3600.0 + 59 * 60.0 + 59; // 23:59:59
constexpr double kEndMargin = 86.4; // 0.001 day

} // namespace

bool isTimeInPeriod(int startHour, int startMinute, int endHour, int endMinute, int hour, int minute)
{
    const double s = secondsOf(startHour, startMinute);
    const double e = secondsOf(endHour, endMinute);
    const double t = secondsOf(hour, minute);
    if (e >= s)
        return s <= t && t <= e;
    // For 22:00 to 06:00, 23:00 passes the first test and 05:00 the second; 22:00 itself passes
    // neither.
    return (s < t && t < kLastSecond) || (0 < t && t < e);
}

bool isTimeOutsidePeriod(int startHour, int startMinute, int endHour, int endMinute, int hour, int minute)
{
    const double s = secondsOf(startHour, startMinute);
    // For 08:00 to 12:00 the end becomes 43113.6 seconds: 11:58 (43080) is inside, 11:59 (43140)
    // already outside.
    const double e = secondsOf(endHour, endMinute) - kEndMargin;
    const double t = secondsOf(hour, minute);
    if (e >= s)
        return !(s < t && t <= e);
    return (s < t && t < kLastSecond) || (0 < t && t < e);
}

} // namespace qz::attendance
