#pragma once
// The machine's key store: eight key bytes kept as the integer values DESKey1..DESKey8 of one
// section of an owner-only ini file, standing where the registry key stood.
#include "Cipher.h"

#include <QString>

namespace qz::com {

class KeyStore {
public:
    explicit KeyStore(QString file);

    // The key store of a program folder: "QZRegistry.ini" there, unless the System setting
    // KeyStoreFile of the folder's QZMain.ini names another file (absolute or relative to it).
    static KeyStore forProgramFolder(const QString& folder);

    const QString& file() const { return m_file; }

    // Reads the key bytes into key. A missing file or section leaves key as it is; a missing
    // value gives 0; a value that is not an integer ends the reading, keeping what was read.
    void read(cipher::Key& key) const;
    // Writes eight zero values (the built-in key applies after the next read).
    void writeZeroKey() const;
    // Writes eight random bytes from the kernel's generator; nothing when none can be had.
    void writeRandomKey() const;

private:
    void write(const cipher::Key& key) const;

    QString m_file;
};

// The folder of the library file that holds this code: the program folder.
QString libraryFolder();

} // namespace qz::com
