#pragma once
// Passages through the door: the taps of one pass, read alike by the analysis and the working
// time.
#include "engine/ClockText.h"

#include <span>
#include <utility>
#include <vector>

namespace qz::attendance {

// Punches of one holder at most this many minutes after the punch before them are further taps
// of one pass through the door: the same minute, as a punch repeated, up to the one to three
// minutes of a double tap. The passages of a break, the leaving and the return, lie further apart:
// five minutes for a return 25 minutes early from a 30-minute break.
constexpr Minute kPassageGap = 3;

// A stretch of work on a day without a shift lasts less than this from its pass in (a double
// shift): a pass in that no passage follows within it is a lone tap.
constexpr Minute kLongestStretch = 16 * 60;

// A stretch of work on a day without a shift that runs past midnight for up to this long (a
// twelve-hour shift and its leeway) ends at the next morning's first passage where the day's
// later passages pair up without it, whatever lies nearer (PunchDays.h).
constexpr Minute kLongShift = 13 * 60;

// Work begun in the evening or at night ends by this minute of the next morning (a night to 08:00
// and its leeway): a stretch that runs on past midnight from a day's last passage, which the
// day's passages read as passes in and out make a pass out, is answered by the next day's first
// passage only before it (PunchDays.h); a tap later in the morning is a stray one.
constexpr Minute kMorningEnd = 9 * 60;

// Passages read in turn as passes in and out without a shift: a pass in is closed by the next
// passage less than 16 hours after it; one no passage follows so soon is a lone tap, and the next
// passage a pass in again.
struct StretchWalk {
    bool in = false; // the holder is at work after the passages read so far
    Minute since = 0; // the pass in of the stretch open or last closed
    // Reads a passage at t; true where it is the pass out of the stretch begun at since.
    bool pass(Minute t)
    {
        if (in && t - since < kLongestStretch) {
            in = false;
            return true;
        }
        in = true;
        since = t;
        return false;
    }
};

// The stretches of work of a day without a shift, from its taps in time order: each stretch runs
// from a pass in's first tap to its pass out's last (StretchWalk), and a pass in that no pass out
// follows makes none; the time between a pass out and the next pass in is no work. A passage of
// the next morning (from nextMidnight on, the one the day rule gives the day) is the pass out of
// the passage before it, and the passages before that are read in turn.
inline std::vector<std::pair<Minute, Minute>> workStretches(std::span<const Minute> taps, Minute nextMidnight)
{
    std::vector<std::pair<Minute, Minute>> passages; // the first and the last tap of each
    for (const Minute t : taps) {
        if (!passages.empty() && t - passages.back().second <= kPassageGap)
            passages.back().second = t;
        else
            passages.push_back({t, t});
    }
    const bool runsOn = passages.size() >= 2 && passages.back().first >= nextMidnight;
    std::vector<std::pair<Minute, Minute>> stretches;
    StretchWalk walk;
    for (size_t i = 0; i + (runsOn ? 2 : 0) < passages.size(); ++i)
        if (walk.pass(passages[i].first))
            stretches.push_back({walk.since, passages[i].second});
    if (runsOn)
        stretches.push_back({passages[passages.size() - 2].first, passages.back().second});
    return stretches;
}

} // namespace qz::attendance
