/*
 * Keeps one request for the whole process, created on first use, and turns parameter texts into
 * typed values as they are set, so that a bad value is refused before a report runs. Names are
 * stored in lower case, so whoever searches the maps must use lower case too.
 */
#include "ReportRequest.h"

#include <QDate>
#include <QRegularExpression>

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

// A refused value leaves an earlier one of the same name in place.
bool ReportRequest::setParameter(const QString& name, const QString& value, ParameterKind kind)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(name).hasMatch())
        return false;
    QVariant bound;
    bool ok = true;
    switch (kind) {
    case ParameterKind::Text:
        bound = value;
        break;
    case ParameterKind::Date: {
        const QDate date = QDate::fromString(value.trimmed(), Qt::ISODate);
        // The length check refuses text after the date, such as a time.
        ok = date.isValid() && value.trimmed().size() == 10;
        bound = date;
        break;
    }
    case ParameterKind::Integer:
        bound = value.trimmed().toLongLong(&ok);
        break;
    case ParameterKind::Real:
        bound = value.trimmed().toDouble(&ok);
        break;
    }
    if (!ok)
        return false;
    m_parameters[name.toLower()] = bound;
    return true;
}

std::map<QString, QVariant> ReportRequest::takeParameters()
{
    return std::exchange(m_parameters, {});
}

} // namespace qz::utility
