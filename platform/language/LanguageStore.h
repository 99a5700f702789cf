#pragma once
#include "qz/IniFile.h"

#include <QFont>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qz::language {

// The font of a language as its [Font] group gives it.
struct LanguageFont {
    QString name;
    int size = 0;    // points
    int charset = 0; // kept for callers that ask; Qt chooses glyphs by itself
    int style = 0;   // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    int color = 0;   // 0x00BBGGRR

    QFont toFont() const;
};

using TextEntries = std::vector<std::pair<QString, QString>>;

// The texts of the chosen language, read from the language files of the program folder and
// cached until the next reload. A "section" is a language file ("QZMainKTR"); a "group" is an
// ini section inside it ("Messages", "Forms", a window's object name). One instance serves the
// whole process; every member is safe to call from any thread.
class LanguageStore {
public:
    static LanguageStore& instance();

    // Reads the chosen language again and drops every cached file.
    void reload();
    // The folder name of the language in use ("English" when the choice has no folder).
    QString language();
    // Stores the choice in the language ini file and reloads. False for a name that is not a
    // plain folder name or when the file cannot be written.
    bool setLanguage(const QString& name);

    void selectSection(const QString& section);
    QString currentSection();

    // The value of key in group, looked up through the fallback chain of section.
    std::optional<QString> find(const QString& section, const QString& group, const QString& key);
    // The value in the current section's chain, or the key itself when it is missing everywhere.
    QString text(const QString& group, const QString& key);
    // Writes one key into the current section's file (Language.ini when none is selected).
    bool put(const QString& group, const QString& key, const QString& value);
    // Writes several keys into group of the section's file.
    bool write(const QString& section, const QString& group, const TextEntries& entries);

    LanguageFont font();

private:
    LanguageStore() = default;
    void ensureLoaded();
    QString languageFolder(const QString& language) const;
    qz::IniFile& file(const QString& language, const QString& section);
    std::vector<qz::IniFile*> chain(const QString& section);
    bool writeLocked(const QString& section, const QString& group, const TextEntries& entries);

    std::mutex m_mutex;
    bool m_loaded = false;
    QString m_programPath;
    QString m_language;
    QString m_section;
    std::map<QString, qz::IniFile> m_files; // by file path
};

} // namespace qz::language
