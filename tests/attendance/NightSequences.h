#pragma once
// A site of day and night workers over November and December, and sequences of analyses and
// re-analyses of it as a clerk runs them: month by month, the later month first, a month again
// after the next, a range split at any day, single days in reverse order, a morning punch
// entered, edited and deleted by hand followed by the re-analysis of the queue, days left for
// later and analysed afterwards. After each sequence the analysis tables must equal those of one
// analysis of both months from scratch over the same punches. Run on any database that gives
// the template's tables afresh.
#include <QSqlDatabase>

#include <functional>

namespace qztest::nights {

// A database the sequences run on.
class SequenceDatabase {
public:
    virtual ~SequenceDatabase() = default;
    // The template's tables, empty but for their seed rows; nullptr (with a failure reported)
    // when they cannot be made.
    virtual QSqlDatabase* fresh() = 0;
};

// Runs every sequence, each on fresh tables, against an analysis from scratch on fresh tables,
// and checks the sound results of the nights that the site's punches leave.
void expectEverySequenceEndsAsOneAnalysis(SequenceDatabase& database);

} // namespace qztest::nights
