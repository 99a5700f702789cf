#pragma once
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qz {

// An ini file with the semantics of Windows private-profile files: sections and keys match
// case-insensitively, blanks around keys and values are dropped, values are taken raw (no
// quoting, escaping or list splitting), the first of duplicate sections or keys wins, and
// comments, blank lines and the order of everything are kept when the file is rewritten.
// Saving replaces the file atomically. Several programs may set keys of one file at once (the
// collector and the main program's windows share the program ini): a save writes the keys set
// and removed since the load into the file as it is then, and savers of one file take turns.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path);

    // The largest ini file read by default; the suite's own files are a few kilobytes.
    static constexpr qint64 kDefaultMaxBytes = 4 * 1024 * 1024;

    // Reads the file; a missing file is an empty ini and not an error. Only a regular file of
    // at most maxBytes is read (a device or a runaway file would otherwise be read without end).
    bool load(const QString& path, QString* error = nullptr, qint64 maxBytes = kDefaultMaxBytes);
    // Makes the changes since the load (keys set, keys and sections removed, in their order) in
    // the file as it is now, so that what other programs changed in the meantime stays, and
    // replaces the file with the result, which this object then holds. Other savers of the file
    // wait meanwhile (see SaveLock). Refused when the file was there but could not be read.
    bool save(QString* error = nullptr);
    const QString& path() const { return m_path; }

    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    std::optional<QString> find(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const { return find(section, key).has_value(); }
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Permissions given to the file when it is saved. Without them an existing file keeps its
    // own and a new file is created owner-only, since ini files of the suite can hold
    // database credentials; the program ini (QZMain.ini), which holds them, is always saved
    // owner-only, an existing one that others could read included.
    void setFilePermissions(QFileDevice::Permissions permissions) { m_permissions = permissions; }

    // One-call forms of GetPrivateProfileString and WritePrivateProfileString.
    static QString read(const QString& path, const QString& section, const QString& key,
                        const QString& defaultValue = {});
    static bool write(const QString& path, const QString& section, const QString& key,
                      const QString& value, QString* error = nullptr);

private:
    struct Edit {
        enum Kind { SetValue, RemoveKey, RemoveSection } kind;
        QString section;
        QString key;
        QString value;
    };
    void apply(const Edit& edit);

    struct Line {
        QString text;    // the line as read or written, without its line break
        QString section; // for a section header: its name
        QString key;     // for a key line: its trimmed key
        enum Kind { Other, Section, Key } kind = Other;
    };
    int sectionLine(const QString& section) const;
    int sectionEnd(int headerLine) const;
    int keyLine(int headerLine, const QString& key) const;
    static Line parse(const QString& text);

    QString m_path;
    std::vector<Line> m_lines;
    std::vector<Edit> m_edits; // the changes since the load or the last save
    qint64 m_maxBytes = kDefaultMaxBytes;
    bool m_crlf = false;
    bool m_unreadable = false; // the last load failed: saving would lose the file's content
    std::optional<QFileDevice::Permissions> m_permissions;
};

} // namespace qz
