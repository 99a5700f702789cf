#pragma once
// The mail list of an attendance rule: up to ten entries, each a mail address, "[", the holder's
// name and "];", stored joined without separators. The attendance notices copy it.
#include <QString>
#include <QStringList>

namespace qz::parameters {

class MailList {
public:
    static constexpr int kMaxEntries = 10;

    // Splits the stored text into its entries (each ending with ";"); blanks between entries
    // are dropped.
    static MailList parse(const QString& stored);
    // The entry of one holder: address "[" name "];". The name loses the characters that
    // separate entries ("[", "]" and ";").
    static QString entryFor(const QString& address, const QString& name);
    // A mail address: local part "@" domain, no blanks, and none of the list's separators.
    static bool isMailAddress(const QString& address);

    enum class AddResult { Added, Duplicate, Full, NotAnAddress };
    // Appends the holder's entry when the address is one, it is not listed yet and the list has
    // room.
    AddResult add(const QString& address, const QString& name);
    void removeAt(int index);
    void clear() { m_entries.clear(); }

    const QStringList& entries() const { return m_entries; }
    QString joined() const { return m_entries.join(QString()); }

private:
    QStringList m_entries;
};

} // namespace qz::parameters
