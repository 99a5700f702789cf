/*
 * Writes a list of holder numbers as quoted, bracketed text, reads such text back, and builds the
 * SQL condition with one placeholder per number. The text form ends with an extra empty item,
 * which the writer appends and the reader demands and drops, so the two functions must change
 * together.
 */
#include "qz/pickers/BatchList.h"

namespace qz::pickers {

// Numbers A1 and O'B give ( 'A1','O''B',''); an empty list gives ( '').
QString formatBatchList(const QStringList& holderNos)
{
    QString text = QStringLiteral("( ");
    for (const QString& number : holderNos) {
        QString quoted = number;
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        text += QLatin1Char('\'') + quoted + QStringLiteral("',");
    }
    return text + QStringLiteral("'')");
}

// Blank text is an empty list, while text that breaks the form gives nullopt, so a caller can tell
// the two apart.
std::optional<QStringList> parseBatchList(const QString& text)
{
    const QString body = text.trimmed();
    if (body.isEmpty())
        return QStringList();
    if (!body.startsWith(QLatin1Char('(')) || !body.endsWith(QLatin1Char(')')))
        return std::nullopt;

    // Items are quoted texts (a doubled apostrophe stands for one) separated by commas; blanks
    // are allowed only between items. The last item must be the empty one.
    QStringList items;
    // Starts after the opening bracket; end is the index of the closing one.
    qsizetype i = 1;
    const qsizetype end = body.size() - 1;
    auto skipBlanks = [&] {
        while (i < end && body.at(i) == QLatin1Char(' '))
            ++i;
    };
    for (;;) {
        skipBlanks();
        if (i >= end || body.at(i) != QLatin1Char('\''))
            return std::nullopt;
        ++i;
        QString item;
        for (;;) {
            if (i >= end)
                return std::nullopt;
            const QChar c = body.at(i++);
            if (c != QLatin1Char('\'')) {
                item += c;
                continue;
            }
            // In 'O''B' the second apostrophe is followed by another, so one is kept; a lone one
            // ends the item.
            if (i < end && body.at(i) == QLatin1Char('\'')) {
                item += c;
                ++i;
                continue;
            }
            break;
        }
        items << item;
        skipBlanks();
        if (i == end)
            break;
        if (body.at(i) != QLatin1Char(','))
            return std::nullopt;
        ++i;
    }
    if (items.isEmpty() || !items.constLast().isEmpty())
        return std::nullopt;
    items.removeLast();
    // A blank number before the closing empty item rejects the whole text.
    for (const QString& item : items)
        if (item.trimmed().isEmpty())
            return std::nullopt;
    return items;
}

// Three numbers give column IN (?,?,?); none gives a condition no row meets, since IN () is not
// valid SQL everywhere. The column name goes in as it stands.
QString batchCondition(const QString& column, qsizetype count)
{
    if (count <= 0)
        return QStringLiteral("1 = 0");
    QString marks = QStringLiteral("?");
    for (qsizetype n = 1; n < count; ++n)
        marks += QStringLiteral(",?");
    return column + QStringLiteral(" IN (") + marks + QLatin1Char(')');
}

} // namespace qz::pickers
