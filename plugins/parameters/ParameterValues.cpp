/*
 * Converts between stored numbers and the text of edit boxes, in both directions. ShownNumbers
 * remembers the full stored value beside the rounded text, and read chooses between the two by the
 * box's modified flag.
 */
#include "ParameterValues.h"

#include "qz/leave/NumberRanges.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace qz::parameters {

QString shortestText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a decimal point; otherwise 100 with no decimals would shrink to
    // "1".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A small negative value can round to zero and keep its sign: -0.001 with two decimals becomes
    // "-0.00", then "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString hoursText(double minutes)
{
    return shortestText(minutes / 60.0, 2);
}

std::optional<double> numberFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator); // "1,5" is no number, not 15
    bool ok = false;
    const double value = c.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> minutesFromHoursText(const QString& text)
{
    const std::optional<double> hours = numberFromText(text);
    if (!hours || !leave::kBalanceHoursRange.holds(*hours))
        return std::nullopt;
    return int(std::lround(*hours * 60.0));
}

bool typedInto(const QLineEdit* box)
{
    // Setting the text clears the box's modified flag; the user's editing sets it.
    return box->isModified();
}

void ShownNumbers::show(QLineEdit* box, double stored, int decimals)
{
    box->setText(shortestText(stored, decimals));
    // Showing another record in the same box replaces the remembered number, and setText has just
    // made the box count as untouched again.
    m_shown.insert(box, stored);
}

bool ShownNumbers::untouched(const QLineEdit* box) const
{
    // A box never passed to show is not untouched, so read takes its text.
    return m_shown.contains(box) && !typedInto(box);
}

std::optional<double> ShownNumbers::read(const QLineEdit* box) const
{
    if (untouched(box))
        return m_shown.value(box);
    return numberFromText(box->text());
}

} // namespace qz::parameters
