#pragma once
// The queue of holder-days whose stored results an edit has made out of date (ReAnalyseData).
// Every window that changes a holder's punches, leave, overtime or arrangement queues the days
// it touched here; the re-analysis of the attendance plug-in analyses them and empties the
// queue. A holder-day is queued once however often it changes.
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace qz::attendance {

// Queues holder-days on one connection with one statement, prepared when the writer is made:
// a run that queues a day for each row it writes keeps one writer for the run.
class ReAnalysisQueueWriter {
public:
    explicit ReAnalysisQueueWriter(QSqlDatabase& db);

    // Queues the holder's day (the holder number trimmed; an equal row in any letter case counts
    // as queued). Runs on the connection as it is: inside the caller's write transaction when one
    // is open, so that the edit and its queue row are stored together. False, with the
    // database's message in error, when the day is invalid, the holder number empty or the
    // statement fails.
    bool queue(const QString& holderNo, const QDate& day, QString* error = nullptr);
    // Queues a holder-day whose shift was changed and the day after it: which punches of the next
    // day end the day's night, or open the next day's shift, depends on the day's shift.
    bool queueShiftChange(const QString& holderNo, const QDate& day, QString* error = nullptr);

private:
    QSqlQuery m_insert;
    bool m_prepared = false;
};

// One holder-day queued as above, for an edit that queues a single day.
bool queueHolderDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr);

// A holder-day whose shift was changed queued as above, with the day after it.
bool queueShiftChange(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr);

} // namespace qz::attendance
