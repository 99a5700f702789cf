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

// The stretches of work of a day without a shift, from its taps in time order: the passages
// alternate in and out, and each stretch runs from a pass in's first tap to the next pass out's
// last. A pass in that no pass out follows makes none, and the time between a pass out and the
// next pass in is no work.
inline std::vector<std::pair<Minute, Minute>> workStretches(std::span<const Minute> taps)
{
    std::vector<std::pair<Minute, Minute>> passages; // the first and the last tap of each
    for (const Minute t : taps) {
        if (!passages.empty() && t - passages.back().second <= kPassageGap)
            passages.back().second = t;
        else
            passages.push_back({t, t});
    }
    std::vector<std::pair<Minute, Minute>> stretches;
    for (size_t in = 0; in + 1 < passages.size(); in += 2)
        stretches.push_back({passages[in].first, passages[in + 1].second});
    return stretches;
}

} // namespace qz::attendance
