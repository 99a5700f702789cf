#pragma once
// The holders on service (PunchCard 1) as the windows that change many holders at once read
// them: the picker's holder list and the target set of a run over the chosen holders and
// departments. Both keep to the user's departments (restriction; empty: every department) and
// come in holder order.
#include "qz/pickers/TargetChoice.h"
#include "qz/records/RecordQueries.h"

#include <QString>
#include <QStringList>

namespace qz::pickers {

// The picker's holder list for a node: HolderNo, HolderName and DepartmentNo of the holders of
// the department (all departments for an empty number).
records::Statement onServiceHolders(const QString& departmentNo, const QStringList& restriction);

// The target set of a run: HolderNo and DepartmentNo of the holders chosen themselves or
// through their department; no row when nothing is chosen.
records::Statement onServiceTargets(const QStringList& restriction, const TargetChoice& choice);

} // namespace qz::pickers
