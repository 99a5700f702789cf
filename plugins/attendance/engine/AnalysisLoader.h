#pragma once
// Reads everything one analysis run needs in a fixed number of queries; lists of chosen holders are
// bound as one list (AnalysisLoader::boundKeys()) instead of one bound value per holder.
#include "engine/AnalysisTypes.h"
#include "engine/SqlSession.h"

namespace qz::attendance {

// SQL pieces that select the holders of a scope; the values bind in the order given.
struct ScopeFilter {
    QString sql;          // a condition on the holder column named by the caller
    QVariantList values;
};

// Every shift type as the analysis reads it, in ShiftNo order, and the index of each by the
// foldedKey of its ShiftNo (the first of equal keys).
void readShiftTypes(SqlSession& session, std::vector<ShiftDef>& shifts, QHash<QString, int>& index);

// A SELECT of the keys (upper case where asked): on SQLite the keys bound as one JSON array read
// by json_each, so that no row is written for them; on a server a key list of the session
// (SqlSession::storeKeys), whose rows a join reads by its index.
ScopeFilter boundKeys(SqlSession& session, const QStringList& keys, bool upper);

class AnalysisLoader {
public:
    // The loader of a run's first step finds the blanks that other tables store after its
    // holders' keys; a further loader of the same run (the day before its range, the days after
    // it) takes them from that one, `run`, instead of looking for them again.
    AnalysisLoader(SqlSession& session, const AnalysisScope& scope, const QDate& from, const QDate& to,
                   const AnalysisLoader* run = nullptr);

    // Creates the month's AttendResult row of every holder on service (PunchCard 1) that has
    // none; for one holder only in the holder scope.
    void createMissingResultRows();
    AnalysisInput load();
    // load() for a further run in the same transaction as `earlier`: the shifts and attendance
    // types, which no run changes, are taken from it instead of being read again. When `earlier`
    // holds the same month, so is its holders' arrangement of the month, with the cells the runs
    // since have written (`written`, as they wrote them).
    AnalysisInput load(const AnalysisInput& earlier, const std::vector<ArrangeCellWrite>& written);
    // From now on only these holders of the scope are analysed, and only their records
    // replaced (holder keys compared as foldedKey compares them; none for an empty list).
    // Their keys as stored are read here, once, and bound as a list (boundKeys()).
    void restrictTo(const QStringList& holderNos);
    // After restrictTo() the holder filters read the chosen holders' keys from their key list;
    // before it they select the scope's holders from HolderData in every statement.
    bool restricted() const { return m_onlyHolders; }

    // The analysed holders, the only ones whose rows a run reads and replaces: on service, in
    // an existing department, of the scope. Holder, department and user keys compare trimmed
    // and case-insensitively. A row of another table belongs to a holder when its key is the
    // holder's key as HolderData stores it, trimmed (as the suite writes keys), or trimmed with
    // the blanks after it that the run found that table to store for this holder; so the key
    // indexes serve, which a trimmed comparison on the row's own column would defeat.
    ScopeFilter analysedHolders(const QString& holderColumn) const;

private:
    // The condition on HolderData SH that selects the analysed holders of the scope (before
    // restrictTo()).
    ScopeFilter scopeCondition() const;
    // "FROM HolderData SH WHERE " + scopeCondition().
    ScopeFilter scopeHolders() const;
    // column IN the chosen holders' keys of restrictTo(); false for none.
    ScopeFilter inOnlyKeys(const QString& column) const;
    // analysedHolders() of those among the given holders (keys compared as foldedKey compares
    // them), listed as boundKeys().
    ScopeFilter analysedHoldersAmong(const QString& holderColumn, const QStringList& holderNos) const;
    // The free boundKeys() on the run's session.
    ScopeFilter boundKeys(const QStringList& keys, bool upper) const { return qz::attendance::boundKeys(m_session, keys, upper); }
    // A derived table of the key spellings of the scope's analysed holders: K the key as stored,
    // trimmed where the stored key has blanks around it, and the padded spellings found for
    // these holders; T the compared form.
    ScopeFilter keySpellings() const;
    // Finds, for the scope's analysed holders, the spellings with blanks after their keys that
    // the tables read and written by holder store.
    void findPaddedKeys();
    // A holder's keys as HolderData stores it, trimmed and padded as found.
    QStringList spellingsOf(const QString& stored) const;
    // The asked key trimmed, and every spelling of it (as stored and trimmed) that the
    // one-column query returns for it.
    QStringList storedSpellings(const QString& sql, const QString& asked);
    static ScopeFilter inList(const QString& column, const QStringList& spellings);

