#include "engine/AttendanceAnalyzer.h"

#include "engine/AnalysisEngine.h"
#include "engine/AnalysisLoader.h"
#include "engine/AnalysisWriter.h"
#include "engine/SqlSession.h"

#include "qz/WriteTransaction.h"

#include <QSqlError>

namespace qz::attendance {

namespace {

AnalysisScope scopeOf(const AnalysisRequest& request)
{
    AnalysisScope scope;
    const QString dept = request.departmentNo.trimmed();
    scope.userId = request.userId;
    if (dept.isEmpty() || dept.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
        scope.kind = AnalysisScope::AllDepartments;
    } else {
        scope.kind = AnalysisScope::Department;
        scope.departmentNo = dept;
    }
    return scope;
}

} // namespace

AnalysisSummary AttendanceAnalyzer::analyse(const AnalysisRequest& request)
{
    return execute(scopeOf(request), request.from, request.to, request.shiftChange, request.texts, 0, false,
                   request.progress);
}

AnalysisSummary AttendanceAnalyzer::replayLastOutput(const AnalysisRequest& request)
{
    return execute(scopeOf(request), request.from, request.to, request.shiftChange, request.texts, 0, true);
}

AnalysisSummary AttendanceAnalyzer::reanalyseHolderDay(const QString& holderNo, const QDate& day,
                                                       const ReasonTexts& texts)
{
    AnalysisScope scope;
    scope.kind = AnalysisScope::Holder;
    scope.holderNo = holderNo;
    return execute(scope, day, day, ShiftChangeMode::None, texts, 0, false);
}

AnalysisSummary AttendanceAnalyzer::execute(const AnalysisScope& scope, const QDate& from, const QDate& to,
                                            ShiftChangeMode shiftChange, const ReasonTexts& texts, qint64 queueRow,
                                            bool replay, const ProgressCallback& progress)
{
    const auto stepDone = [&progress](int percent) {
        if (progress && !progress(percent))
            throw AnalysisCancelled();
    };
    AnalysisSummary summary;
    if (!from.isValid() || !to.isValid() || to < from || from.year() != to.year() || from.month() != to.month()) {
        summary.error = QStringLiteral("The range must lie inside one calendar month");
        return summary;
    }
    SqlSession session(m_db);
    if (!qz::beginWriteTransaction(m_db, &summary.error))
        return summary;
    try {
        AnalysisLoader loader(session, scope, from, to);
        loader.createMissingResultRows();
        AnalysisInput input = loader.load();
        input.shiftChange = shiftChange;
        input.texts = texts;
        stepDone(10);
        const bool reanalysis = scope.kind == AnalysisScope::Holder;
        AnalysisOutput output;
        if (replay) {
            output = m_lastOutput;
        } else {
            AnalysisEngine engine(input);
            engine.setProgress(progress);
            output = engine.run();
        }
        AnalysisWriter writer(session, loader, from, to);
        writer.purge(!reanalysis);
        stepDone(80);
        const WriteCounts counts = writer.write(output);
        stepDone(90);
        if (queueRow > 0)
            session.run(QStringLiteral("DELETE FROM ReAnalyseData WHERE DataNo = ?"), {queueRow});
        else if (!reanalysis)
            writer.dequeueRange();
        stepDone(100);
        if (replay)
            m_db.rollback();
        else if (!m_db.commit())
            throw SqlFailure(m_db.lastError().text().toStdString());
        summary.ok = true;
        summary.holders = int(input.holders.size());
        summary.holderDays = output.holderDays;
        summary.punches = int(input.punches.size());
        summary.resultRows = counts.resultRows;
        summary.arrangeCells = counts.arrangeCells;
        summary.changeShiftRows = counts.changeShiftRows;
        summary.absentRows = counts.absentRows;
        summary.overtimeRows = counts.overtimeRows;
        summary.leaveRows = counts.leaveRows;
        m_lastOutput = std::move(output);
    } catch (const AnalysisCancelled& e) {
        m_db.rollback();
        summary.cancelled = true;
        summary.error = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        m_db.rollback();
        summary.ok = false;
        summary.error = QString::fromStdString(e.what());
    }
    summary.statements = session.statements();
    return summary;
}

QueueSummary AttendanceAnalyzer::runQueue(const ReasonTexts& texts,
                                          const std::function<void(int done, int total)>& rowDone)
{
    QueueSummary summary;
    std::vector<QueuedDay> rows;
    {
        SqlSession session(m_db);
        try {
            QSqlQuery q = session.run(QStringLiteral(
                "SELECT DataNo, HolderNo, YearNo, MonthNo, DayNo FROM ReAnalyseData ORDER BY DataNo"));
            while (q.next())
                rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                                q.value(3).toInt(), q.value(4).toInt()});
        } catch (const std::exception& e) {
            summary.ok = false;
            summary.error = QString::fromStdString(e.what());
            return summary;
        }
        summary.statements += session.statements();
    }
    for (const QueuedDay& row : rows) {
        const QDate day(row.year, row.month, row.day);
        if (!day.isValid()) {
            summary.skipped.push_back(row);
            if (rowDone)
                rowDone(summary.processed + int(summary.skipped.size()), int(rows.size()));
            continue;
        }
        AnalysisScope scope;
        scope.kind = AnalysisScope::Holder;
        scope.holderNo = row.holderNo;
        const AnalysisSummary run = execute(scope, day, day, ShiftChangeMode::None, texts, row.dataNo, false);
        summary.statements += run.statements;
        if (!run.ok) {
            summary.ok = false;
            summary.error = run.error;
            break;
        }
        ++summary.processed;
        if (rowDone)
            rowDone(summary.processed + int(summary.skipped.size()), int(rows.size()));
    }
    return summary;
}

} // namespace qz::attendance
