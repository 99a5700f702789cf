/*
 * Moves the [Database] settings between the ini and a DatabaseSettings, with the encoding passed
 * in as functions so that this code knows neither key nor method. Reading overwrites a default
 * only with a decoded text that is not empty. Saving checks lengths, decodes the import sources,
 * lets the caller change the key, encodes everything and saves once. That order must stay: after
 * the key change the old texts can no longer be relied on to decode.
 */
#include "DatabaseSettings.h"

#include <array>
#include <utility>
#include <vector>

namespace qz::setup {

namespace {

const QString kDatabase = QStringLiteral("Database");

// The keys of the program ini stored encoded besides [Database]: the import sources.
const std::array<std::pair<const char*, const char*>, 8> kImportSourceKeys = {{
    {"PELVADatabase", "DatabaseID"},
    {"PELVADatabase", "DatabasePassword"},
    {"PELVADatabase", "DatabaseName"},
    {"PELVADatabase", "Servername"},
    {"GAVRELDatabase", "DatabasePassword"},
    {"GAVRELDatabase", "DatabasePath"},
    {"TORMIXDatabase", "DatabasePassword"},
    {"TORMIXDatabase", "DatabasePath"},
}};

// Text that is no number gives 0 like empty text, because toInt() returns 0 on failure; " 2 "
// gives 2. Numbers outside the known types pass unchanged, so callers have to expect them.
int typeValue(const QString& text)
{
    return text.trimmed().isEmpty() ? 0 : text.trimmed().toInt();
}

} // namespace

DatabaseSettings readDatabaseSettings(const IniFile& ini, const SettingsCodec& codec)
{
    DatabaseSettings settings;
    settings.databaseType = typeValue(ini.value(kDatabase, QStringLiteral("DatabaseType")));
    settings.securityType = typeValue(ini.value(kDatabase, QStringLiteral("SecurityType")));
    // Leaves *value alone unless there is something to put there, which is how the defaults of the
    // struct survive. A database name saved as empty therefore reads back as KELMAR.
    auto decoded = [&](const char* key, QString* value) {
        const QString stored = ini.value(kDatabase, QLatin1String(key));
        if (stored.isEmpty())
            return;
        if (const auto plain = codec.decode(stored); plain && !plain->isEmpty())
            *value = *plain;
    };
    decoded("DatabaseID", &settings.userId);
    decoded("DatabasePassword", &settings.password);
    decoded("DatabaseIP", &settings.server);
    decoded("DatabasePath", &settings.databasePath);
    decoded("DatabaseName", &settings.databaseName);
    return settings;
}

bool saveDatabaseSettings(IniFile& ini, const DatabaseSettings& settings, const SettingsCodec& codec,
                          const std::function<void()>& changeKey, QString* error)
{
    const std::pair<const char*, QString> own[] = {
        {"DatabaseID", settings.userId},          {"DatabasePassword", settings.password},
        {"DatabaseIP", settings.server},          {"DatabasePath", settings.databasePath},
        {"DatabaseName", settings.databaseName},
    };
    for (const auto& [key, value] : own) {
        // Counts UTF-8 bytes, not letters: 70 times "ä" makes 140 bytes and is refused. It runs
        // before the key change, so a refusal leaves the ini and the key as they were.
        if (value.toUtf8().size() > kMaxEncodedValueBytes) {
            *error = QStringLiteral("The value of %1 is longer than %2 characters.").arg(QLatin1String(key)).arg(kMaxEncodedValueBytes);
            return false;
        }
    }

    struct Plain {
        QString section;
        QString key;
        QString text;
    };
    std::vector<Plain> others;
    for (const auto& [section, key] : kImportSourceKeys) {
        const QString stored = ini.value(QLatin1String(section), QLatin1String(key));
        if (stored.isEmpty())
            continue;
        // A value that does not decode is not collected, so the loop at the end does not touch its
        // text.
        if (const auto plain = codec.decode(stored))
            others.push_back({QLatin1String(section), QLatin1String(key), *plain});
    }

    // From here on encode works under the new key, so whatever needs the old one must be decoded
    // above this call.
    changeKey();

    ini.setValue(kDatabase, QStringLiteral("DatabaseType"), QString::number(settings.databaseType));
    ini.setValue(kDatabase, QStringLiteral("SecurityType"), QString::number(settings.securityType));
    // An empty value is stored as empty text, not as the encoding of nothing; reading skips empty
    // texts before it decodes.
    for (const auto& [key, value] : own)
        ini.setValue(kDatabase, QLatin1String(key), value.isEmpty() ? QString() : codec.encode(value));
    for (const Plain& plain : others)
        ini.setValue(plain.section, plain.key, codec.encode(plain.text));
    return ini.save(error);
}

} // namespace qz::setup
