/*
 * Prints the leave list or the overtime list for the selection made in the panel. A click on View
 * checks the period, takes the request, builds one SQL statement from it and hands that to the
 * report engine under the template of the record kind. The named parameters, the period text and
 * the language are set before the engine is started. The two concrete windows differ only in the
 * record kind they pass on.
 */
#include "TfrmBrowseReport.h"

#include "LeavePlugin.h"

#include "qz/Binders.h"
#include "qz/attendance/AttendRules.h"
#include "qz/reportdata/ReportParameters.h"

namespace qz::leave {

// Builds the statement by appending conditions to a fixed join. The joins are inner ones, so a
// record whose AttendNo has no row in AttendType, or whose holder has no department row, is not
// listed.
BrowseStatement browseStatement(const QSqlDatabase& db, const SummaryRequest& request)
{
    const bool leave = request.kind == RecordKind::Leave;
    const QString records = leave ? QStringLiteral("LeaveData") : QStringLiteral("OverTimeData");
    const QString date = records + (leave ? QStringLiteral(".LeaveDate") : QStringLiteral(".OverTimeDate"));
    BrowseStatement statement;
    // The table, its date column and the holder condition are put in by one arg call, so the
    // inserted condition is not itself searched for markers.
    statement.sql = QStringLiteral("SELECT %1.*, HolderData.HolderName, DepartmentData.DepartmentNo, "
                                   "DepartmentData.DepartmentName, AttendType.AttendName "
                                   "FROM DepartmentData, HolderData, %1, AttendType "
                                   "WHERE %2 >= :date1 AND %2 <= :date2 AND %3 "
                                   "AND HolderData.DepartmentNo = DepartmentData.DepartmentNo "
                                   "AND AttendType.AttendNo = %1.AttendNo AND HolderData.PunchCard = 1")
                        .arg(records, date,
                             attendance::holderKeysMatch(db, records + QStringLiteral(".HolderNo"),
                                                         QStringLiteral("HolderData.HolderNo")));
    // Whatever the scope, only the user's departments: one taken from the user while the window
    // was open lists nobody.
    if (!request.restriction.isEmpty()) {
        // One named parameter per department: a restriction of "01" and "02" gives IN (:ud0, :ud1)
        // with ud0 = "01" and ud1 = "02". An empty restriction adds no condition, so it does not
        // mean nobody.
        QStringList names;
        for (int i = 0; i < request.restriction.size(); ++i) {
            names << QStringLiteral(":ud%1").arg(i);
            statement.parameters[QStringLiteral("ud%1").arg(i)] = request.restriction.at(i);
        }
        statement.sql += QStringLiteral(" AND HolderData.DepartmentNo IN (%1)").arg(names.join(QStringLiteral(", ")));
    }
    switch (request.scope) {
    case ReportScope::AllDepartments:
        break;
    case ReportScope::Holder:
        // The holder's records, whatever blanks follow the number stored with the holder or with
        // a record: the parameters reach the report engine as texts.
        statement.sql += QStringLiteral(" AND ")
            + attendance::sameHolderNo(QStringLiteral("HolderData.HolderNo"), QStringLiteral(":holder"));
        statement.parameters[QStringLiteral("holder")] = request.holderNo;
        // Goes on into the department case on purpose: the holder has to belong to the chosen
        // department too.
        [[fallthrough]];
    case ReportScope::Department:
        statement.sql += QStringLiteral(" AND DepartmentData.DepartmentNo = :dept");
        statement.parameters[QStringLiteral("dept")] = request.departmentNo;
        break;
    }
    // Appended last, because every condition above is added with AND and must stand before the
    // ORDER BY.
    statement.sql += QStringLiteral(" ORDER BY DepartmentData.DepartmentNo, %1.HolderNo, %2").arg(records, date);
    return statement;
}

// The choices test the parameter kind, not m_kind, because the base class is constructed before
// m_kind is set.
BrowseWindow::BrowseWindow(RecordKind kind, QSqlDatabase db, int rights, QWidget* parent)
    : ReportSelectionWindow(std::move(db), rights, kind == RecordKind::Leave ? "frmAbsentBrowseR" : "frmOverTimeBrowseR",
                            kind == RecordKind::Leave ? tr("Leave List") : tr("Overtime List"),
                            kind == RecordKind::Leave ? "btnClose" : "btnCloseNew", parent)
    , m_kind(kind)
{
}

void BrowseWindow::btnViewClick()
{
    if (!checkPeriod())
        return;
    const std::optional<SummaryRequest> request = selection(m_kind);
    if (!request)
        return;
    const BrowseStatement statement = browseStatement(m_db, *request);
    // The parameters have to be registered before ShowDateReport, since the statement text holds
    // only their names.
    for (const auto& [name, value] : statement.parameters)
        reportdata::addReportParameter(name, value);
    if (qz::AddReportVariable)
        qz::AddReportVariable("YYMMDD", periodText().toUtf8().constData());
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage(kLanguageSection);
    // Start first, end second; this is where the engine gets the values of :date1 and :date2,
    // which are missing from statement.parameters.
    const QDate range[2] = {request->from, request->to};
    if (qz::ShowDateReport)
        qz::ShowDateReport(m_kind == RecordKind::Leave ? "AbsentBrowse.frf" : "OverTimeBrowse.frf",
                           statement.sql.toUtf8().constData(), range);
}

TfrmAbsentBrowseR::TfrmAbsentBrowseR(QSqlDatabase db, int rights, QWidget* parent)
    : BrowseWindow(RecordKind::Leave, std::move(db), rights, parent)
{
}

TfrmOverTimeBrowseR::TfrmOverTimeBrowseR(QSqlDatabase db, int rights, QWidget* parent)
    : BrowseWindow(RecordKind::OverTime, std::move(db), rights, parent)
{
}

} // namespace qz::leave
