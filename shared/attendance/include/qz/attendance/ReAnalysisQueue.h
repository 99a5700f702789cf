#pragma once
// The queue of holder-days whose stored results an edit has made out of date (ReAnalyseData).
// Every window that changes a holder's punches, leave, overtime or arrangement queues the days
// it touched here; the re-analysis of the attendance plug-in analyses them and empties the
// queue. A holder-day is queued once however often it changes.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace qz::attendance {

// Queues the holder's day (the holder number trimmed; an equal row in any letter case counts
// as queued). Runs on db as it is: inside the caller's write transaction when one is open, so
// that the edit and its queue row are stored together. False, with the database's message in
// error, when the day is invalid, the holder number empty or a statement fails.
bool queueHolderDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr);

} // namespace qz::attendance
