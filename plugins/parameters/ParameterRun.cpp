/*
 * Joins the parameter windows to the shared holder picker and its runs. A window first asks
 * somethingChosen, then builds its run with parameterRun, and finally hands the result to
 * reportRun, whose return value says whether the change went through.
 */
#include "ParameterRun.h"

#include "AttendRuleStore.h"
#include "ParameterForms.h"
#include "WindowSupport.h"

#include "qz/Binders.h"
#include "qz/plugin/SectionTexts.h"

namespace qz::parameters {

bool reportRun(const pickers::RunResult& result)
{
    switch (result.outcome) {
    case pickers::RunOutcome::Done:
        // The list is read again before any message appears, so the rules window already has the
        // new values by then. Without an open rules window this does nothing.
        ParameterForms::instance().reloadRules();
        pickers::tellLeftOut(kLanguageSection, result);
        playSound(qz::PlaySoundOk);
        showMessage("Finish!", 64);
        return true;
    case pickers::RunOutcome::Cancelled:
        playSound(qz::PlaySoundError);
        showMessage("RunCancelled", 64);
        return false;
    case pickers::RunOutcome::Failed:
        playSound(qz::PlaySoundError);
        plugin::showSectionFailure(kLanguageSection, "RunFailed", result.error, 16);
        return false;
    }
    return false;
}

pickers::TargetRun parameterRun(const QSqlDatabase& db, pickers::DepartmentHolderPicker& picker, int progressAbove)
{
    pickers::TargetRun run;
    run.targetSet = ruleTargetStatement(db, picker.restriction());
    run.programCode = QString::fromLatin1(kRulesProgram);
    run.showProgress = picker.choice().hasBoth();
    run.progressAbove = progressAbove;
    run.progressText = messageText("DataInitial");
    return run;
}

bool somethingChosen(const pickers::DepartmentHolderPicker& picker)
{
    if (!picker.choice().isEmpty())
        return true;
    playSound(qz::PlaySoundError);
    showMessage("NothingChosen", 64);
    return false;
}

pickers::HolderListStatement ruleHolderList(const QSqlDatabase& db)
{
    // The connection is captured by value: the returned function may be called after the reference
    // passed in has gone.
    return [db](const QString& departmentNo, const QStringList& restriction) {
        return ruleHolderStatement(db, departmentNo, restriction);
    };
}

} // namespace qz::parameters
