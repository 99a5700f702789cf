#pragma once
// Queues a holder-day that a leave or overtime change touched for re-analysis, inside the
// caller's write transaction.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace qz::leave {

bool queueChangedDay(QSqlDatabase& db, const QString& holderNo, const QDate& day, QString* error = nullptr);

} // namespace qz::leave
