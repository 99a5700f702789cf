#pragma once
// Numbers as the parameter windows show and read them: durations stored in minutes are shown
// in hours, ratios with one decimal, both in their shortest form (8.5, not 8.50; 8, not 8.0).
#include <QString>

#include <optional>

namespace qz::parameters {

// The value rounded to the number of decimals, in its shortest form.
QString shortestText(double value, int decimals);

// Minutes shown as hours with at most two decimals: 510 shows as "8.5".
QString hoursText(double minutes);

// A typed number: blanks around it are ignored, an empty text is 0, the decimal point is ".".
// nullopt when the text is not a number.
std::optional<double> numberFromText(const QString& text);

// Typed hours as whole minutes (8.33 hours are 500 minutes); nullopt when not a number or outside
// the range of a balance's hours (qz/leave/NumberRanges.h).
std::optional<int> minutesFromHoursText(const QString& text);

} // namespace qz::parameters
