// Language files
// ==============
// Every language is a folder under Language/ in the program folder; its name is what
// [System] Language of the language ini file that QZCommon names (QZLanguage.ini) holds, matched
// without regard to case (default and fallback "English", also when the named folder does not
// exist). All files are UTF-8 ini files read with qz::IniFile.
//
//   Language/<Language>/Language.ini   texts shared by every section:
//     [Font]       Name, Size (points), Charset, Style (1 bold, 2 italic, 4 underline,
//                  8 strike-out), Color (0x00BBGGRR)
//     [Functions]  window modes and choices (AddMode, EditMode, ViewMode, All, ...)
//     [Tables]     captions of table fields
//     [Programs]   captions of program codes and menu groups
//     [Assign]     assignment texts
//     [Messages]   message texts and message-box captions (SystemMessage, SystemError, ...)
//     [Forms]      other captions
//   Language/<Language>/<Section>.ini  texts of one section (QZMainKTR, QZTimeAttendance, ...):
//     [Messages], [Forms]   as above, ahead of the shared ones
//     [<window>]            one group per window object name: Caption = window title,
//                           <control> = caption of the child object of that name,
//                           <control>.Hint = its tool tip
//
// A key is looked up in <Section>.ini, then Language.ini, and, when the language is not
// English, in the same two files of English. A key missing everywhere yields the key itself.
#include "LanguageStore.h"

#include "qz/Binders.h"

#include <QCoreApplication>
#include <QDir>

namespace qz::language {

namespace {

const QString kDefaultLanguage = QStringLiteral("English");
const QString kSharedFile = QStringLiteral("Language");

// Defaults for a [Font] group that lacks keys: a font every Debian desktop has. The name is
// built at run time because Qt's font caches keep it beyond the life of this library.
constexpr char kDefaultFontName[] = "DejaVu Sans";
constexpr int kDefaultFontSize = 9;
constexpr int kDefaultCharset = 1;

// A language or section name must be one plain path component.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u'.' && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(u'\\');
}

// A text written between double quotes is read without them and keeps the blanks at its edges,
// which an ini value loses otherwise (RoundOff=" (rounded)" starts with a blank), as the
// private-profile reading of Windows discards such quotes.
QString unquoted(const QString& text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

// A text as it is written: between double quotes when it starts or ends with a blank or a double
// quote, which reading would otherwise drop or take for the quotes of unquoted.
QString quotedForWriting(const QString& text)
{
    const auto edge = [](QChar c) { return c.isSpace() || c == u'"'; };
    if (!text.isEmpty() && (edge(text.front()) || edge(text.back())))
        return u'"' + text + u'"';
    return text;
}

int intValue(const std::optional<QString>& text, int defaultValue)
{
    bool ok = false;
    const int value = text ? text->toInt(&ok, 0) : 0;
    return ok ? value : defaultValue;
}

QString programPath()
{
    const QString path = qz::GetProgramPath ? QString::fromUtf8(qz::GetProgramPath()) : QString();
    if (!path.isEmpty())
        return path.endsWith(u'/') ? path : path + u'/';
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + u'/' : QString();
}

QString languageIniFile(const QString& folder)
{
    const QString name = qz::GetLanguageIniFile ? QString::fromUtf8(qz::GetLanguageIniFile()) : QString();
    return name.isEmpty() ? folder + QStringLiteral("QZLanguage.ini") : name;
}

} // namespace

QFont LanguageFont::toFont() const
{
    QFont font(name);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    return font;
}

LanguageStore& LanguageStore::instance()
{
    static LanguageStore store;
    return store;
}

void LanguageStore::reload()
{
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    ensureLoaded();
}

void LanguageStore::ensureLoaded()
{
    if (m_loaded)
        return;
    m_files.clear();
    m_programPath = programPath();
    const QString chosen = qz::IniFile::read(languageIniFile(m_programPath), QStringLiteral("System"),
                                             QStringLiteral("Language"));
    // The folder's own spelling wins, so "english" finds "English".
    m_language = kDefaultLanguage;
    if (isPlainName(chosen)) {
        const QStringList folders =
            QDir(m_programPath + QStringLiteral("Language")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& folder : folders)
            if (folder.compare(chosen, Qt::CaseInsensitive) == 0) {
                m_language = folder;
                break;
            }
    }
    m_loaded = true;
}

QString LanguageStore::language()
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    return m_language;
}

