/*
 * Checks source values before they are written: numberOf reads a value as an exact integer or a
 * double, and cardNumber and wholeNumber then apply their ranges. Both set their result only for
 * an accepted value, so a refused one leaves the caller's variable as it was.
 */
#include "qz/punchimport/PunchFields.h"

#include <cmath>

namespace qz::punchimport {

namespace {

// A value's number: an integer as it is, a floating-point number or a text read as one.
bool numberOf(const QVariant& value, double* number, qint64* integer, bool* isInteger)
{
    *isInteger = false;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        *integer = value.toLongLong();
        *number = static_cast<double>(*integer);
        *isInteger = true;
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // A larger unsigned value does not fit qint64, so it is refused before the conversion.
        if (value.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return false;
        *integer = value.toLongLong();
        *number = static_cast<double>(*integer);
        *isInteger = true;
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        *number = value.toDouble();
        return true;
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    // The integer reading comes first: "9007199254740993" stays exact, where a double would round
    // it to 9007199254740992. "12.0" is left to the double reading, and blank text fails both.
    bool ok = false;
    *integer = text.toLongLong(&ok);
    if (ok) {
        *number = static_cast<double>(*integer);
        *isInteger = true;
        return true;
    }
    *number = text.toDouble(&ok);
    return ok;
}

} // namespace

bool cardNumber(const QVariant& value, double* number)
{
    qint64 integer = 0;
    bool isInteger = false;
    double read = 0.0;
    if (!numberOf(value, &read, &integer, &isInteger))
        return false;
    if (isInteger ? integer < 0 || integer > static_cast<qint64>(kLargestCardNumber)
                  : !std::isfinite(read) || std::floor(read) != read || read < 0.0 || read > kLargestCardNumber)
        return false;
    *number = isInteger ? static_cast<double>(integer) : read + 0.0; // + 0.0: no negative zero
    return true;
}

bool wholeNumber(const QVariant& value, const NumberRange& range, qint64* number)
{
    qint64 integer = 0;
    bool isInteger = false;
    double read = 0.0;
    if (!numberOf(value, &read, &integer, &isInteger))
        return false;
    if (!isInteger) {
        // The range is tested before the cast, which is undefined for NaN or a double beyond
        // qint64. "12.0" gives 12; "12.5" is refused.
        if (!std::isfinite(read) || std::floor(read) != read || read < static_cast<double>(range.minimum)
            || read > static_cast<double>(range.maximum))
            return false;
        integer = static_cast<qint64>(read);
    }
    if (integer < range.minimum || integer > range.maximum)
        return false;
    *number = integer;
    return true;
}

// Text that dateOf cannot read arrives as an invalid date and is refused here too.
bool punchDate(const QDate& date) { return date.isValid() && date.year() >= 1000 && date.year() <= 9999; }

} // namespace qz::punchimport
