#pragma once
// Stores the output of one run: replaces the analysed holders' absence rows and unconfirmed
// automatic leave and overtime of the range, empties the review of shift changes, writes the changed day
// strings and arrangement cells and appends the records.
// The records go in with multi-row INSERTs; the caller holds the transaction.
#include "engine/AnalysisLoader.h"
#include "engine/AnalysisTypes.h"
#include "engine/SqlSession.h"

namespace qz::attendance {

struct WriteCounts {
    int resultRows = 0;
    int arrangeCells = 0;
    int changeShiftRows = 0;
    int absentRows = 0;
    int overtimeRows = 0;
    int leaveRows = 0;
};

// Adds the day strings of `rows` to `into`: a row of a holder-month that `into` holds (the key
// spelt alike) gives its days to that row, a day it holds already taking the later string; so one
// UPDATE writes the days of two runs over the same month.
void mergeDayStrings(std::vector<ResultRowWrite>& into, const std::vector<ResultRowWrite>& rows);

class AnalysisWriter {
public:
    AnalysisWriter(SqlSession& session, const AnalysisLoader& loader, const QDate& from, const QDate& to)
        : m_session(session), m_loader(loader), m_from(from), m_to(to) {}

    // Deletes the analysed holders' absence rows and automatic, unconfirmed leave and overtime
    // of the range; for a full analysis also every row of ChangeShift.
    void purge(bool emptyChangeShift);
    // writeRecords() and writeDayStrings() of the output.
    WriteCounts write(const AnalysisOutput& out);
    // The arrangement cells, the proposed shift changes and the records of the output.
    WriteCounts writeRecords(const AnalysisOutput& out);
    // The day strings: one UPDATE of each holder-month row with every day it holds.
    WriteCounts writeDayStrings(const std::vector<ResultRowWrite>& rows);
    // Removes the analysed holders' queued days from .. to (inside the range's month).
    void dequeue(const QDate& from, const QDate& to);
    // Empties the analysed holders' day strings from .. to (inside the range's month): days
    // that are not analysed yet.
    void emptyDays(const QDate& from, const QDate& to);

private:
    // Whether "SELECT 1 " + fromWhere finds a row; true without a statement when the holders
    // are listed by their keys (the holder filter costs no more than the search).
    bool anyRow(const QString& fromWhere, const QVariantList& values);

    SqlSession& m_session;
    const AnalysisLoader& m_loader;
    QDate m_from, m_to;
};

} // namespace qz::attendance
