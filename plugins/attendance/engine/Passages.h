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

} // namespace qz::attendance
