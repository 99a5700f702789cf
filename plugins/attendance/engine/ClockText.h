#pragma once
// Clock times of the attendance tables: "HH:MM" or "HH:MM:SS" texts, minutes between two clock
// times of a day, and the absolute minute numbers the engine compares punches with.
#include <QDate>
#include <QString>

namespace qz::attendance {

// Digits after optional leading blanks, as the stored texts were read: "12" -> 12, " 8" -> 8;
// 0 for an empty text and for anything else ("12 ", "1a").
int textToIntOrZero(const QString& text);

// Hour from characters 1-2 and minute from characters 4-5 of a time text.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    bool valid() const { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59; }
};
ClockTime parseClock(const QString& text);        // characters read as stored
ClockTime parseClockTrimmed(const QString& text);  // each character pair trimmed first

// A shift section whose end hour lies before its start hour (22:00 to 06:00) ends on the next
// day: the analysis matches the punches after midnight up to that end to the shift's own day,
// and so does the working time.
inline bool endsNextDay(int startHour, int endHour)
{
    return endHour < startHour;
}

// Minutes from h1:m1 forward to h2:m2 on a 24-hour dial: (end - start + 1440) mod 1440.
int clockMinutesBetween(int h1, int m1, int h2, int m2);

QString twoDigits(int value);               // 7 -> "07", 123 -> "123"
QString clockText(int hour, int minute);    // "HH:MM"

// Minutes since the start of the Julian calendar: day * 1440 + hour * 60 + minute. 0 stands
// for "no date-time".
using Minute = qint64;
inline Minute minuteAt(const QDate& day, int hour, int minute)
{
    return day.toJulianDay() * 1440 + hour * 60 + minute;
}
inline Minute minuteAt(const QDate& day, const ClockTime& c)
{
    return minuteAt(day, c.hour, c.minute);
}
inline QDate dayOf(Minute m) { return QDate::fromJulianDay(m / 1440); }
inline int hourOf(Minute m) { return int(m % 1440) / 60; }
inline int minuteOf(Minute m) { return int(m % 60); }

} // namespace qz::attendance
