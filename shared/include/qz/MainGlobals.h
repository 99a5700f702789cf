#pragma once
#include <QString>

namespace qz {

// The settings of the main database as the start-up read them (connection description,
// database and security type, decoded credentials and names).
struct MainDatabaseSettings {
    QString connectionString;
    int databaseType = 0;
    int securityType = 0;
    QString login;
    QString password;
    QString serverAddress;
    QString databasePath;
    QString databaseName;
};

MainDatabaseSettings& mainDatabaseSettings();

// Empties the settings at program start and releases them at exit; the password's characters
// are overwritten before the memory is given back.
void InitQzlibmainGlobals();
void FreeQzlibmainGlobals();

} // namespace qz
