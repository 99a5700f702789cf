#pragma once
// The minutes one day of a holder counts as worked, from the day's first and last punch and the
// shift arranged for it.
#include <QString>

#include <array>

namespace qz::worktime {

// The sections of a shift type placed on the timeline of its own day: minutes from the day's
// midnight, where a section that runs past midnight ends above 1440 and later sections follow
// it on the next day.
struct WorkShift {
    bool flexible = false;
    int totalTime = 0;                // the arranged minutes of one day of the shift
    std::array<bool, 7> defined{};    // sections 1..6
    std::array<int, 7> start{}, end{};

    // From the stored "HH:MM" texts of sections 1..6 (index 0 unused); a blank or unreadable
    // text leaves its section undefined.
    static WorkShift fromTexts(bool flexible, int totalTime, const std::array<QString, 7>& startTexts,
                               const std::array<QString, 7>& endTexts);

    int lastSection() const; // 0 when no section is defined
    // The minute of the next day up to which its punches belong to this shift's day; -1 when
    // the shift ends on its own day.
    int nextDayEnd() const;
};

// The worked minutes of a day whose first punch is at minute first and last at minute last of
// the day's timeline (a punch after midnight that belongs to a night shift counts above 1440).
// A null shift is an unarranged day (the whole span); a shift without sections (a leave mark or
// a number of no shift type) gives 0. The gaps between the sections the punches span are taken
// from the day's own minutes, never below 0.
int dayMinutes(const WorkShift* shift, int first, int last);

} // namespace qz::worktime
