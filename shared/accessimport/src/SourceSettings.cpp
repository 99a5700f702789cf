#include "qz/accessimport/SourceSettings.h"

namespace qz::accessimport {

namespace {

struct Key {
    const char* name;
    QString SourceSettings::*field;
};

// The keys of a build, in the order they are written.
std::initializer_list<Key> keysOf(Build build)
{
    static const std::initializer_list<Key> server = {{"DatabaseID", &SourceSettings::userName},
                                                      {"DatabasePassword", &SourceSettings::password},
                                                      {"DatabaseName", &SourceSettings::databaseName},
                                                      {"Servername", &SourceSettings::serverName}};
    static const std::initializer_list<Key> file = {{"DatabasePassword", &SourceSettings::password},
                                                    {"DatabasePath", &SourceSettings::path}};
    return build == Build::PELVA ? server : file;
}

} // namespace

SourceSettings defaultSourceSettings(Build build)
{
    SourceSettings settings;
    if (build == Build::PELVA) {
        settings.userName = QStringLiteral("postgres");
        settings.databaseName = QStringLiteral("v7");
        settings.serverName = QStringLiteral("127.0.0.1");
    }
    return settings;
}

SourceSettings loadSourceSettings(const IniFile& ini, Build build, const SettingsCodec& codec, QStringList* undecodable)
{
    SourceSettings settings = defaultSourceSettings(build);
    const QString section = settingsSection(build);
    for (const Key& key : keysOf(build)) {
        const QString stored = ini.value(section, QLatin1String(key.name));
        if (stored.isEmpty() || !codec.decode)
            continue;
        if (const std::optional<QString> plain = codec.decode(stored))
            settings.*key.field = *plain;
        else if (undecodable)
            *undecodable << QLatin1String(key.name);
    }
    return settings;
}

void storeSourceSettings(IniFile& ini, Build build, const SourceSettings& settings, const SettingsCodec& codec)
{
    const QString section = settingsSection(build);
    for (const Key& key : keysOf(build))
        ini.setValue(section, QLatin1String(key.name), codec.encode(settings.*key.field));
}

bool splitServer(const QString& server, QString* host, int* port)
{
    const QString text = server.trimmed();
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        *host = text;
        *port = kPostgresPort;
        return true;
    }
    bool ok = false;
    *host = text.left(colon).trimmed();
    *port = text.mid(colon + 1).trimmed().toInt(&ok);
    return ok && *port >= 1 && *port <= 65535;
}

} // namespace qz::accessimport
