/*
 * Hands report parameters to the utility library as UTF-8 text with a kind number. The overloads
 * turn their value into text and pass it to add, which returns true only when the library is
 * loaded, exports AddReportParameter and answers 1.
 */
#include "qz/reportdata/ReportParameters.h"

#include "qz/Binders.h"

#include <dlfcn.h>

namespace qz::reportdata {

namespace {

// The kinds of AddReportParameter: text, date as YYYY-MM-DD, whole number, number.
enum Kind { Text = 0, Date = 1, Integer = 2, Real = 3 };

bool add(const QString& name, const QString& value, Kind kind)
{
    using AddReportParameter = int (*)(const char* name, const char* value, int kind);
    if (!qz::isLoaded(qz::g_modules.utility))
        return false;
    const auto export_ = reinterpret_cast<AddReportParameter>(dlsym(qz::g_modules.utility, "AddReportParameter"));
    return export_ && export_(name.toUtf8().constData(), value.toUtf8().constData(), kind) == 1;
}

} // namespace

bool addReportParameter(const QString& name, const QString& text)
{
    return add(name, text, Text);
}

bool addReportParameter(const QString& name, const QDate& date)
{
    // An invalid date returns false without calling the library.
    return date.isValid() && add(name, date.toString(Qt::ISODate), Date);
}

bool addReportParameter(const QString& name, qint64 number)
{
    return add(name, QString::number(number), Integer);
}

bool addReportParameter(const QString& name, double number)
{
    // Seventeen significant digits bring a double back exactly when it is read again.
    return add(name, QString::number(number, 'g', 17), Real);
}

} // namespace qz::reportdata
