/*
 * Builds a string's key by putting the letter of its function before the trimmed identifier:
 * Overtime with "07" gives "O07", Common leaves "07".
 */
#include "DefineStringKey.h"

namespace qz::basic {

QString functionPrefix(StringFunction function)
{
    switch (function) {
    case StringFunction::Overtime: return QStringLiteral("O");
    case StringFunction::Leave: return QStringLiteral("L");
    case StringFunction::MailMark: return QStringLiteral("M");
    case StringFunction::Common: break;
    }
    return QString();
}

QString stringKey(StringFunction function, const QString& identifier)
{
    return functionPrefix(function) + identifier.trimmed();
}

} // namespace qz::basic
