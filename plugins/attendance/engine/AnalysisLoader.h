#pragma once
// Reads everything one analysis run needs in a fixed number of queries.
#include "engine/AnalysisTypes.h"
#include "engine/SqlSession.h"

namespace qz::attendance {

// SQL pieces that select the holders of a scope; the values bind in the order given.
struct ScopeFilter {
    QString sql;          // a condition on the holder column named by the caller
    QVariantList values;
};

class AnalysisLoader {
public:
    AnalysisLoader(SqlSession& session, const AnalysisScope& scope, const QDate& from, const QDate& to);

    // Creates the month's AttendResult row of every holder on service (PunchCard 1) that has
    // none; for one holder only in the holder scope.
    void createMissingResultRows();
    AnalysisInput load();

    // The analysed holders: on service, in an existing department, of the scope.
    ScopeFilter analysedHolders(const QString& holderColumn) const;
    // The holders whose absence rows the run replaces: every row for all departments without
    // restriction, else the holders of the chosen departments (or the one holder).
    ScopeFilter absenceHolders(const QString& holderColumn) const;

private:
    void loadShifts(AnalysisInput& in);
    void loadTypes(AnalysisInput& in);
    void loadHolders(AnalysisInput& in);
    void loadArrangements(AnalysisInput& in);
    void loadPreviousMonth(AnalysisInput& in);
    void loadPunches(AnalysisInput& in);
    void loadLeave(AnalysisInput& in);
    void loadOvertime(AnalysisInput& in);

    SqlSession& m_session;
    AnalysisScope m_scope;
    QDate m_from, m_to;
    bool m_restricted = false; // the user has UserRightDept rows
};

} // namespace qz::attendance
