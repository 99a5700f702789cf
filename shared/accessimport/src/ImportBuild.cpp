#include "qz/accessimport/ImportBuild.h"

namespace qz::accessimport {

QString buildName(Build build)
{
    switch (build) {
    case Build::PELVA:
        return QStringLiteral("PELVA");
    case Build::GAVREL:
        return QStringLiteral("GAVREL");
    case Build::TORMIX:
        break;
    }
    return QStringLiteral("TORMIX");
}

QString settingsSection(Build build) { return buildName(build) + QStringLiteral("Database"); }

QString languageSection(Build build) { return QStringLiteral("QZAccessImport") + buildName(build); }

QString programCode(Build build, ImportProgram program)
{
    static const char* const kSuffixes[] = {"ParameterI", "DeviceI", "DataI", "ReadB", "ViewR"};
    return QStringLiteral("AccessImport") + buildName(build) + QLatin1String(kSuffixes[static_cast<int>(program)]);
}

const char* notConnectedKey(Build build)
{
    return build == Build::PELVA ? "PELVADataBaseConnectError" : "GAVRELDataBaseError";
}

} // namespace qz::accessimport
