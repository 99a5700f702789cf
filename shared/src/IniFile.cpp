/*
 * Keeps an ini file as a list of lines with their text, so that comments, blank lines and order
 * outlast a save. A change is applied to the lines in memory at once and also recorded as an edit.
 * Saving reads the file afresh under a lock, replays the recorded edits on it and writes the
 * result, so what another saver wrote in the meantime stays. Section and key names match without
 * regard to case, and the first match counts.
 */
#include "qz/IniFile.h"

#include "qz/SaveFile.h"

#include <QFile>
#include <QFileInfo>

namespace qz {

namespace {
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The program ini holds the encoded database login and password (and those of import sources).
bool holdsDatabaseCredentials(const QString& path)
{
    return sameName(QFileInfo(path).fileName(), QStringLiteral("QZMain.ini"));
}
} // namespace

IniFile::IniFile(const QString& path)
{
    load(path);
}

// A line that is neither a section header nor a key keeps only its text: "[abc" without its
// bracket, "; a=b" and "=x" are all carried along unchanged.
IniFile::Line IniFile::parse(const QString& text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        const int close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = Line::Section;
            line.section = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (trimmed.startsWith(u';'))
        return line;
    const int eq = trimmed.indexOf(u'=');
    if (eq > 0) {
        line.kind = Line::Key;
        line.key = trimmed.left(eq).trimmed();
    }
    return line;
}

// A missing file counts as an empty one and succeeds, so that a save can create it. Loading again
// drops edits not yet saved.
bool IniFile::load(const QString& path, QString* error, qint64 maxBytes)
{
    m_path = path;
    m_lines.clear();
    m_edits.clear();
    m_maxBytes = maxBytes;
    m_crlf = false;
    m_unreadable = false;
    // The mark makes save refuse, so a file that could not be read is not overwritten with the few
    // lines held here.
    auto fail = [&](const QString& reason) {
        m_unreadable = true;
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Asking for one byte beyond the limit tells a file that is too large from one that just fits.
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes));
    // Left in place, the byte order mark would hide a section header on the first line. It is not
    // written back.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // One such line end anywhere makes a save end every line this way.
    m_crlf = data.contains("\r\n");
    QString text = QString::fromUtf8(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList rows = text.split(u'\n');
    // "a=1\n" splits into "a=1" and an empty row; keeping that row would add a blank line with
    // each save.
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    m_lines.reserve(rows.size());
    for (const QString& row : rows)
        m_lines.push_back(parse(row));
    return true;
}

bool IniFile::save(QString* error)
{
    if (m_unreadable) {
        if (error)
            *error = QStringLiteral("%1 was not read and is left as it is").arg(m_path);
        return false;
    }
    // Read again while no other saver can change it, so that its keys are kept.
    const SaveLock lock(m_path);
    if (!lock.held()) {
        if (error)
            *error = lock.reason();
        return false;
    }
    IniFile now;
    if (!now.load(m_path, error, m_maxBytes))
        return false;
    // Replayed in the order they were made, since a later edit may build on or undo an earlier
    // one.
    for (const Edit& edit : m_edits)
        now.apply(edit);
    // Asked before the write, after which the file would always exist.
    const bool ownerOnly = !QFileInfo::exists(m_path) || holdsDatabaseCredentials(m_path);
    // Permissions set on the object go first; otherwise a new file, or one with credentials, is
    // limited to its owner.
    const std::optional<QFileDevice::Permissions> permissions =
        m_permissions ? m_permissions
        : ownerOnly   ? std::optional(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                      : std::nullopt;
    const QByteArray eol = now.m_crlf ? "\r\n" : "\n";
    QByteArray content;
    for (const Line& line : now.m_lines)
        content += line.text.toUtf8() + eol;
    if (!saveFile(m_path, content, error, permissions))
        return false;
    // Memory now matches the file, other savers' keys included. The edits are dropped only here,
    // so a failed save can be tried again.
    m_lines = std::move(now.m_lines);
    m_crlf = now.m_crlf;
    m_edits.clear();
    return true;
}

int IniFile::sectionLine(const QString& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].section, section))
            return int(i);
    return -1;
}

