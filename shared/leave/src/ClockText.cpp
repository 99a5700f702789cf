/*
 * Turns clock texts into minutes of the day and back, and compares times with shift sections, also
 * across midnight. placeOnShiftDay puts a shift on one scale whose minutes from 1440 on belong to
 * the next day; ShiftTimeline builds on it, and position() moves a time of day onto that scale.
 */
#include "qz/leave/ClockText.h"

#include <QStringList>

namespace qz::leave {

namespace {

constexpr int kDay = 1440;

} // namespace

bool isBlankTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral(":");
}

std::optional<int> parseClock(const QString& text)
{
    if (isBlankTime(text))
        return std::nullopt;
    const QStringList parts = text.trimmed().split(u':');
    // Seconds may follow but are not read: 08:30:15 gives 510.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].trimmed().toInt(&hourOk);
    const int minute = parts[1].trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

QString clockText(int minutes)
{
    // The remainder keeps its sign in C++, so a day is added: -30 becomes 1410, shown as 23:30.
    const int inDay = ((minutes % kDay) + kDay) % kDay;
    return QStringLiteral("%1:%2").arg(inDay / 60, 2, 10, QLatin1Char('0')).arg(inDay % 60, 2, 10, QLatin1Char('0'));
}

int minutesSpan(int from, int to)
{
    int span = to - from;
    // Only the hours are compared: 22:00 to 06:00 gives 480, but 08:30 to 08:10 stays -20.
    if (to / 60 < from / 60)
        span += kDay;
    return span;
}

bool isTimeInSection(const Section& section, int time)
{
    if (!section.acrossMidnight())
        return section.start <= time && time <= section.end;
    return time >= section.start || time <= section.end;
}

void placeOnShiftDay(std::span<Section> sections)
{
    if (sections.empty())
        return;
    const int firstStart = sections.front().start;
    int offset = 0; // a day once a section has crossed midnight or started on the next day
    int previousEnd = firstStart;
    for (Section& section : sections) {
        int start = section.start + offset;
        // Sections must come in working order. With 20:00-23:00 and 01:00-05:00, 60 lies before
        // both 1380 and 1200 and becomes 1500; a section that merely overlaps the previous one is
        // not moved.
        if (start < previousEnd && start < firstStart) {
            start += kDay;
            offset += kDay;
        }
        int end = section.end + offset;
        if (end < start) {
            end += kDay;
            offset += kDay;
        }
        section = {start, end};
        previousEnd = end;
    }
}

ShiftTimeline::ShiftTimeline(const std::vector<Section>& sections)
{
    std::vector<Section> placed = sections;
    placeOnShiftDay(placed);
    for (const Section& section : placed)
        m_sections.emplace_back(section.start, section.end);
}

int ShiftTimeline::position(int minutes) const
{
    if (m_sections.empty() || minutes >= m_sections.front().first)
        return minutes;
    // In a shift of 22:00-06:00, ending at 1800, 05:00 becomes 1740, while 07:00 would reach 1860
    // and stays 420.
    return minutes + kDay <= m_sections.back().second ? minutes + kDay : minutes;
}

bool isTimeOutsideWorkPeriod(const Section& section, int time)
{
    if (time == section.start)
        return true;
    // Seconds of the day: the section ends 86.4 seconds early.
    const double start = section.start * 60.0;
    // For an end of 17:00, 16:58 is still inside and 16:59 is outside.
    const double end = section.end * 60.0 - 86.4;
    const double t = time * 60.0;
    if (!section.acrossMidnight())
        return t < start || t > end;
    return !(t >= start || t <= end);
}

QString oneHourLater(int minutes)
{
    return clockText(minutes + 60);
}

} // namespace qz::leave
