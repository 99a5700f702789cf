#include "qz/KeyText.h"

namespace qz {

QString foldedKey(const QString& key)
{
    QString folded = key.trimmed();
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

} // namespace qz
