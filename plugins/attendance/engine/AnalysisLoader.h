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
    // load() for a further run in the same transaction as `earlier`: the shifts and attendance
    // types, which no run changes, are taken from it instead of being read again.
    AnalysisInput load(const AnalysisInput& earlier);
    // From now on only these holders of the scope are analysed, and only their absence rows
    // replaced (holder keys compared as foldedKey compares them; none for an empty list).
    // Their keys as stored are read here, once.
    void restrictTo(const QStringList& holderNos);
    // After restrictTo() the holder filters list the chosen holders' keys; before it they select
    // the scope's holders from HolderData in every statement.
    bool restricted() const { return m_onlyHolders; }

    // The analysed holders: on service, in an existing department, of the scope. Holder,
    // department and user keys compare trimmed and case-insensitively. A row of another table
    // belongs to a holder when its key is the holder's key as HolderData stores it, trimmed (as
    // the suite writes keys) or trimmed with blanks after it that the tables hold; so the key
    // indexes serve, which a trimmed comparison on the row's own column would defeat.
    ScopeFilter analysedHolders(const QString& holderColumn) const;
    // The holders whose absence rows the run replaces: every row for all departments without
    // restriction, else the holders of the chosen departments (or the one holder).
    ScopeFilter absenceHolders(const QString& holderColumn) const;

private:
    // "FROM HolderData SH WHERE ..." selecting the analysed holders of the scope (before
    // restrictTo()).
    ScopeFilter scopeHolders() const;
    // "FROM HolderData SH WHERE ..." selecting the holders whose absence rows the scope
    // replaces (all of HolderData for all departments without restriction).
    ScopeFilter absenceScope() const;
    // column IN the keys; false for no key.
    static ScopeFilter keyIn(const QString& column, const QStringList& keys);
    // A derived table of the key spellings of the holders that "FROM HolderData SH ..." selects:
    // K the key as stored, trimmed and trimmed with each padding found, T the compared form.
    ScopeFilter keySpellings(const ScopeFilter& holders) const;
    // Finds the blanks that other tables store after the keys of the holders whose absence rows
    // the run replaces.
    void findPaddings();
    // The asked key trimmed, and every spelling of it (as stored and trimmed) that the
    // one-column query returns for it.
    QStringList storedSpellings(const QString& sql, const QString& asked);
    static ScopeFilter inList(const QString& column, const QStringList& spellings);

    // The rows of "SELECT COUNT(*) " + fromWhere: the size of a list read next, so that the
    // list is allocated once instead of growing (and moving what it holds) again and again.
    qsizetype countRows(const QString& fromWhere, const QVariantList& values);

    // The holders' rows of the range; the shifts and types are in place.
    void loadHolderRows(AnalysisInput& in);
    void loadShifts(AnalysisInput& in);
    void loadTypes(AnalysisInput& in);
    void loadHolders(AnalysisInput& in);
    void loadArrangements(AnalysisInput& in);
    void loadNeighbourDays(AnalysisInput& in);
    // The latest effective end ("HH:MM:59") of the shifts that run past midnight; empty when none
    // does.
    static QString latestNightEnd(const AnalysisInput& in);
    // The earliest effective start ("HH:MM", on the day before) of the shifts that start at
    // midnight; empty when none does.
    static QString earliestMidnightStart(const AnalysisInput& in);
    void loadPunches(AnalysisInput& in);
    // Appends the punches of a SELECT of holder, date and time in that order to rows (their
    // texts to timeIndex and the input's punchTimes); true when a holder's punches came in two
    // runs (a key stored in two spellings).
    bool readPunches(AnalysisInput& in, const QString& sql, const QVariantList& values,
                     QHash<QString, int>& timeIndex, std::vector<PunchRow>& rows);
    void loadLeave(AnalysisInput& in);
    void loadOvertime(AnalysisInput& in);

    SqlSession& m_session;
    AnalysisScope m_scope;
    QDate m_from, m_to;
    bool m_restricted = false; // the user has UserRightDept rows
    // The chosen department's or holder's key as asked and as HolderData stores it: the rows
    // are then found through the key indexes.
    QStringList m_departmentSpellings;
    QStringList m_holderSpellings;
    // restrictTo(): the chosen holders' keys as HolderData stores them and trimmed, among the
    // analysed holders and among those whose absence rows the run replaces.
    bool m_onlyHolders = false;
    QStringList m_onlyAnalysed, m_onlyAbsence;
    // The blanks that another table stores after a holder's key (as a padded key column of
    // another database delivers it): neither HolderData's spelling nor the trimmed key finds
    // such a row where the database compares trailing blanks (SQLite; a server's collation
    // pads). Each padding makes one more spelling of every key.
    QStringList m_paddings;
};

} // namespace qz::attendance
