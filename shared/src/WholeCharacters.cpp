/*
 * Counts and cuts text by code points, so a surrogate pair counts as one, and moves a cut back to
 * a grapheme boundary.
 */
#include "qz/WholeCharacters.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace qz {

qsizetype characterCount(const QString& text)
{
    return text.toUcs4().size();
}

QString leftCharacters(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype taken = 0; end < text.size() && taken < count; ++taken)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    if (end >= text.size())
        return text;
    // Back to the start of the character the cut falls in.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(end);
    // With "e" plus a combining accent and count 1, the cut moves from 1 to 0.
    if (!characters.isAtBoundary())
        end = std::max<qsizetype>(characters.toPreviousBoundary(), 0);
    return text.left(end);
}

} // namespace qz
