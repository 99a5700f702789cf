/*
 * Reads hours and minutes out of stored time texts, measures the way between two clock times and
 * writes them back as text. Both parsers cut characters by position and share one lenient number
 * reader, which turns unreadable text into 0 instead of reporting it, so a caller cannot tell a
 * bad text from midnight.
 */
#include "engine/ClockText.h"

namespace qz::attendance {

namespace {

// The rule of textToIntOrZero over a view, so that the parts of a time text are read in place.
int viewToIntOrZero(QStringView text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i) == u' ')
        ++i;
    if (i == n)
        return 0;
    bool negative = false;
    if (text.at(i) == u'-' || text.at(i) == u'+') {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == n)
        return 0;
    int value = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        // Checked before multiplying: 100000000 still takes one more digit within int, anything
        // larger gives 0.
        if (c < u'0' || c > u'9' || value > 100000000)
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

} // namespace

int textToIntOrZero(const QString& text)
{
    return viewToIntOrZero(text);
}

ClockTime parseClock(const QString& text)
{
    const QStringView view(text);
    return {viewToIntOrZero(view.mid(0, 2)), viewToIntOrZero(view.mid(3, 2))};
}

ClockTime parseClockTrimmed(const QString& text)
{
    const QStringView view(text);
    // "8 :05" gives hour 8 here, but 0 in parseClock, where a trailing blank spoils the number.
    return {viewToIntOrZero(view.mid(0, 2).trimmed()), viewToIntOrZero(view.mid(3, 2).trimmed())};
}

int clockMinutesBetween(int h1, int m1, int h2, int m2)
{
    const int span = (h2 * 60 + m2) - (h1 * 60 + m1);
    // 22:00 to 06:00 is -960, which becomes 480; equal times give 0, not 1440.
    return ((span % 1440) + 1440) % 1440;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString clockText(int hour, int minute)
{
    if (hour < 0 || hour > 99 || minute < 0 || minute > 99)
        return twoDigits(hour) + u':' + twoDigits(minute);
    // The usual case built in one allocation.
    const char16_t text[5] = {char16_t(u'0' + hour / 10), char16_t(u'0' + hour % 10), u':',
                              char16_t(u'0' + minute / 10), char16_t(u'0' + minute % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 5);
}

} // namespace qz::attendance
