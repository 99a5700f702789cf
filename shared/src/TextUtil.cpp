/*
 * Converts between string lists and comma-separated text with doubled quotes, and resolves a file
 * name against a folder. joinCommaText quotes whatever splitCommaText would otherwise break up, so
 * a joined list splits back into the same items.
 */
#include "qz/TextUtil.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qz {

QStringList splitCommaText(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype i) { return i < n && text[i] <= u' '; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote stands for one literal quote; a single one ends the item.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] > u' ' && text[i] != u',')
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (blank(i))
            ++i;
        if (i < n && text[i] == u',') {
            // A comma at the very end still announces an item: "a," gives "a" and an empty string.
            if (i + 1 == n)
                items << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return items;
}

QString joinCommaText(const QStringList& items)
{
    // A lone empty item needs explicit quotes, since empty text splits into no items at all.
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    for (const QString& item : items) {
        const bool quoted = std::any_of(item.begin(), item.end(),
                                        [](QChar c) { return c <= u' ' || c == u',' || c == u'"'; });
        parts << (quoted ? u'"' + QString(item).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"' : item);
    }
    return parts.join(u',');
}

QString pathInsideFolder(const QString& folder, const QString& name)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString path = QDir::cleanPath(QDir(folder).absoluteFilePath(name.trimmed()));
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : path;
    // Comparing with the slash appended keeps /data/ab from passing as inside /data/a, and also
    // refuses the folder itself. A missing folder has an empty canonical path and gives an empty
    // result.
    if (root.isEmpty() || !resolved.startsWith(root + u'/'))
        return {};
    return resolved;
}

} // namespace qz