bool LanguageStore::setLanguage(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (!isPlainName(name))
        return false;
    const bool written = qz::IniFile::write(languageIniFile(programPath()), QStringLiteral("System"),
                                            QStringLiteral("Language"), name);
    m_loaded = false;
    ensureLoaded();
    return written;
}

void LanguageStore::selectSection(const QString& section)
{
    std::lock_guard lock(m_mutex);
    m_section = section;
}

QString LanguageStore::currentSection()
{
    std::lock_guard lock(m_mutex);
    return m_section;
}

QString LanguageStore::languageFolder(const QString& language) const
{
    return m_programPath + QStringLiteral("Language/") + language + u'/';
}

qz::IniFile& LanguageStore::file(const QString& language, const QString& section)
{
    const QString path = languageFolder(language) + section + QStringLiteral(".ini");
    auto [entry, added] = m_files.try_emplace(path);
    if (added)
        entry->second.load(path);
    return entry->second;
}

std::vector<qz::IniFile*> LanguageStore::chain(const QString& section)
{
    ensureLoaded();
    std::vector<qz::IniFile*> files;
    const auto addLanguage = [&](const QString& language) {
        if (isPlainName(section))
            files.push_back(&file(language, section));
        files.push_back(&file(language, kSharedFile));
    };
    addLanguage(m_language);
    if (m_language != kDefaultLanguage)
        addLanguage(kDefaultLanguage);
    return files;
}

std::optional<QString> LanguageStore::find(const QString& section, const QString& group,
                                           const QString& key)
{
    if (group.isEmpty() || key.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    for (const qz::IniFile* ini : chain(section))
        if (std::optional<QString> value = ini->find(group, key))
            return unquoted(*value);
    return std::nullopt;
}

QString LanguageStore::text(const QString& group, const QString& key)
{
    return find(currentSection(), group, key).value_or(key);
}

bool LanguageStore::put(const QString& group, const QString& key, const QString& value)
{
    std::lock_guard lock(m_mutex);
    return writeLocked(isPlainName(m_section) ? m_section : kSharedFile, group, {{key, value}});
}

bool LanguageStore::write(const QString& section, const QString& group, const TextEntries& entries)
{
    std::lock_guard lock(m_mutex);
    return isPlainName(section) && writeLocked(section, group, entries);
}

bool LanguageStore::writeLocked(const QString& section, const QString& group,
                                const TextEntries& entries)
{
    ensureLoaded();
    if (group.isEmpty())
        return false;
    qz::IniFile& ini = file(m_language, section);
    for (const auto& [key, value] : entries)
        if (!key.isEmpty())
            ini.setValue(group, key, quotedForWriting(value));
    return QDir().mkpath(languageFolder(m_language)) && ini.save();
}

LanguageFont LanguageStore::font()
{
    const QString font = QStringLiteral("Font");
    LanguageFont result;
    result.name = find({}, font, QStringLiteral("Name")).value_or(QString::fromLatin1(kDefaultFontName));
    result.size = intValue(find({}, font, QStringLiteral("Size")), kDefaultFontSize);
    result.charset = intValue(find({}, font, QStringLiteral("Charset")), kDefaultCharset);
    result.style = intValue(find({}, font, QStringLiteral("Style")), 0);
    result.color = intValue(find({}, font, QStringLiteral("Color")), 0);
    return result;
}

} // namespace qz::language
