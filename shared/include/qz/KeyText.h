#pragma once
// How the key texts of the tables (HolderNo, DepartmentNo, ...) compare in code.
//
// Two keys are the same key when they are equal once trimmed and with the ASCII letters A-Z
// taken as a-z, as SQLite's NOCASE columns compare them: "e1" and "E1" are one key. Every other
// difference makes another key: "E1" and "É1", "É1" and "é1", "s1" and "ß1" are three pairs of
// different keys. A server's collation may take different keys for one (MariaDB's
// accent- and case-insensitive collations do); code that writes a key checks for that instead
// of taking the other key's row for its own.
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qz {

// The key as keys compare: equal for the same key, different for different keys.
QString foldedKey(const QString& key);
// The same written into folded, whose storage serves key after key: a lookup of many keys by
// their folded texts allocates none for each.
void foldKey(const QString& key, QString& folded);
// Whether two key texts are the same key.
bool sameKey(const QString& a, const QString& b);
// Whether the list holds the key (as the same key, see sameKey).
bool containsKey(const QStringList& keys, const QString& key);

// Keys as they compare (see sameKey), for asking of many rows whether a list of many keys holds
// theirs: each question costs the same however long the list.
class KeySet {
public:
    KeySet() = default;
    explicit KeySet(const QStringList& keys);
    // Adds the key; false when the set already held it.
    bool insert(const QString& key);
    bool contains(const QString& key) const { return m_keys.contains(foldedKey(key)); }

private:
    QSet<QString> m_keys;
};
// A write of key whose lookup found the row stored under stored: nothing when that is the same
// key; else the text that refuses it, naming the column, the key and the different key that the
// database's collation took it for (HolderNo "é1" is taken by the main database for the different
// key "É1"). Such a row is neither kept nor written over.
std::optional<QString> keyTakenByAnother(const QString& column, const QString& key, const QString& stored);

} // namespace qz
