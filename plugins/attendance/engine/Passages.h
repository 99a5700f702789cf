#pragma once
// Passages through the door: the taps of one pass, read alike by the analysis and the working
// time.
#include "engine/ClockText.h"

namespace qz::attendance {

// Punches of one holder at most this many minutes after the punch before them are further taps
// of one pass through the door: the same minute, as a punch repeated, up to the one to three
// minutes of a double tap. The passages of a break, the leaving and the return, lie further apart:
// five minutes for a return 25 minutes early from a 30-minute break.
constexpr Minute kPassageGap = 3;

// Counts the passages of the punches that follow a first one, fed in time order: a punch more
// than kPassageGap minutes after the punch before it begins a passage.
class PassageCount {
public:
    explicit PassageCount(Minute first) : m_last(first) {}
    void add(Minute punch)
    {
        if (punch - m_last > kPassageGap)
            ++m_passages;
        m_last = punch;
    }
    // The passages after the first punch make whole passes in and out: an even number of them.
    bool pairUp() const { return m_passages % 2 == 0; }

private:
    Minute m_last;
    int m_passages = 0;
};

} // namespace qz::attendance
