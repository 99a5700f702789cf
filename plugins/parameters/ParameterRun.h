#pragma once
// The end of a change to the chosen holders: the rules window shows the new values, and the
// user learns how it went ("Finish!", the cancel, or the database's refusal).
#include "qz/pickers/DepartmentHolderPicker.h"
#include "qz/pickers/TargetRun.h"

namespace qz::parameters {

// Shows the outcome; true when the run went through.
bool reportRun(const pickers::RunResult& result);

// The run of a parameter window over the chosen rules of db: its target set in the user's
// departments as UserRightDept holds them now, the run log under the rules program, and a progress box when holders and
// departments are both chosen (and the target set has more rows than progressAbove).
pickers::TargetRun parameterRun(const QSqlDatabase& db, pickers::DepartmentHolderPicker& picker, int progressAbove = 0);

// The holder grid of a parameter window's picker: the holders with a rule (ruleHolderStatement) of db.
pickers::HolderListStatement ruleHolderList(const QSqlDatabase& db);

// Refuses a run with nothing chosen: the error sound and a message; true when something is.
bool somethingChosen(const pickers::DepartmentHolderPicker& picker);

} // namespace qz::parameters
