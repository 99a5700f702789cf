#include "ParameterValues.h"

#include "qz/leave/NumberRanges.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace qz::parameters {

QString shortestText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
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

void ShownNumbers::show(QLineEdit* box, double stored, int decimals)
{
    const QString text = shortestText(stored, decimals);
    box->setText(text);
    m_shown.insert(box, {text, stored});
}

bool ShownNumbers::unchanged(const QLineEdit* box) const
{
    const auto found = m_shown.constFind(box);
    return found != m_shown.cend() && box->text() == found->first;
}

std::optional<double> ShownNumbers::read(const QLineEdit* box) const
{
    if (unchanged(box))
        return m_shown.value(box).second;
    return numberFromText(box->text());
}

} // namespace qz::parameters
