#pragma once
// The three builds of the access-data import plug-in, one per source product, and what tells
// them apart outside the source queries: the ini section of the source settings, the language
// section, the program codes and the message shown while the source is not connected.
#include <QString>

namespace qz::accessimport {

enum class Build {
    PELVA,  // a PostgreSQL database
    GAVREL, // the Access file KeyLedger.mdb
    TORMIX, // the Access file TORMIX.mdb
};

// The five programs of every build.
enum class ImportProgram { Parameter, Device, Data, Read, View };

// "PELVA", "GAVREL" or "TORMIX".
QString buildName(Build build);
// The section of the program ini holding the build's source settings ("PELVADatabase", ...).
QString settingsSection(Build build);
// The build's language section ("QZAccessImportPELVA", ...).
QString languageSection(Build build);
// The program code of a program of the build ("AccessImportPELVADeviceI", ...).
QString programCode(Build build, ImportProgram program);
// The message key shown while the source is not connected.
const char* notConnectedKey(Build build);
// Whether the source is an Access file (GAVREL, TORMIX) rather than a database server.
inline bool readsFile(Build build) { return build != Build::PELVA; }

} // namespace qz::accessimport
