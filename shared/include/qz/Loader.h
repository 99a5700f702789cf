#pragma once
#include <QString>

namespace qz {

// Maps a library name of the menu ini or of the original layout ("QZHolder.dll") to the file of
// this platform ("QZHolder.so"); other names pass unchanged.
QString libraryFileName(const QString& name);

// Loads QZCommon, QZLanguage, QZUserRight, QZCom and the utility library chosen by
// QZLanguage.ini [System] Language from programPath (ending with "/"), hands each the five
// handles, binds their exports, then sets the program path, language, key store and sound
// switch. Returns false at the first failure; what did load stays loaded.
bool LoadOutsideLibraries(const QString& programPath);

// Frees every loaded module in load order and zeroes all five handles. True only when every
// free that was attempted succeeded.
bool FreeOutsideLibraries();

// The utility library's open-form test: nonzero while one of its windows is open.
int CheckUtilityFormStatus();

} // namespace qz
