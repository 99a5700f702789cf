#pragma once
// Overtime and leave rows the analysis keeps (entered by hand, edited, confirmed) beside the
// automatic records the analysis finds for the same minutes: a day without a shift whose stretch a
// clerk entered by hand, an automatic overtime edited and its punch corrected, the quick window's
// corrected start before work, a clerk's row after work, nights whose rows are dated the day
// before or after their minutes, a hand-entered and a confirmed leave over part of an absence. Each
// case is analysed as a month, twice, day by day, split at each of its days and queued day by day
// after a month; every way leaves the kept rows as they were and writes no automatic record over
// their minutes, other records as before. Run on any database that gives the template's tables
// afresh.
#include "NightSequences.h"

namespace qztest::keptrows {

void expectKeptRowsStandInEveryRun(nights::SequenceDatabase& database);

} // namespace qztest::keptrows
