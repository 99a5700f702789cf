#pragma once
// The source settings of an import build: a section of the program ini (PELVADatabase,
// GAVRELDatabase or TORMIXDatabase) whose values are stored encoded with the communication
// library's string cipher. PELVA keeps the PostgreSQL login (DatabaseID, DatabasePassword),
// database (DatabaseName) and server (Servername, "host" or "host:port"); GAVREL and TORMIX
// keep the Access file (DatabasePath) and its password (DatabasePassword).
//
// A missing or empty key, or one that does not decode, gives its default: PostgreSQL's
// superuser "postgres", database "v7" and server "127.0.0.1"; everything else empty. There is
// no built-in password: a server that wants one has it saved in the settings like any other.
#include "qz/IniFile.h"
#include "qz/accessimport/ImportBuild.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qz::accessimport {

// The cipher of the stored values: decode gives nullopt for a text that does not decode.
struct SettingsCodec {
    std::function<std::optional<QString>(const QString& stored)> decode;
    std::function<QString(const QString& plain)> encode;
};

struct SourceSettings {
    QString userName;     // PELVA
    QString password;     // every build
    QString databaseName; // PELVA
    QString serverName;   // PELVA: host name or address, optionally ":" and a port
    QString path;         // GAVREL, TORMIX: the Access file
};

inline constexpr int kPostgresPort = 5432;

SourceSettings defaultSourceSettings(Build build);
// undecodable, when given, gets the keys whose stored value does not decode (encoded under
// another key of the key store, or typed by hand).
SourceSettings loadSourceSettings(const IniFile& ini, Build build, const SettingsCodec& codec,
                                  QStringList* undecodable = nullptr);
// Writes the build's keys, each encoded, into ini (the caller saves the file).
void storeSourceSettings(IniFile& ini, Build build, const SourceSettings& settings, const SettingsCodec& codec);

// The host and port of a server text "host" or "host:port" (kPostgresPort when none is given);
// false when the port is not a number from 1 to 65535.
bool splitServer(const QString& server, QString* host, int* port);

} // namespace qz::accessimport
