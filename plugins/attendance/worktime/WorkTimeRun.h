#pragma once
// What the working-time and the supervisor windows share: the computation run under the
// utility library's progress window, with its outcome told to the user, and the holders of a
// department for the holder list.
#include "WorkTimeComputation.h"

#include <QSqlDatabase>
#include <QStringList>

class QComboBox;

namespace qz::attendance {

// Computes the period and scope with the progress window (Cancel stops and leaves the table as
// it was). A failure shows the database's message; punches left out are counted in a notice.
// False when nothing was written.
bool runWorkTime(QSqlDatabase& db, const worktime::WorkTimePeriod& period, const worktime::WorkTimeScope& scope);

// Fills the box with one item per holder on service of the department, holder number and name
// joined by separator, and holderNos with their numbers, item for item; no item is selected.
void fillHolderBox(QComboBox* box, QStringList& holderNos, QSqlDatabase& db, const QString& departmentNo,
                   QChar separator);

} // namespace qz::attendance