// The index one past the section's last line: with headers at 2 and 6, sectionEnd(2) is 6. The
// last section ends at the size of the list.
int IniFile::sectionEnd(int headerLine) const
{
    size_t i = size_t(headerLine) + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return int(i);
}

int IniFile::keyLine(int headerLine, const QString& key) const
{
    const int end = sectionEnd(headerLine);
    for (int i = headerLine + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == Line::Key && sameName(m_lines[size_t(i)].key, key))
            return i;
    return -1;
}

std::optional<QString> IniFile::find(const QString& section, const QString& key) const
{
    const int header = sectionLine(section);
    if (header < 0)
        return std::nullopt;
    const int line = keyLine(header, key);
    if (line < 0)
        return std::nullopt;
    const QString& text = m_lines[size_t(line)].text;
    // Only the first equals sign separates, so "a=b=c" gives "b=c".
    return text.mid(text.indexOf(u'=') + 1).trimmed();
}

// A key that is there with nothing after its equals sign gives an empty string, not the default.
QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    return find(section, key).value_or(defaultValue);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    m_edits.push_back({Edit::SetValue, section, key, value});
    apply(m_edits.back());
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    m_edits.push_back({Edit::RemoveKey, section, key, {}});
    apply(m_edits.back());
}

void IniFile::removeSection(const QString& section)
{
    m_edits.push_back({Edit::RemoveSection, section, {}, {}});
    apply(m_edits.back());
}

void IniFile::apply(const Edit& edit)
{
    const QString& section = edit.section;
    const QString& key = edit.key;
    const int header = sectionLine(section);
    if (edit.kind == Edit::RemoveSection) {
        // Takes the comments and blank lines up to the next header along. A second section of the
        // same name stays.
        if (header >= 0)
            m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
        return;
    }
    if (edit.kind == Edit::RemoveKey) {
        const int line = header < 0 ? -1 : keyLine(header, key);
        if (line >= 0)
            m_lines.erase(m_lines.begin() + line);
        return;
    }
    // Parsed like a line of the file, so that its kind and key are set and later lookups find it.
    Line line = parse(key.trimmed() + u'=' + edit.value);
    if (header < 0) {
        // A new section is set off by a blank line, unless the file is empty or already ends in
        // one.
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.push_back(parse(QString()));
        m_lines.push_back(parse(u'[' + section + u']'));
        m_lines.push_back(std::move(line));
        return;
    }
    const int existing = keyLine(header, key);
    if (existing >= 0) {
        m_lines[size_t(existing)] = std::move(line);
        return;
    }
    // Append after the section's last non-blank line, so a blank separator stays in place.
    int insertAt = sectionEnd(header);
    // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, the new line
    // goes in at 3.
    while (insertAt - 1 > header && m_lines[size_t(insertAt - 1)].text.trimmed().isEmpty())
        --insertAt;
    m_lines.insert(m_lines.begin() + insertAt, std::move(line));
}

// Repeated sections are listed once, in the spelling of the first, in file order.
QStringList IniFile::sections() const
{
    QStringList result;
    for (const Line& line : m_lines)
        if (line.kind == Line::Section && !result.contains(line.section, Qt::CaseInsensitive))
            result << line.section;
    return result;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    const int header = sectionLine(section);
    if (header < 0)
        return result;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& line = m_lines[size_t(i)];
        if (line.kind == Line::Key && !result.contains(line.key, Qt::CaseInsensitive))
            result << line.key;
    }
    return result;
}

QString IniFile::read(const QString& path, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    // A file that cannot be read leaves no lines, so the default comes back and the failure is not
    // told.
    return IniFile(path).value(section, key, defaultValue);
}

bool IniFile::write(const QString& path, const QString& section, const QString& key,
                    const QString& value, QString* error)
{
    // The save reads the file itself.
    IniFile ini;
    // Only the path is set, so the edit is applied to an empty list here and reaches the file's
    // own lines during the save.
    ini.m_path = path;
    ini.setValue(section, key, value);
    return ini.save(error);
}

} // namespace qz
