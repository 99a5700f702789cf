/*
 * Hands a report query to the report engine through hooks that are skipped while unset, and turns
 * the login user's department rights into the list of departments the personnel windows may show.
 */
#include "PersonnelWindows.h"

#include "qz/Binders.h"
#include "qz/pickers/PermittedDepartments.h"
#include "qz/reportdata/ReportParameters.h"

namespace qz::personnel {

void showHolderReport(const char* templateName, const ReportQuery& query)
{
    if (qz::SelectReportLanguage)
        qz::SelectReportLanguage("QZBasic");
    for (const auto& [name, value] : query.parameters)
        reportdata::addReportParameter(name, value);
    if (qz::ShowReport)
        qz::ShowReport(templateName, query.sql.toUtf8().constData());
}

QStringList visibleDepartments(QSqlDatabase& db)
{
    return pickers::restrictionOf(pickers::loadLoginUserDepartments(db, "QZBasic"));
}

} // namespace qz::personnel
