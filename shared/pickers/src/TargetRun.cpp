#include "qz/pickers/TargetRun.h"

#include "qz/Binders.h"
#include "qz/WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace qz::pickers {

namespace {

// The progress box of the utility library, closed when the run ends however it ends.
class Progress {
public:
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
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One step on; false when the user cancelled the box.
    bool step()
    {
        if (!m_handle)
            return true;
        if (qz::CancelProcessForm && qz::CancelProcessForm(m_handle) != 0)
            return false;
        if (qz::IncProcessFormPosition)
            qz::IncProcessFormPosition(m_handle, 1);
        return !(qz::CancelProcessForm && qz::CancelProcessForm(m_handle) != 0);
    }

private:
    int m_handle = 0;
};

} // namespace

RunResult runOverTargets(QSqlDatabase& db, const TargetRun& run, const TargetChoice& choice, const RowWriter& write)
{
    RunResult result;
    if (choice.isEmpty())
        return result;
    WriteTransaction transaction(db);
    if (!transaction.isOpen())
        return {RunOutcome::Failed, 0, transaction.error()};

    std::vector<QSqlRecord> rows;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(run.targetSet.sql))
            return {RunOutcome::Failed, 0, query.lastError().text()};
        for (const QVariant& value : run.targetSet.values)
            query.addBindValue(value);
        if (!query.exec())
            return {RunOutcome::Failed, 0, query.lastError().text()};
        while (query.next())
            rows.push_back(query.record());
    }

    Progress progress(run.showProgress && int(rows.size()) > run.progressAbove, int(rows.size()), run.progressText);
    const QByteArray code = run.programCode.toUtf8();
    for (const QSqlRecord& row : rows) {
        const QString holderNo = records::trimmedValue(row, QStringLiteral("HolderNo"));
        if (choice.isTarget(holderNo, records::trimmedValue(row, QStringLiteral("DepartmentNo")))) {
            QString error;
            switch (write(row, &error)) {
            case RowResult::Failed:
                return {RunOutcome::Failed, 0, error};
            case RowResult::Skipped:
                break;
            case RowResult::Written:
                ++result.written;
                if (!code.isEmpty() && qz::AddProgramRunEdit)
                    qz::AddProgramRunEdit(code.constData(), holderNo.toUtf8().constData());
                break;
            }
        }
        if (!progress.step())
            return {RunOutcome::Cancelled, 0, {}};
    }
    if (!transaction.commit())
        return {RunOutcome::Failed, 0, transaction.error()};
    return result;
}

} // namespace qz::pickers
