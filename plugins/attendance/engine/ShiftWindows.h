#pragma once
// The windows of a shift's sections placed on one day: the clock times of ShiftType turned into
// minutes of the run's time line, as every reader of the analysis' windows places them.
#include "engine/AnalysisTypes.h"

#include <array>

namespace qz::attendance {

struct SectionWindows {
    Minute effectiveStart = 0, effectiveEnd = 0, start = 0, end = 0, laterLate = 0, laterAbsent = 0,
           advanceEarly = 0, advanceAbsent = 0;
    bool computed = false;
};

struct ShiftWindows {
    std::array<SectionWindows, 7> sections{};
    QDate day;
};

// The windows of the shift's sections on day. The shift's clock values must form times of day
// (ShiftDef::clockValid).
void placeWindows(const ShiftDef& shift, const QDate& day, ShiftWindows& windows);

} // namespace qz::attendance
