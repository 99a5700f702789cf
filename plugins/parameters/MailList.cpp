/*
 * Turns the stored mail text into a list of entries and back. parse and add both keep each entry
 * with its closing ";", which is why joined needs no separator.
 */
#include "MailList.h"

#include <QRegularExpression>

namespace qz::parameters {

MailList MailList::parse(const QString& stored)
{
    MailList list;
    QString rest = stored;
    while (!rest.trimmed().isEmpty()) {
        const int end = rest.indexOf(u';');
        const QString entry = (end < 0 ? rest : rest.left(end)).trimmed();
        // A last entry without ";" gets one here. Addresses and kMaxEntries are not checked, so a
        // longer stored list is kept whole.
        if (!entry.isEmpty())
            list.m_entries << entry + u';';
        rest = end < 0 ? QString() : rest.mid(end + 1);
    }
    return list;
}

QString MailList::entryFor(const QString& address, const QString& name)
{
    QString cleanName = name.trimmed();
    cleanName.remove(QRegularExpression(QStringLiteral("[\\[\\];]")));
    return address.trimmed() + u'[' + cleanName.trimmed() + QStringLiteral("];");
}

bool MailList::isMailAddress(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s\\[\\];,<>\"]+@[^@\\s\\[\\];,<>\"]+\\.[^@\\s\\[\\];,<>\".]+$"));
    return pattern.match(address.trimmed()).hasMatch();
}

MailList::AddResult MailList::add(const QString& address, const QString& name)
{
    if (!isMailAddress(address))
        return AddResult::NotAnAddress;
    const QString entry = entryFor(address, name);
    // Whole entries are compared, so the same address under another name is not a duplicate. The
    // test precedes the size test: a repeated entry in a full list reports Duplicate, not Full.
    if (m_entries.contains(entry))
        return AddResult::Duplicate;
    if (m_entries.size() >= kMaxEntries)
        return AddResult::Full;
    m_entries << entry;
    return AddResult::Added;
}

void MailList::removeAt(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}

} // namespace qz::parameters
