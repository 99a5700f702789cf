#pragma once
// The day each punch of a holder around one day belongs to, by the day rule of punches that the
// analysis and the working time share (PunchDays.h): what the day view lists as the day's own.
#include "engine/SqlSession.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace qz::attendance {

// The day each of the holder's punches at attendance doors from two days before day to two days
// after it belongs to, by the punch's DataNo. Read in three statements (the shift types, the
// holder's arrangement of those days and of the days next to them, the punches); a punch whose
// time is no time of day has no entry. Throws SqlFailure when a statement fails.
QHash<qint64, QDate> punchDaysAround(SqlSession& session, const QString& holderNo, const QDate& day);

} // namespace qz::attendance
