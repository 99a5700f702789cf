#pragma once
// The checks of the values that the imports write into punches (IOData) and into the device and
// door rows they come with: each value must fit the column it goes to on every database of the
// suite (a number within the column's range, a text within its length) and read as the
// analysis reads it (a date; a time of day by qz::punchTimeText), so that one bad value is
// found before the write and its row is skipped instead of failing the whole import on a server.
#include <QDate>
#include <QString>
#include <QVariant>

#include <limits>

namespace qz::punchimport {

// The largest card number: whole numbers up to it are kept exactly by the DOUBLE columns.
inline constexpr double kLargestCardNumber = 9007199254740991.0; // 2^53 - 1

// The range of an INTEGER and a SMALLINT column.
struct NumberRange {
    qint64 minimum;
    qint64 maximum;
};
inline constexpr NumberRange kIntegerRange = {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
inline constexpr NumberRange kSmallIntRange = {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};

// The length of IOData.HolderNo.
inline constexpr int kHolderNoWidth = 20;

// A card number given as a number or as its text ("0012", "12.0"): a whole number from 0 to
// kLargestCardNumber. False for anything else: a fraction, a negative number, NaN or an
// infinity, a text that is no number.
bool cardNumber(const QVariant& value, double* number);

// A whole number given as a number or as its text, within the range. False otherwise.
bool wholeNumber(const QVariant& value, const NumberRange& range, qint64* number);

// Whether a date can be stored in the DATE columns of every database of the suite (years 1000
// to 9999).
bool punchDate(const QDate& date);

} // namespace qz::punchimport
