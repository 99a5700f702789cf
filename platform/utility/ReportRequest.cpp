#include "ReportRequest.h"

#include "UtilityRuntime.h"

namespace qz::utility {

ReportRequest& ReportRequest::instance()
{
    static ReportRequest request;
    return request;
}

void ReportRequest::setVariable(const QString& name, const QString& value)
{
    if (!name.isEmpty())
        m_variables[name.toLower()] = value;
}

void ReportRequest::showNotAvailable()
{
    if (guiAvailable())
        showMessage(nullptr, QStringLiteral("ReportNotAvailable"), "SystemMessage", kInformationBox);
}

} // namespace qz::utility
