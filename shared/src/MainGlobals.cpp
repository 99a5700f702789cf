/*
 * Holds one process-wide settings object, created on first use and reset in place.
 */
#include "qz/MainGlobals.h"

namespace qz {

MainDatabaseSettings& mainDatabaseSettings()
{
    static MainDatabaseSettings settings;
    return settings;
}

void InitQzlibmainGlobals()
{
    mainDatabaseSettings() = MainDatabaseSettings{};
}

void FreeQzlibmainGlobals()
{
    MainDatabaseSettings& settings = mainDatabaseSettings();
    // Filled before the assignment below, which lets go of both strings' buffers.
    settings.password.fill(QChar(u'\0'));
    settings.connectionString.fill(QChar(u'\0'));
    settings = MainDatabaseSettings{};
}

} // namespace qz
