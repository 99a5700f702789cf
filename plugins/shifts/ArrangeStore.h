#pragma once
// The arrangement's reads and writes, without widgets: the month rows of the holders on service,
// their week rules, Arrange and Arrange All, the cells of both grids and the leave mark with its
// AH leave. Every value is bound; every write of more than one statement runs in one
// transaction, which the run-log rows of the same connection join.
#include "WeekRule.h"

#include "qz/records/RecordQueries.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qz::shifts {

// Records one changed row (AddProgramRunEdit of the arrangement's program code in the window).
using RunLog = std::function<void(const QString& detail)>;
// Told after each holder of a long run; false stops the run, which then leaves nothing changed.
using Progress = std::function<bool(int done)>;

struct StoreResult {
    bool ok = true;
    bool cancelled = false;
    int rows = 0; // rows written
    QString error;
    QStringList notYours; // holders (departments) outside the user's departments, left as they were
};

enum class Outcome {
    Done,
    NoDay,   // the month does not have the day
    NoRow,   // the holder has no row for the month (or no week rule)
    NotKept, // the holder is not arranged by week rule
    NotYours, // the holder is not in the logged-in user's departments; nothing was changed
    Failed,  // a database error; nothing was changed
};

// The week-rule grid's editable columns: Arrange1..Arrange7, then the two switches.
enum class WeekColumn { Monday = 0, Sunday = 6, VacationArrange = 7, KeepArrange = 8 };
inline constexpr int kWeekColumns = 9;

// The arrangement grid's rows: HolderNo, HolderName and the 31 day cells of the holders on service
// whose department exists, from their rows of the month, by HolderNo. scope (a condition that
// begins with " AND ", and its values) narrows them to a department or a holder and to the user's
// departments. The statements are db's.
records::Statement monthListStatement(const QSqlDatabase& db, int year, int month, const records::Statement& scope);
// The week-rule grid's rows: HolderNo, HolderName, Arrange1..Arrange7, VacationArrange and
// KeepArrange of the same holders, by HolderNo; scope as above.
records::Statement weekRuleListStatement(const QSqlDatabase& db, const records::Statement& scope);

class ArrangeStore {
public:
    ArrangeStore(QSqlDatabase db, RunLog log);

    QString lastError() const { return m_error; }

    // The attend types AH (day off) and AJ (overtime) when they are missing; existing rows stay.
    bool ensureAttendTypes();
    // Removes the arrangement rows and week rules of holders that no longer exist.
    bool purgeOrphans();
    // A week rule (KeepArrange 1) for every holder on service without one.
    StoreResult createMissingWeekRules();
    // The month's row for every holder on service without one, and the missing week rules, in
    // one transaction. Running it again writes nothing.
    StoreResult createMonthRows(int year, int month);
    // How many holders on service still lack a row for the month (nullopt on a read error).
    // Both reads open a connection to a server that was lost again and run once more.
    std::optional<int> missingMonthRows(int year, int month);
    // The holidays of the year (nullopt on a read error).
    std::optional<HolidayFlags> holidays(int year);
    std::optional<WeekRule> weekRule(const QString& holderNo);
    std::optional<MonthDays> monthDays(const QString& holderNo, int year, int month);

    // The week rule of one holder applied to the holder's month.
    Outcome arrangeHolder(const QString& holderNo, int year, int month, const HolidayFlags& holidays);
    // The week rules of the holders, in order, applied to their months, in one transaction; a
    // holder without a rule or without a row for the month is passed over.
    StoreResult arrangeAll(const QStringList& holderNos, int year, int month, const HolidayFlags& holidays,
                           const Progress& progress = {});

    // Every write below acts only on holders in the logged-in user's departments as they are at
    // the write (qz/pickers/HolderRights.h): a write for one holder outside them is refused
    // (NotYours), a write for many leaves those holders as they were and names them (notYours).

    // Arrangement cells. Writing a cell refuses a day the month does not have. Every write that
    // overwrites a leave mark removes its AH leave in the same transaction: the mark and its leave
    // go together.
    Outcome setCell(const QString& holderNo, int year, int month, int day, const QString& text,
                    const QString& logDetail);
    // F6: the leave mark "**" and a confirmed AH leave of that day, in one transaction. An AH
    // leave already confirmed is left as it is; an unconfirmed one is confirmed and overwritten.
    Outcome markLeave(const QString& holderNo, int year, int month, int day);
    // Space or Delete: empties the cell; a leave mark goes with the holder's AH leave of the day.
    Outcome clearCell(const QString& holderNo, int year, int month, int day);
    Outcome clearMonth(const QString& holderNo, int year, int month);
    StoreResult clearDayForAll(const QStringList& holderNos, int year, int month, int day);
    StoreResult clearMonthForAll(const QStringList& holderNos, int year, int month);

    // Week-rule cells: a weekday takes a shift number, a switch 0 or 1.
    Outcome setWeekCell(const QString& holderNo, WeekColumn column, const QString& value);
    // A switch: 0 becomes 1, any other value 0.
    Outcome toggleSwitch(const QString& holderNo, WeekColumn column);
    // A weekday is emptied, a switch set to 0.
    StoreResult clearWeekColumnForAll(const QStringList& holderNos, WeekColumn column);
    // Arrange1..Arrange7 emptied; the switches stay.
    Outcome clearWeekRule(const QString& holderNo);
    // Arrange1..Arrange7 emptied and both switches 0, for every holder.
    StoreResult clearWeekRulesForAll(const QStringList& holderNos);

    // One target row of the arrangement copy: the source days written into the holder's month,
    // but a leave mark of the source is not copied (it goes with the source holder's own AH
    // leave), so the target keeps its own cell there. A leave mark of the target that a source day
    // overwrites goes with its AH leave. False on a database error.
    bool copyMonthDays(const QString& holderNo, int year, int month, const MonthDays& source);
    // One target row of the week-rule copy: the seven weekdays and both switches.
    bool copyWeekRule(const QString& holderNo, const WeekRule& source);

    static QString dayColumn(int day);
    static QString weekColumnName(WeekColumn column);

private:
    // A holder's row of a month: its row number and its day cells.
    struct MonthRow {
        qint64 dataNo = 0;
        MonthDays days;
        bool yours = false; // arrangeAll found the holder among the logged-in user's
    };
    // The month's rows by holder (trimmed, without regard to case): every holder's, or only the
    // given holder's; nullopt on a read error.
    std::optional<QHash<QString, MonthRow>> monthRows(int year, int month, const QString& holderNo = QString());
    // Deletes the AH leave of each of the days whose cell holds a leave mark, before the mark is
    // overwritten.
    bool removeMarkedLeaves(const QString& holderNo, int year, int month, const MonthDays& cells,
                            const QList<int>& days);
    bool exec(const QString& sql, const QVariantList& values, int* affected = nullptr);
    // Runs body in one write transaction; records the failure.
    template <typename F>
    bool transaction(F&& body);
    // Of the holders, those the logged-in user may act on now, in order; the others go into
    // notYours. nullopt when the rights cannot be read (the error recorded).
    std::optional<QStringList> holdersYours(const QStringList& holderNos, QStringList* notYours);
    // Whether the one holder may be written now; when not, outcome becomes NotYours.
    bool holderYours(const QString& holderNo, Outcome& outcome);
    bool insertMissingWeekRules(int* rows);
    bool writeLeaveMark(const QString& holderNo, const QDate& date);
    bool writeWeekCell(const QString& holderNo, WeekColumn column, const QVariant& value);
    void log(const QString& detail) const;

    QSqlDatabase m_db;
    RunLog m_log;
    QString m_error;
};

} // namespace qz::shifts
