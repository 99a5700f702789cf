#include "qz/leave/NumberRanges.h"

#include <cmath>

namespace qz::leave {

bool NumberRange::holds(double value) const
{
    return std::isfinite(value) && value >= lowest && value <= highest;
}

QVariantList balanceMinutesBounds()
{
    return {qint64(kBalanceMinutesRange.lowest), qint64(kBalanceMinutesRange.highest)};
}

bool outsideRange(const QString& text, const NumberRange& range)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A number too large to be read comes back infinite and not ok.
    return (ok || std::isinf(value)) && !range.holds(value);
}

} // namespace qz::leave
