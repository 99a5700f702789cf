#pragma once
// Clock times of leave and overtime entries: "hh:nn" texts as the entry boxes hold them (the
// blank mask text "  :  " when nothing was entered), minutes of the day, spans and the tests
// whether a time lies in or outside a shift section.
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qz::leave {

// Nothing entered: the text is empty or, trimmed, the bare colon of the mask.
bool isBlankTime(const QString& text);

// Minutes after midnight of an "hh:nn" text (also "hh:nn:ss", seconds ignored; blanks around
// the parts allowed); nullopt when blank, not numeric, or the hour is above 23 or the minute
// above 59.
std::optional<int> parseClock(const QString& text);

// "hh:nn" of minutes after midnight (taken modulo one day).
QString clockText(int minutes);

// (to - from) in minutes, plus one day when to's hour is before from's hour. Within one hour a
// to before from stays negative; callers refuse such spans.
int minutesSpan(int from, int to);

// A shift section [start, end] as minutes of the day; a section whose end lies before its
// start runs across midnight.
struct Section {
    int start = 0;
    int end = 0;
    bool acrossMidnight() const { return end < start; }
};

// Whether a time lies in the section, both ends included.
bool isTimeInSection(const Section& section, int time);

// The day each section of a shift lies on, the one rule every reader of a shift's sections
// follows: the sections (minutes of the day, in section order) are placed in place on the time
// line of the shift's day, in minutes from the midnight that begins it. A section's end that lies
// before its start by the clock lies on the next day (22:00 to 06:00 ends at 1800), and the
// sections after it follow on that day. A section that starts earlier by the clock than the one
// before it ends starts on the next day (00:05 after 20:00 to 23:55 is 1445), as long as it then
// starts less than 24 hours after the shift's first start; otherwise it overlaps the section
// before it on that section's day (11:30 after 08:00 to 12:00 stays 690), a layout the shift
// window refuses.
void placeOnShiftDay(std::span<Section> sections);

// A shift's sections on one time line in minutes from the midnight that begins the shift's day,
// placed by placeOnShiftDay(). A time of a leave of the shift's day is placed on the line the
// same way wherever the leave is counted or applied: a time before the first section's start
// that the shift reaches after midnight belongs to the next day (02:00 on a 22:00 to 06:00 night
// is 1560), every other time to the day itself.
class ShiftTimeline {
public:
    explicit ShiftTimeline(const std::vector<Section>& sections);

    // Start and end of each section on the line.
    const std::vector<std::pair<int, int>>& sections() const { return m_sections; }
    int position(int minutes) const;

private:
    std::vector<std::pair<int, int>> m_sections;
};

// Whether a time lies outside the section for the overtime rule: an overtime may end as the
// section starts and begin as it ends, so its start lies outside it, and the section counts up to
// 86.4 seconds before its end, so with whole minutes its last minute is outside already (08:00 to
// 17:00: 08:01 and 16:58 inside; 07:59, 08:00, 16:59 and 17:00 outside).
bool isTimeOutsideWorkPeriod(const Section& section, int time);

// One hour after the time: the next day's time when it passes midnight (23:30 gives 00:30).
QString oneHourLater(int minutes);

} // namespace qz::leave