    // The rows of "SELECT COUNT(*) " + fromWhere: the size of a list read next, so that the
    // list is allocated once instead of growing (and moving what it holds) again and again.
    qsizetype countRows(const QString& fromWhere, const QVariantList& values);

    // The holders' rows of the range; the shifts and types are in place. The arrangement is taken
    // from `arranged` (see load(const AnalysisInput&, ...)) where it can be, else read; the
    // punches that `earlier`, an input of the same run, holds are taken from it.
    void loadHolderRows(AnalysisInput& in, const AnalysisInput* arranged = nullptr,
                        const std::vector<ArrangeCellWrite>& written = {}, const AnalysisInput* earlier = nullptr);
    void loadShifts(AnalysisInput& in);
    void loadTypes(AnalysisInput& in);
    void loadHolders(AnalysisInput& in);
    void loadArrangements(AnalysisInput& in);
    // Whether the run of `in` reads the next month's first day: its range ends the month (the
    // next day's shift, or that it has none, decides which of its punches end the range's last
    // day).
    static bool readsNextMonth(const AnalysisInput& in);
    // The month's arrangement of the holders of `in` taken from `arranged` with the written cells
    // applied; false, with nothing taken, when `arranged` lacks one of the holders or read the
    // next month's first day.
    static bool takeArrangements(AnalysisInput& in, const AnalysisInput& arranged,
                                 const std::vector<ArrangeCellWrite>& written);
    void loadNeighbourDays(AnalysisInput& in);
    // How far each loaded holder's punches are read on either side of the range, for the day of
    // each punch (PunchDays.h) to be found as any run finds it: punchesReadBefore() and
    // punchesReadAfter() of the holder's frames around it, a day whose arrangement is not read
    // taken as one without a shift.
    struct NeighbourReach {
        std::vector<int> before, after; // by holder index
    };
    NeighbourReach neighbourReach(const AnalysisInput& in) const;
    // The punches of the range and of each holder's reach around it (AnalysisInput::punchSpans);
    // a holder whose punches of the range's days `earlier` holds takes them from it
    // (takeHeldPunches()).
    void loadPunches(AnalysisInput& in, const AnalysisInput* earlier = nullptr);
    // Of the holders of `in` whose punches of the range's days `earlier` holds (heldOf: the
    // holder of `in` by index of the earlier input's holder, -1 for none), the punches of their
    // spans that `earlier` holds (to held), and those before and after it, read (to before and
    // after); true when a holder's punches came in two runs of a read (readPunches()).
    bool takeHeldPunches(AnalysisInput& in, const AnalysisInput& earlier, const std::vector<int>& heldOf,
                         QHash<QString, int>& timeIndex, std::vector<PunchRow>& held, std::vector<PunchRow>& before,
                         std::vector<PunchRow>& after);
    // Appends the punches of a SELECT of holder, date and time in that order to rows (their
    // texts to timeIndex and the input's punchTimes); true when a holder's punches came in two
    // runs (a key stored in two spellings).
    bool readPunches(AnalysisInput& in, const QString& sql, const QVariantList& values,
                     QHash<QString, int>& timeIndex, std::vector<PunchRow>& rows);
    // The filter of the range's leave and overtime rows: none when the scope is every holder,
    // since the few rows of the range are read by date and those of holders the run does not
    // analyse are left out as they come; else the analysed holders'.
    ScopeFilter rangeHolders(const QString& holderColumn) const;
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
    // restrictTo(): the chosen holders' keys as HolderData stores them, trimmed and padded, and
    // the SELECT of them (boundKeys(); empty for none).
    bool m_onlyHolders = false;
    QStringList m_onlyAnalysed;
    ScopeFilter m_onlyKeys;
    // The spellings of the analysed holders' keys with blanks after them that another table
    // stores (as a padded key column of another database delivers them), by foldedKey: neither
    // HolderData's spelling nor the trimmed key finds such a row where the database compares
    // trailing blanks (SQLite; a server's collation pads). The key list m_paddedList holds them
    // all (-1 for none), which the holders' key spellings read.
    QHash<QString, QStringList> m_paddedKeys;
    int m_paddedList = -1;
};

} // namespace qz::attendance
