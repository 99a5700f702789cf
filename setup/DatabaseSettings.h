#pragma once
// The main database settings the setup tool keeps in section [Database] of the program ini,
// and their saving under a new key: every section of the ini that holds encoded values is
// re-encoded with the new key in the same write, so none of them becomes unreadable.
#include "qz/IniFile.h"

#include <QString>

#include <functional>
#include <optional>

namespace qz::setup {

struct DatabaseSettings {
    int databaseType = 0; // 0 embedded SQLite file, 1 SQL Server, 2 MariaDB/MySQL
    int securityType = 0; // 0 integrated security, 1 user name and password
    QString userId;
    QString password;
    QString server = QStringLiteral("127.0.0.1");
    QString databasePath; // empty: the program folder's KELMAR.db
    QString databaseName = QStringLiteral("KELMAR");
};

// The longest value stored encoded, in UTF-8 bytes: its encoded form must fit the 250-character
// buffers that read it back.
inline constexpr int kMaxEncodedValueBytes = 120;

// The encoding of stored values under the machine's current key. decode gives nothing for a
// text that does not decode under it.
struct SettingsCodec {
    std::function<std::optional<QString>(const QString& stored)> decode;
    std::function<QString(const QString& plain)> encode;
};

// Reads [Database]; a missing or empty key gives its default, a value that does not decode
// gives its default as well.
DatabaseSettings readDatabaseSettings(const IniFile& ini, const SettingsCodec& codec);

// Saves the settings into [Database] of ini under a new key that changeKey sets: first every
// encoded value of the ini is decoded under the old key, then the key changes, then all of them
// and the settings are encoded under the new key and the file is written once. A value longer
// than kMaxEncodedValueBytes refuses the save before anything changes. A value that did not
// decode under the old key either is kept as it stood.
bool saveDatabaseSettings(IniFile& ini, const DatabaseSettings& settings, const SettingsCodec& codec,
                          const std::function<void()>& changeKey, QString* error);

} // namespace qz::setup
