#pragma once
// Applies one change to every chosen row of a target set, all in one write transaction: the
// rows are read, each row whose holder or department was chosen is written and logged in the
// run log, and the transaction commits only when every row went through. A failed write or a
// Cancel in the progress box rolls everything back, so the data is as it was.
#include "qz/pickers/TargetChoice.h"
#include "qz/records/RecordQueries.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

namespace qz::pickers {

struct TargetRun {
    // The rows the window may change; each has the columns HolderNo and DepartmentNo.
    records::Statement targetSet;
    // The program code of the run-log records, one per written row; empty: no records.
    QString programCode;
    // Whether a progress box with a Cancel button follows the run: when showProgress is set
    // and the target set holds more rows than progressAbove.
    bool showProgress = false;
    int progressAbove = 0;
    QString progressText;
};

enum class RowResult { Written, Skipped, Failed };

// Writes one chosen row. Skipped rows are not logged; Failed stops the run (error: the
// database's message).
using RowWriter = std::function<RowResult(const QSqlRecord& row, QString* error)>;

enum class RunOutcome { Done, Cancelled, Failed };

struct RunResult {
    RunOutcome outcome = RunOutcome::Done;
    int written = 0; // rows written (0 unless Done: a cancelled or failed run keeps nothing)
    QString error;
    // The chosen holders and departments outside the logged-in user's departments at the run,
    // which the run left as they were (qz/pickers/HolderRights.h).
    QStringList holdersNotYours;
    QStringList departmentsNotYours;
};

RunResult runOverTargets(QSqlDatabase& db, const TargetRun& run, const TargetChoice& choice, const RowWriter& write);

// Tells the user of the chosen holders and departments a run left out because they are not the
// user's now (the boxes "HolderNotYours" and "ChosenDepartmentNotYours" of languageSection).
void tellLeftOut(const char* languageSection, const RunResult& result);

} // namespace qz::pickers
