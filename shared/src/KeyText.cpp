/*
 * Treats two keys as equal when they differ only in outer white space or in the case of A to Z.
 * Other letters must match exactly. The direct comparison and the folded texts a KeySet holds both
 * go through foldedChar, so they agree.
 */
#include "qz/KeyText.h"

#include <algorithm>

namespace qz {

namespace {

QChar foldedChar(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

} // namespace

QString foldedKey(const QString& key)
{
    QString folded;
    foldKey(key, folded);
    return folded;
}

void foldKey(const QString& key, QString& folded)
{
    const QStringView trimmed = QStringView(key).trimmed();
    // folded must be another string than key: trimmed still views key's characters while folded is
    // resized and overwritten.
    folded.resize(trimmed.size());
    QChar* out = folded.data();
    for (const QChar c : trimmed)
        *out++ = foldedChar(c);
}

bool sameKey(const QString& a, const QString& b)
{
    // Character by character, without building the folded texts: lists compare keys row by row.
    const QStringView x = QStringView(a).trimmed();
    const QStringView y = QStringView(b).trimmed();
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (foldedChar(x[i]) != foldedChar(y[i]))
            return false;
    return true;
}

bool containsKey(const QStringList& keys, const QString& key)
{
    return std::any_of(keys.cbegin(), keys.cend(), [&key](const QString& listed) { return sameKey(listed, key); });
}

KeySet::KeySet(const QStringList& keys)
{
    for (const QString& key : keys)
        insert(key);
}

bool KeySet::insert(const QString& key)
{
    // The set grows only for a new folded key: "AB" after "ab " leaves the size unchanged and
    // gives false.
    const qsizetype before = m_keys.size();
    m_keys.insert(foldedKey(key));
    return m_keys.size() != before;
}

std::optional<QString> keyTakenByAnother(const QString& column, const QString& key, const QString& stored)
{
    if (sameKey(key, stored))
        return std::nullopt;
    // One arg call fills all three places in a single pass, so a "%2" inside a key stays as it is.
    return QStringLiteral("%1 \"%2\" is taken by the main database for the different key \"%3\"").arg(column, key, stored);
}

} // namespace qz
