/*
 * Runs a writer over the holders a user has chosen, inside one transaction, so that the run is
 * committed as a whole or not at all. runOverTargets first finds the chosen keys outside the
 * user's rights, then reads the target rows into memory and passes the matching ones to the
 * writer. A failed row or a Cancel in the progress box leaves before the commit. tellLeftOut is
 * called afterwards to name the holders and departments that were left out.
 */
#include "qz/pickers/TargetRun.h"

#include "qz/Binders.h"
#include "qz/WriteTransaction.h"
#include "qz/pickers/HolderRights.h"
#include "qz/plugin/SectionTexts.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace qz::pickers {

namespace {

// The progress box of the utility library, closed when the run ends however it ends.
class Progress {
public:
    // The handle stays 0 when no box is wanted or the hook is missing, and step then lets the run
    // go on without one.
    Progress(bool show, int steps, const QString& text)
    {
        if (show && qz::ShowProcessForm)
            m_handle = qz::ShowProcessForm(0, steps, text.toUtf8().constData());
    }
    ~Progress()
    {
        if (m_handle && qz::CloseProcessForm)
            qz::CloseProcessForm(m_handle);
    }
    // A copy would hold the same handle, and the box would be closed twice.
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One step on; false when the user cancelled the box.
    bool step()
    {
        if (!m_handle)
            return true;
        // Cancel is asked before and after the bar moves, so a click made while the bar is being
        // updated counts for this step already.
        if (qz::CancelProcessForm && qz::CancelProcessForm(m_handle) != 0)
            return false;
        if (qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(m_handle, 1);
        return !(qz::CancelProcessForm && qz::CancelProcessForm(m_handle) != 0);
    }

private:
    int m_handle = 0;
};

// A run that ends without keeping anything.
RunResult ended(RunOutcome outcome, const QString& error)
{
    RunResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

} // namespace

RunResult runOverTargets(QSqlDatabase& db, const TargetRun& run, const TargetChoice& choice, const RowWriter& write)
{
    RunResult result;
    if (choice.isEmpty())
        return result;
    // Opened before the rights are read, so the check, the reading of the rows and the writes
    // share one transaction. The returns ahead of commit() keep nothing.
    WriteTransaction transaction(db);
    if (!transaction.isOpen())
        return ended(RunOutcome::Failed, transaction.error());

    // The chosen holders and departments the user may not change now stay out of the target set
    // (it keeps to the user's departments); they are named to the user.
    QStringList chosenHolders;
    for (const ChosenItem& holder : choice.holders())
        chosenHolders << holder.number;
    QStringList chosenDepartments;
    for (const ChosenItem& department : choice.departments())
        chosenDepartments << department.number;
    QString rightsError;
    const std::optional<QStringList> holdersNotYours = pickers::holdersNotYours(db, chosenHolders, &rightsError);
    // The departments are checked only if the holders could be. One test of departmentsNotYours
    // thus covers both failures, and rightsError still holds the first error.
    const std::optional<QStringList> departmentsNotYours =
        holdersNotYours ? pickers::departmentsNotYours(db, chosenDepartments, &rightsError) : std::nullopt;
    if (!departmentsNotYours)
        return ended(RunOutcome::Failed, rightsError);
    result.holdersNotYours = *holdersNotYours;
    result.departmentsNotYours = *departmentsNotYours;

    // The rows are collected first and the query ends with its block, so the writer may change the
    // same tables without an open cursor on them.
    std::vector<QSqlRecord> rows;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(run.targetSet.sql))
            return ended(RunOutcome::Failed, query.lastError().text());
        for (const QVariant& value : run.targetSet.values)
            query.addBindValue(value);
        if (!query.exec())
            return ended(RunOutcome::Failed, query.lastError().text());
        while (query.next())
            rows.push_back(query.record());
    }

    // With progressAbove at 10, eleven rows show the box and ten do not. Declared after the
    // transaction, it is destroyed first on leaving.
    Progress progress(run.showProgress && int(rows.size()) > run.progressAbove, int(rows.size()), run.progressText);
    const QByteArray code = run.programCode.toUtf8();
    for (const QSqlRecord& row : rows) {
        const QString holderNo = records::trimmedValue(row, QStringLiteral("HolderNo"));
        // The target set may be wider than the choice, so the row is tested again here; one that
        // does not match still moves the bar.
        if (choice.isTarget(holderNo, records::trimmedValue(row, QStringLiteral("DepartmentNo")))) {
            QString error;
            switch (write(row, &error)) {
            case RowResult::Failed:
                // One failed row ends the whole run, and rows written before it are not committed
                // either.
                return ended(RunOutcome::Failed, error);
            case RowResult::Skipped:
                break;
            case RowResult::Written:
                ++result.written;
                if (!code.isEmpty() && qz::AddProgramRunEdit)
                    qz::AddProgramRunEdit(code.constData(), holderNo.toUtf8().constData());
                break;
            }
        }
        // Also asked after the last row, so a Cancel at that point still gives up the whole run.
        if (!progress.step())
            return ended(RunOutcome::Cancelled, QString());
    }
    if (!transaction.commit())
        return ended(RunOutcome::Failed, transaction.error());
    return result;
}

// Holders and departments are reported separately, so a run that left out both shows two messages.
void tellLeftOut(const char* languageSection, const RunResult& result)
{
    if (!result.holdersNotYours.isEmpty())
        refuseHolders(languageSection, result.holdersNotYours);
    if (!result.departmentsNotYours.isEmpty()) {
        plugin::playCue(qz::PlaySoundError);
        plugin::showSectionText(languageSection,
                                plugin::sectionMessage(languageSection, "ChosenDepartmentNotYours")
                                    .arg(result.departmentsNotYours.join(QStringLiteral(", "))),
                                16);
    }
}

} // namespace qz::pickers
