#pragma once
// The days after an automatic change of shift, computed with the new shift.
#include "engine/AnalysisTypes.h"

namespace qz::attendance {

// After a pass of a run with automatic change of shift over in, whose results out holds: for
// every holder whose earliest changed day lies before the range's last day, the days after that
// day are computed again, as a run starting the next day computes them over the new shift, and
// their strings, records and further changes replace what the pass computed for them with the
// old shift. The changed day keeps what the pass computed. Nothing happens when nobody's shift
// changed.
void settleShiftChanges(const AnalysisInput& in, AnalysisOutput& out);

} // namespace qz::attendance
