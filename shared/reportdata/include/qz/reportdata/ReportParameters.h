#pragma once
// The values of a report's SELECT placeholders (":name"), handed to the utility library's own
// export AddReportParameter, which the next report call takes. Every value that comes from a
// user goes this way instead of into the SELECT text.
#include <QDate>
#include <QString>

namespace qz::reportdata {

// Each returns false when the utility library is not bound, lacks the export, or refuses the
// name (letters, digits and underscores, given without the colon) or the value.
bool addReportParameter(const QString& name, const QString& text);
bool addReportParameter(const QString& name, const QDate& date);
bool addReportParameter(const QString& name, qint64 number);
bool addReportParameter(const QString& name, double number);

} // namespace qz::reportdata
