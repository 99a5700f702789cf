#pragma once
// The minutes one day of a holder counts as worked, from the day's first and last punch and the
// shift arranged for it.
#include <QString>

#include <array>

namespace qz::worktime {

// The sections of a shift type placed on the timeline of its own day: minutes from the day's
// midnight, by leave::placeOnShiftDay(). A section that ends before it starts runs past midnight
// and the sections after it follow on the next day; a section that starts earlier by the clock
// than the one before it ends starts on the next day (a night whose break lies at midnight);
// a section that overlaps the one before it stays on its day.
struct WorkShift {
    bool flexible = false;
    int totalTime = 0;                // the arranged minutes of one day of the shift
    std::array<bool, 7> defined{};    // sections 1..6
    std::array<int, 7> start{}, end{};

    // From the stored "HH:MM" texts of sections 1..6 (index 0 unused); a blank or unreadable
    // start or end leaves its section undefined.
    static WorkShift fromTexts(bool flexible, int totalTime, const std::array<QString, 7>& startTexts,
                               const std::array<QString, 7>& endTexts);

    int lastSection() const; // 0 when no section is defined
};

// The worked minutes of a day whose first punch is at minute first and last at minute last of
// the day's timeline (a punch after midnight that belongs to a night shift counts above 1440, an
// arrival of the evening before below 0), reckoned by the minute. A null shift is an unarranged day (the whole span); a shift without
// sections (a leave mark or a number of no shift type) gives 0. A fixed shift counts from the
// first punch, held to the first section's start, to the last punch, held to the last section's
// end when the shift has more than one section or the first punch came after its start (a shift
// of one section arrived at on time counts the minutes after its end); a flexible shift counts
// from the first punch to the last. Both leave out the minutes of the breaks between the
// sections that this time spans, wholly or in part, so that a punch in a break counts from or
// to the break's edge.
int dayMinutes(const WorkShift* shift, int first, int last);

} // namespace qz::worktime
